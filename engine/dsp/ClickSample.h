#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <memory>

// A mono click sample with its rate and display name. Crosses threads only as a shared pointer
// to a constant object.
struct ClickSample
{
    juce::AudioBuffer<float> buffer { 1, 0 };
    double sampleRate = 44100.0;
    juce::String name;
};

using ClickSamplePtr = std::shared_ptr<const ClickSample>;

// The 40 ms synthetic transient every patch falls back to; the same samples every time.
std::shared_ptr<ClickSample> generateBuiltInClick();
