/*
 * Tests TamberloProcessor's offline kick render and its WAV export to a temporary folder. The
 * render's length, its alignment with the live output, its repeatability and its velocity scaling
 * are checked sample by sample. The export tests check the file's name, folder, rate and bit
 * depth, and how createNewExportFile passes over names already taken. Each test works in a scratch
 * folder in the home directory that is emptied first; ScopedTempDir makes the exports land under
 * it.
 */
#include "engine/files/TempExports.h"
#include "engine/processor/TamberloProcessor.h"
#include "tests/TestHelpers.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <vector>

using testing_helpers::ScopedTempDir;

namespace
{
// Returns null when the file cannot be read as a WAV. The true flag makes the reader delete the
// stream if opening fails; on success the reader owns it.
std::unique_ptr<juce::AudioFormatReader> openWav(const juce::File& file)
{
    return std::unique_ptr<juce::AudioFormatReader>(
        juce::WavAudioFormat().createReaderFor(file.createInputStream().release(), true));
}

juce::File scratchFolder(const juce::String& name)
{
    auto folder = juce::File::getSpecialLocation(juce::File::userHomeDirectory).getChildFile(name);
    folder.deleteRecursively();
    folder.createDirectory();
    return folder;
}
} // namespace

TEST(OfflineRender, LastsTheKickPlusFiftyMillisecondsAtThePreparedRate)
{
    struct Case
    {
        double rate;
        float lengthMs;
        // Length plus 50 ms at the rate: 650 ms × 44.1 = 28665, 650 ms × 48 = 31200, and 100 ms ×
        // 44.1 = 4410.
        int expectedSamples;
    };
    for (const auto& c : { Case { 44100.0, 600.0f, 28665 }, Case { 48000.0, 600.0f, 31200 },
                           Case { 44100.0, 50.0f, 4410 } })
    {
        TamberloProcessor processor;
        // The 44100 Hz cases are not prepared, so they expect an unprepared processor to render at
        // 44100 Hz.
        if (c.rate != 44100.0)
            processor.prepareToPlay(c.rate, 256);
        processor.setParameterValue(ParamIDs::length, c.lengthMs);
        juce::AudioBuffer<float> out;
        processor.renderOffline(out, 1.0f);
        EXPECT_EQ(out.getNumChannels(), 1);
        EXPECT_EQ(out.getNumSamples(), c.expectedSamples) << c.rate << " Hz, " << c.lengthMs << " ms";
    }
}

// The offline render is the live output without the de-click delay: it begins at the note-on.
TEST(OfflineRender, StartsAtTheNoteOnAndMatchesTheLiveOutput)
{
    TamberloProcessor processor;
    processor.prepareToPlay(48000.0, 512);
    juce::AudioBuffer<float> offline;
    processor.renderOffline(offline, 1.0f);

    const int latency = processor.getLatencySamples();
    // The live buffer is longer by the latency, so the delayed output still holds the whole
    // offline render.
    juce::AudioBuffer<float> live(1, offline.getNumSamples() + latency);
    live.clear();
    juce::MidiBuffer midi;
    midi.addEvent(juce::MidiMessage::noteOn(1, baseNote, (juce::uint8) 127), 0);
    for (int start = 0; start < live.getNumSamples(); start += 512)
    {
        const int count = std::min(512, live.getNumSamples() - start);
        float* channel = live.getWritePointer(0, start);
        // The view refers to the slice of the live buffer without copying, so processBlock writes
        // straight into it.
        juce::AudioBuffer<float> view(&channel, 1, count);
        processor.processBlock(view, midi);
        // Clearing after the first block sends the note-on only once, at sample 0.
        midi.clear();
    }

    ASSERT_GT(latency, 0);
    for (int i = 0; i < latency; ++i)
        ASSERT_EQ(live.getSample(0, i), 0.0f) << "the delay ring starts silent";
    for (int i = 0; i < offline.getNumSamples(); ++i)
        ASSERT_EQ(offline.getSample(0, i), live.getSample(0, i + latency)) << "sample " << i;
    EXPECT_NE(offline.getSample(0, 0), 0.0f) << "the click sounds from the first sample on";
}

TEST(OfflineRender, RepeatsExactlyAndScalesWithTheRoundedVelocity)
{
    TamberloProcessor processor;
    // A velocity amount of 1 makes the level follow the velocity fully, which the 64/127 ratio
    // below relies on.
    processor.setParameterValue(ParamIDs::velocity, 1.0f);
    juce::AudioBuffer<float> first, second, half;
    processor.renderOffline(first, 1.0f);
    processor.renderOffline(second, 1.0f);
    processor.renderOffline(half, 0.5f);

    ASSERT_EQ(first.getNumSamples(), second.getNumSamples());
    for (int i = 0; i < first.getNumSamples(); ++i)
        ASSERT_EQ(first.getSample(0, i), second.getSample(0, i));

    // 0.5 becomes the velocity byte 64; with the velocity amount at 1 the level is 64/127.
    const float expectedRatio = 64.0f * 0.007874016f;
    int compared = 0;
    for (int i = 0; i < first.getNumSamples(); ++i)
        if (std::abs(first.getSample(0, i)) > 1.0e-3f)
        {
            EXPECT_NEAR(half.getSample(0, i) / first.getSample(0, i), expectedRatio, 1.0e-4f);
            ++compared;
        }
    // Requiring more than 1000 compared samples keeps the check from passing on an almost silent
    // render.
    EXPECT_GT(compared, 1000);
}

TEST(OfflineRender, VelocityThatRoundsToZeroGivesSilence)
{
    TamberloProcessor processor;
    juce::AudioBuffer<float> out;
    // 0.001 × 127 is about 0.13, which rounds to velocity byte 0. The render keeps the full
    // default length of 28665 samples but is silent.
    processor.renderOffline(out, 0.001f);
    EXPECT_EQ(out.getNumSamples(), 28665);
    EXPECT_EQ(out.getMagnitude(0, 0, out.getNumSamples()), 0.0f);
}

TEST(WavExport, WritesAMonoFileNamedAfterTheNoteAtThePreparedRate)
{
    const auto temp = scratchFolder("export-tmp");
    ScopedTempDir useTemp(temp);
    TamberloProcessor processor;
    processor.prepareToPlay(48000.0, 512);

    const auto file = processor.exportWavToTemp(1.0f);
    ASSERT_TRUE(file.existsAsFile());
    EXPECT_EQ(file.getParentDirectory(), temp.getChildFile("Vellmor"));
    EXPECT_TRUE(file.getFileName().matchesWildcard("Vellmor_C1_*.wav", false)) << file.getFileName();
    const auto number = file.getFileNameWithoutExtension().fromLastOccurrenceOf("_", false, false);
    // The number after the last underscore is digits only and below 100000, the range at which
    // export numbers wrap.
    EXPECT_TRUE(number.containsOnly("0123456789") && number.getIntValue() < 100000);

    auto reader = openWav(file);
    ASSERT_NE(reader, nullptr);
    EXPECT_EQ(reader->numChannels, 1u);
    EXPECT_EQ(reader->sampleRate, 48000.0);
    EXPECT_EQ(reader->lengthInSamples, 31200);
}

// The file holds the kick as the plug-in plays it: a render louder than full scale would be
// hard-clipped in 24-bit integers, so it goes out as 32-bit float; one that fits stays 24-bit.
TEST(WavExport, HoldsTheRenderUnclippedInFloatOnlyWhenItExceedsFullScale)
{
    struct Case
    {
        const char* kick;
        float velocityAmount;
        float velocity;
        unsigned int bits;
        bool floatingPoint;
        float tolerance;
    };
    // The default kick at velocity 1 peaks above 1, so it is written as 32-bit float and must read
    // back exactly. The quiet kick peaks between 0.5 and 1, so it stays 24-bit, with a tolerance
    // of 1.5 steps of 2^23.
    const Case cases[] = {
        { "default kick", 0.5f, 1.0f, 32, true, 0.0f },
        { "quiet kick", 1.0f, 0.5f, 24, false, 1.5f / 8388608.0f },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.kick);
        const auto temp = scratchFolder("export-depth");
        ScopedTempDir useTemp(temp);
        TamberloProcessor processor;
        processor.prepareToPlay(48000.0, 512);
        processor.setParameterValue(ParamIDs::velocity, c.velocityAmount);

        juce::AudioBuffer<float> render;
        processor.renderOffline(render, c.velocity);
        const float peak = render.getMagnitude(0, 0, render.getNumSamples());
        EXPECT_EQ(peak > 1.0f, c.floatingPoint) << "peak " << peak;
        EXPECT_GT(peak, 0.5f);

        auto reader = openWav(processor.exportWavToTemp(c.velocity));
        ASSERT_NE(reader, nullptr);
        EXPECT_EQ(reader->bitsPerSample, c.bits);
        EXPECT_EQ(reader->usesFloatingPointData, c.floatingPoint);
        ASSERT_EQ(reader->lengthInSamples, (juce::int64) render.getNumSamples());

        juce::AudioBuffer<float> readBack(1, render.getNumSamples());
        // Reads the whole file into channel 0 only, starting at sample 0 of both the buffer and
        // the file.
        reader->read(&readBack, 0, render.getNumSamples(), 0, true, false);
        for (int i = 0; i < render.getNumSamples(); ++i)
            ASSERT_NEAR(readBack.getSample(0, i), render.getSample(0, i), c.tolerance) << "sample " << i;
    }
}

// The number in the name repeats every 100 seconds, and a host may still play an earlier export
// from the folder: a name already there is passed over for the next free number, and the earlier
// file stays as it was. Earlier files hold the names of a stretch of time just ahead, far enough
// ahead for this machine to write them all first (under Wine writing a file takes hundreds of times
// longer than on Linux); a round whose export falls outside the stretch is repeated.
TEST(WavExport, TakesTheNextFreeNumberAndLeavesAnEarlierFileOfTheSameNameAsItWas)
{
    const auto temp = scratchFolder("export-busy-names");
    ScopedTempDir useTemp(temp);
    const auto folder = temp.getChildFile("Vellmor");
    TamberloProcessor processor;
    const auto earlierFile = [&](juce::int64 ms)
    { return folder.getChildFile("Vellmor_C1_" + juce::String(ms % 100000) + ".wav"); };
    const juce::String earlierBytes = "an earlier export that a host still plays";
    constexpr juce::int64 stretch = 1000;

    for (int round = 0; round < 5; ++round)
    {
        folder.deleteRecursively();
        folder.createDirectory();

        // How long a file takes here, from a few with names of 50 seconds ago (never used).
        constexpr int probes = 20;
        const auto probeStart = juce::Time::getMillisecondCounterHiRes();
        // Probe names lie 50000 ms back, so modulo 100000 they cannot collide with the stretch
        // ahead.
        const auto past = juce::Time::currentTimeMillis() - 50000;
        for (int i = 0; i < probes; ++i)
            earlierFile(past + i).replaceWithText(earlierBytes);
        const auto perFile = (juce::Time::getMillisecondCounterHiRes() - probeStart) / probes;

        // Starts the stretch twice the estimated time for writing its 1000 files, plus 100 ms,
        // from now. At 0.05 ms per file that is 100 + 100 = 200 ms ahead.
        const auto from = juce::Time::currentTimeMillis() + (juce::int64) (perFile * (double) stretch * 2.0) + 100;
        for (auto ms = from; ms < from + stretch; ++ms)
            earlierFile(ms).replaceWithText(earlierBytes);
        while (juce::Time::currentTimeMillis() < from)
            juce::Thread::sleep(1);

        const auto before = juce::Time::currentTimeMillis();
        const auto file = processor.exportWavToTemp(1.0f);
        const auto after = juce::Time::currentTimeMillis();
        ASSERT_TRUE(file.existsAsFile());
        // Only an export that starts and ends inside the stretch finds every name from its start
        // to the stretch's end taken. Otherwise the round is repeated.
        if (before < from || after >= from + stretch)
            continue;

        // With all names from the start time to from + stretch − 1 taken, the first free one is
        // from + stretch.
        EXPECT_EQ(file, earlierFile(from + stretch)) << "the first number after the busy ones";
        auto reader = openWav(file);
        ASSERT_NE(reader, nullptr) << "the file does not start with a WAV header";
        EXPECT_EQ(reader->lengthInSamples, 28665);
        for (auto ms = from; ms < from + stretch; ++ms)
            ASSERT_EQ(earlierFile(ms).loadFileAsString(), earlierBytes) << earlierFile(ms).getFileName();
        return;
    }
    FAIL() << "no export finished within the stretch of time its earlier files cover";
}

// A new export file is made only where nothing of its name is: taken names are passed over, the
// numbers wrap at 100000, and nothing that was there changes.
TEST(TempExports, NewFileTakesTheFirstFreeNumberAndLeavesEverythingThereAsItWas)
{
    const auto folder = scratchFolder("temp-export-names");
    struct Case
    {
        const char* what;
        int first;
        std::vector<int> takenFiles, takenFolders;
        int expected;
    };
    // The last two cases show wrapping: with 99998 and 99999 taken the search goes on at 0, and a
    // start of 100005 counts as 5, which is taken, so 6 is used.
    const Case cases[] = {
        { "a free name", 120, {}, {}, 120 },
        { "busy names passed over", 120, { 120, 121 }, {}, 122 },
        { "a folder of that name", 120, { 120 }, { 121 }, 122 },
        { "past the last number", 99998, { 99998, 99999 }, {}, 0 },
        { "a number beyond the range", 100005, { 5 }, {}, 6 },
    };
    for (const auto& c : cases)
    {
        folder.deleteRecursively();
        folder.createDirectory();
        const auto fileOf = [&](int n) { return folder.getChildFile("Vellmor_C1_" + juce::String(n) + ".wav"); };
        for (const int n : c.takenFiles)
            ASSERT_TRUE(fileOf(n).replaceWithText("earlier kick " + juce::String(n)));
        for (const int n : c.takenFolders)
            ASSERT_TRUE(fileOf(n).createDirectory());

        const auto made = createNewExportFile(folder, "Vellmor_C1_", c.first);
        EXPECT_EQ(made, fileOf(c.expected)) << c.what;
        EXPECT_TRUE(made.existsAsFile()) << c.what;
        // The file is made empty and is only reserved, not written.
        EXPECT_EQ(made.getSize(), 0) << c.what;
        for (const int n : c.takenFiles)
            EXPECT_EQ(fileOf(n).loadFileAsString(), "earlier kick " + juce::String(n)) << c.what;
        for (const int n : c.takenFolders)
            EXPECT_TRUE(fileOf(n).isDirectory()) << c.what;
    }

    // A folder that takes no files gives none, at once.
    const auto blocker = folder.getChildFile("not-a-folder");
    ASSERT_TRUE(blocker.replaceWithText("a file where the folder should be"));
    // A path that is a file cannot hold children, so no file is made and an empty File comes back.
    // A default File gives the same.
    EXPECT_EQ(createNewExportFile(blocker, "Vellmor_C1_", 7), juce::File());
    EXPECT_EQ(createNewExportFile({}, "Vellmor_C1_", 7), juce::File());
}

TEST(WavExport, ReportsFailureWhenTheFolderCannotBeMade)
{
    const auto temp = scratchFolder("export-blocked");
    const auto blocker = temp.getChildFile("not-a-folder");
    blocker.replaceWithText("a file where the temporary folder should be");
    // With the temporary folder pointed at a file, the Vellmor folder cannot be made beneath it,
    // so the export must return an empty File.
    ScopedTempDir useTemp(blocker);

    TamberloProcessor processor;
    EXPECT_EQ(processor.exportWavToTemp(1.0f), juce::File());
}
