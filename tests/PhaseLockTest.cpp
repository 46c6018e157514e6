#include "engine/dsp/Envelope.h"
#include "engine/dsp/SynthEngine.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
EnvelopePoint pt(float t, float v, bool lock = false, float lp = 0.0f) { return { t, v, 0.0f, lock, lp }; }

Envelope lockedPitch(std::initializer_list<EnvelopePoint> points)
{
    Envelope e;
    e.kind = EnvelopeKind::pitch;
    e.points = points;
    return e;
}

std::vector<PhaseLockSegment> derive(const Envelope& curve, float lengthSeconds, double rate,
                                     std::vector<float>* natural = nullptr)
{
    std::vector<PhaseLockSegment> segments;
    curve.computePhaseLockSegments(lengthSeconds, rate, segments, natural);
    return segments;
}

double wrapped(double cycles) { return cycles - std::floor(cycles); }

// Shortest distance between two phases, in cycles.
double phaseDistance(double a, double b)
{
    const double d = wrapped(a - b);
    return std::min(d, 1.0 - d);
}

// The body alone, at full level, straight from the engine: the output at the sample after the
// de-click delay is sin(2 pi (oscPhase + phase advanced since the note-on)).
std::vector<float> renderBody(const EnvelopeSet& set, float lengthMs, double rate, float startPhase, int numSamples)
{
    SynthEngine engine;
    engine.prepare(rate, 512);
    ParameterSnapshot params;
    params.length = lengthMs;
    params.clickOn = false;
    params.outGain = 0.0f;
    params.velocity = 0.0f;
    params.oscPhase = startPhase;

    std::vector<float> out;
    juce::AudioBuffer<float> block(1, 512);
    juce::MidiBuffer midi;
    midi.addEvent(juce::MidiMessage::noteOn(1, baseNote, (juce::uint8) 127), 0);
    while ((int) out.size() < numSamples + engine.getDeclickLength())
    {
        engine.render(block, midi, params, set);
        midi.clear();
        out.insert(out.end(), block.getReadPointer(0), block.getReadPointer(0) + 512);
    }
    out.erase(out.begin(), out.begin() + engine.getDeclickLength());
    return out;
}
} // namespace

TEST(PhaseLock, OscillatorFollowingCurveAndOffsetsReachesTheLockedPhases)
{
    for (double rate : { 44100.0, 48000.0 })
    {
        const float lengthMs = 300.0f;
        EnvelopeSet set;
        set.amp = makeFlatEnvelope(1.0f);
        set.pitch = makeDefaultPitchEnvelope();
        set.pitch.points[1].lock = true;
        set.pitch.points[1].lp = 0.25f;
        set.pitch.points[2].lock = true;
        set.pitch.points[2].lp = 0.6f;
        set.pitch.points.push_back(pt(0.5f, 70.0f, true, 0.9f));
        set.pitch.points.push_back(pt(0.8f, 45.0f, true, 0.05f));
        set.pitch.computePhaseLockSegments(lengthMs * 0.001f, rate, set.phaseLocks, nullptr);
        ASSERT_EQ(set.phaseLocks.size(), 4u);

        const double samplesPerUnit = (double) (lengthMs * 0.001f) * rate;
        const int numSamples = (int) std::ceil(0.8 * samplesPerUnit) + 2;
        // Start phases 0 and a quarter give the sine and cosine of the same phase.
        const auto sine = renderBody(set, lengthMs, rate, 0.0f, numSamples);
        const auto cosine = renderBody(set, lengthMs, rate, 0.25f, numSamples);

        auto unlocked = set;
        unlocked.phaseLocks.clear();
        const auto sineFree = renderBody(unlocked, lengthMs, rate, 0.0f, numSamples);
        const auto cosineFree = renderBody(unlocked, lengthMs, rate, 0.25f, numSamples);

        int missedWithoutOffsets = 0;
        for (const auto& p : set.pitch.points)
        {
            if (!p.lock)
                continue;
            const auto index = (size_t) std::ceil((double) p.t * samplesPerUnit);
            const double measured = wrapped(std::atan2(sine[index], cosine[index]) / juce::MathConstants<double>::twoPi);
            EXPECT_LT(phaseDistance(measured, p.lp), 2e-3) << "rate " << rate << " t " << p.t;
            const double free = wrapped(std::atan2(sineFree[index], cosineFree[index]) / juce::MathConstants<double>::twoPi);
            missedWithoutOffsets += phaseDistance(free, p.lp) > 0.02 ? 1 : 0;
        }
        EXPECT_GE(missedWithoutOffsets, 3); // the offsets, not luck, bring the phases there
    }
}

TEST(PhaseLock, NoCountedLockGivesNoSegments)
{
    EXPECT_TRUE(derive(makeDefaultPitchEnvelope(), 0.6f, 44100.0).empty());
    const auto lockedAtZero = lockedPitch({ pt(0.0f, 100.0f, true, 0.3f), pt(0.5f, 60.0f) });
    EXPECT_TRUE(derive(lockedAtZero, 0.6f, 44100.0).empty());
}

TEST(PhaseLock, CorrectionGoesTheShorterWayAndHalfCyclesTurnAround)
{
    // 375 Hz at 48000 Hz advances exactly 2^-7 cycles a sample: 187.5 cycles by t = 0.5 of 1 s.
    struct Case
    {
        float lp;
        float expectedRate;
    };
    const Case cases[] = {
        { 0.5f, 0.0f },  // at the natural phase
        { 1.0f, -1.0f }, // half a cycle ahead: +0.5 becomes -0.5
        { 0.0f, 1.0f },  // half a cycle behind: -0.5 becomes +0.5
        { 0.75f, 0.5f }, // a quarter ahead over half a second
        { 0.3f, -0.4f },
    };
    for (const auto& c : cases)
    {
        // One point: every read before it is its raw value, so the sum is exact.
        const auto curve = lockedPitch({ pt(0.5f, 375.0f, true, c.lp) });
        std::vector<float> natural;
        const auto segments = derive(curve, 1.0f, 48000.0, &natural);
        ASSERT_EQ(segments.size(), 1u);
        ASSERT_EQ(natural.size(), 1u);
        EXPECT_EQ(natural[0], 0.5f);
        EXPECT_EQ(segments[0].start, 0.0f);
        EXPECT_EQ(segments[0].end, 0.5f);
        EXPECT_NEAR(segments[0].rate, c.expectedRate, 1e-6f) << c.lp;
    }
}

TEST(PhaseLock, PointsSharingATimeOrTooCloseTogether)
{
    const auto sameTime = lockedPitch({ pt(0.0f, 200.0f), pt(0.3f, 120.0f, true, 0.1f), pt(0.3f, 90.0f, true, 0.7f),
                                       pt(0.6f, 60.0f, true, 0.2f) });
    const auto segments = derive(sameTime, 0.5f, 44100.0);
    ASSERT_EQ(segments.size(), 2u);
    EXPECT_EQ(segments[0].end, 0.3f);
    EXPECT_EQ(segments[1].start, 0.3f);
    EXPECT_EQ(segments[1].end, 0.6f);

    // 0.05 ms of kick time between two locks: the correction is spread over 0.1 ms.
    const auto close = lockedPitch({ pt(0.0f, 100.0f), pt(0.1f, 100.0f, true, 0.0f), pt(0.10005f, 100.0f, true, 0.4f) });
    std::vector<float> natural;
    const auto closeSegments = derive(close, 1.0f, 44100.0, &natural);
    ASSERT_EQ(closeSegments.size(), 2u);
    double diff = 0.4 - natural[1];
    diff -= std::round(diff);
    EXPECT_NEAR(closeSegments[1].rate, diff / 1e-4, 1e-3);
}

TEST(PhaseLock, CurveBelowOneHertzIntegratesAsOneHertz)
{
    const auto curve = lockedPitch({ pt(0.5f, 0.25f, true, 0.0f) });
    std::vector<float> natural;
    derive(curve, 1.0f, 48000.0, &natural);
    ASSERT_EQ(natural.size(), 1u);
    EXPECT_NEAR(natural[0], 0.5f, 1e-6f); // 24000 samples at 1 Hz, not 0.125 at 0.25 Hz
}

TEST(PhaseLock, LockingAPointAsksForThePhaseItReachesAnyway)
{
    auto curve = makeDefaultPitchEnvelope();
    curve.points.push_back(pt(0.6f, 45.0f, true, 0.9f));
    const auto before = derive(curve, 0.4f, 44100.0);

    curve.lockPointPhase(1, 0.4f, 44100.0);
    EXPECT_TRUE(curve.points[1].lock);
    EXPECT_GT(curve.points[1].lp, 0.0f);
    EXPECT_LT(curve.points[1].lp, 1.0f);
    const auto after = derive(curve, 0.4f, 44100.0);
    ASSERT_EQ(after.size(), 2u);
    EXPECT_NEAR(after[0].rate, 0.0f, 1e-4f);
    EXPECT_EQ(after[1].start, curve.points[1].t);
    EXPECT_EQ(curve.points[3].lp, 0.9f); // the later lock keeps its phase
    ASSERT_EQ(before.size(), 1u);

    // A point at time 0 gets the lock but no phase; an index outside the curve changes nothing.
    curve.lockPointPhase(0, 0.4f, 44100.0);
    EXPECT_TRUE(curve.points[0].lock);
    EXPECT_EQ(curve.points[0].lp, 0.0f);
    const auto snapshot = curve.points.size();
    curve.lockPointPhase(17, 0.4f, 44100.0);
    curve.lockPointPhase(-1, 0.4f, 44100.0);
    EXPECT_EQ(curve.points.size(), snapshot);
}

TEST(PhaseLock, LocksFarBeyondTheEndStillFinish)
{
    // A hostile time must not make the derivation run for ever; spans that start after the end
    // of the kick cannot be heard and give nothing.
    const auto curve = lockedPitch({ pt(0.0f, 80.0f), pt(1.0e30f, 80.0f, true, 0.5f), pt(std::nanf(""), 80.0f, true, 0.2f) });
    const auto segments = derive(curve, 0.1f, 48000.0);
    ASSERT_EQ(segments.size(), 1u);
    EXPECT_TRUE(std::isfinite(segments[0].rate));

    const auto beyond = lockedPitch({ pt(0.0f, 80.0f), pt(0.5f, 80.0f, true, 0.5f), pt(1.5f, 80.0f, true, 0.1f),
                                     pt(2.5f, 80.0f, true, 0.3f) });
    const auto beyondSegments = derive(beyond, 0.1f, 48000.0);
    ASSERT_EQ(beyondSegments.size(), 2u);
    EXPECT_EQ(beyondSegments[1].end, 1.5f);

    const auto nonsenseRate = derive(beyond, 0.1f, std::nan(""));
    for (const auto& s : nonsenseRate)
        EXPECT_FALSE(std::isnan(s.start));
}
