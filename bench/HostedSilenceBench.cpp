// The built VST3 bundle in the framework's VST3 host, as a session runs it: 48 kHz, 512-sample
// stereo blocks. A silent block of the plug-in against one in which the default kick sounds and
// against the host's own floor, clearing the buffer.

#include "bench/KickRenderLoop.h"
#include "engine/dsp/Parameters.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <benchmark/benchmark.h>

namespace
{
constexpr double hostRate = 48000.0;
constexpr int hostBlock = 512;

// bench/VellmorBench sits in <build>/bench; the bundle in <build>/plugin.
juce::File builtBundle()
{
    return juce::File::getSpecialLocation(juce::File::currentExecutableFile)
        .getParentDirectory()
        .getParentDirectory()
        .getChildFile("plugin/Vellmor_artefacts/Release/VST3/Vellmor.vst3");
}

std::unique_ptr<juce::AudioPluginInstance> loadPlugin(benchmark::State& state)
{
    juce::VST3PluginFormat format;
    juce::OwnedArray<juce::PluginDescription> types;
    format.findAllTypesForFile(types, builtBundle().getFullPathName());
    juce::String error;
    auto plugin = types.isEmpty() ? nullptr : format.createInstanceFromDescription(*types[0], hostRate, hostBlock, error);
    if (plugin == nullptr)
    {
        state.SkipWithError(("no plug-in: " + error).toRawUTF8());
        return nullptr;
    }
    plugin->prepareToPlay(hostRate, hostBlock);
    return plugin;
}

void setPlainValue(juce::AudioPluginInstance& plugin, const juce::String& name,
                   const juce::NormalisableRange<float>& range, float value)
{
    for (auto* parameter : plugin.getParameters())
        if (parameter->getName(100) == name)
            parameter->setValueNotifyingHost(range.convertTo0to1(value));
}

// Tube distortion, both band filters in the band and Shape +5.
void tubeBandsAndShape(juce::AudioPluginInstance& plugin)
{
    setPlainValue(plugin, "Dist Type", { 0.0f, 4.0f }, (float) DistortionType::Tube);
    setPlainValue(plugin, "Dist HP", makeCentredRange(20.0f, 5000.0f), 80.0f);
    setPlainValue(plugin, "Dist LP", makeCentredRange(100.0f, 20000.0f), 6000.0f);
    setPlainValue(plugin, "Shape", { -10.0f, 10.0f }, 5.0f);
}

enum class Scene
{
    silentDefault,
    silentTubeBandsShape,
    soundingDefault
};

// Each scene plays one kick first and lets it ring out for two seconds. The sounding scene then
// plays a kick every 40 blocks (0.43 s of its 0.6 s).
void hostedBlocks(benchmark::State& state, Scene scene)
{
    juce::ScopedJuceInitialiser_GUI juce;
    auto plugin = loadPlugin(state);
    if (plugin == nullptr)
        return;
    if (scene == Scene::silentTubeBandsShape)
        tubeBandsAndShape(*plugin);

    juce::AudioBuffer<float> buffer(std::max(plugin->getTotalNumOutputChannels(), 2), hostBlock);
    // The host writes the plug-in's MIDI output back into the buffer it passes: each block gets
    // its events afresh.
    juce::MidiBuffer midi;
    const auto block = [&](bool withNote) {
        buffer.clear(); // a host hands the instrument a cleared buffer
        midi.clear();
        if (withNote)
            midi.addEvent(juce::MidiMessage::noteOn(1, baseNote, (juce::uint8) 127), 0);
        plugin->processBlock(buffer, midi);
    };
    for (int i = 0; i < (int) (2.0 * hostRate / hostBlock); ++i)
        block(i == 0);

    int64_t samples = 0;
    int index = 0;
    for (auto _ : state)
    {
        block(scene == Scene::soundingDefault && index++ % 40 == 0);
        benchmark::DoNotOptimize(buffer.getReadPointer(0));
        samples += hostBlock;
    }
    plugin->releaseResources();
    bench::reportRate(state, samples, hostRate);
}

void BM_HostedSilentBlockDefault(benchmark::State& state) { hostedBlocks(state, Scene::silentDefault); }
BENCHMARK(BM_HostedSilentBlockDefault)->Unit(benchmark::kMicrosecond);

void BM_HostedSilentBlockTubeBandsShape(benchmark::State& state)
{
    hostedBlocks(state, Scene::silentTubeBandsShape);
}
BENCHMARK(BM_HostedSilentBlockTubeBandsShape)->Unit(benchmark::kMicrosecond);

void BM_HostedSoundingDefaultKickBlock(benchmark::State& state) { hostedBlocks(state, Scene::soundingDefault); }
BENCHMARK(BM_HostedSoundingDefaultKickBlock)->Unit(benchmark::kMicrosecond);

// The floor: what clearing the host's stereo buffer costs.
void BM_HostBufferClear(benchmark::State& state)
{
    juce::AudioBuffer<float> buffer(2, hostBlock);
    int64_t samples = 0;
    for (auto _ : state)
    {
        buffer.clear();
        benchmark::DoNotOptimize(buffer.getWritePointer(0));
        benchmark::ClobberMemory();
        samples += hostBlock;
    }
    bench::reportRate(state, samples, hostRate);
}
BENCHMARK(BM_HostBufferClear)->Unit(benchmark::kMicrosecond);
} // namespace
