#pragma once

// An editor window on a processor, driven without a message loop: the tests call its timer
// ticks and handlers directly. Needs no display unless a test puts the window on the desktop.

#include "editor/TamberloEditor.h"
#include "engine/files/AudioFileWriting.h"
#include "engine/processor/TamberloProcessor.h"
#include "tests/SyntheticKick.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <optional>
#include <string>

namespace editor_fixture
{
inline juce::File freshFolder(const juce::String& name)
{
    auto folder = juce::File::getSpecialLocation(juce::File::tempDirectory).getChildFile(name);
    folder.deleteRecursively();
    folder.createDirectory();
    return folder;
}

// A kick that the import accepts: a falling sine body with a click on top.
inline juce::File writeKick(const juce::File& file)
{
    synthetic_kick::Recipe recipe;
    recipe.seconds = 0.8;
    juce::WavAudioFormat wav;
    EXPECT_TRUE(writeAudioFile(wav, file, synthetic_kick::toBuffer(synthetic_kick::render(recipe)),
                               recipe.sampleRate, 24));
    return file;
}

// A short decaying tone, usable as a click sample.
inline juce::File writeClick(const juce::File& file)
{
    juce::AudioBuffer<float> click(1, 2000);
    for (int i = 0; i < click.getNumSamples(); ++i)
        click.setSample(0, i, std::sin(0.3f * (float) i) * 0.8f * std::exp(-(float) i / 400.0f));
    juce::WavAudioFormat wav;
    EXPECT_TRUE(writeAudioFile(wav, file, click, 44100.0, 24));
    return file;
}

// Sets or removes an environment variable and puts the old value back when it goes.
class ScopedEnvironment
{
public:
    ScopedEnvironment(const char* name, const char* value) : name(name)
    {
        if (const char* old = std::getenv(name))
            previous = std::string(old);
        if (value != nullptr)
            setenv(name, value, 1);
        else
            unsetenv(name);
    }
    ~ScopedEnvironment()
    {
        if (previous)
            setenv(name, previous->c_str(), 1);
        else
            unsetenv(name);
    }
    ScopedEnvironment(const ScopedEnvironment&) = delete;
    ScopedEnvironment& operator=(const ScopedEnvironment&) = delete;

private:
    const char* name;
    std::optional<std::string> previous;
};

class EditorTest : public testing::Test
{
protected:
    void SetUp() override { processor.prepareToPlay(44100.0, 512); }

    void tick(int count = 1)
    {
        for (int i = 0; i < count; ++i)
            editor->timerCallback();
    }

    // One audio block after the queued preview notes: true when it holds any sound.
    bool nextBlockSounds()
    {
        juce::AudioBuffer<float> block(2, 512);
        juce::MidiBuffer midi;
        processor.processBlock(block, midi);
        return block.getMagnitude(0, 512) > 0.0f;
    }

    float pitchOffset() const { return processor.readParameters().pitchOffset; }

    TamberloProcessor processor;
    std::unique_ptr<TamberloEditor> editor = std::make_unique<TamberloEditor>(processor);
};
} // namespace editor_fixture
