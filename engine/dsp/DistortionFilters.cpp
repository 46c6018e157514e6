#include "engine/dsp/DistortionFilters.h"

#include <algorithm>
#include <cmath>

namespace
{
// Fed silence, a filter rings down until the products that would carry its state further fall
// below the smallest normal float and are flushed; its state then stops, around 1e-30, and never
// reaches zero. Values below this limit, 400 dB under full scale, are cleared at the end of every
// span, which moves the output by less than 1e-17 and lets a silent stage settle.
constexpr float tinyState = 1.0e-20f;

void clearIfTiny(float& v)
{
    if (std::abs(v) < tinyState)
        v = 0.0f;
}

// The framework's default resonance, which the band filters keep.
const float butterworthResonance = (float) (1.0 / std::sqrt(2.0));

// The framework's settings for one 2x stage at maximum quality.
constexpr float upTransitionWidth = 0.10f * 0.5f;
constexpr float upStopbandDb = -90.0f;
constexpr float downTransitionWidth = 0.12f * 0.5f;
constexpr float downStopbandDb = -75.0f;
} // namespace

void TptFilter::prepare(const juce::dsp::ProcessSpec& spec)
{
    sampleRate = spec.sampleRate;
    reset();
    update();
}

void TptFilter::setCutoffFrequency(float hz)
{
    cutoffFrequency = hz;
    update();
}

void TptFilter::reset()
{
    s1 = 0.0f;
    s2 = 0.0f;
}

void TptFilter::update()
{
    // The mixed precision is the framework's: the results must match it to the bit.
    g = (float) std::tan(juce::MathConstants<double>::pi * cutoffFrequency / sampleRate);
    R2 = (float) (1.0 / butterworthResonance);
    h = (float) (1.0 / (1.0 + R2 * g + g * g));
}

float TptFilter::processSample(float x)
{
    const float yHP = h * (x - s1 * (g + R2) - s2);
    const float yBP = yHP * g + s1;
    s1 = yHP * g + yBP;
    const float yLP = yBP * g + s2;
    s2 = yBP * g + yLP;
    return type == Type::highpass ? yHP : (type == Type::bandpass ? yBP : yLP);
}

void TptFilter::clearTinyState()
{
    clearIfTiny(s1);
    clearIfTiny(s2);
}

void Biquad::clearTinyState()
{
    clearIfTiny(state[0]);
    clearIfTiny(state[1]);
}

void Biquad::setCoefficients(const std::array<float, 6>& values)
{
    const float a0 = values[3];
    const float a0Inv = a0 != 0.0f ? 1.0f / a0 : 0.0f;
    coefficients = { values[0] * a0Inv, values[1] * a0Inv, values[2] * a0Inv, values[4] * a0Inv,
                     values[5] * a0Inv };
}

void Biquad::reset()
{
    state = {};
}

float Biquad::processSample(float x)
{
    const auto& c = coefficients;
    const float output = (c[0] * x) + state[0];
    state[0] = (c[1] * x) - (c[3] * output) + state[1];
    state[1] = (c[2] * x) - (c[4] * output);
    return output;
}

HalfBandOversampler::HalfBandOversampler()
    : up(design(upTransitionWidth, upStopbandDb)), down(design(downTransitionWidth, downStopbandDb))
{
}

HalfBandOversampler::AllpassPaths HalfBandOversampler::design(float transitionWidth, float stopbandDb)
{
    const auto structure = juce::dsp::FilterDesign<float>::designIIRLowpassHalfBandPolyphaseAllpassMethod(
        transitionWidth, stopbandDb);
    AllpassPaths paths;
    for (int i = 0; i < structure.directPath.size(); ++i)
        paths.coefficients.push_back(structure.directPath.getObjectPointer(i)->coefficients[0]);
    // The delayed path starts with the pure delay of one sample, which the polyphase split does.
    for (int i = 1; i < structure.delayedPath.size(); ++i)
        paths.coefficients.push_back(structure.delayedPath.getObjectPointer(i)->coefficients[0]);
    paths.state.assign(paths.coefficients.size(), 0.0f);
    return paths;
}

void HalfBandOversampler::initProcessing(size_t maxSamplesBeforeOversampling)
{
    buffer.setSize(1, (int) (2 * maxSamplesBeforeOversampling), false, false, true);
    reset();
}

void HalfBandOversampler::reset()
{
    buffer.clear();
    std::fill(up.state.begin(), up.state.end(), 0.0f);
    std::fill(down.state.begin(), down.state.end(), 0.0f);
    delayDown = 0.0f;
}

namespace
{
// One cascade of first-order allpass sections over one sample.
float runAllpasses(float input, const float* coefficients, float* state, size_t from, size_t to)
{
    for (size_t n = from; n < to; ++n)
    {
        const float alpha = coefficients[n];
        const float output = alpha * input + state[n];
        state[n] = input - alpha * output;
        input = output;
    }
    return input;
}
} // namespace

juce::dsp::AudioBlock<float>
HalfBandOversampler::processSamplesUp(const juce::dsp::AudioBlock<const float>& input)
{
    const size_t count = input.getNumSamples();
    if (buffer.getNumChannels() == 0 || 2 * count > (size_t) buffer.getNumSamples())
        return {};

    const size_t stages = up.coefficients.size();
    const size_t directStages = stages - stages / 2;
    const float* samples = input.getChannelPointer(0);
    float* upsampled = buffer.getWritePointer(0);
    for (size_t i = 0; i < count; ++i)
    {
        upsampled[i << 1] =
            runAllpasses(samples[i], up.coefficients.data(), up.state.data(), 0, directStages);
        upsampled[(i << 1) + 1] =
            runAllpasses(samples[i], up.coefficients.data(), up.state.data(), directStages, stages);
    }
    snapToZero(up);
    return juce::dsp::AudioBlock<float>(buffer).getSubBlock(0, 2 * count);
}

void HalfBandOversampler::processSamplesDown(juce::dsp::AudioBlock<float>& output)
{
    const size_t count = output.getNumSamples();
    if (buffer.getNumChannels() == 0 || 2 * count > (size_t) buffer.getNumSamples())
        return;

    const size_t stages = down.coefficients.size();
    const size_t directStages = stages - stages / 2;
    const float* upsampled = buffer.getReadPointer(0);
    float* samples = output.getChannelPointer(0);
    float delay = delayDown;
    for (size_t i = 0; i < count; ++i)
    {
        const float directOut =
            runAllpasses(upsampled[i << 1], down.coefficients.data(), down.state.data(), 0, directStages);
        const float delayedOut = runAllpasses(upsampled[(i << 1) + 1], down.coefficients.data(),
                                              down.state.data(), directStages, stages);
        samples[i] = (delay + directOut) * 0.5f;
        delay = delayedOut;
    }
    delayDown = delay;
    snapToZero(down);
}

void HalfBandOversampler::snapToZero(AllpassPaths& paths)
{
    // The framework snaps the allpass states (not the delay) after every call, on the platforms
    // where it does so at all.
    for (auto& value : paths.state)
        juce::dsp::util::snapToZero(value);
}

bool HalfBandOversampler::isSettled() const
{
    const auto zero = [](float v) { return v == 0.0f; };
    return delayDown == 0.0f && std::all_of(up.state.begin(), up.state.end(), zero) &&
           std::all_of(down.state.begin(), down.state.end(), zero);
}
