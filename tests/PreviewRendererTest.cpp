// The window's preview renders on a thread of its own; what it draws must still be the kick that
// plays.

#include "editor/window/PreviewRenderer.h"
#include "tests/EditorFixtures.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>

using namespace editor_fixtures;

namespace
{
using PreviewTest = EditorTest;

// The live output for one note-on of the base note at full velocity, from the note-on on.
juce::AudioBuffer<float> liveKick(TamberloProcessor& processor, int numSamples)
{
    const int latency = processor.getLatencySamples();
    juce::AudioBuffer<float> live(1, numSamples + latency);
    live.clear();
    juce::MidiBuffer midi;
    midi.addEvent(juce::MidiMessage::noteOn(1, baseNote, (juce::uint8) 127), 0);
    for (int start = 0; start < live.getNumSamples(); start += 512)
    {
        float* channel = live.getWritePointer(0, start);
        juce::AudioBuffer<float> block(&channel, 1, std::min(512, live.getNumSamples() - start));
        processor.processBlock(block, midi);
        midi.clear();
    }
    juce::AudioBuffer<float> kick(1, numSamples);
    kick.copyFrom(0, 0, live, 0, latency, numSamples);
    return kick;
}
} // namespace

// After each kind of change the window's waveform is the live output sample for sample, drawn from
// the same samples.
TEST_F(PreviewTest, TheWaveformDrawnIsTheKickThatPlays)
{
    processor.prepareToPlay(96000.0, 512);
    editor->setSize(TamberloEditor::editorWidth, TamberloEditor::editorHeight);
    const auto clicks = freshFolder("preview-clicks");
    struct Change
    {
        const char* what;
        std::function<void()> apply;
    };
    const Change changes[] = {
        {"the default kick at the new rate", [&] { ++processor.stateVersion; }},
        {"a new pitch curve",
         [&]
         {
             EnvelopeSet set = *processor.getEnvelopes();
             set.pitch.points = {{0.0f, 3000.0f, -0.8f}, {0.1f, 300.0f, 0.2f}, {0.5f, 45.0f}};
             processor.setEnvelopes(set);
             ++processor.stateVersion;
         }},
        {"every stage on, a long kick",
         [&]
         {
             processor.setParameterValue(ParamIDs::length, 1500.0f);
             processor.setParameterValue(ParamIDs::distType, (float) DistortionType::Tube);
             processor.setParameterValue(ParamIDs::distHP, 80.0f);
             processor.setParameterValue(ParamIDs::distLP, 6000.0f);
             processor.setParameterValue(ParamIDs::eqShape, 5.0f);
             processor.setParameterValue(ParamIDs::oscDrive, 0.6f);
             processor.handleAsyncUpdate();
         }},
        {"a click sample",
         [&] { ASSERT_TRUE(processor.loadClickFile(writeClick(clicks.getChildFile("c.wav")))); }},
        {"a pitch offset", [&] { processor.setParameterValue(ParamIDs::pitchOffset, -7.0f); }},
    };
    for (const auto& change : changes)
    {
        change.apply();
        tick();
        finishPreview();

        const auto& preview = editor->previewBuffer;
        const auto live = liveKick(processor, preview.getNumSamples());
        ASSERT_GT(preview.getNumSamples(), 0) << change.what;
        EXPECT_EQ(preview.getNumSamples(),
                  (int) ((processor.readParameters().length * 0.001 + 0.05) * 96000.0))
            << change.what;
        for (int i = 0; i < preview.getNumSamples(); ++i)
            ASSERT_EQ(preview.getSample(0, i), live.getSample(0, i)) << change.what << ", sample " << i;

        CurveView view;
        view.setComponentSize((float) editor->envelopeEditor.getWidth(),
                              (float) editor->envelopeEditor.getHeight());
        const auto drawn = buildWaveformPaths(view, live.getReadPointer(0), live.getNumSamples(),
                                              processor.readParameters().length * 0.001f, 96000.0);
        EXPECT_TRUE(editor->envelopeEditor.getWaveformPaths().line == drawn.line) << change.what;
        EXPECT_TRUE(editor->envelopeEditor.getWaveformPaths().band == drawn.band) << change.what;
    }
}

// A drag asks for a preview on every tick: a request made while one renders waits for it and replaces
// any older waiting one, so the newest kick is always the next one drawn.
TEST(PreviewRenderer, TheNewestRequestIsRenderedAfterTheOneUnderWay)
{
    juce::ScopedJuceInitialiser_GUI framework;
    TamberloProcessor processor;
    processor.prepareToPlay(48000.0, 512);
    std::atomic<int> ready{0};
    PreviewRenderer renderer([&] { ++ready; });

    for (const float lengthMs : {3000.0f, 2000.0f, 1000.0f, 400.0f})
    {
        processor.setParameterValue(ParamIDs::length, lengthMs);
        processor.handleAsyncUpdate();
        renderer.request(PreviewRenderer::requestFor(processor));
    }
    ASSERT_TRUE(renderer.waitUntilIdle(60000));
    const auto preview = renderer.takeFinished();
    ASSERT_TRUE(preview.has_value());
    EXPECT_FLOAT_EQ(preview->lengthSeconds, 0.4f);
    EXPECT_EQ(preview->buffer.getNumSamples(), (int) (0.45 * 48000.0));
    EXPECT_EQ(preview->sampleRate, 48000.0);
    EXPECT_FALSE(renderer.takeFinished().has_value());

    // The completion reaches the message thread.
    EXPECT_TRUE(pumpUntil([&] { return ready.load() > 0; }));
}

// Closing the window while a render runs waits for it; nothing reaches the closed window afterwards.
TEST_F(PreviewTest, ClosingTheWindowDuringARenderIsSafe)
{
    processor.prepareToPlay(96000.0, 512);
    processor.setParameterValue(ParamIDs::length, 3000.0f);
    processor.handleAsyncUpdate();
    for (int i = 0; i < 5; ++i)
    {
        tick();
        editor = std::make_unique<TamberloEditor>(processor);
    }
    pumpMessages(100);

    // A window's renderer closed while its render runs, and one closed after the render finished
    // but before its completion was delivered: the calls that come after the close are counted.
    const auto callsAfterClose = std::make_shared<std::atomic<int>>(0);
    for (const bool renderFinished : { false, true })
    {
        const auto closed = std::make_shared<std::atomic<bool>>(false);
        {
            PreviewRenderer renderer([closed, callsAfterClose] { callsAfterClose->fetch_add(closed->load() ? 1 : 0); });
            renderer.request(PreviewRenderer::requestFor(processor));
            if (renderFinished)
                ASSERT_TRUE(renderer.waitUntilIdle(lastGuardMilliseconds));
            closed->store(true);
        }
        pumpMessages(200);
    }
    EXPECT_EQ(callsAfterClose->load(), 0);
}
