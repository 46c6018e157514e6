// The editor renders this offline preview after every change, so it bounds how smooth editing feels.

#include "bench/WorstCaseKick.h"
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
        bench::makeWorstCaseKick(processor);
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
