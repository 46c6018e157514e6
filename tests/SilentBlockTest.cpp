// A silent engine skips most of its work. That may never change a bit of the output: every test
// here renders the same sequence with the shortcut allowed and with it off, and compares every
// sample's bits.

#include "engine/dsp/SynthEngine.h"
#include "engine/processor/TamberloProcessor.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <optional>

namespace
{
// Script times in seconds always convert to sample positions at this rate, even after a session
// changes the engines' rate. They are therefore positions in the stream, not real time.
constexpr int baseRate = 48000;

// What a scripted session does before one block: move parameters, queue notes, change the rate.
struct BlockContext
{
    // The last three members refer to renderBoth's own locals, so a script changes what both
    // engines render next.
    int64_t sample; // first sample of the block since the session began
    int blockSize;
    ParameterSnapshot& params;
    juce::MidiBuffer& midi;
    double& sampleRate;

    // True only for the one block containing the sample. 0.3 s is sample 14400, which falls in the
    // 512-sample block starting at 14336.
    bool startsAt(double seconds) const
    {
        const auto target = (int64_t) (seconds * baseRate);
        return target >= sample && target < sample + blockSize;
    }
    // Valid only when startsAt holds. For 0.3 s in that block it gives 14400 - 14336 = 64.
    int offsetOf(double seconds) const { return (int) ((int64_t) (seconds * baseRate) - sample); }
    void noteAt(double seconds, int note = baseNote, int velocity = 127) const
    {
        if (startsAt(seconds))
            midi.addEvent(juce::MidiMessage::noteOn(1, note, (juce::uint8) velocity), offsetOf(seconds));
    }
};

struct Session
{
    const char* name;
    std::function<void(ParameterSnapshot&, EnvelopeSet&)> setUp;
    std::function<void(const BlockContext&)> script;
    double seconds = 9.0;
};

// Comparing with memcmp instead of == makes -0.0 against 0.0 a difference, and makes two identical
// NaNs equal. Only the sample index is returned, not the channel.
bool sameBits(const juce::AudioBuffer<float>& a, const juce::AudioBuffer<float>& b, int& firstDifference)
{
    for (int ch = 0; ch < a.getNumChannels(); ++ch)
        for (int i = 0; i < a.getNumSamples(); ++i)
        {
            const float x = a.getSample(ch, i), y = b.getSample(ch, i);
            if (std::memcmp(&x, &y, sizeof(float)) != 0)
            {
                firstDifference = i;
                return false;
            }
        }
    return true;
}

// Renders the session on two engines, one allowed the shortcut and one not, and returns the
// number of blocks the first one skipped; fails at the first block whose bits differ.
int64_t renderBoth(const Session& session, int blockSize, bool flushDenormals)
{
    // Both engines read the same params and envelopes objects, so any change a script makes
    // reaches both.
    ParameterSnapshot params;
    EnvelopeSet envelopes;
    if (session.setUp)
        session.setUp(params, envelopes);

    double sampleRate = baseRate;
    SynthEngine shortcut, full;
    // Only full has the shortcut turned off; shortcut keeps its default.
    full.setSilenceShortcut(false);
    for (auto* engine : { &shortcut, &full })
    {
        engine->prepare(sampleRate, blockSize);
        engine->setClickSample(generateBuiltInClick());
    }

    juce::AudioBuffer<float> a(2, blockSize), b(2, blockSize);
    juce::MidiBuffer midi;
    // 9 s is 432000 samples. Blocks are always full-sized, so 512-sample blocks run 844 blocks and
    // end 128 samples past total.
    const auto total = (int64_t) (session.seconds * baseRate);
    for (int64_t sample = 0; sample < total; sample += blockSize)
    {
        // MIDI is cleared every block, so an event lasts only the block it was added in.
        midi.clear();
        const double rateBefore = sampleRate;
        session.script({ sample, blockSize, params, midi, sampleRate });
        // Both engines are prepared again only when the script changed the rate, and always with
        // the same block size.
        if (sampleRate != rateBefore)
        {
            shortcut.prepare(sampleRate, blockSize);
            full.prepare(sampleRate, blockSize);
        }

        // The flush-to-zero scope covers both renders of this block and ends with the iteration.
        std::optional<juce::ScopedNoDenormals> noDenormals;
        if (flushDenormals)
            noDenormals.emplace();
        shortcut.render(a, midi, params, envelopes);
        full.render(b, midi, params, envelopes);

        int at = 0;
        if (!sameBits(a, b, at))
        {
            ADD_FAILURE() << session.name << ", blocks of " << blockSize
                          << (flushDenormals ? "" : ", denormals kept") << ": differs at "
                          << (double) (sample + at) / baseRate << " s (" << a.getSample(0, at) << " against "
                          << b.getSample(0, at) << ")";
            // At the first differing block the render stops and returns the skips counted so far.
            return shortcut.getSilentSectionsSkipped();
        }
        // Beyond the samples, both engines must agree on whether they are active after every
        // block.
        EXPECT_EQ(shortcut.isActive(), full.isActive());
    }
    return shortcut.getSilentSectionsSkipped();
}

void tubeBandsAndShape(ParameterSnapshot& p, EnvelopeSet& envelopes)
{
    p.distType = (int) DistortionType::Tube;
    p.distHP = 80.0f;
    p.distLP = 6000.0f;
    p.eqShape = 0.5f;
    // Distortion on the attack only: after it the band filters' output is mixed in at zero.
    envelopes.dist.points = { { 0.0f, 1.0f }, { 0.3f, 0.0f } };
}

const Session sessions[] = {
    { "default kick: notes, retriggers and long silences", nullptr,
      [](const BlockContext& c) {
          c.noteAt(0.0);
          c.noteAt(0.3); // retrigger while sounding
          c.noteAt(2.0);
          c.noteAt(2.0); // twice at one position
          // -100 dB output gain is applied between notes and lifted again at 4 s, before the note
          // at 4.5 s.
          if (c.startsAt(3.0))
              c.params.outGain = -100.0f; // silent output gain while silent
          if (c.startsAt(4.0))
              c.params.outGain = 3.0f;
          c.noteAt(4.5, 48, 40);
          c.noteAt(8.0);
      } },
    { "Shape and distortion moved during silence", nullptr,
      [](const BlockContext& c) {
          c.noteAt(0.0);
          if (c.startsAt(1.5))
              c.params.distType = (int) DistortionType::Tube;
          if (c.startsAt(2.0))
              c.params.eqShape = 0.5f;
          if (c.startsAt(2.5))
              c.params.eqShape = -1.0f;
          if (c.startsAt(2.7))
              c.params.distType = (int) DistortionType::Off;
          c.noteAt(3.0);
          if (c.startsAt(3.2)) // bypassed while the kick sounds, back in the middle of it
              c.params.eqShape = 0.0f;
          if (c.startsAt(3.4))
              c.params.eqShape = 0.3f;
          if (c.startsAt(5.0))
              c.params.distType = (int) DistortionType::Fold;
          if (c.startsAt(5.5))
          {
              c.params.distHP = 300.0f;
              c.params.distLP = 2000.0f;
          }
          c.noteAt(6.0);
      } },
    // Left alone, the band filters' tails would stall on tiny states and some Shape designs would
    // keep a tiny cycle going; they end once the states are cleared.
    { "Tube, both band filters and Shape, with band moves in silence", tubeBandsAndShape,
      [](const BlockContext& c) {
          c.noteAt(0.0);
          c.noteAt(0.25);
          if (c.startsAt(2.0))
              c.params.distHP = 300.0f;
          if (c.startsAt(2.5))
              c.params.distLP = 19990.0f;
          if (c.startsAt(3.0))
          {
              c.params.distType = (int) DistortionType::Soft;
              c.params.eqShape = -0.8f;
          }
          c.noteAt(4.0);
          if (c.startsAt(6.0))
              c.params.distHP = 20.0f;
          c.noteAt(7.0);
      } },
    { "click layer off: the voice stays, silent, and comes back",
      [](ParameterSnapshot& p, EnvelopeSet& envelopes) {
          p.clickOn = false;
          p.length = 100.0f;
          // The distortion reads its curve at the time since the note-on, silence included.
          p.distType = (int) DistortionType::Soft;
          p.distAmt = 0.7f;
          envelopes.dist.points = { { 0.0f, 1.0f }, { 1.0f, 0.0f } };
      },
      [](const BlockContext& c) {
          c.noteAt(0.0);
          if (c.startsAt(2.0))
              c.params.length = 2500.0f; // the body is not over any more: it sounds again
          if (c.startsAt(3.0))
              c.params.length = 100.0f;
          if (c.startsAt(4.0))
              c.params.clickOn = true; // the click has not moved since the note-on: it plays now
          c.noteAt(6.0);
          if (c.startsAt(6.5))
              c.params.clickOn = false;
          c.noteAt(7.0);
      } },
    { "rate changes in silence and while sounding", nullptr,
      [](const BlockContext& c) {
          c.noteAt(0.0);
          if (c.startsAt(1.5))
              c.sampleRate = 96000.0;
          c.noteAt(2.0);
          if (c.startsAt(2.2))
              c.sampleRate = 44100.0;
          if (c.startsAt(3.0))
              c.params.eqShape = 0.9f;
          c.noteAt(4.0);
          if (c.startsAt(6.0))
              c.sampleRate = 48000.0;
          c.noteAt(7.0);
      } },
    { "notes at block edges and retriggers inside the ring", nullptr,
      [](const BlockContext& c) {
          // The first note lands on the last sample of the first block and the retrigger on the
          // first sample of the second, whatever the block size.
          if (c.sample == 0)
              c.midi.addEvent(juce::MidiMessage::noteOn(1, baseNote, (juce::uint8) 127), c.blockSize - 1);
          if (c.sample == c.blockSize)
              c.midi.addEvent(juce::MidiMessage::noteOn(1, baseNote, (juce::uint8) 90), 0);
          if (c.startsAt(2.0))
          {
              // Controller 7, a note-on with velocity 0 and a note-off arrive on consecutive
              // samples of one block.
              c.midi.addEvent(juce::MidiMessage::controllerEvent(1, 7, 100), 0);
              c.midi.addEvent(juce::MidiMessage::noteOn(1, baseNote, (juce::uint8) 0), 1);
              c.midi.addEvent(juce::MidiMessage::noteOff(1, baseNote), 2);
          }
          if (c.startsAt(3.0))
              c.midi.addEvent(juce::MidiMessage::noteOn(1, baseNote, (juce::uint8) 127), c.blockSize);
      } },
};
} // namespace

TEST(SilentBlocks, ShortcutRendersScriptedSessionsToTheBit)
{
    for (const auto& session : sessions)
        for (const int blockSize : { 512, 100, 64 })
        {
            const auto skipped = renderBoth(session, blockSize, true);
            // More than 9600 skipped samples, 0.2 s at 48 kHz, are required. With 512-sample
            // blocks that needs at least 19 skipped blocks (18 × 512 = 9216).
            EXPECT_GT(skipped * blockSize, baseRate / 5) << session.name << ", blocks of " << blockSize;
        }
    // The host's denormal setting changes how tails decay, not whether the two paths agree.
    for (const auto& session : sessions)
        renderBoth(session, 512, false);
}

// Whatever the distortion and Shape settings, the stage's tails end within a second or so of the
// kick's end, and from then on silence costs nothing.
TEST(SilentBlocks, EveryDistortionSettingSettlesAfterAKick)
{
    struct Band
    {
        float highPass, lowPass;
    };
    // Every type from Off to Fold is run with 4 bands, 4 Shape values and 2 mix curves.
    for (int type = (int) DistortionType::Off; type <= (int) DistortionType::Fold; ++type)
        for (const Band band : { Band{ 10.0f, 100.0f }, Band{ 80.0f, 6000.0f }, Band{ 5000.0f, 20000.0f },
                                 Band{ 20.0f, 300.0f } })
            for (const float shape : { -1.0f, 0.0f, 0.3f, 1.0f })
                for (const bool constantMix : { true, false })
                {
                    // With distortion off, only the three non-zero Shape values with a constant
                    // mix are run.
                    if (type == (int) DistortionType::Off && (shape == 0.0f || !constantMix))
                        continue;
                    const Session session{ "distortion setting",
                                           [&](ParameterSnapshot& p, EnvelopeSet& envelopes) {
                                               p.distType = type;
                                               p.distAmt = 1.0f;
                                               p.distGain = 12.0f;
                                               p.distHP = band.highPass;
                                               p.distLP = band.lowPass;
                                               p.eqShape = shape;
                                               if (!constantMix)
                                                   envelopes.dist.points = { { 0.0f, 1.0f }, { 0.3f, 0.0f } };
                                           },
                                           [](const BlockContext& c) { c.noteAt(0.0); }, 2.6 };
                    const auto skipped = renderBoth(session, 512, true);
                    // Of the 2.6 s (244 blocks of 512), more than one second must be skipped, at
                    // least 94 blocks (93 × 512 = 47616).
                    EXPECT_GT(skipped * 512, baseRate) << "type " << type << ", band " << band.highPass << " to "
                                                       << band.lowPass << " Hz, Shape " << shape
                                                       << (constantMix ? "" : ", mix on the attack only");
                }
}

TEST(SilentBlocks, ShortcutRendersRandomSessionsToTheBit)
{
    // The fixed seed makes the sessions repeat run after run. The script draws from the same
    // generator as the block loop runs, so the draws depend on block order.
    juce::Random random(2024);
    const auto randomParams = [&random] {
        ParameterSnapshot p;
        p.length = 20.0f + random.nextFloat() * 800.0f;
        p.distType = random.nextInt(5);
        p.distAmt = random.nextFloat();
        p.distGain = -12.0f + 24.0f * random.nextFloat();
        p.distHP = random.nextBool() ? 20.0f : 10.0f + random.nextFloat() * 3000.0f;
        p.distLP = random.nextBool() ? 20000.0f : 200.0f + random.nextFloat() * 19000.0f;
        p.eqShape = random.nextInt(3) == 0 ? 0.0f : -1.0f + 2.0f * random.nextFloat();
        p.outGain = random.nextInt(10) == 0 ? -100.0f : -6.0f + 12.0f * random.nextFloat();
        p.clickOn = random.nextInt(4) != 0;
        return p;
    };
    int64_t skipped = 0;
    for (int round = 0; round < 12; ++round)
    {
        // Block sizes are powers of two from 4 to 512.
        const int blockSize = 1 << (2 + random.nextInt(8));
        const auto first = randomParams();
        const Session session{ "random session", [&](ParameterSnapshot& p, EnvelopeSet&) { p = first; },
                               [&](const BlockContext& c) {
                                   // A note comes about once every 1.5 s at the current rate. At
                                   // 48 kHz with 512-sample blocks, 48000 / 512 × 1.5 = 140.6
                                   // truncates to 140, so the chance per block is 1 in 141.
                                   if (random.nextInt((int) (c.sampleRate / c.blockSize * 1.5) + 1) == 0)
                                       c.midi.addEvent(
                                           juce::MidiMessage::noteOn(1, 30 + random.nextInt(20),
                                                                     (juce::uint8)(1 + random.nextInt(127))),
                                           random.nextInt(c.blockSize));
                                   if (random.nextInt(300) == 0)
                                       c.params = randomParams();
                                   if (random.nextInt(150) == 0)
                                       c.params.eqShape = random.nextInt(3) == 0 ? 0.0f : random.nextFloat();
                                   if (random.nextInt(150) == 0)
                                       c.params.distType = random.nextInt(5);
                                   if (random.nextInt(4000) == 0)
                                       c.sampleRate = random.nextBool() ? 96000.0 : 44100.0;
                               },
                               4.0 };
        skipped += renderBoth(session, blockSize, true);
    }
    // Across all twelve rounds, at least one block must have been skipped.
    EXPECT_GT(skipped, 0);
}

// The processor renders what an engine that never skips renders, with automation and notes
// arriving as a host sends them.
TEST(SilentBlocks, ProcessorOutputIsAFullRendersToTheBit)
{
    TamberloProcessor processor;
    processor.prepareToPlay(48000.0, 256);
    SynthEngine reference;
    reference.setSilenceShortcut(false);
    reference.prepare(48000.0, 256);
    reference.setClickSample(generateBuiltInClick());

    juce::Random random(77);
    juce::AudioBuffer<float> buffer(2, 256), expected(2, 256);
    juce::MidiBuffer midi;
    const char* moved[] = { ParamIDs::distType, ParamIDs::eqShape, ParamIDs::distHP,
                            ParamIDs::distLP,   ParamIDs::outGain, ParamIDs::clickOn };
    // 48000 × 8 / 256 = 1500 blocks, eight seconds at 48 kHz.
    for (int block = 0; block < 48000 * 8 / 256; ++block)
    {
        midi.clear();
        // A note comes every 180 blocks (0.96 s) at a random offset within the block.
        if (block % 180 == 0)
            midi.addEvent(juce::MidiMessage::noteOn(1, baseNote, (juce::uint8) 127), random.nextInt(256));
        if (block % 60 == 30)
        {
            // The first parameter is the fallback. A fresh ID is drawn for each parameter
            // compared, and the last parameter whose comparison matches replaces it.
            auto* parameter = processor.getParameters()[0];
            for (auto* p : processor.getParameters())
                if (auto* withId = dynamic_cast<juce::AudioProcessorParameterWithID*>(p))
                    if (withId->getParameterID() == moved[random.nextInt((int) std::size(moved))])
                        parameter = p;
            parameter->setValueNotifyingHost(random.nextFloat());
        }

        processor.processBlock(buffer, midi);
        {
            juce::ScopedNoDenormals noDenormals;
            // The reference is given the snapshot and envelopes the processor holds after its own
            // block, so both render from the same values.
            reference.render(expected, midi, processor.readParameters(), *processor.getEnvelopes());
        }
        int at = 0;
        // ASSERT stops the test at the first differing block, instead of reporting every later
        // one.
        ASSERT_TRUE(sameBits(buffer, expected, at)) << "block " << block << ", sample " << at;
    }
}
