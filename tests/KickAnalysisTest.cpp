/*
 * Tests kick analysis, which splits a recording into an engine body (pitch and level curves, a
 * length and a start phase) and a residual top sample, together with its helpers: the zero-phase
 * Butterworth filter, Douglas-Peucker thinning and simplification to a point limit. Most tests
 * render a synthetic kick from a Recipe whose crossing times, end frequency and decay are known,
 * run analyseKick on it, and recompute the expected values from the recipe and the rendered
 * samples. One test plays the analysed curves through SynthEngine and checks that body plus top
 * rebuilds the peak-normalised recording. The failure cases check that each error clears the
 * result and reports the first condition that fails.
 */
#include "engine/analysis/KickAnalysis.h"
#include "engine/dsp/SynthEngine.h"
#include "tests/SyntheticKick.h"
#include "tests/TestHelpers.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace
{
using synthetic_kick::Recipe;

KickAnalysis analyse(const std::vector<float>& samples, double rate, const AnalysisOptions& options = {})
{
    // analyseKick fills a result passed by reference, so this wrapper lets the tests hold the
    // result as a const value.
    KickAnalysis result;
    analyseKick(result, synthetic_kick::toBuffer(samples), rate, options);
    return result;
}

// Where the analysed segment starts: the first sample at 2 % of the peak, less 0.5 ms.
int expectedOnset(const std::vector<float>& x, double rate)
{
    float peak = 0.0f;
    for (float v : x)
        peak = std::max(peak, std::abs(v));
    int first = 0;
    // The loop stops at the first sample at or above 2 % of the peak. At 48 kHz, 0.5 ms is 24
    // samples, so a first loud sample at 100 gives an onset of 76, and the max keeps onsets near
    // the start at 0.
    while (std::abs(x[(size_t) first]) < 0.02f * peak)
        ++first;
    return std::max(0, first - (int) (0.0005 * rate));
}

float peakOf(const std::vector<float>& x)
{
    return testing_helpers::peakOf(x);
}

// Distance between two phases in cycles, the shorter way round.
double phaseDistance(double a, double b)
{
    // Only the fractional part of the difference counts. For example, 0.95 and 0.05 differ by 0.9,
    // and the shorter way round is 0.1.
    const double d = std::abs(a - b);
    return std::min(d - std::floor(d), 1.0 - (d - std::floor(d)));
}

std::vector<const EnvelopePoint*> lockedPoints(const Envelope& pitch)
{
    // The pointers point into pitch.points and stay valid only while that vector is unchanged.
    std::vector<const EnvelopePoint*> result;
    for (const auto& p : pitch.points)
        if (p.lock)
            result.push_back(&p);
    return result;
}

// The analysed body played by the engine alone (click off), without the de-click delay.
std::vector<float> renderBody(const KickAnalysis& analysis, double rate, int numSamples)
{
    // Length and start phase come from the analysis, and the click is switched off, so only the
    // oscillator body is rendered.
    ParameterSnapshot params;
    params.length = analysis.lengthMs;
    params.oscPhase = analysis.startPhase;
    params.clickOn = false;
    params.outGain = 0.0f;
    params.velocity = 0.0f;
    EnvelopeSet set = makeImportedEnvelopes(analysis);
    // set.phaseLocks is filled from the pitch curve for this length and rate before the set is
    // rendered.
    set.pitch.computePhaseLockSegments(analysis.lengthMs * 0.001f, rate, set.phaseLocks, nullptr);

    SynthEngine engine;
    engine.prepare(rate, 512);
    // The render runs delay samples longer and then drops the first delay samples, so body sample
    // i lines up with top sample i and with recording sample onset + i.
    const int delay = engine.getDeclickLength();
    auto out = testing_helpers::renderKick(engine, numSamples + delay, 512, params, set);
    out.erase(out.begin(), out.begin() + delay);
    return out;
}
} // namespace

class KickAnalysisAtRate : public testing::TestWithParam<double>
{
};

TEST_P(KickAnalysisAtRate, FindsTheSweptBodyCycleByCycle)
{
    Recipe recipe;
    recipe.sampleRate = GetParam();
    const auto x = synthetic_kick::render(recipe);
    const auto a = analyse(x, recipe.sampleRate);
    ASSERT_TRUE(a.ok) << a.error;
    EXPECT_TRUE(a.error.isEmpty());

    const double rate = recipe.sampleRate;
    const double onsetSeconds = expectedOnset(x, rate) / rate;
    const double lengthSeconds = a.lengthMs * 0.001;
    const double firstCrossing = synthetic_kick::crossingTime(recipe, 0);
    // The first cycle's frequency is the inverse of the time between the first two upward
    // crossings; crossings 10 ms apart give 100 Hz.
    const double firstCycleHz = 1.0 / (synthetic_kick::crossingTime(recipe, 1) - firstCrossing);

    // The curve opens with two points at the first cycle's frequency: at 0 and at its start.
    ASSERT_GE(a.pitch.points.size(), 3u);
    EXPECT_EQ(a.pitch.kind, EnvelopeKind::pitch);
    const auto& p0 = a.pitch.points[0];
    const auto& p1 = a.pitch.points[1];
    EXPECT_EQ(p0.t, 0.0f);
    EXPECT_FALSE(p0.lock);
    EXPECT_NEAR(p0.v, firstCycleHz, 0.002 * firstCycleHz);
    EXPECT_EQ(p1.v, p0.v);
    // Point times are fractions of the kick's length, so they are multiplied by the length in
    // seconds and compared to within one sample.
    EXPECT_NEAR(p1.t * lengthSeconds, firstCrossing - onsetSeconds, 1.0 / rate);

    // The start phase makes a sine of that frequency rise through zero at the first crossing.
    EXPECT_GE(a.startPhase, 0.0f);
    EXPECT_LT(a.startPhase, 1.0f);
    // Starting at startPhase and running at the first cycle's frequency from the onset, the phase
    // must reach a whole cycle at the first crossing, to within 0.01 of a cycle.
    EXPECT_LT(phaseDistance(a.startPhase + p0.v * (firstCrossing - onsetSeconds), 0.0), 0.01);

    // Every cycle whose body peak reaches 15 % of the body's peak is locked, at the recording's
    // upward zero crossing, and all to the same phase.
    const int onset = expectedOnset(x, rate);
    // The body is rebuilt here the way the test expects the analysis to see it: the segment from
    // the onset, normalised to the recording's peak and low-passed at 600 Hz with no phase shift.
    std::vector<float> low(x.begin() + onset, x.end());
    const float gain = 1.0f / peakOf(x);
    for (auto& v : low)
        v *= gain;
    ASSERT_TRUE(butterworthZeroPhase(low.data(), (int) low.size(), rate, 600.0f, false));
    const float bodyPeak = testing_helpers::peakOf(low);
    // Counts cycles from the first one, with each cycle running from crossing n to crossing n + 1.
    // The count stops at the first cycle whose peak falls below 15 % of the body's peak, so a
    // quiet cycle ends the run even if louder ones follow it.
    size_t loudCycles = 0;
    while (testing_helpers::peakOf(
               low, (size_t) ((synthetic_kick::crossingTime(recipe, (int) loudCycles) - onsetSeconds) * rate),
               (size_t) ((synthetic_kick::crossingTime(recipe, (int) loudCycles + 1) - onsetSeconds) * rate) +
                   1) >= 0.15f * bodyPeak)
        ++loudCycles;
    const auto locked = lockedPoints(a.pitch);
    ASSERT_GE(locked.size(), 10u);
    EXPECT_EQ(locked.size(), loudCycles);
    // The lock phase is one minus the start phase, wrapped into [0, 1): a start phase of 0.25
    // gives 0.75, and a start phase of 0 gives fmod(1, 1) = 0.
    const float lockPhase = std::fmod(1.0f - a.startPhase, 1.0f);
    for (size_t n = 0; n < locked.size(); ++n)
    {
        EXPECT_NEAR(onsetSeconds + locked[n]->t * lengthSeconds,
                    synthetic_kick::crossingTime(recipe, (int) n), 1.0 / rate)
            << "locked point " << n;
        EXPECT_EQ(locked[n]->lp, lockPhase);
    }

    // The pitch ends on the sweep's floor; the level curve runs from the first cycle's peak to 0 at 1.
    EXPECT_NEAR(a.pitch.points.back().v, recipe.endHz, 0.01 * recipe.endHz);
    ASSERT_GE(a.amp.points.size(), 3u);
    EXPECT_EQ(a.amp.points.front().t, 0.0f);
    EXPECT_NEAR(a.amp.points.front().v, recipe.level / peakOf(x), 0.1);
    EXPECT_EQ(a.amp.points.back().t, 1.0f);
    EXPECT_EQ(a.amp.points.back().v, 0.0f);
    for (const auto& p : a.amp.points)
    {
        EXPECT_GE(p.v, 0.0f);
        EXPECT_LE(p.v, 1.0f);
    }

    // The body ends where it falls below 0.4 % of its peak (ln 250 time constants), plus 30 ms.
    const double expectedLength = 1000.0 * (recipe.decaySeconds * std::log(250.0) + 0.03);
    EXPECT_NEAR(a.lengthMs, expectedLength, 1000.0 / recipe.endHz);
    EXPECT_EQ(a.topSampleRate, rate);
}

TEST_P(KickAnalysisAtRate, EngineBodyPlusTopGivesTheRecordingBack)
{
    Recipe recipe;
    recipe.sampleRate = GetParam();
    const auto x = synthetic_kick::render(recipe);
    const auto a = analyse(x, recipe.sampleRate);
    ASSERT_TRUE(a.ok) << a.error;

    const int onset = expectedOnset(x, recipe.sampleRate);
    const int count = a.top.getNumSamples();
    ASSERT_GT(count, 0);
    ASSERT_LE(onset + count, (int) x.size());
    // The analysis works on the recording scaled to a peak of 1, so the recording is multiplied by
    // this gain before comparing.
    const float gain = 1.0f / peakOf(x);
    const auto body = renderBody(a, recipe.sampleRate, count);
    const float* top = a.top.getReadPointer(0);

    float worst = 0.0f;
    for (int i = 0; i < count; ++i)
        worst = std::max(worst, std::abs(body[(size_t) i] + top[i] - x[(size_t) (onset + i)] * gain));
    EXPECT_LT(worst, 1.0e-4f);

    // The body explains the recording: past the click, what is left for the top is small.
    const auto from = (size_t) (0.005 * recipe.sampleRate);
    // The window runs from 5 ms to 250 ms, which is 240 to 12000 samples at 48 kHz. The segment's
    // RMS comes from the raw samples, so the gain is applied to it as well.
    const auto to = (size_t) (0.25 * recipe.sampleRate);
    const std::vector<float> topSamples(top, top + count);
    std::vector<float> segment(x.begin() + onset, x.begin() + onset + count);
    EXPECT_LT(testing_helpers::rmsOf(topSamples, from, to),
              0.06f * gain * testing_helpers::rmsOf(segment, from, to));
}

// Each rate-parameterised test runs at 44.1 kHz and at 48 kHz.
INSTANTIATE_TEST_SUITE_P(Rates, KickAnalysisAtRate, testing::Values(44100.0, 48000.0));

TEST(KickAnalysis, ResidualTopIsTheInputFromTheKicksEndOn)
{
    Recipe recipe;
    const auto x = synthetic_kick::render(recipe);
    const auto a = analyse(x, recipe.sampleRate);
    ASSERT_TRUE(a.ok) << a.error;

    const int onset = expectedOnset(x, recipe.sampleRate);
    const float gain = 1.0f / peakOf(x);
    const auto srf = (float) recipe.sampleRate;
    const float lengthSeconds = a.lengthMs / 1000.0f;
    int checked = 0;
    for (int i = 0; i < a.top.getNumSamples(); ++i)
    {
        // A normalised time of 1 or more is past the kick's end. With a 500 ms length at 44.1 kHz,
        // that is from sample 22050 on. From there the top must equal the normalised input
        // exactly.
        if ((float) i / srf / lengthSeconds >= 1.0f)
        {
            ASSERT_EQ(a.top.getSample(0, i), x[(size_t) (onset + i)] * gain) << i;
            ++checked;
        }
    }
    EXPECT_GT(checked, 0);
}

TEST(KickAnalysis, TopModesChooseResidualHighPassOrNothing)
{
    Recipe recipe;
    const auto x = synthetic_kick::render(recipe);
    // The second option field picks the top mode: 0 gives the residual, 1 the high-pass, and 2
    // nothing. The unknown mode 7 is expected to give the same samples as 1.
    const auto residual = analyse(x, recipe.sampleRate, { 600.0f, 0, 3.0f });
    const auto highPass = analyse(x, recipe.sampleRate, { 600.0f, 1, 3.0f });
    const auto unknown = analyse(x, recipe.sampleRate, { 600.0f, 7, 3.0f });
    const auto none = analyse(x, recipe.sampleRate, { 600.0f, 2, 3.0f });
    ASSERT_TRUE(residual.ok && highPass.ok && unknown.ok && none.ok);

    // The curves do not depend on the mode.
    EXPECT_EQ(none.pitch.points.size(), residual.pitch.points.size());
    EXPECT_EQ(none.lengthMs, residual.lengthMs);
    EXPECT_EQ(none.top.getNumSamples(), 0);
    EXPECT_EQ(none.top.getNumChannels(), 0);

    // The high-passed top and the body's low-pass are complementary: together they give the input.
    const int count = highPass.top.getNumSamples();
    ASSERT_EQ(count, residual.top.getNumSamples());
    ASSERT_EQ(highPass.top.getNumChannels(), 1);
    const int onset = expectedOnset(x, recipe.sampleRate);
    const float gain = 1.0f / peakOf(x);
    std::vector<float> segment(x.begin() + onset, x.begin() + onset + count);
    for (auto& v : segment)
        v *= gain;
    std::vector<float> low = segment;
    ASSERT_TRUE(butterworthZeroPhase(low.data(), count, recipe.sampleRate, 600.0f, false));
    float worst = 0.0f;
    for (int i = 0; i < count; ++i)
    {
        worst =
            std::max(worst, std::abs(highPass.top.getSample(0, i) + low[(size_t) i] - segment[(size_t) i]));
        ASSERT_EQ(unknown.top.getSample(0, i), highPass.top.getSample(0, i));
    }
    EXPECT_LT(worst, 1.0e-3f);
}

TEST(KickAnalysis, SteadyToneIsAnalysedForAtMostMaxSecondsAfterTheOnset)
{
    Recipe recipe;
    recipe.sampleRate = 48000.0;
    recipe.seconds = 4.0;
    recipe.startHz = recipe.endHz = 100.0;
    recipe.decaySeconds = 0.0;
    const auto x = synthetic_kick::render(recipe);
    const auto a = analyse(x, recipe.sampleRate);
    ASSERT_TRUE(a.ok) << a.error;

    // A steady 4 s tone is cut off 3 s after the onset, which is exactly 144000 samples at 48 kHz.
    // The length stays just under 3000 ms.
    EXPECT_EQ(a.top.getNumSamples(), 3 * 48000);
    EXPECT_LE(a.lengthMs, 3000.0f);
    EXPECT_GT(a.lengthMs, 2950.0f);
    // Every cycle is loud, so every cycle is locked and nothing is thinned.
    EXPECT_EQ(lockedPoints(a.pitch).size(), a.pitch.points.size() - 1);
    EXPECT_GT(a.pitch.points.size(), 290u);
}

TEST(KickAnalysis, WobblingTailStaysWithinThePointLimits)
{
    // A slowly decaying tone with vibrato and tremolo: a long, jagged stretch below the lock level.
    const double rate = 44100.0;
    // 3.5 s of 120 Hz with ±8 % vibrato at 7 Hz. The level decays with a 1 s time constant and
    // carries ±30 % tremolo at 11 Hz.
    std::vector<float> x((size_t) (3.5 * rate));
    double phase = 0.0;
    for (size_t i = 0; i < x.size(); ++i)
    {
        const double t = (double) i / rate;
        const double hz = 120.0 * (1.0 + 0.08 * std::sin(2.0 * M_PI * 7.0 * t));
        const double level = std::exp(-t / 1.0) * (1.0 + 0.3 * std::sin(2.0 * M_PI * 11.0 * t));
        x[i] = (float) (0.8 * level * std::sin(2.0 * M_PI * phase));
        phase += hz / rate;
    }
    const auto a = analyse(x, rate);
    ASSERT_TRUE(a.ok) << a.error;

    size_t lastLocked = 0;
    for (size_t i = 0; i < a.pitch.points.size(); ++i)
        if (a.pitch.points[i].lock)
            lastLocked = i;
    ASSERT_GT(lastLocked, 100u);
    // Counts the unlocked points after the last locked one. The expected range of 11 to 48, and 11
    // to 96 level points, show the tail was thinned but not flattened.
    const size_t tail = a.pitch.points.size() - lastLocked - 1;
    EXPECT_GT(tail, 10u);
    EXPECT_LE(tail, 48u);
    EXPECT_GT(a.amp.points.size(), 10u);
    EXPECT_LE(a.amp.points.size(), 96u);

    // Point times must rise strictly, with no duplicates.
    for (size_t i = 1; i < a.pitch.points.size(); ++i)
        ASSERT_GT(a.pitch.points[i].t, a.pitch.points[i - 1].t) << i;
    for (size_t i = lastLocked + 1; i < a.pitch.points.size(); ++i)
        EXPECT_FALSE(a.pitch.points[i].lock);
}

TEST(KickAnalysis, FailuresAreCheckedInTheirOrder)
{
    const double rate = 44100.0;
    auto sine = [rate](int n, double hz, float level)
    {
        std::vector<float> x((size_t) n);
        for (int i = 0; i < n; ++i)
            x[(size_t) i] = level * (float) std::sin(2.0 * M_PI * hz * i / rate);
        return x;
    };
    // The transient sits only in the last 20 samples.
    auto lateBurst = std::vector<float>(4410, 0.0f);
    for (size_t i = lateBurst.size() - 20; i < lateBurst.size(); ++i)
        lateBurst[i] = 0.5f;
    auto nan = sine(4410, 100.0, 0.5f);
    nan[2000] = std::numeric_limits<float>::quiet_NaN();

    struct Case
    {
        const char* what;
        std::vector<float> samples;
        double rate;
        const char* error;
    };
    // The case order follows the order of the checks: 63 silent samples report "too short", not
    // "silent", and 64 samples pass the length check. A constant offset never crosses zero. 5 kHz
    // lies above the 600 Hz split, so the body holds almost nothing. At a 100 Hz rate the Nyquist
    // limit is 50 Hz, below the body filter's 600 Hz cut-off.
    const Case cases[] = {
        { "63 samples", sine(63, 440.0, 0.5f), rate, "Sample too short" },
        { "63 silent samples", std::vector<float>(63, 0.0f), rate, "Sample too short" },
        { "64 near-silent samples", std::vector<float>(64, 0.000009f), rate, "Sample is silent" },
        { "silence but for the last 20 samples", lateBurst, rate, "No transient found" },
        { "a positive offset", std::vector<float>(4410, 0.5f), rate,
          "No pitch found (try a higher split frequency)" },
        { "a 10 Hz sine", sine(44100, 10.0, 0.5f), rate, "Too few cycles found" },
        { "a 5 kHz sine", sine(44100, 5000.0, 0.5f), rate, "Too few cycles found" },
        { "a rate too low for the body filter", sine(4410, 30.0, 0.5f), 100.0, unreadableAudioMessage },
        { "a rate that is not a number", sine(4410, 100.0, 0.5f), std::numeric_limits<double>::quiet_NaN(),
          unreadableAudioMessage },
        { "an infinite rate", sine(4410, 100.0, 0.5f), std::numeric_limits<double>::infinity(),
          unreadableAudioMessage },
        { "a sample that is not a number", nan, rate, unreadableAudioMessage },
    };
    for (const auto& c : cases)
    {
        KickAnalysis a;
        // The result is filled in beforehand, so the test can check that every failure clears the
        // curves, the top, the length and the start phase.
        a.lengthMs = 123.0f; // leftovers of an earlier use must go
        a.pitch.points.push_back({});
        a.top.setSize(1, 10);
        analyseKick(a, synthetic_kick::toBuffer(c.samples), c.rate, {});
        EXPECT_FALSE(a.ok) << c.what;
        EXPECT_EQ(a.error, juce::String(c.error)) << c.what;
        EXPECT_TRUE(a.pitch.points.empty() && a.amp.points.empty()) << c.what;
        EXPECT_EQ(a.top.getNumSamples(), 0) << c.what;
        EXPECT_EQ(a.lengthMs, 0.0f) << c.what;
        EXPECT_EQ(a.startPhase, 0.0f) << c.what;
        // The rate passed in is expected in topSampleRate even on failure. NaN never compares
        // equal, so that case is accepted separately.
        EXPECT_TRUE(a.topSampleRate == c.rate || std::isnan(c.rate)) << c.what;
    }
}

TEST(KickAnalysis, RaisingTheSplitFindsAPitchAboveIt)
{
    // A 1500 Hz tone on a small positive offset: below 600 Hz nothing crosses zero.
    const double rate = 44100.0;
    std::vector<float> x(22050);
    for (size_t i = 0; i < x.size(); ++i)
        x[i] = 0.05f + 0.5f * (float) std::sin(2.0 * M_PI * 1500.0 * (double) i / rate);

    // Low-passed at 600 Hz, only the 0.05 offset remains and nothing crosses zero. With the split
    // at 4000 Hz, the 1500 Hz tone falls into the body.
    const auto low = analyse(x, rate, { 600.0f, 0, 3.0f });
    EXPECT_EQ(low.error, "No pitch found (try a higher split frequency)");
    const auto high = analyse(x, rate, { 4000.0f, 0, 3.0f });
    ASSERT_TRUE(high.ok) << high.error;
    // Points 0 and 1 both hold the first cycle's frequency, so point 2 is the first later point,
    // checked against the tone's frequency.
    EXPECT_NEAR(high.pitch.points[2].v, 1500.0f, 15.0f);
}

TEST(ButterworthZeroPhase, HalvesTheCutoffAndKeepsThePhase)
{
    // The forward-backward response is the square of the fourth-order magnitude: 1 / (1 + (f/fc)^8)
    // for the low-pass and its complement for the high-pass, with no phase shift.
    const double rate = 48000.0;
    const float cutoff = 600.0f;
    for (const bool highPass : { false, true })
    {
        for (const double ratio : { 0.5, 1.0, 2.0 })
        {
            const int n = 48000;
            std::vector<float> x((size_t) n), y((size_t) n);
            for (int i = 0; i < n; ++i)
                x[(size_t) i] = y[(size_t) i] = (float) std::sin(2.0 * M_PI * ratio * cutoff * i / rate);
            ASSERT_TRUE(butterworthZeroPhase(y.data(), n, rate, cutoff, highPass));

            // Traced gains: at 0.5 × cut-off the low-pass gain is 1/(1 + 1/256) ≈ 0.996, at 1 × it
            // is 0.5, and at 2 × it is 1/257 ≈ 0.0039.
            const double lowGain = 1.0 / (1.0 + std::pow(ratio, 8.0));
            const double gain = highPass ? 1.0 - lowGain : lowGain;
            double worst = 0.0;
            // Only the middle half is measured, because the filter's start-up at the unextended
            // ends would exceed the bound there.
            for (int i = n / 4; i < 3 * n / 4; ++i) // away from the unextended ends
                worst = std::max(worst, std::abs(y[(size_t) i] - gain * x[(size_t) i]));
            EXPECT_LT(worst, 2.0e-3) << (highPass ? "high" : "low") << "-pass at " << ratio << " x cutoff";
        }
    }
}

TEST(ButterworthZeroPhase, RefusesDesignsThatWouldBeUnstable)
{
    std::vector<float> x(1000, 0.25f);
    const auto before = x;
    // 60 Hz at a 100 Hz rate lies above the 50 Hz Nyquist limit.
    EXPECT_FALSE(butterworthZeroPhase(x.data(), 1000, 100.0, 60.0f, false)); // above Nyquist
    EXPECT_FALSE(butterworthZeroPhase(x.data(), 1000, 44100.0, 0.0f, true)); // no cut-off
    EXPECT_FALSE(butterworthZeroPhase(x.data(), 1000, 44100.0, std::nanf(""), false));
    // At a 1e12 rate, 60 Hz is such a tiny fraction of the rate that the test expects a refusal.
    EXPECT_FALSE(butterworthZeroPhase(x.data(), 1000, 1.0e12, 60.0f, false)); // poles round onto the circle
    // A refused design must leave the samples unchanged.
    EXPECT_EQ(x, before);
}

TEST(DouglasPeucker, RetainsOnlyInteriorPointsBeyondTheTolerance)
{
    // The chord from (0, 0) to (4, 0) puts point 2 at distance 1, above 0.5, so it is retained. In
    // the halves, point 1 is 0.6/√5 ≈ 0.27 from its chord and point 3 is 1/√5 ≈ 0.45, so both are
    // dropped. The end points are never marked.
    const CurvePoints tent{ { 0.0f, 0.0f }, { 1.0f, 0.2f }, { 2.0f, 1.0f }, { 3.0f, 0.0f }, { 4.0f, 0.0f } };
    std::vector<uint8_t> retain(tent.size(), 0);
    douglasPeucker(tent, 0, 4, 0.5f, retain);
    EXPECT_EQ(retain, (std::vector<uint8_t>{ 0, 0, 1, 0, 0 }));

    // A distance exactly at the tolerance is not above it.
    std::fill(retain.begin(), retain.end(), 0);
    douglasPeucker(tent, 0, 3, 1.0f, retain);
    EXPECT_EQ(retain, (std::vector<uint8_t>{ 0, 0, 0, 0, 0 }));

    // With coincident ends the distance is measured from the start point.
    const CurvePoints loop{ { 0.0f, 0.0f }, { 0.3f, 0.4f }, { 0.0f, 0.0f } };
    std::vector<uint8_t> loopRetain(3, 0);
    // The middle point lies at distance 0.5 from the start, which is above 0.49, so it is
    // retained.
    douglasPeucker(loop, 0, 2, 0.49f, loopRetain);
    EXPECT_EQ(loopRetain[1], 1);
}

TEST(SimplifyToMaxPoints, GrowsTheToleranceUntilThePointsFit)
{
    const CurvePoints two{ { 0.0f, 1.0f }, { 1.0f, 5.0f } };
    // Two points have nothing to drop and come back unchanged, even with a limit of 1.
    EXPECT_EQ(simplifyToMaxPoints(two, 0.01f, 1), two);

    // A zig-zag too deep for tolerance x 1.6^11 keeps only its ends.
    CurvePoints zigzag;
    for (int i = 0; i < 200; ++i)
        zigzag.emplace_back((float) i, i % 2 == 0 ? 0.0f : 100.0f);
    // 1.6^11 ≈ 176, so the largest tolerance tried is about 1.76, far below the zig-zag's depth of
    // 100. When no tolerance fits, only the two ends are returned.
    EXPECT_EQ(simplifyToMaxPoints(zigzag, 0.01f, 10), (CurvePoints{ zigzag.front(), zigzag.back() }));

    // Steps of growing height: each try drops the smaller ones until at most 4 points remain.
    CurvePoints steps{ { 0.0f, 0.0f } };
    for (int i = 1; i <= 6; ++i)
        steps.emplace_back((float) i, i % 2 == 0 ? 0.0f : 0.01f * std::pow(2.0f, (float) i));
    steps.emplace_back(7.0f, 0.0f);
    const auto simplified = simplifyToMaxPoints(steps, 0.005f, 4);
    EXPECT_LE(simplified.size(), 4u);
    EXPECT_GT(simplified.size(), 2u);
    EXPECT_EQ(simplified.front(), steps.front());
    EXPECT_EQ(simplified.back(), steps.back());
    EXPECT_NE(std::find(simplified.begin(), simplified.end(), steps[5]),
              simplified.end()); // the tallest step
}
