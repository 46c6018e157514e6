// The conditions hosts and plug-in validators put the processor under: many rates and block
// sizes, a block larger than announced, notes and automation on every block, new curves and clicks
// published between blocks. The output must stay finite, bounded and free of subnormals,
// processBlock must allocate, free and wait for nothing, and the state must survive a save and
// restore byte for byte.

#include "engine/processor/TamberloProcessor.h"
#include "tests/ThreadCounters.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <cmath>
#include <limits>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

namespace
{
struct HostCase
{
    double sampleRate;
    int blockSize;
};

constexpr float outputBound = 1000.0f;

void PrintTo(const HostCase& c, std::ostream* os)
{
    *os << c.sampleRate << " Hz, blocks of " << c.blockSize;
}

// Moves a few random parameters the way host automation does, on the calling thread.
void automateRandomParameters(TamberloProcessor& processor, juce::Random& random)
{
    auto& params = processor.getParameters();
    for (int i = 0; i < 3; ++i)
    {
        auto* parameter = params[random.nextInt(params.size())];
        parameter->setValueNotifyingHost(random.nextFloat());
    }
}

void addRandomNotes(juce::MidiBuffer& midi, int numSamples, juce::Random& random)
{
    midi.clear();
    if (random.nextInt(8) != 0)
        return;
    const int position = random.nextInt(std::max(numSamples, 1));
    midi.addEvent(juce::MidiMessage::noteOn(1 + random.nextInt(16), 24 + random.nextInt(48),
                                            (juce::uint8) (1 + random.nextInt(127))),
                  position);
    if (random.nextBool())
        midi.addEvent(juce::MidiMessage::noteOff(1, 36), std::min(position + 1, numSamples - 1));
}

struct OutputCheck
{
    int64_t nonFinite = 0, subnormal = 0, outOfBound = 0;

    void scan(const juce::AudioBuffer<float>& buffer)
    {
        for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
            for (int i = 0; i < buffer.getNumSamples(); ++i)
            {
                const float x = buffer.getSample(ch, i);
                nonFinite += std::isfinite(x) ? 0 : 1;
                subnormal += std::fpclassify(x) == FP_SUBNORMAL ? 1 : 0;
                outOfBound += std::abs(x) > outputBound ? 1 : 0;
            }
    }
};

// What processBlock did on its thread, and how often it let go of replaced curves or clicks.
struct AudioThreadCounts
{
    int64_t allocations = 0, frees = 0, lockWaits = 0;
    int handOffs = 0;
};

// What the message thread does while the host plays: new curves from an edit or an automated
// length, and a new click from the menu, each replacing the one the audio thread plays with.
void publishBetweenBlocks(TamberloProcessor& processor, int blockIndex, juce::Random& random)
{
    if (blockIndex % 7 == 3)
    {
        EnvelopeSet edited = *processor.getEnvelopes();
        edited.amp.insertPoint(0.05f + 0.9f * random.nextFloat());
        processor.setEnvelopes(std::move(edited));
    }
    if (blockIndex % 11 == 5)
    {
        if (random.nextBool())
            processor.loadFactoryClick("Click " + juce::String(1 + random.nextInt(11)));
        else
            processor.clearImportedTop();
    }
}

// Runs about a second of audio through processBlock in blocks of the given size (and, every
// 50th block, one larger than prepared), with notes, automation and publications between blocks.
void runHostSession(TamberloProcessor& processor, const HostCase& hostCase, juce::Random& random,
                    OutputCheck& check, AudioThreadCounts& counts)
{
    processor.prepareToPlay(hostCase.sampleRate, hostCase.blockSize);
    juce::AudioBuffer<float> buffer(2, hostCase.blockSize * 3);
    juce::MidiBuffer midi;
    midi.ensureSize(1024);

    const int totalSamples = (int) hostCase.sampleRate;
    int blockIndex = 0;
    for (int done = 0; done < totalSamples; ++blockIndex)
    {
        const int size = blockIndex % 50 == 49 ? hostCase.blockSize * 3 : hostCase.blockSize;
        buffer.setSize(2, size, false, false, true);
        automateRandomParameters(processor, random);
        addRandomNotes(midi, size, random);
        publishBetweenBlocks(processor, blockIndex, random);
        const int waitingBefore = processor.getNumObjectsAwaitingRelease();
        {
            ScopedThreadCounts counter;
            processor.processBlock(buffer, midi);
            counts.allocations += counter.allocations();
            counts.frees += counter.frees();
            counts.lockWaits += counter.lockWaits();
        }
        counts.handOffs += processor.getNumObjectsAwaitingRelease() - waitingBefore;
        check.scan(buffer);
        done += size;
    }
}
} // namespace

class HostConditions : public ::testing::TestWithParam<HostCase>
{
};

TEST_P(HostConditions, OutputStaysCleanAndProcessBlockAllocatesFreesAndWaitsForNothing)
{
    const auto hostCase = GetParam();
    juce::Random random(4711 + (int) hostCase.sampleRate + hostCase.blockSize);
    TamberloProcessor processor;
    OutputCheck check;
    AudioThreadCounts counts;
    runHostSession(processor, hostCase, random, check, counts);

    EXPECT_EQ(check.nonFinite, 0);
    EXPECT_EQ(check.subnormal, 0);
    EXPECT_EQ(check.outOfBound, 0);
    // The replaced curves and clicks were taken up by the audio thread and left for others to free.
    EXPECT_GE(counts.handOffs, 5);
    if (ScopedThreadCounts::countsHeap())
    {
        EXPECT_EQ(counts.allocations, 0) << "processBlock allocated on the audio thread";
        EXPECT_EQ(counts.frees, 0) << "processBlock freed memory on the audio thread";
    }
    if (ScopedThreadCounts::countsLocksAndFolders())
    {
        EXPECT_EQ(counts.lockWaits, 0) << "processBlock waited for a lock on the audio thread";
    }
}

INSTANTIATE_TEST_SUITE_P(RatesAndBlockSizes, HostConditions,
                         ::testing::Values(HostCase { 44100.0, 1 }, HostCase { 44100.0, 64 },
                                           HostCase { 44100.0, 512 }, HostCase { 44100.0, 1024 },
                                           HostCase { 48000.0, 1 }, HostCase { 48000.0, 64 },
                                           HostCase { 48000.0, 512 }, HostCase { 48000.0, 1024 },
                                           HostCase { 96000.0, 1 }, HostCase { 96000.0, 64 },
                                           HostCase { 96000.0, 512 }, HostCase { 96000.0, 1024 }),
                         [](const ::testing::TestParamInfo<HostCase>& info) {
                             return std::to_string((int) info.param.sampleRate) + "Hz_"
                                    + std::to_string(info.param.blockSize);
                         });

TEST(HostState, AfterRandomParametersRestoresByteForByte)
{
    juce::Random random(99);
    for (int round = 0; round < 5; ++round)
    {
        TamberloProcessor original;
        for (auto* parameter : original.getParameters())
            parameter->setValueNotifyingHost(random.nextFloat());
        juce::MessageManager::getInstance()->runDispatchLoopUntil(20);

        juce::MemoryBlock first;
        original.getStateInformation(first);

        TamberloProcessor restored;
        restored.setStateInformation(first.getData(), (int) first.getSize());
        juce::MessageManager::getInstance()->runDispatchLoopUntil(20);
        juce::MemoryBlock second;
        restored.getStateInformation(second);

        const auto bytes = [](const juce::MemoryBlock& b) { return std::string((const char*) b.getData(), b.getSize()); };
        EXPECT_EQ(bytes(first), bytes(second)) << "round " << round;
        EXPECT_GT(first.getSize(), 0u);
    }
}

// The checks above are only worth something if the counters see what the audio code could do:
// framework containers growing and going, a shared object's last owner letting go, the locks of
// the framework and of the standard library, a spin lock another thread holds; and the window
// tests' folder counts, a folder search.
TEST(ThreadCounters, SeeLibraryAndFrameworkAllocationsFreesAndLockWaits)
{
    if (!ScopedThreadCounts::countsHeap())
        GTEST_SKIP() << "counting is off in sanitizer builds";
    {
        ScopedThreadCounts counter;
        {
            juce::MidiBuffer midi;
            midi.addEvent(juce::MidiMessage::noteOn(1, 36, (juce::uint8) 100), 0);
            juce::StringArray names;
            names.add(juce::String(counter.allocations()) + " allocations so far, and a few more words");
            EXPECT_GE(counter.allocations(), 2);
        }
        EXPECT_GE(counter.frees(), 2);
    }
    {
        auto click = std::make_shared<const ClickSample>();
        ScopedThreadCounts counter;
        click.reset();
        EXPECT_GE(counter.frees(), 1) << "the last owner of a shared object frees it";
    }

    if (!ScopedThreadCounts::countsLocksAndFolders())
        return;
    {
        ScopedThreadCounts counter;
        juce::File::getSpecialLocation(juce::File::tempDirectory).findChildFiles(juce::File::findFiles, false);
        EXPECT_GE(counter.folderReads(), 1) << "a folder search";
    }
    const auto waitsFor = [](const std::function<void()>& work)
    {
        ScopedThreadCounts counter;
        work();
        return counter.lockWaits();
    };
    juce::CriticalSection section;
    EXPECT_GE(waitsFor([&] { const juce::ScopedLock lock(section); }), 1);
    EXPECT_EQ(waitsFor([&] { const juce::ScopedTryLock lock(section); }), 0);
    std::mutex mutex;
    EXPECT_GE(waitsFor([&] { const std::lock_guard<std::mutex> lock(mutex); }), 1);
    auto shared = std::make_shared<int>(1);
    EXPECT_GE(waitsFor([&] { (void) std::atomic_load(&shared); }), 1) << "libstdc++ guards it with a mutex";

    juce::SpinLock spin;
    std::atomic<bool> held { false }, release { false };
    std::thread holder([&] {
        const juce::SpinLock::ScopedLockType lock(spin);
        held = true;
        while (!release)
            std::this_thread::yield();
    });
    while (!held)
        std::this_thread::yield();
    std::thread releaser([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        release = true;
    });
    EXPECT_GE(waitsFor([&] { const juce::SpinLock::ScopedLockType lock(spin); }), 1);
    holder.join();
    releaser.join();
}

// What the audio thread let go of is freed by the processor's timer, on the message thread, also
// while nothing new is published.
TEST(HostState, WhatTheAudioThreadLetGoOfIsFreedOnTheMessageThread)
{
    TamberloProcessor processor;
    processor.prepareToPlay(48000.0, 256);
    juce::AudioBuffer<float> buffer(2, 256);
    juce::MidiBuffer midi;
    processor.processBlock(buffer, midi);

    ASSERT_TRUE(processor.loadFactoryClick("Click 2"));
    processor.processBlock(buffer, midi);

    std::weak_ptr<const EnvelopeSet> replacedCurves = processor.getEnvelopes();
    std::weak_ptr<const ClickSample> replacedClick = processor.getCurrentClick();
    processor.setEnvelopes(*processor.getEnvelopes());
    ASSERT_TRUE(processor.loadFactoryClick("Click 3"));
    processor.processBlock(buffer, midi);
    EXPECT_EQ(processor.getNumObjectsAwaitingRelease(), 2);
    EXPECT_FALSE(replacedCurves.expired());
    EXPECT_FALSE(replacedClick.expired());

    const auto end = juce::Time::getMillisecondCounter() + 20000;
    while (processor.getNumObjectsAwaitingRelease() > 0 && juce::Time::getMillisecondCounter() < end)
        juce::MessageManager::getInstance()->runDispatchLoopUntil(20);
    EXPECT_EQ(processor.getNumObjectsAwaitingRelease(), 0);
    EXPECT_TRUE(replacedCurves.expired());
    EXPECT_TRUE(replacedClick.expired());
}

namespace
{
// A snapshot's fields by name, to compare two snapshots field by field.
std::vector<std::pair<const char*, float>> fieldsOf(const ParameterSnapshot& p)
{
    return { { "length", p.length },         { "pitchOffset", p.pitchOffset },
             { "keytrack", p.keytrack },     { "velocity", p.velocity },
             { "oscH2", p.oscH2 },           { "oscH3", p.oscH3 },
             { "oscH4", p.oscH4 },           { "oscDrive", p.oscDrive },
             { "oscGain", p.oscGain },       { "oscPhase", p.oscPhase },
             { "oscOn", p.oscOn },           { "clickOn", p.clickOn },
             { "clickGain", p.clickGain },   { "clickPitch", p.clickPitch },
             { "clickStart", p.clickStart }, { "clickLength", p.clickLength },
             { "clickHP", p.clickHP },       { "clickLP", p.clickLP },
             { "distType", (float) p.distType }, { "distAmt", p.distAmt },
             { "distGain", p.distGain },     { "distHP", p.distHP },
             { "distLP", p.distLP },         { "eqShape", p.eqShape },
             { "outGain", p.outGain } };
}
} // namespace

// A host that sends NaN or infinity for a parameter must not put it into the sound. NaN reads as
// the parameter's default; an infinity is already the end of the range when the framework stores
// it, and reads as that end.
TEST(HostState, NonFiniteAutomationReadsAsDefaultsOrRangeEndsAndKeepsTheOutputFinite)
{
    const auto endsOfTheRanges = [](float normalised)
    {
        TamberloProcessor atTheEnds;
        for (auto* parameter : atTheEnds.getParameters())
            parameter->setValueNotifyingHost(normalised);
        return atTheEnds.readParameters();
    };
    struct Case
    {
        float hostile;
        ParameterSnapshot expected;
    };
    for (const auto& c : { Case { std::numeric_limits<float>::quiet_NaN(), ParameterSnapshot {} },
                           Case { std::numeric_limits<float>::infinity(), endsOfTheRanges(1.0f) },
                           Case { -std::numeric_limits<float>::infinity(), endsOfTheRanges(0.0f) } })
    {
        TamberloProcessor processor;
        processor.prepareToPlay(48000.0, 256);
        for (auto* parameter : processor.getParameters())
            parameter->setValueNotifyingHost(c.hostile);

        const auto read = fieldsOf(processor.readParameters());
        const auto expected = fieldsOf(c.expected);
        for (size_t i = 0; i < read.size(); ++i)
            EXPECT_EQ(read[i].second, expected[i].second) << read[i].first << " after " << c.hostile;

        juce::AudioBuffer<float> buffer(2, 256);
        juce::MidiBuffer midi;
        midi.addEvent(juce::MidiMessage::noteOn(1, 36, (juce::uint8) 127), 0);
        OutputCheck check;
        for (int block = 0; block < 200; ++block)
        {
            processor.processBlock(buffer, midi);
            midi.clear();
            check.scan(buffer);
        }
        EXPECT_EQ(check.nonFinite, 0) << "after " << c.hostile;
        EXPECT_GT(buffer.getNumSamples(), 0);
    }
}
