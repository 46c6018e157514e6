#include "engine/SynthEngine.h"

#include <benchmark/benchmark.h>

#include <cmath>

namespace
{
constexpr double benchRate = 48000.0;
constexpr int benchBlock = 512;

// Renders whole kicks, note-on to end, in host-sized blocks; reports seconds of audio per second
// of CPU as "realtime" and the cost of one sample.
void renderKicks(benchmark::State& state, const ParameterSnapshot& params, const EnvelopeSet& envelopes)
{
    SynthEngine engine;
    engine.prepare(benchRate, benchBlock);
    engine.setClickSample(generateBuiltInClick());
    juce::AudioBuffer<float> block(2, benchBlock);
    const int kickSamples = (int) ((params.length * 0.001 + 0.05) * benchRate);
    juce::MidiBuffer noteOn;
    noteOn.addEvent(juce::MidiMessage::noteOn(1, baseNote, (juce::uint8) 127), 0);
    const juce::MidiBuffer none;

    int64_t samples = 0;
    for (auto _ : state)
    {
        for (int done = 0; done < kickSamples; done += benchBlock)
        {
            engine.render(block, done == 0 ? noteOn : none, params, envelopes);
            benchmark::DoNotOptimize(block.getReadPointer(0));
        }
        samples += kickSamples;
    }
    state.counters["realtime"] = benchmark::Counter((double) samples / benchRate, benchmark::Counter::kIsRate);
    // Seconds per sample; the report prints it with its prefix (ns).
    state.counters["per_sample"] = benchmark::Counter((double) samples,
                                                      benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void BM_DefaultKick(benchmark::State& state)
{
    renderKicks(state, ParameterSnapshot {}, EnvelopeSet {});
}
BENCHMARK(BM_DefaultKick)->Unit(benchmark::kMillisecond);

void BM_LongKickWithHarmonicsAndDrive(benchmark::State& state)
{
    ParameterSnapshot params;
    params.length = 3000.0f;
    params.oscDrive = 1.0f;
    params.oscH3 = 0.5f;
    params.oscH4 = 0.25f;
    EnvelopeSet set;
    set.harm = makeFlatEnvelope(1.0f);
    set.pitch.points.clear();
    for (int i = 0; i < 12; ++i)
    {
        const float t = i / 11.0f;
        set.pitch.points.push_back({ t, 900.0f * std::pow(0.7f, (float) i) + 40.0f, i % 2 == 0 ? -0.4f : 0.3f });
    }
    renderKicks(state, params, set);
}
BENCHMARK(BM_LongKickWithHarmonicsAndDrive)->Unit(benchmark::kMillisecond);

void BM_DefaultKickTubeBandShape(benchmark::State& state)
{
    ParameterSnapshot params;
    params.distType = (int) DistortionType::Tube;
    params.distHP = 80.0f;
    params.distLP = 6000.0f;
    params.eqShape = 0.5f;
    renderKicks(state, params, EnvelopeSet {});
}
BENCHMARK(BM_DefaultKickTubeBandShape)->Unit(benchmark::kMillisecond);

// The yardstick: a bare sine oscillator, one std::sin per sample, over the default kick's length.
void BM_BareSineOscillator(benchmark::State& state)
{
    const int kickSamples = (int) (0.65 * benchRate);
    std::vector<float> out((size_t) kickSamples);
    int64_t samples = 0;
    for (auto _ : state)
    {
        double phase = 0.0;
        for (auto& sample : out)
        {
            sample = (float) std::sin(2.0 * M_PI * phase);
            phase += 50.0 / benchRate;
        }
        benchmark::DoNotOptimize(out.data());
        samples += kickSamples;
    }
    state.counters["realtime"] = benchmark::Counter((double) samples / benchRate, benchmark::Counter::kIsRate);
    // Seconds per sample; the report prints it with its prefix (ns).
    state.counters["per_sample"] = benchmark::Counter((double) samples,
                                                      benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_BareSineOscillator)->Unit(benchmark::kMillisecond);
} // namespace

BENCHMARK_MAIN();
