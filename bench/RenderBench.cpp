/*
 * Times SynthEngine rendering whole kicks at 48 kHz through bench::renderKicks. The cases are the
 * default kick, a 3000 ms kick with harmonics, drive and a twelve-point pitch curve, and the
 * default kick with Tube distortion, band filters and Shape. A bare sine loop sets a floor for the
 * per_sample counter.
 */
#include "bench/KickRenderLoop.h"
#include "engine/dsp/SynthEngine.h"

#include <benchmark/benchmark.h>

#include <cmath>

namespace
{
constexpr double benchRate = 48000.0;

void renderKicks(benchmark::State& state, const ParameterSnapshot& params, const EnvelopeSet& envelopes)
{
    // A fresh built-in click is generated for each benchmark, and blocks are 512 samples by
    // default.
    bench::renderKicks(state, params, envelopes, generateBuiltInClick(), benchRate);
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
        // The points run from t = 0 to 1 with pitch 900·0.7^i + 40, falling from 940 Hz at i = 0
        // to about 57.8 Hz at i = 11.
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
    // 0.65 s at 48 kHz gives 31200 samples per pass.
    const int kickSamples = (int) (0.65 * benchRate);
    std::vector<float> out((size_t) kickSamples);
    int64_t samples = 0;
    for (auto _ : state)
    {
        double phase = 0.0;
        for (auto& sample : out)
        {
            sample = (float) std::sin(2.0 * M_PI * phase);
            // The phase steps by 50/48000 for a 50 Hz tone and is never wrapped, reaching about
            // 32.5 cycles by the end of a pass.
            phase += 50.0 / benchRate;
        }
        benchmark::DoNotOptimize(out.data());
        samples += kickSamples;
    }
    bench::reportRate(state, samples, benchRate);
}
BENCHMARK(BM_BareSineOscillator)->Unit(benchmark::kMillisecond);
} // namespace
