#pragma once

#include "engine/dsp/Envelope.h"
#include "engine/dsp/Parameters.h"
#include "engine/dsp/SynthEngine.h"
#include "tests/TestEnvironment.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <cstdlib>
#include <vector>

namespace testing_helpers
{
// The longest a test waits for anything: only a guard against a test that would otherwise never end,
// far beyond what the slowest machine (a sanitizer build on two loaded cores, the suite under Wine)
// takes.
constexpr int lastGuardMilliseconds = 60000;

// Waits, without delivering messages, until the condition holds or the time is up; whether it holds.
template <typename Condition> bool sleepUntil(Condition condition, int timeoutMilliseconds = lastGuardMilliseconds)
{
    const auto end = juce::Time::getMillisecondCounter() + (juce::uint32) timeoutMilliseconds;
    for (;;)
    {
        if (condition())
            return true;
        if (juce::Time::getMillisecondCounter() >= end)
            return false;
        juce::Thread::sleep(1);
    }
}

// Unit velocity factor and output gain, so that rendered samples are the voice itself.
inline ParameterSnapshot plainParams()
{
    ParameterSnapshot p;
    p.velocity = 0.0f;
    p.outGain = 0.0f;
    return p;
}

// A mono buffer rendered by an engine in blocks of the given size, with one note-on at sample 0
// (the engine's de-click delay included).
std::vector<float> renderKick(SynthEngine& engine, int numSamples, int blockSize, const ParameterSnapshot& params,
                              const EnvelopeSet& envelopes, int note = baseNote, int velocity = 127);

struct NoteEvent
{
    int position; // absolute sample, before the engine's de-click delay
    int note = baseNote;
    int velocity = 127;
};

// A mono buffer rendered in blocks of the given size, each note-on placed in the block that holds
// its position.
std::vector<float> renderNotes(SynthEngine& engine, int numSamples, int blockSize, const ParameterSnapshot& params,
                               const EnvelopeSet& envelopes, const std::vector<NoteEvent>& notes);

// A one-point curve: every read returns its value exactly.
Envelope makeConstantPitch(float hz);

float peakOf(const std::vector<float>& samples, size_t from = 0, size_t to = SIZE_MAX);
float rmsOf(const std::vector<float>& samples, size_t from = 0, size_t to = SIZE_MAX);

// Frequency of a steady stretch, from its upward zero crossings.
double zeroCrossingFrequency(const std::vector<float>& samples, size_t from, size_t to, double sampleRate);
// Points the temporary folder at `folder` for the life of the object, so that renders and exports
// land where a test wants them.
class ScopedTempDir
{
public:
    explicit ScopedTempDir(const juce::File& folder) : variables(test_environment::temporaryFolderVariables(folder))
    {
    }

private:
    test_environment::ScopedVariables variables;
};

} // namespace testing_helpers
