// The editor renders this offline preview after every change, so it bounds how smooth editing feels.

#include "engine/processor/TamberloProcessor.h"

#include <benchmark/benchmark.h>

namespace
{
void renderOfflineAt(benchmark::State& state, double sampleRate, bool worstCase)
{
    juce::ScopedJuceInitialiser_GUI juce;
    TamberloProcessor processor;
    processor.prepareToPlay(sampleRate, 512);
    if (worstCase)
    {
        processor.setParameterValue(ParamIDs::length, 3000.0f);
        processor.setParameterValue(ParamIDs::distType, (float) DistortionType::Tube);
        processor.setParameterValue(ParamIDs::distHP, 80.0f);
        processor.setParameterValue(ParamIDs::distLP, 6000.0f);
        processor.setParameterValue(ParamIDs::eqShape, 5.0f);
        processor.handleAsyncUpdate();
    }
    juce::AudioBuffer<float> out;
    for (auto _ : state)
    {
        processor.renderOffline(out, 1.0f);
        benchmark::DoNotOptimize(out.getReadPointer(0));
    }
    state.counters["samples"] = out.getNumSamples();
}

void BM_OfflineRenderDefaultKick48k(benchmark::State& state) { renderOfflineAt(state, 48000.0, false); }
BENCHMARK(BM_OfflineRenderDefaultKick48k)->Unit(benchmark::kMillisecond);

// 3000 ms at 96000 Hz with Tube distortion, both band filters and Shape on.
void BM_OfflineRenderWorstCase96k(benchmark::State& state) { renderOfflineAt(state, 96000.0, true); }
BENCHMARK(BM_OfflineRenderWorstCase96k)->Unit(benchmark::kMillisecond);
} // namespace
