// One press of the previous-click arrow from the built-in click over a Clicks folder of clicks
// that do not load (empty ".wav" files, spread over 50 folders), which the step passes over one
// by one before it reaches the last of two real clicks at the folder's top: the message thread's
// time for the whole step.

#include "bench/ClicksFolder.h"
#include "editor/window/TamberloEditor.h"
#include "engine/files/AudioFileWriting.h"
#include "engine/processor/TamberloProcessor.h"

#include <benchmark/benchmark.h>

#include <cmath>

namespace
{
void writeRealClick(const juce::File& file)
{
    juce::AudioBuffer<float> click(1, 2000);
    for (int i = 0; i < click.getNumSamples(); ++i)
        click.setSample(0, i, std::sin(0.3f * (float) i) * std::exp(-(float) i / 300.0f));
    juce::WavAudioFormat wav;
    writeAudioFile(wav, file, click, 44100.0, 24);
}

// range(0): clicks that do not load.
void BM_ClickStepOverClicksThatDoNotLoad(benchmark::State& state)
{
    const int failing = (int) state.range(0);
    juce::ScopedJuceInitialiser_GUI framework;
    const auto clicks = freshClicksFolderWithEmptyFiles(failing);
    writeRealClick(clicks.getChildFile("A Snap.wav"));
    writeRealClick(clicks.getChildFile("B Snap.wav"));

    TamberloProcessor processor;
    TamberloEditor editor(processor);
    editor.stopTimer(); // no rescan or preview runs between steps

    for (auto _ : state)
    {
        state.PauseTiming();
        processor.clearImportedTop();
        state.ResumeTiming();
        editor.stepClick(-1);
    }
    if (processor.getClickName() != "B Snap")
        state.SkipWithError("the step did not reach the last real click");
    state.counters["failing"] = failing;
}
BENCHMARK(BM_ClickStepOverClicksThatDoNotLoad)->Arg(5000)->Unit(benchmark::kMillisecond);
} // namespace
