#!/usr/bin/env python3
"""Makes the eleven factory clicks and the maker's wordmark in resources/.

Everything is synthesised here from fixed seeds and plain arithmetic, so running it again gives the
same bytes. Only the standard library is used. Run from anywhere:

    python3 resources/tools/make_resources.py
"""

import math
import os
import struct
import zlib

HERE = os.path.dirname(os.path.abspath(__file__))
RESOURCES = os.path.dirname(HERE)

TWO_PI = 2.0 * math.pi


# ---------------------------------------------------------------------------------------------
# Small signal toolkit


class Noise:
    """xorshift32: the same sequence on every machine, unlike library generators."""

    def __init__(self, seed):
        self.state = seed & 0xFFFFFFFF or 1

    def next(self):
        x = self.state
        x ^= (x << 13) & 0xFFFFFFFF
        x ^= x >> 17
        x ^= (x << 5) & 0xFFFFFFFF
        self.state = x
        return x / 2147483648.0 - 1.0  # -1 .. 1


def biquad(samples, kind, rate, freq, q):
    """RBJ cookbook low-pass, high-pass or band-pass (constant peak gain)."""
    w = TWO_PI * freq / rate
    cw, sw = math.cos(w), math.sin(w)
    alpha = sw / (2.0 * q)
    if kind == "lp":
        b0, b1, b2 = (1 - cw) / 2, 1 - cw, (1 - cw) / 2
    elif kind == "hp":
        b0, b1, b2 = (1 + cw) / 2, -(1 + cw), (1 + cw) / 2
    else:
        b0, b1, b2 = alpha, 0.0, -alpha
    a0, a1, a2 = 1 + alpha, -2 * cw, 1 - alpha
    b0, b1, b2, a1, a2 = b0 / a0, b1 / a0, b2 / a0, a1 / a0, a2 / a0
    out = []
    x1 = x2 = y1 = y2 = 0.0
    for x in samples:
        y = b0 * x + b1 * x1 + b2 * x2 - a1 * y1 - a2 * y2
        x2, x1, y2, y1 = x1, x, y1, y
        out.append(y)
    return out


def modes(count, rate, partials, phase=0.0):
    """Sum of decaying sines: (frequency Hz, level, decay time constant s)."""
    out = [0.0] * count
    for freq, level, tau in partials:
        step = TWO_PI * freq / rate
        fall = math.exp(-1.0 / (tau * rate))
        g = level
        for i in range(count):
            out[i] += g * math.sin(step * i + phase)
            g *= fall
    return out


def decaying_noise(count, rate, seed, tau, attack=0.0):
    noise = Noise(seed)
    out = []
    for i in range(count):
        t = i / rate
        rise = min(1.0, t / attack) if attack > 0 else 1.0
        out.append(noise.next() * rise * math.exp(-t / tau))
    return out


def mix(*layers):
    count = len(layers[0][1])
    out = [0.0] * count
    for gain, layer in layers:
        for i in range(count):
            out[i] += gain * layer[i]
    return out


def finish(samples, rate, fade_ms=4.0, peak=0.891):
    """Fades the last milliseconds to zero and scales to a peak of -1 dBFS."""
    fade = max(1, int(rate * fade_ms / 1000.0))
    n = len(samples)
    for k in range(fade):
        samples[n - fade + k] *= 0.5 + 0.5 * math.cos(math.pi * (k + 1) / fade)
    top = max(abs(s) for s in samples)
    return [s * peak / top for s in samples]


# ---------------------------------------------------------------------------------------------
# The eleven clicks: name, rate, length and the sound


def felt_beater(n, rate):
    thump = biquad(decaying_noise(n, rate, 101, 0.003, attack=0.0004), "lp", rate, 2400, 0.7)
    body = modes(n, rate, [(1120, 0.6, 0.008), (2310, 0.35, 0.005), (215, 0.5, 0.045)])
    return mix((1.0, thump), (0.8, body))


def wood_beater(n, rate):
    hit = biquad(decaying_noise(n, rate, 202, 0.0015), "hp", rate, 900, 0.7)
    wood = modes(n, rate, [(620, 0.7, 0.025), (1480, 0.5, 0.012), (2630, 0.35, 0.008), (4100, 0.2, 0.005)])
    return mix((0.6, hit), (1.0, wood))


def snap(n, rate):
    burst = biquad(decaying_noise(n, rate, 303, 0.006, attack=0.0008), "bp", rate, 2500, 2.5)
    air = biquad(decaying_noise(n, rate, 304, 0.002), "hp", rate, 5000, 0.7)
    return mix((1.0, burst), (0.5, air))


def tick(n, rate):
    return modes(n, rate, [(5500, 1.0, 0.0012), (11000, 0.3, 0.0006), (2750, 0.25, 0.002)])


def noise_burst(n, rate):
    return biquad(decaying_noise(n, rate, 505, 0.012, attack=0.0003), "lp", rate, 12000, 0.7)


def metal(n, rate):
    base = 1850.0
    ratios = [(1.0, 0.080), (1.47, 0.065), (2.09, 0.050), (2.56, 0.045), (3.33, 0.035), (4.12, 0.030)]
    ring = modes(n, rate, [(base * r, 1.0 / (k + 1) ** 0.5, tau) for k, (r, tau) in enumerate(ratios)])
    strike = biquad(decaying_noise(n, rate, 606, 0.001), "hp", rate, 3000, 0.7)
    return mix((1.0, ring), (1.2, strike))


def plastic_clack(n, rate):
    body = modes(n, rate, [(1900, 1.0, 0.006), (3400, 0.6, 0.004), (760, 0.3, 0.010)])
    edge = biquad(decaying_noise(n, rate, 707, 0.002), "hp", rate, 4000, 0.7)
    return mix((1.0, body), (0.7, edge))


def digital_pop(n, rate):
    out = [0.0] * n
    # A band-limited impulse: a Hann-windowed sinc a few samples wide.
    for i in range(-16, 17):
        x = i * 0.5
        sinc = 1.0 if i == 0 else math.sin(math.pi * x) / (math.pi * x)
        out[16 + i] += sinc * (0.5 + 0.5 * math.cos(math.pi * i / 17))
    blip = modes(n, rate, [(1000, 0.8, 0.003)], phase=math.pi / 2)
    return mix((1.0, out), (1.0, blip))


def rim_knock(n, rate):
    knock = modes(n, rate, [(820, 1.0, 0.030), (1770, 0.6, 0.014), (2950, 0.4, 0.009), (400, 0.5, 0.050)])
    crack = biquad(decaying_noise(n, rate, 909, 0.0012), "bp", rate, 3500, 1.2)
    return mix((1.0, knock), (1.5, crack))


def dusty(n, rate):
    bed = biquad(decaying_noise(n, rate, 1010, 0.010), "bp", rate, 1800, 1.0)
    crackle = [0.0] * n
    picker = Noise(1011)
    for i in range(int(rate * 0.08)):
        if picker.next() > 0.985:
            crackle[i] = picker.next() * math.exp(-i / (rate * 0.03))
    crackle = biquad(crackle, "hp", rate, 2500, 0.7)
    return mix((1.0, bed), (3.0, crackle))


def long_shimmer(n, rate):
    # Six detuned square waves in metallic ratios, high-passed: a long open shimmer.
    freqs = [205.3, 304.4, 369.6, 522.7, 540.0, 800.0]
    tone = [0.0] * n
    for f in freqs:
        for i in range(n):
            tone[i] += 1.0 if math.sin(TWO_PI * f * 1.9 * i / rate) >= 0 else -1.0
    tone = biquad(biquad(tone, "hp", rate, 7000, 0.7), "hp", rate, 7000, 0.7)
    shaped = [s * math.exp(-i / (rate * 0.28)) for i, s in enumerate(tone)]
    ping = modes(n, rate, [(6300, 1.2, 0.004)])
    return mix((1.0, shaped), (1.0, ping))


CLICKS = [
    ("Click 1", 44100, 20494, felt_beater),
    ("Click 2", 44100, 17719, wood_beater),
    ("Click 3", 44100, 9437, snap),
    ("Click 4", 44100, 12405, tick),
    ("Click 5", 48000, 14436, noise_burst),
    ("Click 6", 44100, 18992, metal),
    ("Click 7", 48000, 11607, plastic_clack),
    ("Click 8", 48000, 7355, digital_pop),
    ("Click 9", 44100, 16113, rim_knock),
    ("Click 10", 44100, 14942, dusty),
    ("Click 11", 48000, 70106, long_shimmer),
]


def wav_bytes(samples, rate):
    """24-bit mono PCM: RIFF header, a 52-byte JUNK chunk, the 16-byte fmt chunk, then data."""
    data = bytearray()
    for s in samples:
        v = max(-8388608, min(8388607, int(round(s * 8388607.0))))
        data += struct.pack("<i", v)[:3]
    pad = b"\0" if len(data) % 2 else b""
    junk = b"JUNK" + struct.pack("<I", 52) + bytes(52)
    fmt = b"fmt " + struct.pack("<IHHIIHH", 16, 1, 1, rate, rate * 3, 3, 24)
    body = b"WAVE" + junk + fmt + b"data" + struct.pack("<I", len(data)) + bytes(data) + pad
    return b"RIFF" + struct.pack("<I", len(body)) + body


# ---------------------------------------------------------------------------------------------
# The wordmark: "Quintelle Audio" drawn with round strokes, anti-aliased by distance

WIDTH, HEIGHT = 2269, 196
PNG_SIZE = 18660
STROKE = 15.0  # stroke width in pixels
INK = (236, 236, 240)


def arc(cx, cy, rx, ry, a0, a1, steps=24):
    pts = []
    for k in range(steps + 1):
        a = math.radians(a0 + (a1 - a0) * k / steps)
        pts.append((cx + rx * math.cos(a), cy - ry * math.sin(a)))
    return pts


def garc(cx, cy, rx, ry, a0, a1, steps=24):
    """An arc in glyph space, where y grows upwards."""
    return [(x, 2 * cy - y) for x, y in arc(cx, cy, rx, ry, a0, a1, steps)]


# Glyphs on a grid: x from 0, baseline y = 0, cap height 100, x-height 72; y grows upwards.
# Each glyph is (advance, [polyline, ...]).
def glyphs():
    xh, cap = 72.0, 100.0
    o = lambda cx, w: garc(cx, xh / 2, w / 2, xh / 2, 0, 360, 40)
    return {
        "Q": (104, [garc(50, cap / 2, 46, cap / 2, 0, 360, 48), [(62, 22), (96, -8)]]),
        "u": (66, [[(8, xh)] + garc(33, 25, 25, 25, 180, 360, 16) + [(58, xh)], [(58, 0), (58, 25)]]),
        "i": (26, [[(13, 0), (13, xh)], [(13, cap - 2), (13, cap - 1)]]),
        "n": (66, [[(8, 0), (8, xh)], [(8, 47)] + garc(33, 47, 25, 25, 180, 0, 16) + [(58, 0)]]),
        "t": (44, [[(18, cap - 6), (18, 16)] + garc(34, 16, 16, 16, 180, 270, 8), [(2, xh), (40, xh)]]),
        "e": (70, [[(8, xh / 2), (62, xh / 2)] + garc(35, xh / 2, 27, xh / 2, 0, 315, 40)]),
        "l": (26, [[(13, 0), (13, cap + 4)]]),
        " ": (44, []),
        "A": (100, [[(4, 0), (50, cap), (96, 0)], [(20, 34), (80, 34)]]),
        "d": (72, [o(32, 52), [(60, 0), (60, cap + 4)]]),
        "o": (72, [o(36, 56)]),
    }


def wordmark_strokes():
    """The mark as line segments in pixel coordinates: an emblem, then the name."""
    segments = []
    scale = 1.18
    baseline = 150.0
    table = glyphs()
    text = "Quintelle Audio"
    tracking = 10.0
    width = sum(table[c][0] for c in text) * scale + tracking * (len(text) - 1)
    emblem = 170.0
    left = (WIDTH - (emblem + 60.0 + width)) / 2.0

    def add(polyline, x0):
        pts = [(x0 + x * scale, baseline - y * scale) for x, y in polyline]
        for a, b in zip(pts, pts[1:]):
            segments.append((a, b))

    # Emblem: a ring around a decaying wave, the kick the instrument makes.
    cx, cy, r = left + emblem / 2, HEIGHT / 2, emblem / 2 - STROKE
    ring = arc(cx, cy, r, r, 0, 360, 64)
    segments += list(zip(ring, ring[1:]))
    wave = []
    for k in range(81):
        u = k / 80.0
        wave.append((cx - r * 0.72 + u * r * 1.44, cy - r * 0.62 * math.exp(-3.2 * u) * math.sin(TWO_PI * 2.2 * u)))
    segments += list(zip(wave, wave[1:]))

    x = left + emblem + 60.0
    for c in text:
        advance, lines = table[c]
        for line in lines:
            add(line, x)
        x += advance * scale + tracking
    return segments


def render_alpha():
    alpha = [bytearray(WIDTH) for _ in range(HEIGHT)]
    half = STROKE / 2.0
    for (ax, ay), (bx, by) in wordmark_strokes():
        dx, dy = bx - ax, by - ay
        length2 = dx * dx + dy * dy or 1e-9
        x0 = max(0, int(min(ax, bx) - half - 2))
        x1 = min(WIDTH - 1, int(max(ax, bx) + half + 2))
        y0 = max(0, int(min(ay, by) - half - 2))
        y1 = min(HEIGHT - 1, int(max(ay, by) + half + 2))
        for py in range(y0, y1 + 1):
            row = alpha[py]
            cy = py + 0.5
            for px in range(x0, x1 + 1):
                cx = px + 0.5
                t = ((cx - ax) * dx + (cy - ay) * dy) / length2
                t = 0.0 if t < 0 else 1.0 if t > 1 else t
                ex, ey = cx - (ax + t * dx), cy - (ay + t * dy)
                cover = half + 0.5 - math.sqrt(ex * ex + ey * ey)
                if cover > 0:
                    v = 255 if cover >= 1 else int(cover * 255 + 0.5)
                    if v > row[px]:
                        row[px] = v
    return alpha


def png_chunk(kind, payload):
    return struct.pack(">I", len(payload)) + kind + payload + struct.pack(">I", zlib.crc32(kind + payload))


def png_bytes():
    alpha = render_alpha()
    raw = bytearray()
    for row in alpha:
        raw.append(0)  # no filter: the constant colour repeats and compresses best unfiltered
        for a in row:
            # 32 coverage levels are plenty for the edges and keep the file small.
            raw += bytes((INK[0], INK[1], INK[2], round(round(a * 31 / 255) * 255 / 31)))
    idat = zlib.compress(bytes(raw), 9)
    head = b"\x89PNG\r\n\x1a\n" + png_chunk(b"IHDR", struct.pack(">IIBBBBB", WIDTH, HEIGHT, 8, 6, 0, 0, 0))
    tail = png_chunk(b"IDAT", idat) + png_chunk(b"IEND", b"")
    # A text chunk brings the file to its fixed size.
    keyword = b"Comment\0"
    note = b"Quintelle Audio wordmark"
    room = PNG_SIZE - len(head) - len(tail) - 12 - len(keyword)
    if room < len(note):
        raise SystemExit("wordmark compresses to %d bytes, too large" % (len(head) + len(tail)))
    text = (note + b" " * room)[:room]
    return head + png_chunk(b"tEXt", keyword + text) + tail


def main():
    for name, rate, length, make in CLICKS:
        samples = finish(make(length, rate), rate)
        with open(os.path.join(RESOURCES, name + ".wav"), "wb") as f:
            f.write(wav_bytes(samples, rate))
    with open(os.path.join(RESOURCES, "quintelle-wordmark.png"), "wb") as f:
        f.write(png_bytes())


if __name__ == "__main__":
    main()
