/*
 * Synthesises the built-in click as a falling sine sweep plus a shorter noise burst, both scaled
 * by 0.9.
 */
#include "engine/dsp/ClickSample.h"

#include <cmath>

std::shared_ptr<ClickSample> generateBuiltInClick()
{
    constexpr int numSamples = 1764; // 40 ms at the click's own rate
    constexpr double rate = 44100.0;

    auto click = std::make_shared<ClickSample>();
    click->sampleRate = rate;
    click->name = "Built-in click";
    click->buffer.setSize(1, numSamples);

    // The fixed seed makes the noise, and so the whole click, identical on every call.
    juce::Random random(7);
    auto* data = click->buffer.getWritePointer(0);
    double phase = 0.0;
    for (int i = 0; i < numSamples; ++i)
    {
        const double t = i / rate;
        // A sweep from 2500 Hz towards 700 Hz whose exponent decays with 4 ms.
        const double frequency = 700.0 * std::pow(2500.0 / 700.0, std::exp(-t / 0.004));
        // Phase is counted in cycles, which is why the sine takes 2π times it.
        phase += frequency / rate;
        const float r = random.nextFloat();
        const float tone = (float) std::sin(2.0 * juce::MathConstants<double>::pi * phase)
                           * (float) std::exp(-t / 0.007);
        const float noise = (2.0f * r - 1.0f) * (float) std::exp(-t / 0.0025) * 0.35f;
        // The tone stays within ±1 and the noise within ±0.35, so every sample lies within ±1.215.
        data[i] = (noise + tone) * 0.9f;
    }
    return click;
}
