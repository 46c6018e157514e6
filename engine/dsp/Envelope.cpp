/*
 * Evaluates, edits and builds the breakpoint curves: each segment runs from one point to the next
 * along curveShape, bent by the starting point's curvature, in ln Hz on pitch curves and in linear
 * units otherwise. valueAt and valueAtFrom find the segment with findSegment and evaluate it
 * through segmentValue. EnvelopeReader does the same arithmetic but keeps one segment's constants
 * from enterSegment, so reads at rising times skip both the search and most of the work.
 * insertPoint splits a segment and refits curvature with fitCurvature so the shape survives.
 * Factory functions give the curves a new EnvelopeSet starts with, and phaseLockRateAt walks
 * phase-lock spans with the same resumable search.
 */
#include "engine/dsp/Envelope.h"

#include <algorithm>
#include <cmath>

namespace
{
constexpr float emptyPitchValue = 50.0f;
constexpr float straightLimit = 1.0e-4f;
// A curvature of ±1 becomes a bend of ±6: at u = 0.5 a falling segment with c = 1 has covered only
// (e^3 − 1)/(e^6 − 1) ≈ 0.047 of its drop.
constexpr float curvatureScale = 6.0f;

float emptyValue(const Envelope& e) { return e.isPitch() ? emptyPitchValue : 0.0f; }

// Index of the segment that holds x, found the way a scan from `from` finds it: the first
// segment whose end time is at or after x. Needs at least two points and x inside the curve.
size_t findSegment(const std::vector<EnvelopePoint>& pts, float x, size_t from)
{
    size_t i = from;
    // The i + 2 < size test stops at the last segment (index size − 2) whatever x is, so pts[i +
    // 1] always stays in range.
    while (x > pts[i + 1].t && i + 2 < pts.size())
        ++i;
    return i;
}
} // namespace

float curveShape(float u, float k)
{
    // Near k = 0 the exponential form divides two near-zero numbers, so the straight line is used
    // instead.
    if (std::abs(k) < straightLimit)
        return u;
    return (std::exp(u * k) - 1.0f) / (std::exp(k) - 1.0f);
}

float Envelope::segmentValue(size_t i, float x) const
{
    const auto& p0 = points[i];
    const auto& p1 = points[i + 1];
    // Points that share a time would give a zero span; the floor keeps the division finite, and u
    // is clamped to 0..1 anyway.
    const float span = std::max(p1.t - p0.t, 1.0e-6f);
    float y0 = p0.v, y1 = p1.v;
    if (isPitch())
    {
        // Values below 1 Hz are read as 1 Hz, so ln never sees zero or a negative value.
        y0 = std::log(std::max(y0, 1.0f));
        y1 = std::log(std::max(y1, 1.0f));
    }
    float k = curvatureScale * p0.c;
    // Negating k on rising segments makes a positive curvature bow the segment above its straight
    // line in both directions: falling with k = 6 stays high until late, and rising with k = −6
    // reaches about 0.953 of its rise by the midpoint.
    if (y1 > y0)
        k = -k;
    const float u = std::clamp((x - p0.t) / span, 0.0f, 1.0f);
    return y0 + curveShape(u, k) * (y1 - y0);
}

EnvelopeReader::EnvelopeReader(const Envelope& envelope) : env(envelope), pitch(envelope.isPitch())
{
    if (!env.points.empty())
    {
        // Enables read's past-the-end shortcut; an empty curve never takes it and reaches
        // readSearching's empty value.
        pastEndPossible = true;
        firstTime = env.points.front().t;
        lastTime = env.points.back().t;
        lastValue = env.points.back().v;
    }
}

void EnvelopeReader::enterSegment(size_t i)
{
    const auto& pts = env.points;
    const auto& p0 = pts[i];
    const auto& p1 = pts[i + 1];
    segment = i;
    haveSegment = true;
    t0 = p0.t;
    span = std::max(p1.t - p0.t, 1.0e-6f);
    float y1 = p1.v;
    y0 = p0.v;
    if (pitch)
    {
        y0 = std::log(std::max(y0, 1.0f));
        y1 = std::log(std::max(y1, 1.0f));
    }
    k = curvatureScale * p0.c;
    if (y1 > y0)
        k = -k;
    dy = y1 - y0;
    shapeDenominator = std::exp(k) - 1.0f;

    // y0 + shaped * 0 is y0 exactly, whatever the shape.
    flat = dy == 0.0f;
    flatValue = pitch ? std::exp(y0) : y0;

    // A scan finds this segment for t_i < x <= t_i+1, but the last point's time reads the last
    // point itself, also when earlier points share that time.
    segmentStart = std::max(p0.t, pts.front().t);
    segmentEnd = p1.t;
    // When this segment ends at the last point's time, x equal to that time goes to read's
    // past-the-end branch. That branch returns the stored last value, not one rebuilt through log
    // and exp.
    segmentEndIncluded = p1.t < pts.back().t;
}

float EnvelopeReader::readSearching(float x)
{
    const auto& pts = env.points;
    if (pts.empty())
        return emptyValue(env);
    if (x <= pts.front().t)
        return pts.front().v;
    if (x >= pts.back().t)
        return pts.back().v;

    // Resume from the cached segment only while x lies after its start; a read that went backwards
    // scans from 0.
    size_t from = haveSegment ? segment : 0;
    if (from > 0 && !(x > pts[from].t))
        from = 0;
    const size_t i = findSegment(pts, x, from);
    // Constants are rebuilt only when the segment changes.
    if (!haveSegment || i != segment)
        enterSegment(i);
    return evaluate(x);
}

float Envelope::valueAt(float x) const
{
    size_t segment = 0;
    return valueAtFrom(x, segment);
}

float Envelope::valueAtFrom(float x, size_t& segment) const
{
    if (points.empty())
        return emptyValue(*this);
    if (x <= points.front().t)
        return points.front().v;
    if (x >= points.back().t)
        return points.back().v;

    // A scan from the start passes every segment whose end lies before x; resuming at `segment`
    // gives the same answer whenever x lies after that segment's start.
    size_t from = segment;
    // An index at or past the last point, for example after points were removed, or one whose
    // start is not before x, restarts the scan at 0.
    if (from + 1 >= points.size() || (from > 0 && !(x > points[from].t)))
        from = 0;
    segment = findSegment(points, x, from);
    const float y = segmentValue(segment, x);
    return isPitch() ? std::exp(y) : y;
}

float Envelope::fitCurvature(size_t i, float target) const
{
    float y0 = points[i].v, y1 = points[i + 1].v;
    if (isPitch())
    {
        y0 = std::log(std::max(y0, 1.0f));
        y1 = std::log(std::max(y1, 1.0f));
    }
    // A segment with no height has no bend to fit and stays straight.
    if (std::abs(y1 - y0) < 1.0e-6f)
        return 0.0f;
    // With k limited to ±6 the midpoint fraction only spans about 0.047..0.953, so targets beyond
    // that drive the bisection to a bound and give curvature ±1.
    const float f = std::clamp((target - y0) / (y1 - y0), 0.02f, 0.98f);
    float lo = -curvatureScale, hi = curvatureScale;
    // Bisection: curveShape(0.5, m) falls as m grows, so a midpoint still above f moves lo up.
    // Forty halvings of the width-12 interval go below float resolution.
    for (int step = 0; step < 40; ++step)
    {
        const float m = (lo + hi) / 2.0f;
        const float s = std::abs(m) < straightLimit ? 0.5f : curveShape(0.5f, m);
        if (s > f)
            lo = m;
        else
            hi = m;
    }
    float k = (lo + hi) / 2.0f;
    if (y1 > y0)
        k = -k;
    return std::clamp(k / curvatureScale, -1.0f, 1.0f);
}

int Envelope::insertPoint(float x)
{
    // NaN becomes 0 and other times are clamped to 0..1, so inserted points never lie beyond the
    // kick, even on a pitch curve.
    x = std::isnan(x) ? 0.0f : std::clamp(x, 0.0f, 1.0f);
    EnvelopePoint p;
    p.t = x;

    if (points.empty())
    {
        p.v = emptyValue(*this);
        points.push_back(p);
        return 0;
    }

    // With fewer than two points, or x at or past either end, valueAt gives the nearest end's
    // value. x at the last time appends, so with one point an equal time goes after it.
    if (points.size() < 2 || x <= points.front().t || x >= points.back().t)
    {
        p.v = valueAt(x);
        if (x >= points.back().t)
        {
            points.push_back(p);
            return (int) points.size() - 1;
        }
        points.insert(points.begin(), p);
        return 0;
    }

    const size_t i = findSegment(points, x, 0);
    const float oldCurvature = points[i].c;
    const float t0 = points[i].t, t1 = points[i + 1].t;
    // The old curve is sampled at each half's middle before the segment is straightened, in the
    // curve's own domain, which is what fitCurvature expects.
    const float m1 = segmentValue(i, (t0 + x) / 2.0f);
    const float m2 = segmentValue(i, (x + t1) / 2.0f);
    const float y = segmentValue(i, x);
    p.v = isPitch() ? std::exp(y) : y;

    // A straight original stays exact because both halves lie on its line, so refitting happens
    // only when the segment was curved.
    points[i].c = 0.0f;
    points.insert(points.begin() + (std::ptrdiff_t) i + 1, p);

    if (std::abs(oldCurvature) >= straightLimit)
    {
        // Each half gets the bend that passes through the old curve at its own mid-time; the old
        // shape is kept approximately, not exactly.
        points[i].c = fitCurvature(i, m1);
        points[i + 1].c = fitCurvature(i + 1, m2);
    }
    return (int) i + 1;
}

float Envelope::peak() const
{
    float result = 0.0f;
    for (const auto& p : points)
        result = std::max(result, p.v);
    return result;
}

bool Envelope::isConstant(float& value) const
{
    // On a pitch curve a value below 1 Hz reads differently inside segments and outside them.
    if (isPitch())
        return false;
    value = points.empty() ? emptyValue(*this) : points.front().v;
    for (const auto& p : points)
        if (p.v != value)
            return false;
    return true;
}

void Envelope::rescaleToPeak(float x)
{
    if (points.empty())
        return;
    const float currentPeak = peak();
    for (auto& p : points)
    {
        // A peak under 1e-4 gives no usable scale, so every point becomes x; otherwise values
        // scale in proportion, e.g. peak 0.5 and x 0.8 turn 0.25 into 0.4.
        const float v = currentPeak < 1.0e-4f ? x : x * p.v / currentPeak;
        p.v = std::clamp(v, 0.0f, 1.0f);
    }
}

void Envelope::sortByTime()
{
    // Stable, so points that share a time keep their order, which decides the values on either
    // side of such a step.
    std::stable_sort(points.begin(), points.end(),
                     [](const EnvelopePoint& a, const EnvelopePoint& b) { return a.t < b.t; });
}

namespace
{
Envelope makeEnvelope(EnvelopeKind kind, std::initializer_list<EnvelopePoint> pts)
{
    Envelope e;
    e.kind = kind;
    e.points = pts;
    return e;
}

EnvelopePoint point(float t, float v, float c) { return { t, v, c, false, 0.0f }; }
} // namespace

Envelope makeDefaultPitchEnvelope()
{
    return makeEnvelope(EnvelopeKind::pitch,
                        { point(0.0f, 1200.0f, -0.55f), point(0.06f, 140.0f, -0.35f), point(0.22f, 50.0f, 0.0f) });
}

Envelope makeDefaultAmpEnvelope()
{
    return makeEnvelope(EnvelopeKind::amp,
                        { point(0.0f, 0.85f, 0.0f), point(0.55f, 0.72f, 0.55f), point(1.0f, 0.0f, 0.0f) });
}

Envelope makeDefaultClickEnvelope()
{
    return makeEnvelope(EnvelopeKind::amp,
                        { point(0.0f, 1.0f, 0.6f), point(0.08f, 0.0f, 0.0f), point(1.0f, 0.0f, 0.0f) });
}

Envelope makeFlatEnvelope(float value)
{
    return makeEnvelope(EnvelopeKind::amp, { point(0.0f, value, 0.0f), point(1.0f, value, 0.0f) });
}

EnvelopeSet::EnvelopeSet()
    : pitch(makeDefaultPitchEnvelope()),
      amp(makeDefaultAmpEnvelope()),
      clickAmp(makeDefaultClickEnvelope()),
      dist(makeFlatEnvelope(1.0f)),
      harm(makeFlatEnvelope(0.0f))
{
}

Envelope& EnvelopeSet::curve(int index)
{
    switch (index)
    {
        case ampCurve: return amp;
        case clickAmpCurve: return clickAmp;
        case distCurve: return dist;
        case harmCurve: return harm;
        // Any index outside the four named curves, pitchCurve included, returns the pitch curve.
        default: return pitch;
    }
}

const Envelope& EnvelopeSet::curve(int index) const
{
    // The non-const overload only selects a member, so this cast lets both overloads share the
    // switch without writing anything.
    return const_cast<EnvelopeSet*>(this)->curve(index);
}

float phaseLockRateAt(const std::vector<PhaseLockSegment>& segments, float tn, size_t& segment)
{
    // Segments are contiguous and ascending, so the first match is the one a walk from the start
    // reaches. Resuming at `segment` is the same walk when every segment before it ends at or before tn.
    size_t s = segment;
    // s equal to size is kept, meaning every segment ended at or before the last read. A larger s,
    // or a previous segment ending after tn (a read that went back), restarts at 0.
    if (s > segments.size() || (s > 0 && !(segments[s - 1].end <= tn)))
        s = 0;
    while (s < segments.size() && !(segments[s].end > tn))
        ++s;
    segment = s;
    // A gap before segment s yields 0. Example: spans [0.1, 0.3) and [0.3, 0.5) at tn = 0.35 skip
    // the first and return the second's rate.
    if (s < segments.size() && segments[s].start <= tn)
        return segments[s].rate;
    return 0.0f;
}
