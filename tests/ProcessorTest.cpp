/*
 * Tests for the processor as a host sees it: its fixed properties, latency and bus layouts,
 * note-ons from the host and from the preview queue, long blocks, the curve hand-off lock, and how
 * curve sets are published and rescaled. Each fixture processor is prepared at 44100 Hz, where the
 * output trails each note-on by 66 samples. play drives processBlock the way a host does, block by
 * block with MIDI, and returns channel 0 after checking that every other channel matches it.
 * Parameter changes reach the published curves only through asynchronous updates, so tests call
 * runMessageLoop after each change before reading getEnvelopes or stateVersion.
 */
#include "engine/processor/TamberloProcessor.h"
#include "tests/TestHelpers.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace testing_helpers;

namespace
{
// Delivers pending asynchronous updates, as the message loop would between host callbacks.
void runMessageLoop()
{
    // Three passes of at most 5 ms each, rather than one, give an update posted while another is
    // being delivered its turn.
    for (int i = 0; i < 3; ++i)
        juce::MessageManager::getInstance()->runDispatchLoopUntil(5);
}

// Runs numSamples through processBlock in blocks of the given size, with note-ons at absolute
// positions; checks that every channel carries the same signal and returns it.
std::vector<float> play(TamberloProcessor& processor, int numSamples, int blockSize,
                        const std::vector<NoteEvent>& notes = {}, int channels = 2)
{
    // The first block's buffer is made at full blockSize; a shorter last block only shrinks it.
    std::vector<float> result;
    juce::AudioBuffer<float> buffer(channels, blockSize);
    juce::MidiBuffer midi;
    for (int done = 0; done < numSamples; done += blockSize)
    {
        const int count = std::min(blockSize, numSamples - done);
        // avoidReallocating keeps the storage from the earlier blocks; no content is kept, so each
        // block starts from whatever the last one left.
        buffer.setSize(channels, count, false, false, true);
        for (int ch = 0; ch < channels; ++ch)
            buffer.getWritePointer(ch)[0] = 0.25f; // whatever the host left there is cleared
        midi.clear();
        for (const auto& n : notes)
            if (n.position >= done && n.position < done + count)
                midi.addEvent(juce::MidiMessage::noteOn(1, n.note, (juce::uint8) n.velocity), n.position - done);
        processor.processBlock(buffer, midi);
        // Channel 0 serves as the reference, so with one channel nothing is compared.
        for (int ch = 1; ch < channels; ++ch)
            for (int i = 0; i < count; ++i)
                EXPECT_EQ(buffer.getSample(ch, i), buffer.getSample(0, i));
        // Only channel 0 is returned, which lets a mono run be compared to a stereo run sample for
        // sample.
        result.insert(result.end(), buffer.getReadPointer(0), buffer.getReadPointer(0) + count);
    }
    return result;
}

// Builds a point from time, value and curvature, with its two remaining fields set to false and 0.
EnvelopePoint pt(float t, float v, float c = 0.0f) { return { t, v, c, false, 0.0f }; }

struct ProcessorFixture : ::testing::Test
{
    TamberloProcessor processor;

    // Every fixture test starts at 44100 Hz with 512-sample blocks, which gives the 66-sample
    // delay the tests expect.
    ProcessorFixture() { processor.prepareToPlay(44100.0, 512); }
    // The destructor body runs before the processor member is destroyed, so updates a test leaves
    // queued are delivered while the processor still exists.
    ~ProcessorFixture() override { runMessageLoop(); }

    // Reads the parameter's plain value, not its normalised one, so expected values are in the
    // parameter's own units.
    float raw(const char* id) { return processor.parameters.getRawParameterValue(id)->load(); }
};

using Processor = ProcessorFixture;
using CurvePublication = ProcessorFixture;
} // namespace

TEST_F(Processor, ReportsItsHostFacingProperties)
{
    EXPECT_EQ(processor.getName(), "Vellmor");
    EXPECT_EQ(processor.getTailLengthSeconds(), 3.0);
    EXPECT_TRUE(processor.acceptsMidi());
    EXPECT_FALSE(processor.producesMidi());
    EXPECT_FALSE(processor.isMidiEffect());
    EXPECT_TRUE(processor.hasEditor());
    EXPECT_EQ(processor.getNumPrograms(), 1);
    EXPECT_EQ(processor.getCurrentProgram(), 0);
    // An index that does not exist, for a program or for a program name, must change nothing; the
    // reads that follow confirm the single program is unchanged.
    processor.setCurrentProgram(5);
    processor.changeProgramName(-3, "x");
    EXPECT_EQ(processor.getProgramName(0), "Vellmor");
    EXPECT_EQ(processor.getBusCount(true), 0);
    ASSERT_EQ(processor.getBusCount(false), 1);
    EXPECT_EQ(processor.getBus(false, 0)->getName(), "Output");
    EXPECT_EQ(processor.getBus(false, 0)->getCurrentLayout(), juce::AudioChannelSet::stereo());
    EXPECT_EQ(processor.parameters.state.getType().toString(), "TamberloState");
}

TEST_F(Processor, LatencyIsTheDeclickDelayAndIsReportedOnlyWhenItChanges)
{
    struct LatencyWatch : juce::AudioProcessorListener
    {
        int changes = 0;
        void audioProcessorParameterChanged(juce::AudioProcessor*, int, float) override {}
        void audioProcessorChanged(juce::AudioProcessor*, const ChangeDetails& details) override
        {
            changes += details.latencyChanged ? 1 : 0;
        }
    } watch;

    // The expected delays are each about 1.5 ms in samples: 44100 × 0.0015 = 66.15 gives 66, 48000
    // × 0.0015 gives 72, and 96000 × 0.0015 gives 144.
    EXPECT_EQ(processor.getLatencySamples(), 66);
    processor.addListener(&watch);
    // The same rate with a new block size keeps the delay, so the listener must not be told.
    processor.prepareToPlay(44100.0, 256);
    EXPECT_EQ(watch.changes, 0);
    processor.prepareToPlay(48000.0, 512);
    EXPECT_EQ(processor.getLatencySamples(), 72);
    EXPECT_EQ(watch.changes, 1);
    processor.prepareToPlay(96000.0, 512);
    EXPECT_EQ(processor.getLatencySamples(), 144);
    processor.removeListener(&watch);
}

TEST_F(Processor, AcceptsAMonoOrStereoOutputOnly)
{
    const std::pair<juce::AudioChannelSet, bool> cases[] = {
        { juce::AudioChannelSet::mono(), true },
        { juce::AudioChannelSet::stereo(), true },
        { juce::AudioChannelSet::quadraphonic(), false },
        { juce::AudioChannelSet::create5point1(), false },
        { juce::AudioChannelSet::disabled(), false },
    };
    // Each layout is asked twice, with and without an input bus, and the answer must not change.
    for (const auto& [set, accepted] : cases)
    {
        juce::AudioProcessor::BusesLayout layout;
        layout.outputBuses.add(set);
        EXPECT_EQ(processor.isBusesLayoutSupported(layout), accepted) << set.getDescription();
        layout.inputBuses.add(juce::AudioChannelSet::create7point1()); // the input side is not examined
        EXPECT_EQ(processor.isBusesLayoutSupported(layout), accepted) << set.getDescription();
    }
}

TEST_F(Processor, PlaysEveryNoteOnInEveryChannel)
{
    const auto out = play(processor, 8192, 512, { { 1000 } }, 2);
    // The kick starts at 1066, the note-on at 1000 plus the 66-sample delay; every sample before
    // that is silent.
    EXPECT_EQ(peakOf(out, 0, 1000 + 66), 0.0f);
    EXPECT_GT(peakOf(out, 1000 + 66, 3000), 0.3f);

    TamberloProcessor mono;
    mono.prepareToPlay(44100.0, 512);
    // A processor with one output channel must produce exactly the stereo run's channel 0.
    EXPECT_EQ(play(mono, 8192, 512, { { 1000 } }, 1), out);
}

TEST(ProcessorPreview, QueuedVelocityIsRoundedAndLimited)
{
    struct Case
    {
        float velocity;
        int expectedByte;
    };
    // A velocity scaled to a byte, then limited to 0..127: 0.5 × 127 = 63.5 rounds to 64, 0.1 ×
    // 127 = 12.7 rounds to 13, 2.0 is limited to 127 and −1.0 to 0.
    const Case cases[] = { { 1.0f, 127 }, { 0.5f, 64 }, { 2.0f, 127 }, { -1.0f, 0 }, { 0.0f, 0 }, { 0.1f, 13 } };

    // A fresh processor for each velocity keeps an earlier kick from ringing into the measured
    // peak.
    const auto playPreview = [](float velocity) {
        TamberloProcessor processor;
        processor.setParameterValue("velocity", 1.0f); // the level is then the velocity byte over 127
        processor.prepareToPlay(44100.0, 512);
        processor.queuePreviewNote(velocity);
        const auto out = play(processor, 4096, 512);
        runMessageLoop();
        return out;
    };
    const auto full = playPreview(1.0f);
    const float fullPeak = peakOf(full);
    ASSERT_GT(fullPeak, 0.3f);
    for (const auto& c : cases)
    {
        const auto out = playPreview(c.velocity);
        // 0.007874016 is 1/127, so a byte of 64 expects a peak of about 0.504 of the full one.
        EXPECT_NEAR(peakOf(out) / fullPeak, c.expectedByte * 0.007874016f, 1e-4f) << c.velocity;
    }
}

TEST_F(Processor, QueuedPreviewNotesAllArriveAtTheStartOfTheNextBlock)
{
    TamberloProcessor single;
    single.prepareToPlay(44100.0, 512);
    single.queuePreviewNote(1.0f);
    const auto once = play(single, 4096, 512);

    // Three notes queued before any block must sound exactly like one note.
    for (int i = 0; i < 3; ++i)
        processor.queuePreviewNote(1.0f);
    EXPECT_EQ(play(processor, 4096, 512), once);
    EXPECT_GT(peakOf(once), 0.3f);

    // A host note and a preview note in one block both sound: the preview's kick from the block's
    // start until the host's note, which retriggers it, then the host's kick as it sounds alone.
    TamberloProcessor hostAlone, fresh;
    hostAlone.prepareToPlay(44100.0, 512);
    fresh.prepareToPlay(44100.0, 512);
    const auto host = play(hostAlone, 4096, 512, { { 300 } });
    fresh.queuePreviewNote(1.0f);
    const auto both = play(fresh, 4096, 512, { { 300 } });
    const auto from = [](const std::vector<float>& v, int start, int end)
    { return std::vector<float>(v.begin() + start, v.begin() + end); };
    // The declick delay equals the 66-sample latency at 44100 Hz.
    const int declick = 66;
    EXPECT_EQ(from(both, 0, 300), from(once, 0, 300));
    EXPECT_GT(peakOf(once, 0, 300), 0.1f) << "the preview's kick has begun before the host's note";
    // The last sample before the host's kick leaves the delay is 365, and it must be silent.
    EXPECT_EQ(both[300 + declick - 1], 0.0f); // faded right before the host's kick
    EXPECT_EQ(from(both, 300 + declick, 4096), from(host, 300 + declick, 4096));
    runMessageLoop();
}

// A host that has stopped processing, or a standalone program without an audio device, while the
// space key repeats: the waiting notes stay few, and the next block still plays the kick.
TEST_F(Processor, PreviewQueueStaysBoundedWhileNoAudioRuns)
{
    TamberloProcessor single;
    single.prepareToPlay(44100.0, 512);
    single.queuePreviewNote(1.0f);
    const auto once = play(single, 4096, 512);

    for (int i = 0; i < 10000; ++i)
        processor.queuePreviewNote(1.0f);
    // Ten thousand requests leave only the capped number waiting, however often the key repeats.
    EXPECT_EQ(processor.getNumWaitingPreviewNotes(), TamberloProcessor::maxWaitingPreviewNotes);

    // A full queue still plays as one kick, and playing it empties the queue.
    EXPECT_EQ(play(processor, 4096, 512), once);
    EXPECT_EQ(processor.getNumWaitingPreviewNotes(), 0);
    processor.queuePreviewNote(1.0f);
    EXPECT_EQ(processor.getNumWaitingPreviewNotes(), 1) << "a played queue takes notes again";
}

TEST(ProcessorHandOff, BlockBeforeTheFirstCurveHandOffIsSilentAndLosesItsMidi)
{
    TamberloProcessor processor;
    processor.prepareToPlay(44100.0, 512);
    processor.queuePreviewNote(1.0f);
    {
        // With the lock held on this thread before any set has been handed over, the block is
        // silent and both its host note and the queued preview are discarded.
        const juce::SpinLock::ScopedLockType busy(processor.envelopeLock);
        EXPECT_EQ(peakOf(play(processor, 512, 512, { { 0 } })), 0.0f);
    }
    // The discarded note and preview are not played late in the blocks that follow.
    EXPECT_EQ(peakOf(play(processor, 4096, 512)), 0.0f); // the note and the preview are gone
    EXPECT_GT(peakOf(play(processor, 4096, 512, { { 0 } })), 0.3f);

    // Once a set is held, a busy lock only keeps the set the audio thread already has.
    const juce::SpinLock::ScopedLockType busy(processor.envelopeLock);
    // The lock is held for the rest of the test, yet the set taken earlier keeps the kick playing.
    EXPECT_GT(peakOf(play(processor, 4096, 512, { { 0 } })), 0.3f);
}

TEST_F(Processor, LongHostBlocksAreRenderedInPiecesLikeSmallBlocks)
{
    // Both processors share the same rate, block size, parameters and queued preview; only the
    // block sizes given to play differ.
    processor.prepareToPlay(44100.0, 256);
    processor.setParameterValue("distType", 3.0f);
    processor.setParameterValue("distHP", 120.0f);
    processor.setParameterValue("eqShape", 4.0f);
    processor.queuePreviewNote(0.8f);

    TamberloProcessor small;
    small.prepareToPlay(44100.0, 256);
    small.setParameterValue("distType", 3.0f);
    small.setParameterValue("distHP", 120.0f);
    small.setParameterValue("eqShape", 4.0f);
    small.queuePreviewNote(0.8f);

    // Two notes on the same sample, one with its own note and velocity values, and one on the
    // block's last sample test the edges of the split.
    const std::vector<NoteEvent> notes = { { 700 }, { 700 }, { 1800, 40, 90 }, { 2999 } };
    const auto pieces = play(processor, 3000, 3000, notes);
    const auto blocks = play(small, 3000, 256, notes);
    EXPECT_EQ(pieces, blocks);
    EXPECT_GT(peakOf(pieces), 0.1f);
    runMessageLoop();
}

TEST_F(CurvePublication, RateMovesOfMoreThanHalfAHertzRederiveThePhaseLocks)
{
    const auto initial = processor.getEnvelopes();
    // Preparing again at the same rate, with a new block size, must keep the published set object
    // unchanged.
    processor.prepareToPlay(44100.0, 256); // the rate it started with: nothing to derive again
    EXPECT_EQ(processor.getEnvelopes(), initial);

    EnvelopeSet set;
    set.pitch.points[2].lock = true;
    set.pitch.points[2].lp = 0.3f;
    processor.setEnvelopes(set);
    const auto published = processor.getEnvelopes();
    ASSERT_EQ(published->phaseLocks.size(), 1u);

    // A 0.4 Hz move is within the half-hertz tolerance, so the set is not rederived.
    processor.prepareToPlay(44100.4, 512);
    EXPECT_EQ(processor.getEnvelopes(), published);

    // A full 1 Hz move exceeds the tolerance and publishes a new set with new phase-lock rates.
    processor.prepareToPlay(44101.0, 512);
    const auto republished = processor.getEnvelopes();
    EXPECT_NE(republished, published);
    std::vector<PhaseLockSegment> expected;
    // The expected rate is computed the same way here: length in seconds, but never below 0.01 s.
    const float lengthSeconds = std::max(processor.readParameters().length * 0.001f, 0.01f);
    republished->pitch.computePhaseLockSegments(lengthSeconds, 44101.0, expected, nullptr);
    ASSERT_EQ(republished->phaseLocks.size(), 1u);
    EXPECT_EQ(republished->phaseLocks[0].rate, expected[0].rate);
    EXPECT_NE(republished->phaseLocks[0].rate, published->phaseLocks[0].rate);
    EXPECT_EQ(processor.getPreparedSampleRate(), 44101.0);
}

TEST_F(CurvePublication, HalvingTheLengthKeepsEveryCurveInMilliseconds)
{
    EnvelopeSet set;
    set.pitch.points = { pt(0.0f, 900.0f, -0.3f), pt(0.3f, 120.0f), pt(0.7f, 45.0f) };
    set.dist.points = { pt(0.0f, 1.0f), pt(0.25f, 0.6f), pt(0.5f, 0.4f, 0.5f), pt(1.0f, 0.2f) };
    // A curve with one point has no last point to pin at 1, so its point is expected to stay at
    // 0.3.
    set.harm.points = { pt(0.3f, 0.0f) }; // one point stays where it is
    processor.setEnvelopes(set);
    runMessageLoop();
    const auto versionBefore = processor.stateVersion.load();

    // Going from 600 to 300 ms multiplies each time by 600 / 300 = 2: 0.3 becomes 0.6, and 0.7
    // becomes 1.4.
    processor.setParameterValue("length", 300.0f);
    runMessageLoop();
    // The whole length change is expected to publish exactly once.
    EXPECT_EQ(processor.stateVersion.load(), versionBefore + 1);
    EXPECT_FLOAT_EQ(processor.lastLengthMs, 300.0f);

    const auto halved = processor.getEnvelopes();
    EXPECT_EQ(halved->pitch.points[0].t, 0.0f);
    EXPECT_FLOAT_EQ(halved->pitch.points[1].t, 0.6f);
    EXPECT_FLOAT_EQ(halved->pitch.points[2].t, 1.4f); // beyond the end now
    EXPECT_EQ(halved->pitch.points[2].v, 45.0f);

    const float distTimes[] = { 0.0f, 0.5f, 0.999f, 1.0f };
    // The point at 0.5 doubles to 1.0 but stops at 0.999; the last point stays at 1 and takes the
    // old curve's value at 0.5, which is 0.4.
    const float distValues[] = { 1.0f, 0.6f, 0.4f, 0.4f }; // the last takes the old value at 0.5
    for (size_t i = 0; i < 4; ++i)
    {
        EXPECT_FLOAT_EQ(halved->dist.points[i].t, distTimes[i]) << i;
        EXPECT_FLOAT_EQ(halved->dist.points[i].v, distValues[i]) << i;
    }
    EXPECT_EQ(halved->dist.points[2].c, 0.5f);

    // amp and clickAmp keep their last values; clickAmp's decay keeps its 48 ms.
    EXPECT_EQ(halved->amp.points.back().t, 1.0f);
    EXPECT_EQ(halved->amp.points.back().v, 0.0f);
    // 0.08 of 600 ms and 0.16 of 300 ms are both 48 ms.
    EXPECT_FLOAT_EQ(halved->clickAmp.points[1].t, 0.16f);
    ASSERT_EQ(halved->harm.points.size(), 1u);
    EXPECT_EQ(halved->harm.points[0].t, 0.3f);

    // And back to 600 ms: times halve again, the last points stay at 1.
    processor.setParameterValue("length", 600.0f);
    runMessageLoop();
    const auto restored = processor.getEnvelopes();
    EXPECT_FLOAT_EQ(restored->pitch.points[1].t, 0.3f);
    EXPECT_FLOAT_EQ(restored->pitch.points[2].t, 0.7f);
    // 0.999 × 0.5 = 0.4995, while the last point stays pinned at 1.
    EXPECT_FLOAT_EQ(restored->dist.points[2].t, 0.4995f);
    EXPECT_EQ(restored->dist.points[3].t, 1.0f);
    EXPECT_FLOAT_EQ(restored->dist.points[3].v, 0.4f);
    EXPECT_FLOAT_EQ(restored->clickAmp.points[1].t, 0.08f);
}

TEST_F(CurvePublication, RescaledTimesNeverFallBelowHalfAThousandth)
{
    EnvelopeSet set;
    set.pitch.points = { pt(0.0f, 900.0f), pt(0.0004f, 300.0f), pt(0.5f, 45.0f) };
    set.amp.points = { pt(0.0f, 1.0f), pt(0.0003f, 0.9f), pt(0.9995f, 0.5f), pt(1.0f, 0.0f) };
    processor.setParameterValue("length", 3000.0f);
    runMessageLoop();
    // The set replaces the rescaled defaults, and lastLengthMs is forced to 3000 so that the next
    // change scales by exactly 3000 / 600.
    processor.setEnvelopes(set);
    processor.lastLengthMs = 3000.0f;

    processor.setParameterValue("length", 600.0f); // r = 5
    runMessageLoop();
    const auto longer = processor.getEnvelopes();
    EXPECT_FLOAT_EQ(longer->pitch.points[1].t, 0.002f);
    EXPECT_FLOAT_EQ(longer->amp.points[1].t, 0.0015f);
    // 0.9995 × 5 would pass 1 and is held at 0.999, which is 1 − 2 × 0.0005.
    EXPECT_FLOAT_EQ(longer->amp.points[2].t, 0.999f); // at most 1 - 2 x 0.0005

    processor.setParameterValue("length", 3000.0f); // r = 0.2
    runMessageLoop();
    const auto shorter = processor.getEnvelopes();
    // 0.002 × 0.2 = 0.0004 would fall below 0.0005 and is raised to it; the pitch point at 2.5
    // returns to 0.5, so pitch points may pass 1.
    EXPECT_FLOAT_EQ(shorter->pitch.points[1].t, 0.0005f);
    EXPECT_FLOAT_EQ(shorter->pitch.points[2].t, 0.5f);
    EXPECT_FLOAT_EQ(shorter->amp.points[1].t, 0.0005f);
}

TEST_F(CurvePublication, LengthMovedAndBackBeforeTheUpdateRescalesNothingButStillPublishes)
{
    const auto before = processor.getEnvelopes();
    const auto version = processor.stateVersion.load();
    // Both moves happen before the update runs, so the length it sees matches lastLengthMs and no
    // curve time or value changes.
    processor.setParameterValue("length", 1200.0f);
    processor.setParameterValue("length", 600.0f);
    runMessageLoop();
    const auto after = processor.getEnvelopes();
    // Even with nothing rescaled, a new set object is published and the version advances by
    // exactly one.
    EXPECT_NE(after, before);
    EXPECT_EQ(processor.stateVersion.load(), version + 1);
    for (int c = 0; c < numCurves; ++c)
        for (size_t i = 0; i < before->curve(c).points.size(); ++i)
        {
            EXPECT_EQ(after->curve(c).points[i].t, before->curve(c).points[i].t);
            EXPECT_EQ(after->curve(c).points[i].v, before->curve(c).points[i].v);
        }

    // A pitch offset only publishes again.
    processor.setParameterValue("pitchOffset", 5.0f);
    runMessageLoop();
    EXPECT_NE(processor.getEnvelopes(), after);
    EXPECT_EQ(processor.stateVersion.load(), version + 2);
    EXPECT_FLOAT_EQ(processor.lastLengthMs, 600.0f);
}

TEST_F(CurvePublication, PeakParametersAndTheirCurvesFollowEachOther)
{
    struct Peak
    {
        int curve;
        const char* id;
    };
    // Both pairs, harm with oscHarm and dist with distMix, must follow the same rules.
    for (const auto& peak : { Peak { harmCurve, "oscHarm" }, Peak { distCurve, "distMix" } })
    {
        SCOPED_TRACE(peak.id);
        struct HostWatch : juce::AudioProcessorListener
        {
            int index = -1;
            int told = 0;
            // Only notifications for this parameter's index are counted.
            void audioProcessorParameterChanged(juce::AudioProcessor*, int i, float) override { told += i == index; }
            void audioProcessorChanged(juce::AudioProcessor*, const ChangeDetails&) override {}
        } host;
        host.index = processor.parameters.getParameter(peak.id)->getParameterIndex();
        processor.addListener(&host);

        // Publishing a set moves the parameter to its curve's peak, at once, telling the host.
        processor.setParameterValue(peak.id, 0.2f);
        runMessageLoop();
        EnvelopeSet set = *processor.getEnvelopes();
        set.curve(peak.curve).points = { pt(0.0f, 0.7f), pt(0.5f, 0.35f), pt(1.0f, 0.0f) };
        host.told = 0;
        processor.setEnvelopes(set);
        // The parameter takes the curve's 0.7 peak within setEnvelopes itself, before any message
        // loop has run.
        EXPECT_FLOAT_EQ(raw(peak.id), 0.7f);
        EXPECT_EQ(host.told, 1);
        // The parameter already equals the peak, so the update it triggers must not scale the
        // curve.
        runMessageLoop(); // the update that follows changes no curve
        EXPECT_FLOAT_EQ(processor.getEnvelopes()->curve(peak.curve).points[1].v, 0.35f);

        // Moving the parameter scales the curve to the new peak.
        set.curve(peak.curve).points = { pt(0.0f, 0.8f), pt(0.5f, 0.4f), pt(1.0f, 0.0f) };
        processor.setEnvelopes(set);
        runMessageLoop();
        processor.setParameterValue(peak.id, 0.5f);
        runMessageLoop();
        const auto scaled = processor.getEnvelopes();
        // Moving the peak from 0.8 to 0.5 scales every value by 0.625, so 0.4 becomes 0.25.
        EXPECT_FLOAT_EQ(scaled->curve(peak.curve).points[0].v, 0.5f);
        EXPECT_FLOAT_EQ(scaled->curve(peak.curve).points[1].v, 0.25f);

        // An all-zero curve takes the new peak everywhere.
        set.curve(peak.curve).points = { pt(0.0f, 0.0f), pt(1.0f, 0.0f) };
        processor.setEnvelopes(set);
        runMessageLoop();
        // A curve that is zero everywhere has a peak of 0, and the parameter follows it.
        EXPECT_EQ(raw(peak.id), 0.0f);
        processor.setParameterValue(peak.id, 0.5f);
        runMessageLoop();
        // Scaling cannot raise zeros, so each point is set to the new peak directly.
        for (const auto& p : processor.getEnvelopes()->curve(peak.curve).points)
            EXPECT_FLOAT_EQ(p.v, 0.5f);

        // A curve peaking above 1: the parameter stops at 1 and the curve is brought down to it.
        set.curve(peak.curve).points = { pt(0.0f, 1.5f), pt(1.0f, 0.75f) };
        processor.setEnvelopes(set);
        // The 1.5 peak clamps the parameter to 1, and the curve is then scaled by 1 / 1.5, which
        // turns 0.75 into 0.5.
        EXPECT_EQ(raw(peak.id), 1.0f);
        runMessageLoop();
        EXPECT_FLOAT_EQ(processor.getEnvelopes()->curve(peak.curve).points[0].v, 1.0f);
        EXPECT_FLOAT_EQ(processor.getEnvelopes()->curve(peak.curve).points[1].v, 0.5f);

        processor.removeListener(&host);
    }
}
