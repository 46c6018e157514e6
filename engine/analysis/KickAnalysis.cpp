#include "engine/analysis/KickAnalysis.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace
{
constexpr int minSamples = 64;
constexpr float silentPeak = 1.0e-5f;
constexpr float onsetLevel = 0.02f; // of the peak
constexpr double onsetPreRollSeconds = 0.0005;
constexpr float tailLevel = 0.001f; // of the peak
constexpr double tailKeepSeconds = 0.02;
constexpr float minSplitHz = 60.0f;
constexpr float maxCutoffFraction = 0.4f; // of the sample rate
constexpr float bodyEndLevel = 0.004f;    // of the body's peak: the body has died away
constexpr float lockLevel = 0.15f;        // of the body's peak: cycles this loud are phase-locked
constexpr float maxWeakPitchJump = 0.25f;
constexpr float minCycleHz = 20.0f;
constexpr float maxCycleHz = 4000.0f;
constexpr float lengthTailSeconds = 0.03f;
constexpr float pitchTolerance = 0.005f; // octaves
constexpr int maxPitchTailPoints = 48;
constexpr float ampTolerance = 0.01f;
constexpr int maxAmpPoints = 96;
constexpr float twoPi = 6.2831855f;
constexpr double maxModelFrequencyFraction = 0.45; // of the sample rate, as the engine limits it
constexpr float sectionQs[] = { 0.5412f, 1.3066f };
constexpr int simplifyTries = 12;
constexpr float toleranceGrowth = 1.6f;

struct DetectedCycle
{
    float start = 0.0f;  // seconds from the segment's first sample, at the upward zero crossing
    float centre = 0.0f; // seconds, midway between its two crossings
    float freq = 0.0f;   // Hz
    float peak = 0.0f;   // largest |body| over the cycle
};

// The part of the recording that is analysed, in samples of the input.
struct KickSpan
{
    int onset = 0;
    int count = 0;
    float peak = 0.0f;
};

struct BodyCycles
{
    std::vector<DetectedCycle> cycles;
    float lastEnd = 0.0f; // seconds: the crossing that ends the last accepted cycle
};

void fail(KickAnalysis& out, const char* message)
{
    out.ok = false;
    out.error = message;
}

// Samples in a duration, truncated toward zero; 0 for anything not positive (NaN included) and
// at most INT_MAX, so that hostile rates cannot overflow the index arithmetic.
int64_t samplesIn(double seconds, double sampleRate)
{
    const double samples = seconds * sampleRate;
    if (!(samples > 0.0))
        return 0;
    return (int64_t) std::min(samples, (double) std::numeric_limits<int>::max());
}

// Peak, onset, tail and end of the kick. False with the failure set when there is nothing to analyse.
bool findKickSpan(KickAnalysis& out, const float* x, int n, double sampleRate, float maxSeconds,
                  KickSpan& span)
{
    if (n < minSamples)
    {
        fail(out, "Sample too short");
        return false;
    }

    float peak = 0.0f;
    for (int i = 0; i < n; ++i)
    {
        if (!std::isfinite(x[i]))
        {
            fail(out, unreadableAudioMessage);
            return false;
        }
        peak = std::max(peak, std::abs(x[i]));
    }
    if (peak < silentPeak)
    {
        fail(out, "Sample is silent");
        return false;
    }

    int first = 0;
    while (std::abs(x[first]) < onsetLevel * peak)
        ++first;
    const int onset = (int) std::max<int64_t>(0, first - samplesIn(onsetPreRollSeconds, sampleRate));

    int tail = n - 1;
    while (tail > onset && std::abs(x[tail]) < tailLevel * peak)
        --tail;

    const int64_t end = std::min({ (int64_t) n, tail + samplesIn(tailKeepSeconds, sampleRate) + 1,
                                   onset + samplesIn((double) maxSeconds, sampleRate) });
    const int64_t count = end - onset;
    if (count < minSamples)
    {
        fail(out, "No transient found");
        return false;
    }

    span = { onset, (int) count, peak };
    return true;
}

// Below 60 Hz the body filter would cut into the kick's fundamental; above 0.4 of the rate it
// would come too close to Nyquist. A NaN split takes the upper limit.
float splitCutoff(float splitHz, float srf)
{
    if (splitHz < minSplitHz)
        return minSplitHz;
    const float limit = maxCutoffFraction * srf;
    return splitHz < limit ? splitHz : limit;
}

// Fractional sample positions where the body rises through zero.
std::vector<float> upwardZeroCrossings(const std::vector<float>& lp)
{
    std::vector<float> crossings;
    for (size_t i = 1; i < lp.size(); ++i)
        if (lp[i - 1] <= 0.0f && lp[i] > 0.0f)
            crossings.push_back((float) (i - 1) - lp[i - 1] / (lp[i] - lp[i - 1]));
    return crossings;
}

float largestMagnitude(const std::vector<float>& data, int64_t from, int64_t to)
{
    float result = 0.0f;
    for (int64_t g = std::max<int64_t>(from, 0); g <= to && g < (int64_t) data.size(); ++g)
        result = std::max(result, std::abs(data[(size_t) g]));
    return result;
}

// One cycle per pair of consecutive crossings until the body dies away or a weak cycle jumps in pitch.
BodyCycles walkCycles(const std::vector<float>& lp, const std::vector<float>& crossings, float srf,
                      float bodyPeak)
{
    BodyCycles result;
    for (size_t m = 0; m + 1 < crossings.size(); ++m)
    {
        const float k = crossings[m], l = crossings[m + 1];
        const float period = std::max((l - k) / srf, 1.0e-6f);
        const float f = 1.0f / period;
        const float h = largestMagnitude(lp, (int64_t) k, (int64_t) l);

        if (h < bodyEndLevel * bodyPeak)
            break;
        if (f < minCycleHz || f > maxCycleHz)
            continue;
        if (!result.cycles.empty() && h < lockLevel * bodyPeak &&
            std::abs(f / result.cycles.back().freq - 1.0f) > maxWeakPitchJump)
            break;

        result.cycles.push_back({ k / srf, (k + l) * 0.5f / srf, f, h });
        result.lastEnd = l / srf;
    }
    return result;
}

EnvelopePoint makePoint(float t, float v, bool lock = false, float lp = 0.0f)
{
    return { t, v, 0.0f, lock, lp };
}

// The pitch at the start, one point per cycle (the loud ones locked to the recording's zero
// crossings), and the unlocked tail after the last locked cycle thinned in octaves.
Envelope buildPitchCurve(const std::vector<DetectedCycle>& cycles, float lengthSeconds, float lockPhase,
                         float bodyPeak)
{
    Envelope pitch{ EnvelopeKind::pitch, {} };
    pitch.points.push_back(makePoint(0.0f, cycles.front().freq));
    size_t lastLocked = 0;
    for (size_t j = 0; j < cycles.size(); ++j)
    {
        const bool locked = cycles[j].peak >= lockLevel * bodyPeak;
        pitch.points.push_back(
            makePoint(cycles[j].start / lengthSeconds, cycles[j].freq, locked, locked ? lockPhase : 0.0f));
        if (locked)
            lastLocked = j;
    }

    const size_t tailStart = lastLocked + 2;
    if (pitch.points.size() < tailStart + 3)
        return pitch;

    CurvePoints tail;
    for (size_t i = tailStart; i < pitch.points.size(); ++i)
        tail.emplace_back(pitch.points[i].t, std::log2(pitch.points[i].v));
    pitch.points.resize(tailStart);
    for (const auto& [x, y] : simplifyToMaxPoints(tail, pitchTolerance, maxPitchTailPoints))
        pitch.points.push_back(makePoint(x, std::exp2(y)));
    return pitch;
}

Envelope buildAmpCurve(const std::vector<DetectedCycle>& cycles, float lengthSeconds, float lastEnd)
{
    CurvePoints levels;
    levels.emplace_back(0.0f, cycles.front().peak);
    for (const auto& cycle : cycles)
        levels.emplace_back(cycle.centre / lengthSeconds, cycle.peak);
    levels.emplace_back(lastEnd / lengthSeconds, 0.0f);
    if (lengthSeconds > lastEnd)
        levels.emplace_back(1.0f, 0.0f);

    Envelope amp{ EnvelopeKind::amp, {} };
    for (const auto& [x, y] : simplifyToMaxPoints(levels, ampTolerance, maxAmpPoints))
        amp.points.push_back(makePoint(x, std::clamp(y, 0.0f, 1.0f)));
    return amp;
}

// The segment minus the body as the engine's bare oscillator plays it: no harmonics, drive, key
// tracking or offset, unit gain.
void subtractResynthesisedBody(KickAnalysis& out, const std::vector<float>& seg, double sampleRate,
                               float lengthSeconds)
{
    std::vector<PhaseLockSegment> locks;
    out.pitch.computePhaseLockSegments(lengthSeconds, sampleRate, locks, nullptr);

    EnvelopeReader pitch(out.pitch), amp(out.amp);
    size_t lockSegment = 0;
    const auto srf = (float) sampleRate;
    const double maxFrequency = maxModelFrequencyFraction * sampleRate;
    double phase = out.startPhase;
    float* top = out.top.getWritePointer(0);

    for (size_t i = 0; i < seg.size(); ++i)
    {
        const float tn = (float) i / srf / lengthSeconds;
        const float rate = phaseLockRateAt(locks, tn, lockSegment);
        const float f = pitch.read(std::min(tn, 1.0f)) + rate;
        const float a = tn <= 1.0f ? amp.read(tn) : 0.0f;
        const float model = tn < 1.0f ? std::sin((float) phase * twoPi) * a : 0.0f;
        top[i] = seg[i] - model;
        phase = std::fmod(phase + std::clamp((double) f, 1.0, maxFrequency) / sampleRate, 1.0);
    }
}

bool makeTop(KickAnalysis& out, const std::vector<float>& seg, double sampleRate, float cutoff,
             int32_t topMode, float lengthSeconds)
{
    if (topMode == (int32_t) TopMode::none)
        return true;

    out.top.setSize(1, (int) seg.size());
    if (topMode == (int32_t) TopMode::residual)
    {
        subtractResynthesisedBody(out, seg, sampleRate, lengthSeconds);
        return true;
    }
    float* top = out.top.getWritePointer(0);
    std::copy(seg.begin(), seg.end(), top);
    return butterworthZeroPhase(top, (int) seg.size(), sampleRate, cutoff, true);
}

void resetResult(KickAnalysis& out, double sampleRate)
{
    out.ok = false;
    out.error.clear();
    out.pitch = { EnvelopeKind::pitch, {} };
    out.amp = { EnvelopeKind::amp, {} };
    out.lengthMs = 0.0f;
    out.startPhase = 0.0f;
    out.top.setSize(0, 0);
    out.topSampleRate = sampleRate;
}

void failAfterTop(KickAnalysis& out)
{
    resetResult(out, out.topSampleRate);
    fail(out, unreadableAudioMessage);
}
} // namespace

void analyseKick(KickAnalysis& out, const juce::AudioBuffer<float>& mono, double sampleRate,
                 const AnalysisOptions& options)
{
    resetResult(out, sampleRate);
    if (!std::isfinite(sampleRate) || sampleRate < minAnalysisSampleRate)
    {
        fail(out, unreadableAudioMessage);
        return;
    }

    const int n = mono.getNumChannels() > 0 ? mono.getNumSamples() : 0;
    const float* x = n > 0 ? mono.getReadPointer(0) : nullptr;
    KickSpan span;
    if (!findKickSpan(out, x, n, sampleRate, options.maxSeconds, span))
        return;

    const auto srf = (float) sampleRate;
    const float gain = 1.0f / span.peak;
    std::vector<float> seg((size_t) span.count);
    for (int k = 0; k < span.count; ++k)
        seg[(size_t) k] = x[span.onset + k] * gain;

    const float cutoff = splitCutoff(options.splitHz, srf);
    std::vector<float> lp = seg;
    if (!butterworthZeroPhase(lp.data(), span.count, sampleRate, cutoff, false))
    {
        fail(out, unreadableAudioMessage);
        return;
    }

    const auto crossings = upwardZeroCrossings(lp);
    if (crossings.size() < 3)
    {
        fail(out, "No pitch found (try a higher split frequency)");
        return;
    }

    const float bodyPeak = largestMagnitude(lp, 0, span.count - 1);
    const auto body = walkCycles(lp, crossings, srf, bodyPeak);
    if (body.cycles.size() < 2)
    {
        fail(out, "Too few cycles found");
        return;
    }

    const float lengthSeconds = std::min(body.lastEnd + lengthTailSeconds, (float) span.count / srf);
    out.lengthMs = 1000.0f * lengthSeconds;

    // The phase at which a sine of the first cycle's frequency, started at the segment's first
    // sample, rises through zero where the first cycle does.
    const auto& first = body.cycles.front();
    float startPhase = std::fmod(-first.freq * first.start, 1.0f);
    if (startPhase < 0.0f)
        startPhase += 1.0f;
    out.startPhase = startPhase < 1.0f ? startPhase : 0.0f; // a tiny negative remainder rounds up to 1
    const float lockPhase = std::fmod(1.0f - out.startPhase, 1.0f);

    out.pitch = buildPitchCurve(body.cycles, lengthSeconds, lockPhase, bodyPeak);
    out.amp = buildAmpCurve(body.cycles, lengthSeconds, body.lastEnd);

    if (!makeTop(out, seg, sampleRate, cutoff, options.topMode, lengthSeconds))
    {
        failAfterTop(out);
        return;
    }
    out.ok = true;
}

bool butterworthZeroPhase(float* data, int n, double sampleRate, float cutoff, bool highPass)
{
    if (data == nullptr || n <= 0)
        return true;
    if (!(cutoff > 0.0f) || !std::isfinite(sampleRate) || !((double) cutoff < 0.5 * sampleRate))
        return false;

    juce::IIRCoefficients sections[2];
    for (int s = 0; s < 2; ++s)
    {
        sections[s] = highPass ? juce::IIRCoefficients::makeHighPass(sampleRate, cutoff, sectionQs[s])
                               : juce::IIRCoefficients::makeLowPass(sampleRate, cutoff, sectionQs[s]);
        // Far below the rate the single-precision poles can round onto or outside the unit circle.
        const float a1 = sections[s].coefficients[3], a2 = sections[s].coefficients[4];
        if (!(std::abs(a2) < 1.0f && std::abs(a1) < 1.0f + a2))
            return false;
    }

    for (int pass = 0; pass < 2; ++pass)
    {
        for (const auto& coefficients : sections)
        {
            juce::IIRFilter filter;
            filter.setCoefficients(coefficients);
            filter.processSamples(data, n);
        }
        std::reverse(data, data + n);
    }
    return true;
}

void douglasPeucker(const CurvePoints& points, int start, int end, float tolerance,
                    std::vector<uint8_t>& retain)
{
    const int size = (int) std::min(points.size(), retain.size());
    if (start < 0 || end >= size || start >= end)
        return;

    // An explicit list of spans in place of recursion: a long, jagged curve must not exhaust the stack.
    std::vector<std::pair<int, int>> pending{ { start, end } };
    while (!pending.empty())
    {
        const auto [s, e] = pending.back();
        pending.pop_back();
        if (e - s < 2)
            continue;

        const auto [xs, ys] = points[(size_t) s];
        const auto [xe, ye] = points[(size_t) e];
        const float dx = xe - xs, dy = ye - ys;
        const float len = std::sqrt(dx * dx + dy * dy);
        int chosen = -1;
        float largest = 0.0f;
        for (int i = s + 1; i < e; ++i)
        {
            const auto [px, py] = points[(size_t) i];
            const float d = len < 1.0e-9f ? std::hypot(px - xs, py - ys)
                                          : std::abs(dy * px - dx * py + xe * ys - ye * xs) / len;
            if (chosen < 0 || d > largest)
            {
                chosen = i;
                largest = d;
            }
        }
        if (!(largest > tolerance))
            continue;

        retain[(size_t) chosen] = 1;
        pending.emplace_back(chosen, e);
        pending.emplace_back(s, chosen);
    }
}

CurvePoints simplifyToMaxPoints(const CurvePoints& points, float tolerance, int maxPoints)
{
    if (points.size() < 3)
        return points;

    std::vector<uint8_t> retain(points.size());
    for (int attempt = 0; attempt < simplifyTries; ++attempt)
    {
        std::fill(retain.begin(), retain.end(), (uint8_t) 0);
        retain.front() = retain.back() = 1;
        const float tryTolerance = tolerance * std::pow(toleranceGrowth, (float) attempt);
        douglasPeucker(points, 0, (int) points.size() - 1, tryTolerance, retain);

        if (std::count(retain.begin(), retain.end(), (uint8_t) 1) <= maxPoints)
        {
            CurvePoints kept;
            for (size_t i = 0; i < points.size(); ++i)
                if (retain[i] != 0)
                    kept.push_back(points[i]);
            return kept;
        }
    }
    return { points.front(), points.back() };
}

EnvelopeSet makeImportedEnvelopes(const KickAnalysis& analysis)
{
    EnvelopeSet set;
    set.pitch = analysis.pitch;
    set.amp = analysis.amp;
    set.clickAmp = { EnvelopeKind::amp, { makePoint(0.0f, 1.0f), makePoint(1.0f, 1.0f) } };
    set.dist = makeFlatEnvelope(1.0f);
    set.harm = makeFlatEnvelope(0.0f);
    set.phaseLocks.clear();
    return set;
}

std::shared_ptr<ClickSample> makeTopClick(const KickAnalysis& analysis, const juce::String& kickName)
{
    auto click = std::make_shared<ClickSample>();
    click->buffer.makeCopyOf(analysis.top);
    click->sampleRate = analysis.topSampleRate;
    click->name = kickName + " (top)";
    return click;
}
