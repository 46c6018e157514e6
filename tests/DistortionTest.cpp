#include "engine/dsp/SynthEngine.h"
#include "tests/TestHelpers.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace testing_helpers;

namespace
{
constexpr double rate = 44100.0;

std::vector<float> renderKickWith(const ParameterSnapshot& params, const EnvelopeSet& set, int numSamples = 6000,
                                  std::vector<NoteEvent> notes = { { 0 } })
{
    SynthEngine engine;
    engine.prepare(rate, 512);
    engine.setClickSample(generateBuiltInClick());
    return renderNotes(engine, numSamples, 512, params, set, notes);
}

double decibels(double ratio) { return 20.0 * std::log10(ratio); }
} // namespace

TEST(Distortion, ShaperFollowsItsTable)
{
    const auto tube = [](float y, float k) {
        const float shaped = y >= 0.0f ? 1.0f - std::exp(-y) : std::exp(0.7f * y) - 1.0f;
        return shaped / (1.0f - std::exp(-std::min(k, 3.0f)));
    };
    struct Case
    {
        float x;
        int type;
        float amount;
        float expected;
    };
    const Case cases[] = {
        { 0.5f, 1, 0.0f, std::tanh(0.5f) / std::tanh(1.0f) },
        { 0.1f, 1, 0.5f, std::tanh(1.1f) / std::tanh(4.0f) },  // k = 11
        { 0.5f, 2, 0.0f, 0.5f },
        { 2.0f, 2, 0.0f, 1.0f },
        { -2.0f, 2, 0.0f, -1.0f },
        { 0.1f, 2, 1.0f, 1.0f / 3.0f },                       // k = 41: clamped, then over 3
        { 0.5f, 3, 0.0f, (1.0f - std::exp(-0.5f)) / (1.0f - std::exp(-1.0f)) },
        { -0.5f, 3, 0.0f, tube(-0.5f, 1.0f) },
        { 0.2f, 3, 0.5f, tube(2.2f, 11.0f) },
        { 0.0f, 4, 0.0f, 0.0f },
        { 1.0f, 4, 0.0f, 1.0f },                              // h = 2
        { 2.0f, 4, 0.0f, 0.0f },                              // h = 3
        { -1.0f, 4, 0.0f, -1.0f },                            // h = 0
        { -2.5f, 4, 0.0f, 0.5f },                             // h = -1.5 + 4 = 2.5
        { 0.25f, 4, 0.5f, 1.0f },                             // gain 4: h = 2
        { 0.7f, 0, 0.9f, 0.7f },
        { 0.7f, 9, 0.9f, 0.7f },
    };
    for (const auto& c : cases)
        EXPECT_NEAR(distortSample(c.x, c.type, c.amount), c.expected, 1e-6f)
            << "x " << c.x << " type " << c.type << " amount " << c.amount;
}

TEST(Distortion, OffWithShapeInactiveBypassesTheStageBitForBit)
{
    const EnvelopeSet set;
    const auto reference = renderKickWith(plainParams(), set);

    auto wild = plainParams();
    wild.distAmt = 1.0f;
    wild.distGain = 12.0f;
    wild.distHP = 900.0f;
    wild.distLP = 1200.0f;
    wild.eqShape = 0.0009f; // "eqShape" 0.009: not in use
    EXPECT_EQ(renderKickWith(wild, set), reference);
}

TEST(Distortion, OffWithShapeActivePassesShapeButDoesNotDistort)
{
    const EnvelopeSet set;
    auto shaped = plainParams();
    shaped.eqShape = 0.5f;
    const auto out = renderKickWith(shaped, set);

    auto wild = shaped;
    wild.distAmt = 1.0f;
    wild.distGain = 12.0f;
    wild.distHP = 900.0f;
    EXPECT_EQ(renderKickWith(wild, set), out);
    EXPECT_NE(renderKickWith(plainParams(), set), out);
}

TEST(Distortion, DistCurveAtZeroAddsNothing)
{
    EnvelopeSet set;
    set.dist = makeFlatEnvelope(0.0f);
    auto soft = plainParams();
    soft.distType = (int) DistortionType::Soft;
    auto hard = soft;
    hard.distType = (int) DistortionType::Hard;
    hard.distAmt = 1.0f;
    hard.distGain = 12.0f;
    const auto softOut = renderKickWith(soft, set, 20000);
    EXPECT_EQ(renderKickWith(hard, set, 20000), softOut);

    // Only the oversampler's filtering and delay remain.
    const auto bypassed = renderKickWith(plainParams(), set, 20000);
    EXPECT_NE(softOut, bypassed);
    EXPECT_NEAR(rmsOf(softOut), rmsOf(bypassed), rmsOf(bypassed) * 0.01f);
}

TEST(Distortion, BandEdgesAtTheirEndsAreNotApplied)
{
    const EnvelopeSet set;
    auto params = plainParams();
    params.distType = (int) DistortionType::Fold;
    params.distAmt = 0.6f;
    const auto whole = renderKickWith(params, set);

    auto nearEnds = params;
    nearEnds.distHP = 21.0f;
    nearEnds.distLP = 19900.0f;
    EXPECT_EQ(renderKickWith(nearEnds, set), whole);

    auto highPassed = params;
    highPassed.distHP = 22.0f;
    EXPECT_NE(renderKickWith(highPassed, set), whole);
    auto lowPassed = params;
    lowPassed.distLP = 19899.0f;
    EXPECT_NE(renderKickWith(lowPassed, set), whole);
}

TEST(Distortion, ShapeBoostsAroundFiveKilohertzOrCutsAShelfAtTen)
{
    struct Case
    {
        float shape; // the snapshot's eqShape: the parameter over 10
        float toneHz;
        double expectedDb;
        double toleranceDb;
    };
    // The shelf's cut, -16 x |shape|^1.3 dB with its corner at 10 kHz and the slope 0.7, worked out
    // apart from the code by the Audio EQ Cookbook's high-shelf formulas at the doubled rate: -13.18
    // and -5.59 dB at 18 kHz, where the slopes 0.5 and 1 give -12.07 and -14.61 dB (-5.15 and -6.09),
    // and 0.7 taken as Q -14.55 dB.
    const Case cases[] = {
        { 1.0f, 5000.0f, 18.0, 0.1 },
        { 0.5f, 5000.0f, 18.0 * std::pow(0.5, 1.3), 0.1 },
        { 1.0f, 100.0f, 0.0, 0.1 },
        { -1.0f, 100.0f, 0.0, 0.1 },
        { -1.0f, 5000.0f, -2.667, 0.15 },
        { -1.0f, 10000.0f, -8.0, 0.1 }, // half the cut at the corner
        { -1.0f, 18000.0f, -13.182, 0.15 },
        { -0.5f, 18000.0f, -5.590, 0.15 },
    };
    for (const auto& c : cases)
    {
        EnvelopeSet set;
        set.pitch = makeConstantPitch(c.toneHz);
        set.amp = makeFlatEnvelope(0.5f);
        auto params = plainParams();
        params.length = 3000.0f;
        params.clickOn = false;
        const auto flat = renderKickWith(params, set, 30000);
        params.eqShape = c.shape;
        const auto shaped = renderKickWith(params, set, 30000);
        const double gain = decibels(rmsOf(shaped, 8000, 30000) / rmsOf(flat, 8000, 30000));
        EXPECT_NEAR(gain, c.expectedDb, c.toleranceDb) << "shape " << c.shape << " at " << c.toneHz << " Hz";
    }
}

TEST(Distortion, ShelfFollowsTheCookbookSlopeDesign)
{
    // -16 dB at 10 kHz with the slope 0.7, at the oversampled rate. The expected responses are the
    // Audio EQ Cookbook's high shelf worked out apart from the code (in double precision); the slopes
    // 0.5 and 1, or 0.7 taken as Q, miss them by 0.4 dB and more above the corner.
    const auto shelf = makeHighShelf(88200.0, 10000.0f, -16.0f, 0.7f);
    struct Point
    {
        double hz;
        double db;
    };
    for (const auto& p : { Point { 100.0, -0.001 }, Point { 5000.0, -2.667 }, Point { 10000.0, -8.0 },
                           Point { 14000.0, -11.185 }, Point { 18000.0, -13.182 }, Point { 30000.0, -15.514 } })
        EXPECT_NEAR(decibels(shelf->getMagnitudeForFrequency(p.hz, 88200.0)), p.db, 0.01) << p.hz << " Hz";
    EXPECT_EQ(shelf->getFilterOrder(), 2u);
}

TEST(Distortion, RetriggerInsideABlockDistortsOldTailAndNewKickInSeparateSpans)
{
    auto params = plainParams();
    params.distType = (int) DistortionType::Tube;
    params.distAmt = 0.8f;
    params.distHP = 150.0f;
    params.distLP = 3000.0f;
    params.eqShape = 0.7f;
    const EnvelopeSet set;
    const int retriggerAt = 2 * 512 + 300;

    // A fresh engine that only ever plays the second kick: from the note-on on the outputs agree
    // to the bit, so no filter memory of the faded tail reaches the new kick.
    const auto fresh = renderKickWith(params, set, 8000, { { retriggerAt } });
    const std::vector<std::vector<NoteEvent>> retriggers = {
        { { 0 }, { retriggerAt } },
        { { 0 }, { retriggerAt }, { retriggerAt } }, // two note-ons at one position: no empty span
    };
    for (const auto& notes : retriggers)
    {
        const auto out = renderKickWith(params, set, 8000, notes);
        const size_t from = (size_t) retriggerAt + 66;
        EXPECT_GT(peakOf(out, 0, from - 66), 0.1f);
        EXPECT_TRUE(std::equal(out.begin() + (std::ptrdiff_t) from, out.end(), fresh.begin() + (std::ptrdiff_t) from))
            << notes.size() << " note-ons";
    }
}
