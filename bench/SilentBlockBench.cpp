// A kick track is silent most of the time and a session holds many instances: a silent block should
// cost little more than clearing the buffer. Compare per_sample with BM_SoundingDefaultKickBlock and
// BM_BareSineOscillator.

#include "bench/KickRenderLoop.h"
#include "engine/processor/TamberloProcessor.h"

#include <benchmark/benchmark.h>

namespace
{
constexpr double benchRate = 48000.0;
constexpr int blockSize = 512;

ParameterSnapshot tubeBandsAndShape()
{
    ParameterSnapshot params;
    params.distType = (int) DistortionType::Tube;
    params.distHP = 80.0f;
    params.distLP = 6000.0f;
    params.eqShape = 0.5f; // "eqShape" +5
    return params;
}

// Blocks without notes, after one kick has played out (or on a fresh engine), with the shortcut
// allowed (range 1) or not (range 0).
void renderSilentBlocks(benchmark::State& state, const ParameterSnapshot& params, bool afterAKick)
{
    juce::ScopedNoDenormals noDenormals;
    SynthEngine engine;
    engine.prepare(benchRate, blockSize);
    engine.setClickSample(generateBuiltInClick());
    engine.setSilenceShortcut(state.range(0) != 0);
    const EnvelopeSet envelopes;
    juce::AudioBuffer<float> block(2, blockSize);
    const juce::MidiBuffer none;
    if (afterAKick)
    {
        juce::MidiBuffer noteOn;
        noteOn.addEvent(juce::MidiMessage::noteOn(1, baseNote, (juce::uint8) 127), 0);
        engine.render(block, noteOn, params, envelopes);
        for (int i = 0; i < (int) (5.0 * benchRate / blockSize); ++i)
            engine.render(block, none, params, envelopes);
    }

    const auto skippedBefore = engine.getSilentSectionsSkipped();
    int64_t samples = 0;
    for (auto _ : state)
    {
        engine.render(block, none, params, envelopes);
        benchmark::DoNotOptimize(block.getReadPointer(0));
        samples += blockSize;
    }
    bench::reportRate(state, samples, benchRate);
    state.counters["skipped"] = benchmark::Counter(
        (double) (engine.getSilentSectionsSkipped() - skippedBefore) / (double) std::max<int64_t>(samples / blockSize, 1));
}

void BM_SilentBlockDefault(benchmark::State& state) { renderSilentBlocks(state, ParameterSnapshot {}, true); }
BENCHMARK(BM_SilentBlockDefault)->Arg(1)->Arg(0)->Unit(benchmark::kMicrosecond);

void BM_SilentBlockTubeBandsShape(benchmark::State& state)
{
    renderSilentBlocks(state, tubeBandsAndShape(), false);
}
BENCHMARK(BM_SilentBlockTubeBandsShape)->Arg(1)->Arg(0)->Unit(benchmark::kMicrosecond);

// The same once a kick's tails through the band filters and the Shape filter have ended.
void BM_SilentBlockTubeBandsShapeAfterAKick(benchmark::State& state)
{
    renderSilentBlocks(state, tubeBandsAndShape(), true);
}
BENCHMARK(BM_SilentBlockTubeBandsShapeAfterAKick)->Arg(1)->Arg(0)->Unit(benchmark::kMicrosecond);

// Blocks of the default kick while it sounds: a note every 40 blocks (0.43 s of its 0.6 s).
void BM_SoundingDefaultKickBlock(benchmark::State& state)
{
    juce::ScopedNoDenormals noDenormals;
    SynthEngine engine;
    engine.prepare(benchRate, blockSize);
    engine.setClickSample(generateBuiltInClick());
    const ParameterSnapshot params;
    const EnvelopeSet envelopes;
    juce::AudioBuffer<float> block(2, blockSize);
    juce::MidiBuffer noteOn;
    noteOn.addEvent(juce::MidiMessage::noteOn(1, baseNote, (juce::uint8) 127), 0);
    const juce::MidiBuffer none;
    int64_t samples = 0;
    int index = 0;
    for (auto _ : state)
    {
        engine.render(block, index++ % 40 == 0 ? noteOn : none, params, envelopes);
        benchmark::DoNotOptimize(block.getReadPointer(0));
        samples += blockSize;
    }
    bench::reportRate(state, samples, benchRate);
}
BENCHMARK(BM_SoundingDefaultKickBlock)->Unit(benchmark::kMicrosecond);

// What the host calls: a stereo processBlock with no notes, default settings, after one kick.
void BM_SilentProcessBlockDefault(benchmark::State& state)
{
    juce::ScopedJuceInitialiser_GUI juce;
    TamberloProcessor processor;
    processor.prepareToPlay(benchRate, blockSize);
    juce::AudioBuffer<float> buffer(2, blockSize);
    juce::MidiBuffer midi;
    midi.addEvent(juce::MidiMessage::noteOn(1, baseNote, (juce::uint8) 127), 0);
    processor.processBlock(buffer, midi);
    midi.clear();
    for (int i = 0; i < (int) (2.0 * benchRate / blockSize); ++i)
        processor.processBlock(buffer, midi);

    int64_t samples = 0;
    for (auto _ : state)
    {
        processor.processBlock(buffer, midi);
        benchmark::DoNotOptimize(buffer.getReadPointer(0));
        samples += blockSize;
    }
    bench::reportRate(state, samples, benchRate);
}
BENCHMARK(BM_SilentProcessBlockDefault)->Unit(benchmark::kMicrosecond);
} // namespace
