#pragma once

#include <cstddef>
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

namespace juce
{
class Identifier;
class ValueTree;
} // namespace juce

struct ParameterSnapshot;

// The five curves that shape one kick over its normalised length, and the curve arithmetic every
// other part of the system shares. All curve arithmetic is single precision.

struct EnvelopePoint
{
    float t = 0.0f;     // time as a fraction of the kick length; pitch points may lie beyond 1
    float v = 0.0f;     // Hz on the pitch curve, 0..1 on the others
    float c = 0.0f;     // curvature -1..1 of the segment that starts here
    bool lock = false;  // phase-locked (pitch curve only)
    float lp = 0.0f;    // locked phase in cycles 0..1, counted from the kick's start phase
};

enum class EnvelopeKind : int32_t
{
    pitch = 0, // values in Hz, segments shaped in ln(Hz); an empty curve reads 50
    amp = 1    // linear values; an empty curve reads 0
};

// A span of normalised time over which a constant frequency offset makes the oscillator reach
// the locked phase of the point that ends the span.
struct PhaseLockSegment
{
    float start = 0.0f;
    float end = 0.0f;
    float rate = 0.0f; // Hz added to the pitch curve over [start, end)
};

enum CurveIndex
{
    pitchCurve = 0,
    ampCurve = 1,
    clickAmpCurve = 2,
    distCurve = 3,
    harmCurve = 4,
    numCurves = 5
};

// The segment shape law: u in 0..1, k the bend (0 is a straight line).
float curveShape(float u, float k);

struct Envelope
{
    EnvelopeKind kind = EnvelopeKind::amp;
    std::vector<EnvelopePoint> points; // ascending in t

    bool isPitch() const { return kind == EnvelopeKind::pitch; }

    // Value of segment i (point i to i+1) at time x, in the curve's own domain (ln Hz on a pitch curve).
    float segmentValue(size_t i, float x) const;

    // Value at time x in real units (Hz on a pitch curve).
    float valueAt(float x) const;

    // As valueAt, but resumes the segment search at `segment` and leaves the segment found there.
    // For callers that read a curve at rising times, such as the engine once per sample.
    float valueAtFrom(float x, size_t& segment) const;

    // Curvature for segment i that makes it pass through `target` (own domain) at its time middle.
    float fitCurvature(size_t i, float target) const;

    // Inserts a point at x carrying the curve's current value there; returns its index.
    int insertPoint(float x);

    // Scales all values so that the largest becomes x (clamped to 0..1).
    void rescaleToPeak(float x);

    // Largest v, at least 0.
    float peak() const;

    // True when valueAt gives the same value at every time (an amp curve whose points all share
    // one value, or an empty one); the value in `value`.
    bool isConstant(float& value) const;

    void sortByTime();

    // Phase locks: see PhaseLock.cpp.
    void computePhaseLockSegments(float lengthSeconds, double sampleRate,
                                  std::vector<PhaseLockSegment>& segmentsOut,
                                  std::vector<float>* naturalPhasesOut) const;
    void lockPointPhase(int index, float lengthSeconds, double sampleRate);

    // The curve as a state-tree node of the given type (StateXml.cpp).
    juce::ValueTree envelopeToValueTree(const juce::Identifier& type) const;
};

Envelope makeDefaultPitchEnvelope();
Envelope makeDefaultAmpEnvelope();
Envelope makeDefaultClickEnvelope();
Envelope makeFlatEnvelope(float value);

struct EnvelopeSet
{
    EnvelopeSet();

    Envelope pitch, amp, clickAmp, dist, harm;
    std::vector<PhaseLockSegment> phaseLocks; // derived from the pitch curve, empty in a new set

    Envelope& curve(int index);
    const Envelope& curve(int index) const;

    // The note the kick ends on: the last pitch point (50 Hz without points) transposed by the
    // pitch offset, as a MIDI note number (ProcessorUndo.cpp).
    float getBaseNote(const ParameterSnapshot& params) const;
    float getBaseFrequency(const ParameterSnapshot& params) const;
};

// Reads one curve at rising times with exactly the results of valueAt, keeping the constants of
// the segment it is in, so that a per-sample read costs one or two exponentials.
class EnvelopeReader
{
public:
    explicit EnvelopeReader(const Envelope& envelope);

    float read(float x)
    {
        // Inside the segment of the previous read, or past the last point: no search.
        if (x > segmentStart && (x < segmentEnd || (x == segmentEnd && segmentEndIncluded)))
            return evaluate(x);
        if (pastEndPossible && x > firstTime && x >= lastTime)
            return lastValue;
        return readSearching(x);
    }

private:
    float readSearching(float x);
    void enterSegment(size_t i);

    float evaluate(float x) const
    {
        if (flat)
            return flatValue;
        const float u = std::clamp((x - t0) / span, 0.0f, 1.0f);
        const float shaped = std::abs(k) < 1.0e-4f ? u : (std::exp(u * k) - 1.0f) / shapeDenominator;
        const float y = y0 + shaped * dy;
        return pitch ? std::exp(y) : y;
    }

    const Envelope& env;
    const bool pitch;
    bool pastEndPossible = false;
    float firstTime = 0.0f, lastTime = 0.0f, lastValue = 0.0f;

    size_t segment = 0;
    bool haveSegment = false;
    // Times for which the cached segment is the one a scan from the start would find.
    float segmentStart = std::numeric_limits<float>::infinity();
    float segmentEnd = 0.0f;
    bool segmentEndIncluded = false;
    float t0 = 0.0f, span = 1.0f, y0 = 0.0f, dy = 0.0f, k = 0.0f, shapeDenominator = 1.0f;
    bool flat = false;
    float flatValue = 0.0f;
};

// Rate of the first phase-lock segment with start <= tn < end, 0 when there is none. `segment`
// is where the search resumes, for callers reading at rising times.
float phaseLockRateAt(const std::vector<PhaseLockSegment>& segments, float tn, size_t& segment);
