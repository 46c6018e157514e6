#pragma once

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_dsp/juce_dsp.h>

#include <array>
#include <vector>

// The filters of the distortion and Shape stage. Each computes exactly what the framework's own
// filter of the same kind computes, sample for sample and bit for bit, and can tell when its
// state has settled to zero: the engine skips a silent block only when the filters that would run
// on it hold nothing.

// A second-order state-variable filter in the topology-preserving form, high- or low-pass, at the
// resonance 1/sqrt(2): juce::dsp::StateVariableTPTFilter<float> for one channel.
class TptFilter
{
public:
    using Type = juce::dsp::StateVariableTPTFilterType;

    void prepare(const juce::dsp::ProcessSpec& spec); // only the rate matters: one channel
    void setType(Type newType) { type = newType; }
    void setCutoffFrequency(float hz);
    void reset();
    float processSample(float x);
    bool isSettled() const { return s1 == 0.0f && s2 == 0.0f; }
    // Clears state values too small to matter, which silence alone would never bring to zero.
    void clearTinyState();

private:
    void update();

    float g = 0.0f, h = 0.0f, R2 = 0.0f;
    float s1 = 0.0f, s2 = 0.0f;
    double sampleRate = 44100.0;
    Type type = Type::lowpass;
    float cutoffFrequency = 1000.0f;
};

// A second-order filter in transposed direct form II: juce::dsp::IIR::Filter<float> with
// second-order coefficients. Starts as the identity.
class Biquad
{
public:
    // b0, b1, b2, a0, a1, a2, normalised by a0 as the framework's coefficient object does.
    void setCoefficients(const std::array<float, 6>& values);
    void reset();
    float processSample(float x);
    bool isSettled() const { return state[0] == 0.0f && state[1] == 0.0f; }
    void clearTinyState(); // as TptFilter's

private:
    std::array<float, 5> coefficients{ 1.0f, 0.0f, 0.0f, 0.0f, 0.0f }; // b0 b1 b2 a1 a2
    std::array<float, 2> state{};
};

// 2x up- and downsampling through polyphase IIR half-band filters, their delay not compensated:
// juce::dsp::Oversampling<float> for one channel, one stage, maximum quality, no integer latency.
class HalfBandOversampler
{
public:
    HalfBandOversampler(); // designs the filters: allocates

    void initProcessing(size_t maxSamplesBeforeOversampling);
    void reset();

    // The input upsampled into the oversampler's own buffer, twice as long.
    juce::dsp::AudioBlock<float> processSamplesUp(const juce::dsp::AudioBlock<const float>& input);
    // Downsamples the block that processSamplesUp returned into output, of the input's length.
    void processSamplesDown(juce::dsp::AudioBlock<float>& output);

    bool isSettled() const;

private:
    // One allpass coefficient per first-order section: the direct path's first, then the delayed
    // path's.
    struct AllpassPaths
    {
        std::vector<float> coefficients;
        std::vector<float> state;
    };

    static AllpassPaths design(float transitionWidth, float stopbandDb);
    static void snapToZero(AllpassPaths& paths);

    AllpassPaths up, down;
    float delayDown = 0.0f;
    juce::AudioBuffer<float> buffer;
};
