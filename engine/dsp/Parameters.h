#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cmath>

// The 27 automatable parameters and the plain record the engine reads them into.

namespace ParamIDs
{
inline constexpr const char* length = "length";
inline constexpr const char* pitchOffset = "pitchOffset";
inline constexpr const char* keytrack = "keytrack";
inline constexpr const char* velocity = "velocity";
inline constexpr const char* oscOn = "oscOn";
inline constexpr const char* oscHarm = "oscHarm";
inline constexpr const char* oscH2 = "oscH2";
inline constexpr const char* oscH3 = "oscH3";
inline constexpr const char* oscH4 = "oscH4";
inline constexpr const char* oscDrive = "oscDrive";
inline constexpr const char* oscGain = "oscGain";
inline constexpr const char* oscPhase = "oscPhase";
inline constexpr const char* clickOn = "clickOn";
inline constexpr const char* clickGain = "clickGain";
inline constexpr const char* clickPitch = "clickPitch";
inline constexpr const char* clickStart = "clickStart";
inline constexpr const char* clickLength = "clickLength";
inline constexpr const char* clickHP = "clickHP";
inline constexpr const char* clickLP = "clickLP";
inline constexpr const char* distType = "distType";
inline constexpr const char* distAmt = "distAmt";
inline constexpr const char* distMix = "distMix";
inline constexpr const char* distGain = "distGain";
inline constexpr const char* distHP = "distHP";
inline constexpr const char* distLP = "distLP";
inline constexpr const char* outGain = "outGain";
inline constexpr const char* eqShape = "eqShape";
} // namespace ParamIDs

enum class DistortionType : int
{
    Off = 0,
    Soft = 1,
    Hard = 2,
    Tube = 3,
    Fold = 4
};

struct ParameterSnapshot
{
    float length = 600.0f;
    float pitchOffset = 0.0f;
    bool keytrack = false;
    float velocity = 0.5f;
    float oscH2 = 1.0f;
    float oscH3 = 0.0f;
    float oscH4 = 0.0f;
    float oscDrive = 0.0f;
    float oscGain = 0.0f;
    float oscPhase = 0.0f;
    bool oscOn = true;
    bool clickOn = true;
    float clickGain = 0.0f;
    float clickPitch = 0.0f;
    float clickStart = 0.0f;
    float clickLength = 1.0f;
    float clickHP = 20.0f;
    float clickLP = 20000.0f;
    int32_t distType = 0;
    float distAmt = 0.3f;
    float distGain = 0.0f;
    float distHP = 20.0f;
    float distLP = 20000.0f;
    float eqShape = 0.0f; // the "eqShape" parameter divided by 10: -1..1
    float outGain = -2.0f;
};

// The kick's length in seconds as the engine plays it: never below 10 ms.
inline float kickLengthSeconds(const ParameterSnapshot& params)
{
    return std::max(params.length * 0.001f, 0.01f);
}

// A gain in dB as a factor; -100 dB or less is silence.
inline float gainFromDb(float db)
{
    return db > -100.0f ? std::pow(10.0f, db / 20.0f) : 0.0f;
}

juce::AudioProcessorValueTreeState::ParameterLayout createParameterLayout();

void addFloatParameter(juce::AudioProcessorValueTreeState::ParameterLayout& layout, const juce::String& id,
                       const juce::String& name, juce::NormalisableRange<float> range, float defaultValue,
                       const juce::String& unit);
void addBoolParameter(juce::AudioProcessorValueTreeState::ParameterLayout& layout, const juce::String& id,
                      const juce::String& name, bool defaultValue);

// A range whose normalised middle is the geometric mean of its ends.
juce::NormalisableRange<float> makeCentredRange(float start, float end);

juce::String formatParameterValue(int decimals, float value);

// Reads snapshots from the tree's raw values, which it looks up once: a read is then one load per
// parameter. Any thread; allocates nothing. Lives no longer than the tree.
class ParameterReader
{
public:
    explicit ParameterReader(const juce::AudioProcessorValueTreeState& parameters);
    ParameterSnapshot read() const;

private:
    // One per parameter a snapshot reads, in the order it reads them.
    std::array<std::atomic<float>*, 25> cells {};
};

// Moves one parameter to a plain value and tells the host and all listeners; unknown IDs are ignored.
void setParameterValue(juce::AudioProcessorValueTreeState& parameters, const juce::String& id, float value);
