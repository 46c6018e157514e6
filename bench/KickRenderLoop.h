#pragma once

#include "engine/dsp/SynthEngine.h"

#include <benchmark/benchmark.h>

namespace bench
{
// Reports seconds of audio per second of CPU as "realtime" and the cost of one sample.
inline void reportRate(benchmark::State& state, int64_t samples, double sampleRate)
{
    state.counters["realtime"] = benchmark::Counter((double) samples / sampleRate, benchmark::Counter::kIsRate);
    // Seconds per sample; the report prints it with its prefix (ns).
    state.counters["per_sample"] = benchmark::Counter((double) samples,
                                                      benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

// Renders whole kicks, note-on to end plus 50 ms, in host-sized blocks, and reports the rate.
inline void renderKicks(benchmark::State& state, const ParameterSnapshot& params, const EnvelopeSet& envelopes,
                        ClickSamplePtr click, double sampleRate, int blockSize = 512)
{
    SynthEngine engine;
    engine.prepare(sampleRate, blockSize);
    engine.setClickSample(std::move(click));
    juce::AudioBuffer<float> block(2, blockSize);
    const int kickSamples = (int) ((params.length * 0.001 + 0.05) * sampleRate);
    juce::MidiBuffer noteOn;
    noteOn.addEvent(juce::MidiMessage::noteOn(1, baseNote, (juce::uint8) 127), 0);
    const juce::MidiBuffer none;

    int64_t samples = 0;
    for (auto _ : state)
    {
        for (int done = 0; done < kickSamples; done += blockSize)
        {
            engine.render(block, done == 0 ? noteOn : none, params, envelopes);
            benchmark::DoNotOptimize(block.getReadPointer(0));
        }
        samples += kickSamples;
    }
    reportRate(state, samples, sampleRate);
}
} // namespace bench
