/*
 * Tests the SynthEngine kick voice through its public calls: prepare sets the rate and block size,
 * setClickSample installs or clears a click recording, render turns MIDI note-ons into audio from
 * a parameter snapshot and an envelope set, and isActive and getDeclickLength report state. Most
 * tests render the same notes through separate engines and compare them sample for sample, or
 * rebuild the expected signal in the test. The output lags the note by the declick length L, so
 * expected indexes are shifted by L. With this rate L is 66.
 */
#include "engine/dsp/SynthEngine.h"
#include "tests/TestHelpers.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace testing_helpers;

namespace
{
constexpr double rate = 44100.0;

// A body-only kick on one steady pitch at full level.
EnvelopeSet steadySet(float hz)
{
    EnvelopeSet set;
    set.pitch = makeConstantPitch(hz);
    set.amp = makeFlatEnvelope(1.0f);
    return set;
}

// Fills one channel with sample j = j / 1000, so each output value shows which click frame was
// read. A 1000-frame ramp tops out at 0.999, while longer ramps exceed 1.
std::shared_ptr<ClickSample> makeRampClick(int frames, double clickRate)
{
    auto click = std::make_shared<ClickSample>();
    click->sampleRate = clickRate;
    click->buffer.setSize(1, frames);
    for (int j = 0; j < frames; ++j)
        click->buffer.setSample(0, j, (float) j / 1000.0f);
    return click;
}

// RMS of the first difference over the RMS: higher for a brighter signal.
double brightness(const std::vector<float>& x, size_t from, size_t to)
{
    // The difference vector has to - from - 1 entries. The floor of 1e-12 on the divisor keeps a
    // silent range from dividing by zero.
    std::vector<float> diff;
    for (size_t i = from + 1; i < to; ++i)
        diff.push_back(x[i] - x[i - 1]);
    return rmsOf(diff) / std::max(rmsOf(x, from, to), 1e-12f);
}

float fadeGain(int i, int length)
{
    // Raised-cosine gain for i from 1 to length: i = 1 gives 0 and i = length gives 1. In the
    // retrigger test, i = R - s, so the gain falls from 1 at the oldest faded sample to 0 just
    // before the note-on.
    return 0.5f - 0.5f * std::cos(juce::MathConstants<float>::pi * (float) (i - 1) / (float) (length - 1));
}
} // namespace

TEST(SynthEngine, DeclickLengthFollowsTheRateAndNeverFallsBelowSixteen)
{
    SynthEngine engine;
    // Before prepare the length is 64. After prepare it is 1.5 ms at the rate, with a floor of 16.
    // For example, 44100 * 0.0015 = 66.15 gives 66, 22050 gives 33.075, so 33, and 8000 gives 12,
    // which is raised to 16.
    EXPECT_EQ(engine.getDeclickLength(), 64);
    const std::pair<double, int> cases[] = { { 44100.0, 66 }, { 48000.0, 72 }, { 96000.0, 144 }, { 8000.0, 16 }, { 22050.0, 33 } };
    for (const auto& [sampleRate, expected] : cases)
    {
        engine.prepare(sampleRate, 256);
        EXPECT_EQ(engine.getDeclickLength(), expected) << sampleRate;
        EXPECT_EQ(engine.getMaxBlockSize(), 256);
    }
}

TEST(SynthEngine, UnpreparedEngineRendersNothing)
{
    SynthEngine engine;
    juce::AudioBuffer<float> out(1, 64);
    out.clear();
    juce::MidiBuffer midi;
    midi.addEvent(juce::MidiMessage::noteOn(1, baseNote, (juce::uint8) 127), 0);
    // No prepare call: the note-on must neither start a voice nor write into the cleared buffer.
    engine.render(out, midi, ParameterSnapshot {}, EnvelopeSet {});
    engine.render(out, midi, ParameterSnapshot {}, EnvelopeSet {}); // a retrigger with no ring to fade
    EXPECT_FALSE(engine.isActive());
    EXPECT_EQ(out.getMagnitude(0, 0, 64), 0.0f);
}

TEST(SynthEngine, RetriggerFadesTheTailStillInTheRing)
{
    struct Case
    {
        int blockSize;
        int retriggerAt;
    };
    // All faded samples in the ring, all in the block, and split between the two.
    const Case cases[] = { { 64, 640 }, { 512, 800 }, { 512, 1024 + 30 }, { 100, 1000 } };
    const EnvelopeSet set;
    const auto params = plainParams();
    const int total = 6000;

    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.retriggerAt);
        // Three engines: one note at 0 as the reference, the same note retriggered at R, and a
        // single note at R. They show the output before, during and after the fade.
        SynthEngine reference, retriggered, fresh;
        for (auto* e : { &reference, &retriggered, &fresh })
        {
            e->prepare(rate, c.blockSize);
            e->setClickSample(generateBuiltInClick());
        }
        const int L = reference.getDeclickLength();
        const auto ref = renderNotes(reference, total, c.blockSize, params, set, { { 0 } });
        const auto out = renderNotes(retriggered, total, c.blockSize, params, set, { { 0 }, { c.retriggerAt } });
        const auto restart = renderNotes(fresh, total, c.blockSize, params, set, { { c.retriggerAt } });

        const int R = c.retriggerAt;
        // Up to L samples before the note-on, the delayed output is untouched by the retrigger.
        for (int s = 0; s < R - L; ++s)
            ASSERT_EQ(out[(size_t) (s + L)], ref[(size_t) (s + L)]) << s;
        for (int s = R - L; s < R; ++s)
        {
            // Over the last L samples before R, the old note is scaled by fadeGain(R - s, L),
            // which runs from 1 down to 0.
            const float expected = ref[(size_t) (s + L)] * fadeGain(R - s, L);
            EXPECT_NEAR(out[(size_t) (s + L)], expected, 1e-6f) << s;
        }
        EXPECT_EQ(out[(size_t) (R + L - 1)], 0.0f); // the sample just before the note-on is silenced
        // From the note-on on, the kick starts again from its beginning.
        for (int s = R; s < total - L; ++s)
            ASSERT_EQ(out[(size_t) (s + L)], restart[(size_t) (s + L)]) << s;
    }
}

TEST(SynthEngine, OnlyNoteOnsWithAVelocityCount)
{
    SynthEngine a, b;
    a.prepare(rate, 256);
    b.prepare(rate, 256);
    const EnvelopeSet set;
    const auto params = plainParams();
    const auto ref = renderNotes(a, 4096, 256, params, set, { { 0 } });

    // Renders block by block by hand, so that other MIDI events can be placed inside one block at
    // chosen positions.
    juce::AudioBuffer<float> block(1, 256);
    std::vector<float> out;
    for (int done = 0; done < 4096; done += 256)
    {
        juce::MidiBuffer midi;
        if (done == 0)
            midi.addEvent(juce::MidiMessage::noteOn(1, baseNote, (juce::uint8) 127), 0);
        if (done == 1024)
        {
            // A velocity-0 note-on, a note-off, a controller, a pitch wheel and a SysEx message
            // all fall in this block. The output must still equal the single-note reference, so
            // none of them may change the sound.
            midi.addEvent(juce::MidiMessage::noteOn(3, 40, (juce::uint8) 0), 10);
            midi.addEvent(juce::MidiMessage::noteOff(1, baseNote), 20);
            midi.addEvent(juce::MidiMessage::controllerEvent(1, 7, 100), 30);
            midi.addEvent(juce::MidiMessage::pitchWheel(1, 9000), 40);
            const juce::uint8 sysex[] = { 0x7e, 0x7f, 0x06, 0x01, 0x10, 0x24, 0x7f, 0x00, 0x11, 0x22, 0x33 };
            midi.addEvent(juce::MidiMessage::createSysExMessage(sysex, (int) sizeof(sysex)), 50);
        }
        b.render(block, midi, params, set);
        out.insert(out.end(), block.getReadPointer(0), block.getReadPointer(0) + 256);
    }
    EXPECT_EQ(out, ref);
}

TEST(SynthEngine, EventPositionsOutsideTheBlockPlayAtItsEdges)
{
    auto params = plainParams();
    params.distType = (int) DistortionType::Tube;
    params.distHP = 200.0f;
    params.eqShape = 0.4f;
    const EnvelopeSet set;

    // The distortion, its high-pass and the EQ are engaged here, so equal output requires their
    // state to line up as well as the oscillator's.
    const auto renderWith = [&](int block, int position) {
        SynthEngine engine;
        engine.prepare(rate, 256);
        juce::AudioBuffer<float> buffer(1, 256);
        std::vector<float> out;
        for (int b = 0; b < 12; ++b)
        {
            juce::MidiBuffer midi;
            if (b == block)
                midi.addEvent(juce::MidiMessage::noteOn(1, baseNote, (juce::uint8) 127), position);
            engine.render(buffer, midi, params, set);
            out.insert(out.end(), buffer.getReadPointer(0), buffer.getReadPointer(0) + 256);
        }
        return out;
    };
    // Position 1000 in a 256-sample block is clamped to the block's end, which is sample 512, the
    // same as the first sample of block 2.
    EXPECT_EQ(renderWith(1, 1000), renderWith(2, 0)); // beyond the block: its end
    EXPECT_EQ(renderWith(1, -20), renderWith(1, 0));  // before it: its start
}

TEST(SynthEngine, VoiceStopsWhenBodyAndClickAreBothOver)
{
    auto params = plainParams();
    // 50 ms at 44100 Hz is 2205 samples of body.
    params.length = 50.0f; // 2205 samples
    const EnvelopeSet set;
    {
        SynthEngine engine;
        engine.prepare(rate, 100);
        engine.setClickSample(generateBuiltInClick()); // 1764 samples
        // At 2200 samples both the 2205-sample body and the 1764-sample click are still running or
        // only just over. One more 100-sample block passes the body's end.
        renderNotes(engine, 2200, 100, params, set, { { 0 } });
        EXPECT_TRUE(engine.isActive());
        renderNotes(engine, 100, 100, params, set, {});
        EXPECT_FALSE(engine.isActive());
    }
    {
        // A click that outlasts the body keeps the voice going until it is played.
        SynthEngine engine;
        engine.prepare(rate, 100);
        engine.setClickSample(makeRampClick(4000, rate));
        // The 4000-frame click keeps the voice active past the body's end at 2205. Rendering to
        // 4100 plays the click out.
        renderNotes(engine, 3900, 100, params, set, { { 0 } });
        EXPECT_TRUE(engine.isActive());
        renderNotes(engine, 200, 100, params, set, {});
        EXPECT_FALSE(engine.isActive());
    }
    {
        // With the click layer off the click position never moves: the voice stays, silent.
        params.clickOn = false;
        SynthEngine engine;
        engine.prepare(rate, 100);
        engine.setClickSample(generateBuiltInClick());
        // With the click off, the body sounds for its 2205 samples and then the output is exactly
        // zero, yet the voice is still reported active.
        const auto out = renderNotes(engine, 20000, 100, params, set, { { 0 } });
        EXPECT_TRUE(engine.isActive());
        EXPECT_GT(peakOf(out, 0, 2205), 0.1f);
        EXPECT_EQ(peakOf(out, 2205 + (size_t) engine.getDeclickLength()), 0.0f);
    }
}

TEST(SynthEngine, KeyTrackingAndPitchOffsetTranspose)
{
    struct Case
    {
        bool keytrack;
        int note;
        float pitchOffset;
        double expectedHz;
    };
    // The steady set plays 100 Hz. With key tracking on, note 36 leaves it unchanged and every 12
    // semitones doubles or halves it: note 48 gives 200 Hz and note 24 gives 50 Hz. With tracking
    // off, only pitchOffset transposes: +12 gives 200 Hz.
    const Case cases[] = {
        { true, 48, 0.0f, 200.0 }, { true, 24, 0.0f, 50.0 }, { true, 36, 0.0f, 100.0 },
        { false, 48, 0.0f, 100.0 }, { false, 60, 12.0f, 200.0 }, { true, 48, -12.0f, 100.0 },
    };
    const auto set = steadySet(100.0f);
    for (const auto& c : cases)
    {
        auto params = plainParams();
        // A 1000 ms body lasts 44100 samples, longer than the 30000 measured. The measurement
        // starts at sample 1000, past the onset.
        params.length = 1000.0f;
        params.clickOn = false;
        params.keytrack = c.keytrack;
        params.pitchOffset = c.pitchOffset;
        SynthEngine engine;
        engine.prepare(rate, 512);
        const auto out = renderNotes(engine, 30000, 512, params, set, { { 0, c.note } });
        EXPECT_NEAR(zeroCrossingFrequency(out, 1000, 30000, rate), c.expectedHz, c.expectedHz * 1e-3)
            << c.keytrack << " " << c.note << " " << c.pitchOffset;
    }
}

TEST(SynthEngine, FrequenciesAreHeldInsideTheirLimits)
{
    auto params = plainParams();
    params.clickOn = false;
    const auto renderAt = [&](const EnvelopeSet& set, const ParameterSnapshot& p) {
        SynthEngine engine;
        engine.prepare(rate, 512);
        return renderNotes(engine, 4000, 512, p, set, { { 0 } });
    };
    // The body is held at 0.45 of the rate and at 1 Hz.
    EXPECT_EQ(renderAt(steadySet(30000.0f), params), renderAt(steadySet(19845.0f), params));
    // The upper limit is 0.45 * 44100 = 19845 Hz. Any request above it renders the same as 19845,
    // and 19000 stays distinct.
    EXPECT_EQ(renderAt(steadySet(0.3f), params), renderAt(steadySet(1.0f), params));
    EXPECT_NE(renderAt(steadySet(19000.0f), params), renderAt(steadySet(19845.0f), params));

    // Harmonics at or above half the rate are left out, each on its own.
    auto set = steadySet(8000.0f); // 2nd at 16 kHz sounds, 3rd and 4th do not
    // A flat harm envelope at 1 so the harmonic levels oscH2 to oscH4 take full effect.
    set.harm = makeFlatEnvelope(1.0f);
    auto without = params;
    without.oscH3 = 0.0f;
    without.oscH4 = 0.0f;
    auto with = without;
    with.oscH3 = 1.0f;
    with.oscH4 = 1.0f;
    // At 8000 Hz the 3rd harmonic (24 kHz) and the 4th (32 kHz) are at or above 22050 Hz, so
    // turning them on changes nothing, while the 2nd at 16 kHz does change the output.
    EXPECT_EQ(renderAt(set, with), renderAt(set, without));
    auto noSecond = without;
    noSecond.oscH2 = 0.0f;
    EXPECT_NE(renderAt(set, without), renderAt(set, noSecond));

    auto atHalf = steadySet(11025.0f); // the 2nd exactly at half the rate
    atHalf.harm = makeFlatEnvelope(1.0f);
    // The 2nd harmonic of 11025 Hz lands exactly on 22050 Hz and is dropped, so removing it
    // changes nothing.
    EXPECT_EQ(renderAt(atHalf, without), renderAt(atHalf, noSecond));
}

TEST(SynthEngine, BodyIsTheSineWithHarmonicsAndDrive)
{
    auto params = plainParams();
    params.clickOn = false;
    params.oscH2 = 0.5f;
    params.oscH3 = 0.25f;
    params.oscH4 = 0.125f;
    params.oscDrive = 0.3f;
    params.oscPhase = 0.1f;
    auto set = steadySet(110.0f);
    set.harm = makeFlatEnvelope(0.8f);

    SynthEngine engine;
    engine.prepare(rate, 512);
    const auto out = renderNotes(engine, 5000, 512, params, set, { { 0 } });
    const int L = engine.getDeclickLength();

    // The phase starts at oscPhase (0.1 cycle) and is kept in double, wrapped to [0, 1) after each
    // step. 6.2831855f is 2π in float.
    double phase = 0.1f;
    // Drive 0.3 maps to a tanh gain of 1 + 12 * 0.3 = 4.6. Dividing by tanh(4.6) keeps a
    // full-scale input at 1.
    const float drive = 1.0f + 12.0f * 0.3f;
    for (int i = 0; i < 5000 - L; ++i)
    {
        float y = std::sin((float) phase * 6.2831855f);
        float sum = 0.0f;
        const float levels[] = { 0.5f, 0.25f, 0.125f };
        for (int k = 2; k <= 4; ++k)
        {
            const double h = k * phase;
            // Each harmonic wraps its own phase k * phase before the sine, matching the engine to
            // within 2e-6.
            sum += levels[k - 2] * std::sin((float) (h - std::floor(h)) * 6.2831855f);
        }
        // The harmonic sum is scaled by the harm envelope level (0.8) and by a further 0.6.
        y += 0.8f * 0.6f * sum;
        y = std::tanh(drive * y) / std::tanh(drive);
        ASSERT_NEAR(out[(size_t) (i + L)], y, 2e-6f) << i;
        phase += 110.0 / rate;
        phase -= std::floor(phase);
    }
}

TEST(SynthEngine, VelocityScalesTheLevelByItsAmount)
{
    struct Case
    {
        float amount;
        int velocity;
        float factor;
    };
    // The expected factor is 1 - (1 - velocity / 127) * amount. For amount 0.5 and velocity 64
    // this is 1 - (63 / 127) * 0.5 ≈ 0.752. Velocity 127 or amount 0 gives 1.
    const Case cases[] = {
        { 0.5f, 127, 1.0f }, { 1.0f, 127, 1.0f }, { 0.0f, 1, 1.0f },
        { 1.0f, 1, 1.0f / 127.0f }, { 0.5f, 64, 1.0f - (1.0f - 64.0f / 127.0f) * 0.5f },
    };
    const EnvelopeSet set;
    SynthEngine refEngine;
    refEngine.prepare(rate, 512);
    refEngine.setClickSample(generateBuiltInClick());
    const auto ref = renderNotes(refEngine, 8000, 512, plainParams(), set, { { 0 } });
    for (const auto& c : cases)
    {
        auto params = plainParams();
        params.velocity = c.amount;
        SynthEngine engine;
        engine.prepare(rate, 512);
        engine.setClickSample(generateBuiltInClick());
        const auto out = renderNotes(engine, 8000, 512, params, set, { { 0, baseNote, c.velocity } });
        for (size_t i = 0; i < out.size(); ++i)
            ASSERT_NEAR(out[i], ref[i] * c.factor, std::abs(ref[i]) * 1e-5f + 1e-9f) << c.amount << " " << c.velocity;
    }
}

TEST(SynthEngine, WithoutAClickSampleTheClickIsASeededNoiseBurst)
{
    auto params = plainParams();
    // The body is off, so the output is only the click.
    params.oscOn = false;
    const EnvelopeSet set;
    // Two fresh engines must each produce the same burst, so the noise seed is fixed per note, not
    // carried between engines.
    for (int run = 0; run < 2; ++run)
    {
        SynthEngine engine;
        engine.prepare(rate, 512);
        const auto out = renderNotes(engine, 3000, 512, params, set, { { 0 } });
        const int L = engine.getDeclickLength();
        const double end = 0.03 * rate;

        // The burst is rebuilt here. The noise comes from juce::Random seeded with 12345 and runs
        // for 0.03 s. It is faded by the square of a linear ramp and scaled by the clickAmp
        // envelope, read at note time divided by 0.6 s.
        juce::Random random(12345);
        double noteTime = 0.0;
        int i = 0;
        for (; (double) i < end; ++i)
        {
            const auto tn = (float) (noteTime / 0.6f);
            const float fade = (float) (1.0 - i / end);
            const float s = (2.0f * random.nextFloat() - 1.0f) * fade * fade;
            ASSERT_FLOAT_EQ(out[(size_t) (i + L)], set.clickAmp.valueAt(tn) * s) << i;
            noteTime += 1.0 / rate;
        }
        // 0.03 * 44100 = 1323 samples, after which the output is exactly zero.
        EXPECT_EQ(i, 1323);
        EXPECT_EQ(peakOf(out, (size_t) (i + L)), 0.0f);
    }
}

TEST(SynthEngine, ClickSamplePlaysFromItsStartAtItsPitchAndRate)
{
    struct Case
    {
        double clickRate;
        float pitch, start, length;
        double step, firstPos, endPos;
    };
    // The read step is clickRate / rate * 2^(pitch / 12). For 22050 Hz that gives 0.5, for +12
    // semitones 2, and for 88200 Hz at -12 semitones 2 * 0.5 = 1. Start 0.5 and length 0.5 of 1000
    // frames read from frame 500 to frame 750.
    const Case cases[] = {
        { 44100.0, 0.0f, 0.0f, 1.0f, 1.0, 0.0, 1000.0 },
        { 22050.0, 0.0f, 0.0f, 1.0f, 0.5, 0.0, 1000.0 },
        { 44100.0, 12.0f, 0.0f, 1.0f, 2.0, 0.0, 1000.0 },
        { 88200.0, -12.0f, 0.5f, 0.5f, 1.0, 500.0, 750.0 },
    };
    for (const auto& c : cases)
    {
        auto params = plainParams();
        params.oscOn = false;
        params.clickPitch = c.pitch;
        params.clickStart = c.start;
        params.clickLength = c.length;
        EnvelopeSet set;
        set.clickAmp = makeFlatEnvelope(1.0f);
        SynthEngine engine;
        engine.prepare(rate, 256);
        engine.setClickSample(makeRampClick(1000, c.clickRate));
        const auto out = renderNotes(engine, 4000, 256, params, set, { { 0 } });
        const int L = engine.getDeclickLength();

        int played = 0;
        for (double pos = c.firstPos; pos < c.endPos; pos += c.step, ++played)
        {
            const int j = (int) pos;
            // Linear interpolation between frame j and frame j + 1, with the upper neighbour
            // clamped to the last frame (999).
            const float expected = (float) std::min(j + 1, 999) / 1000.0f * (float) (pos - j)
                                   + (float) j / 1000.0f * (1.0f - (float) (pos - j));
            ASSERT_NEAR(out[(size_t) (played + L)], expected, 1e-5f) << c.clickRate << " " << c.pitch << " " << played;
        }
        EXPECT_EQ(peakOf(out, (size_t) (played + L)), 0.0f) << c.clickRate << " " << c.pitch;
    }
}

TEST(SynthEngine, ClickReplacedByAShorterOneEndsWhereTheNewOneEnds)
{
    auto params = plainParams();
    params.oscOn = false;
    params.length = 50.0f;
    EnvelopeSet set;
    set.clickAmp = makeFlatEnvelope(1.0f);
    SynthEngine engine;
    engine.prepare(rate, 100);
    engine.setClickSample(makeRampClick(3000, rate));
    const auto before = renderNotes(engine, 300, 100, params, set, { { 0 } });
    EXPECT_GT(peakOf(before), 0.0f);

    // The voice has already read 300 frames, past the new 200-frame sample's end, so the click
    // stops at once. With the body off, the voice then finishes.
    engine.setClickSample(makeRampClick(200, rate)); // the voice is at 300 by now
    const auto after = renderNotes(engine, 3000, 100, params, set, {});
    EXPECT_EQ(peakOf(after, (size_t) engine.getDeclickLength()), 0.0f);
    EXPECT_FALSE(engine.isActive());

    // Clearing the sample switches the click to the noise burst.
    engine.setClickSample(nullptr); // no sample at all: the next kick clicks with noise
    const auto noise = renderNotes(engine, 2000, 100, params, set, { { 0 } });
    EXPECT_GT(peakOf(noise), 0.01f);
}

TEST(SynthEngine, ClickCurveEndingInAStepSilencesTheTailAfterTheBody)
{
    // The click outlasts the body; from the body's end on, its curve is read at exactly 1, where a
    // step (1, 0.5), (1, 0) reads the last point: silence.
    auto params = plainParams();
    params.oscOn = false;
    params.length = 50.0f; // 2205 samples
    EnvelopeSet set;
    set.clickAmp.points = { { 0.0f, 1.0f, 0.0f }, { 1.0f, 0.5f, 0.0f }, { 1.0f, 0.0f, 0.0f } };
    SynthEngine engine;
    engine.prepare(rate, 100);
    engine.setClickSample(makeRampClick(4000, rate));
    const auto out = renderNotes(engine, 4200, 100, params, set, { { 0 } });
    const auto L = (size_t) engine.getDeclickLength();

    // Between 2100 and 2200 the ramp is above 2, well over 1, and the curve still reads its first
    // segment.
    EXPECT_GT(peakOf(out, L + 2100, L + 2200), 1.0f);
    // From the body's end (2205) plus the delay, the click is silent even though 4000 frames
    // remain.
    EXPECT_EQ(peakOf(out, L + 2206), 0.0f);
}

TEST(SynthEngine, ClickFiltersShapeTheClickOnly)
{
    const auto renderClick = [](float hp, float lp) {
        auto params = plainParams();
        params.oscOn = false;
        params.clickHP = hp;
        params.clickLP = lp;
        EnvelopeSet set;
        set.clickAmp = makeFlatEnvelope(1.0f);
        SynthEngine engine;
        engine.prepare(rate, 512);
        return renderNotes(engine, 2048, 512, params, set, { { 0 } });
    };
    const auto open = renderClick(20.0f, 20000.0f);
    // The range starts at L (66) and spans 1300 samples, just inside the 1323-sample noise burst.
    const double openBrightness = brightness(open, 66, 66 + 1300);
    const auto highPassed = renderClick(6000.0f, 20000.0f);
    // A 6 kHz high-pass raises brightness by more than 10% and removes over 15% of the RMS. A 400
    // Hz low-pass cuts both below 30%.
    EXPECT_GT(brightness(highPassed, 66, 66 + 1300), openBrightness * 1.1);
    EXPECT_LT(rmsOf(highPassed), rmsOf(open) * 0.85f);
    const auto lowPassed = renderClick(20.0f, 400.0f);
    EXPECT_LT(brightness(lowPassed, 66, 66 + 1300), openBrightness * 0.3);
    EXPECT_LT(rmsOf(lowPassed), rmsOf(open) * 0.3f);
    // At 21 Hz and 19900 Hz the filters are not applied at all.
    EXPECT_EQ(renderClick(21.0f, 19900.0f), open);
}

TEST(SynthEngine, OutputGainAndEveryChannel)
{
    const EnvelopeSet set;
    auto params = plainParams();
    SynthEngine a;
    a.prepare(rate, 512);
    juce::AudioBuffer<float> stereo(2, 512);
    juce::MidiBuffer midi;
    midi.addEvent(juce::MidiMessage::noteOn(1, baseNote, (juce::uint8) 127), 0);
    for (int b = 0; b < 4; ++b)
    {
        a.render(stereo, midi, params, set);
        // The MIDI buffer is cleared after the first block, so the note-on is sent only once.
        midi.clear();
        for (int i = 0; i < 512; ++i)
            ASSERT_EQ(stereo.getSample(0, i), stereo.getSample(1, i));
    }
    EXPECT_GT(stereo.getMagnitude(0, 0, 512), 0.1f);

    SynthEngine ref, louder, silent;
    for (auto* e : { &ref, &louder, &silent })
        e->prepare(rate, 512);
    const auto base = renderNotes(ref, 4000, 512, params, set, { { 0 } });
    // 20 * log10(2) ≈ 6.02 dB doubles the level sample for sample.
    params.outGain = 20.0f * std::log10(2.0f);
    const auto doubled = renderNotes(louder, 4000, 512, params, set, { { 0 } });
    // -100 dB is expected to give exact zeros, not just a very quiet signal.
    params.outGain = -100.0f;
    const auto none = renderNotes(silent, 4000, 512, params, set, { { 0 } });
    for (size_t i = 0; i < base.size(); ++i)
        ASSERT_NEAR(doubled[i], 2.0f * base[i], 1e-5f);
    EXPECT_EQ(peakOf(none), 0.0f);
}
