// The message thread and the audio thread at work on one processor at once, as in a host: run
// under ThreadSanitizer in CI, where any data race fails the run. Also checks that the audio
// thread never waits for the curve lock.

#include "editor/window/ListingScanner.h"
#include "editor/window/TamberloEditor.h"
#include "engine/files/AudioFileWriting.h"
#include "engine/processor/TamberloProcessor.h"
#include "tests/TestHelpers.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <thread>

namespace
{
constexpr double stressRate = 48000.0;
constexpr int stressBlock = 128;

// A stress loop runs at least `minimum` and until `done` holds: a slow machine (or a sanitizer build)
// runs it longer instead of failing, up to a minute.
template <typename Done>
bool ranEnough(std::chrono::steady_clock::time_point start, std::chrono::milliseconds minimum, Done done)
{
    const auto elapsed = std::chrono::steady_clock::now() - start;
    return elapsed > std::chrono::seconds(60) || (elapsed > minimum && done());
}

// The audio side: processBlock with host automation and notes until told to stop.
class AudioThread
{
public:
    explicit AudioThread(TamberloProcessor& p) : processor(p), thread([this] { run(); }) {}
    ~AudioThread() { stop(); }

    void stop()
    {
        running = false;
        if (thread.joinable())
            thread.join();
    }
    int64_t blocks() const { return blockCount.load(); }
    bool outputWasFinite() const { return finite.load(); }

private:
    void run()
    {
        juce::AudioBuffer<float> buffer(2, stressBlock);
        juce::MidiBuffer midi;
        juce::Random random(17);
        auto& params = processor.getParameters();
        while (running)
        {
            midi.clear();
            if (random.nextInt(20) == 0)
                midi.addEvent(juce::MidiMessage::noteOn(1, 36 + random.nextInt(24), (juce::uint8) 100),
                              random.nextInt(stressBlock));
            params[random.nextInt(params.size())]->setValueNotifyingHost(random.nextFloat());
            processor.processBlock(buffer, midi);
            for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
                for (int i = 0; i < buffer.getNumSamples(); ++i)
                    if (!std::isfinite(buffer.getSample(ch, i)))
                        finite = false;
            ++blockCount;
        }
    }

    TamberloProcessor& processor;
    std::atomic<bool> running { true };
    std::atomic<int64_t> blockCount { 0 };
    std::atomic<bool> finite { true };
    std::thread thread;
};

juce::File writeClickFile(const juce::File& file)
{
    juce::AudioBuffer<float> click(1, 800);
    for (int i = 0; i < click.getNumSamples(); ++i)
        click.setSample(0, i, std::sin(0.2f * (float) i) * std::exp(-(float) i / 200.0f));
    juce::WavAudioFormat wav;
    writeAudioFile(wav, file, click, 44100.0, 24);
    return file;
}

void pumpMessages() { juce::MessageManager::getInstance()->runDispatchLoopUntil(1); }
} // namespace

TEST(ThreadStress, MessageThreadWorkWhileTheAudioThreadPlays)
{
    TamberloProcessor processor;
    processor.prepareToPlay(stressRate, stressBlock);
    const auto clickFile =
        writeClickFile(juce::File::getSpecialLocation(juce::File::userHomeDirectory).getChildFile("stress-click.wav"));
    ASSERT_TRUE(processor.savePreset("stress/one"));
    juce::MemoryBlock savedState;
    processor.getStateInformation(savedState);

    AudioThread audio(processor);
    juce::Random random(3);
    juce::AudioBuffer<float> offline;
    const auto start = std::chrono::steady_clock::now();
    const auto enough = [&]
    { return ranEnough(start, std::chrono::milliseconds(1500), [&] { return audio.blocks() > 100; }); };
    for (int round = 0; !enough(); ++round)
    {
        EnvelopeSet edited = *processor.getEnvelopes();
        edited.amp.insertPoint(random.nextFloat());
        if (edited.pitch.points.size() > 1)
            edited.pitch.points[1].lock = random.nextBool();
        processor.setEnvelopes(std::move(edited));
        processor.setParameterValue(ParamIDs::length, 50.0f + 1000.0f * random.nextFloat());
        processor.setParameterValue(ParamIDs::eqShape, random.nextFloat() * 20.0f - 10.0f);
        processor.queuePreviewNote(1.0f);

        switch (round % 5)
        {
            case 0: processor.loadPreset("stress/one"); break;
            case 1: processor.loadClickFile(clickFile); break;
            case 2: processor.loadFactoryClick("Click " + juce::String(1 + random.nextInt(11))); break;
            case 3: processor.setStateInformation(savedState.getData(), (int) savedState.getSize()); break;
            default: processor.renderOffline(offline, 1.0f); break;
        }
        juce::MemoryBlock state;
        processor.getStateInformation(state);
        pumpMessages();
    }
    audio.stop();

    EXPECT_GT(audio.blocks(), 100);
    EXPECT_TRUE(audio.outputWasFinite());
}

// A host may save the state from a thread of its own while the message thread edits.
TEST(ThreadStress, StateSavedOnAnotherThreadWhileTheMessageThreadEdits)
{
    TamberloProcessor processor;
    std::atomic<bool> running { true };
    std::atomic<int> saves { 0 };
    std::thread saver([&] {
        while (running)
        {
            juce::MemoryBlock state;
            processor.getStateInformation(state);
            ++saves;
        }
    });

    juce::Random random(5);
    const auto start = std::chrono::steady_clock::now();
    const auto enough = [&]
    { return ranEnough(start, std::chrono::milliseconds(800), [&] { return saves.load() > 10; }); };
    while (!enough())
    {
        processor.setParameterValue(ParamIDs::outGain, random.nextFloat() * 10.0f - 20.0f);
        processor.loadFactoryClick("Click " + juce::String(1 + random.nextInt(11)));
        processor.setStateProperty("guiScale", 0.5 + random.nextFloat());
        pumpMessages();
    }
    running = false;
    saver.join();
    EXPECT_GT(saves.load(), 10);
}

// While the message thread holds the curve lock, blocks still complete: the audio thread only
// tries it, and keeps the curves it has.
TEST(ThreadStress, AudioThreadNeverWaitsForTheCurveLock)
{
    TamberloProcessor processor;
    processor.prepareToPlay(stressRate, stressBlock);
    juce::AudioBuffer<float> buffer(2, stressBlock);
    juce::MidiBuffer midi;
    processor.processBlock(buffer, midi); // first hand-off of the curves

    // Made before the lock is taken, so that the lock is let go before the future waits for the
    // blocks in its destructor: a block that does wait for the lock fails the test, not hangs it.
    std::future<void> blocks;
    {
        const juce::SpinLock::ScopedLockType curves(processor.envelopeLock);
        processor.queuePreviewNote(1.0f);
        blocks = std::async(std::launch::async, [&] {
            for (int i = 0; i < 10; ++i)
                processor.processBlock(buffer, midi);
        });
        EXPECT_EQ(blocks.wait_for(std::chrono::seconds(5)), std::future_status::ready);
    }
}

// The host closes the window while it automates parameters on the audio thread: every change
// notification reaches a whole editor or none at all.
TEST(ThreadStress, EditorClosesWhileTheHostAutomatesParameters)
{
    TamberloProcessor processor;
    processor.prepareToPlay(stressRate, stressBlock);
    AudioThread audio(processor);

    int windows = 0;
    const auto start = std::chrono::steady_clock::now();
    const auto enough = [&]
    {
        return ranEnough(start, std::chrono::milliseconds(1500),
                         [&] { return windows > 5 && audio.blocks() > 100; });
    };
    while (!enough())
    {
        std::unique_ptr<juce::AudioProcessorEditor> editor(processor.createEditorIfNeeded());
        ASSERT_NE(dynamic_cast<TamberloEditor*>(editor.get()), nullptr);
        // The automation is counted while the window is open.
        const auto opened = processor.stateVersion.load();
        const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        do
            pumpMessages();
        while (processor.stateVersion.load() == opened && std::chrono::steady_clock::now() < giveUp);
        EXPECT_GT(processor.stateVersion.load(), opened);
        processor.editorBeingDeleted(editor.get());
        editor.reset();
        pumpMessages();
        ++windows;
    }
    audio.stop();

    EXPECT_GT(windows, 5);
    EXPECT_GT(audio.blocks(), 100);
}

// The window's preview renders on its own thread while the message thread keeps changing the kick
// (curves, click) and the audio thread plays; every preview asked for is taken from a state
// that no other thread changes.
TEST(ThreadStress, PreviewsRenderWhileTheKickChangesAndPlays)
{
    TamberloProcessor processor;
    processor.prepareToPlay(stressRate, stressBlock);
    AudioThread audio(processor);
    auto editor = std::make_unique<TamberloEditor>(processor);

    juce::Random random(11);
    int previews = 0;
    const auto start = std::chrono::steady_clock::now();
    const auto enough = [&]
    { return ranEnough(start, std::chrono::milliseconds(1500), [&] { return previews > 5; }); };
    for (int round = 0; !enough(); ++round)
    {
        EnvelopeSet edited = *processor.getEnvelopes();
        edited.pitch.points[1].v = 60.0f + 400.0f * random.nextFloat();
        processor.setEnvelopes(std::move(edited));
        ++processor.stateVersion;
        if (round % 7 == 0)
            processor.loadFactoryClick("Click " + juce::String(1 + random.nextInt(11)));
        editor->timerCallback();
        pumpMessages();
        previews += editor->previewBuffer.getNumSamples() > 0 ? 1 : 0;
        editor->previewBuffer.setSize(0, 0);
        if (round % 50 == 49)
            editor = std::make_unique<TamberloEditor>(processor); // closed during a render
    }
    audio.stop();
    EXPECT_GT(previews, 5);
}

// The folder walk of the menus' rescans runs on a thread of its own while the message thread asks
// for walks, takes listings and closes scanners in the middle of a walk, as windows close.
TEST(ThreadStress, FolderListingsAreAskedForTakenAndDroppedWhileAWalkRuns)
{
    const auto root = juce::File::getSpecialLocation(juce::File::tempDirectory).getChildFile("stress-listings");
    root.deleteRecursively();
    const auto clicks = root.getChildFile("user/Clicks");
    for (int i = 0; i < 400; ++i)
        clicks.getChildFile("Kit " + juce::String(i % 8)).getChildFile("Hit " + juce::String(i) + ".wav").create();

    for (int round = 0; round < 20; ++round)
    {
        ListingScanner scanner;
        for (int i = 0; i < 5; ++i)
        {
            scanner.requestScan(root.getChildFile("user"), root.getChildFile("factory"), clicks, round);
            clicks.getChildFile("New " + juce::String(round) + "-" + juce::String(i) + ".wav").create();
            if (auto listings = scanner.takeListings(); listings.has_value() && listings->userClicks.has_value())
            {
                EXPECT_GE(listings->userClicks->names.size(), 400);
            }
            std::this_thread::sleep_for(std::chrono::microseconds(300 * i));
        }
        // The scanner goes while its walk may still run.
    }

    // And one that is left to finish hands back everything it found.
    ListingScanner scanner;
    scanner.requestScan(root.getChildFile("user"), root.getChildFile("factory"), clicks, 0);
    ASSERT_TRUE(testing_helpers::sleepUntil([&] { return !scanner.isScanning(); }));
    const auto listings = scanner.takeListings();
    ASSERT_TRUE(listings.has_value() && listings->userClicks.has_value());
    EXPECT_EQ(listings->userClicks->names.size(), 500);
    root.deleteRecursively();
}
