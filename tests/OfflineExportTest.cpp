#include "engine/files/TempExports.h"
#include "engine/processor/TamberloProcessor.h"
#include "tests/TestHelpers.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>

using testing_helpers::ScopedTempDir;

namespace
{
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
        int expectedSamples;
    };
    for (const auto& c : { Case { 44100.0, 600.0f, 28665 }, Case { 48000.0, 600.0f, 31200 },
                           Case { 44100.0, 50.0f, 4410 } })
    {
        TamberloProcessor processor;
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
    juce::AudioBuffer<float> live(1, offline.getNumSamples() + latency);
    live.clear();
    juce::MidiBuffer midi;
    midi.addEvent(juce::MidiMessage::noteOn(1, baseNote, (juce::uint8) 127), 0);
    for (int start = 0; start < live.getNumSamples(); start += 512)
    {
        const int count = std::min(512, live.getNumSamples() - start);
        float* channel = live.getWritePointer(0, start);
        juce::AudioBuffer<float> view(&channel, 1, count);
        processor.processBlock(view, midi);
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
    EXPECT_GT(compared, 1000);
}

TEST(OfflineRender, VelocityThatRoundsToZeroGivesSilence)
{
    TamberloProcessor processor;
    juce::AudioBuffer<float> out;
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
        reader->read(&readBack, 0, render.getNumSamples(), 0, true, false);
        for (int i = 0; i < render.getNumSamples(); ++i)
            ASSERT_NEAR(readBack.getSample(0, i), render.getSample(0, i), c.tolerance) << "sample " << i;
    }
}

// The number in the name repeats every 100 seconds: a file already there must be replaced by the
// new recording, never appended to. Stale files hold the names of a stretch of time just ahead,
// far enough ahead for this machine to write them all first (under Wine writing a file takes
// hundreds of times longer than on Linux); a round whose export falls outside the stretch is
// repeated with fresh stale files.
TEST(WavExport, ReplacesAnExistingFileOfTheSameName)
{
    const auto temp = scratchFolder("export-replace");
    ScopedTempDir useTemp(temp);
    const auto folder = temp.getChildFile("Vellmor");
    TamberloProcessor processor;
    const auto writeStale = [&](juce::int64 ms)
    {
        folder.getChildFile("Vellmor_C1_" + juce::String(ms % 100000) + ".wav")
            .replaceWithText("stale bytes of an older export that must not survive");
    };
    constexpr juce::int64 stretch = 1000;

    for (int round = 0; round < 5; ++round)
    {
        folder.deleteRecursively();
        folder.createDirectory();

        // How long a stale file takes here, from a few with names of 50 seconds ago (never used).
        constexpr int probes = 20;
        const auto probeStart = juce::Time::getMillisecondCounterHiRes();
        const auto past = juce::Time::currentTimeMillis() - 50000;
        for (int i = 0; i < probes; ++i)
            writeStale(past + i);
        const auto perFile = (juce::Time::getMillisecondCounterHiRes() - probeStart) / probes;

        const auto from = juce::Time::currentTimeMillis() + (juce::int64) (perFile * (double) stretch * 2.0) + 100;
        for (auto ms = from; ms < from + stretch; ++ms)
            writeStale(ms);
        while (juce::Time::currentTimeMillis() < from)
            juce::Thread::sleep(1);

        const auto before = juce::Time::currentTimeMillis();
        const auto file = processor.exportWavToTemp(1.0f);
        const auto after = juce::Time::currentTimeMillis();
        ASSERT_TRUE(file.existsAsFile());
        if (before < from || after >= from + stretch)
            continue;

        auto reader = openWav(file);
        ASSERT_NE(reader, nullptr) << "the file does not start with a WAV header";
        EXPECT_EQ(reader->lengthInSamples, 28665);
        EXPECT_FALSE(file.loadFileAsString().contains("stale bytes"));
        return;
    }
    FAIL() << "no export finished within the stretch of time its stale files cover";
}

TEST(WavExport, ReportsFailureWhenTheFolderCannotBeMade)
{
    const auto temp = scratchFolder("export-blocked");
    const auto blocker = temp.getChildFile("not-a-folder");
    blocker.replaceWithText("a file where the temporary folder should be");
    ScopedTempDir useTemp(blocker);

    TamberloProcessor processor;
    EXPECT_EQ(processor.exportWavToTemp(1.0f), juce::File());
}

// Only rendered kicks older than the cutoff go; the file of a drag under way, younger files and
// anything else in the folder stay.
TEST(TempExports, RemovesRenderedKicksOlderThanTheCutoffOnly)
{
    const auto folder = scratchFolder("temp-exports");
    const auto now = juce::Time::getCurrentTime();
    const auto cutoff = now - juce::RelativeTime::days(1);

    struct Case
    {
        const char* name;
        juce::RelativeTime age;
        bool folderOfThatName;
        bool dragged;
        bool removed;
    };
    const Case cases[] = {
        {"Vellmor_C1_100.wav", juce::RelativeTime::days(2), false, false, true},
        {"Vellmor_C1_101.wav", juce::RelativeTime::hours(25), false, false, true},
        {"Vellmor_C1_102.wav", juce::RelativeTime::hours(23), false, false, false},
        {"Vellmor_C1_103.wav", juce::RelativeTime::seconds(1), false, false, false},
        {"Vellmor_C1_104.wav", juce::RelativeTime::days(30), false, true, false},
        {"Kick.wav", juce::RelativeTime::days(30), false, false, false},
        {"Vellmor_notes.txt", juce::RelativeTime::days(30), false, false, false},
        {"Vellmor_C1_105.wav", juce::RelativeTime::days(30), true, false, false},
    };
    juce::StringArray dragged;
    for (const auto& c : cases)
    {
        const auto file = folder.getChildFile(c.name);
        ASSERT_TRUE(c.folderOfThatName ? file.createDirectory().wasOk() : file.replaceWithText("RIFF"));
        // The framework sets no folder's times on Windows: there the folder stays new.
#if JUCE_WINDOWS
        ASSERT_TRUE(file.setLastModificationTime(now - c.age) || c.folderOfThatName);
#else
        ASSERT_TRUE(file.setLastModificationTime(now - c.age));
#endif
        if (c.dragged)
            dragged.add(file.getFullPathName());
    }

    EXPECT_EQ(removeTempExportsOlderThan(folder, cutoff, dragged), 2);
    for (const auto& c : cases)
        EXPECT_EQ(folder.getChildFile(c.name).exists(), !c.removed) << c.name;

    // A folder that is not there is nothing to clear.
    EXPECT_EQ(removeTempExportsOlderThan(folder.getChildFile("missing"), now, {}), 0);
    EXPECT_EQ(getTempExportFolder(),
              juce::File::getSpecialLocation(juce::File::tempDirectory).getChildFile("Vellmor"));
}
