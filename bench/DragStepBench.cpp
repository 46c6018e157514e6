// One step of a point drag in the curve editor, as the window runs it: the mouse move commits the
// curve, the timer's next tick asks for a preview of the new kick, the preview comes back, the
// waveform outline is rebuilt and the curve editor repaints entirely. The time counted is the
// message thread's own processor time; the render runs on the preview thread and is reported beside
// it (render_ms, by the clock), as is the longest the message thread worked at once for a step
// (longest_ms: asking for the preview, or taking it and repainting). Run it on one core
// (taskset -c 2 ...) to see the two threads share it.

#include "editor/window/TamberloEditor.h"
#include "bench/WorstCaseKick.h"
#include "engine/processor/TamberloProcessor.h"
#include "tests/SyntheticMouse.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <ctime>

namespace
{
using Clock = std::chrono::steady_clock;

double millisecondsBetween(Clock::time_point from, Clock::time_point to)
{
    return std::chrono::duration<double, std::milli>(to - from).count();
}

// Processor time of the calling thread.
double threadMilliseconds()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return (double) now.tv_sec * 1000.0 + (double) now.tv_nsec * 1.0e-6;
}

juce::MouseEvent mouseEvent(EnvelopeEditor& editor, juce::Point<float> position, juce::Point<float> down)
{
    return synthetic_mouse::event(editor, position, juce::ModifierKeys(juce::ModifierKeys::leftButtonModifier), down, 1,
                                  juce::Time::getCurrentTime(), true);
}

void dragStep(benchmark::State& state, double sampleRate, bool worstCase)
{
    juce::ScopedJuceInitialiser_GUI framework;
    TamberloProcessor processor;
    processor.prepareToPlay(sampleRate, 512);
    if (worstCase)
        bench::makeWorstCaseKick(processor);

    TamberloEditor editor(processor);
    auto& curves = editor.envelopeEditor;
    juce::Image image(juce::Image::RGB, curves.getWidth(), curves.getHeight(), true);
    juce::Graphics g(image);
    const auto showPreview = [&]
    {
        editor.previewRenderer.waitUntilIdle(-1);
        editor.showFinishedPreview();
    };
    editor.refreshFromProcessor();
    showPreview();
    curves.paintEntireComponent(g, true); // fonts and images made once, before the steps

    // The pitch curve's second point, dragged up and down by a few pixels.
    const auto& point = curves.getCurrentEnvelope().points[1];
    const juce::Point<float> grabbed(curves.timeToX(point.t), curves.valueToY(point.v));
    curves.mouseDown(mouseEvent(curves, grabbed, grabbed));

    double longestBlock = 0.0, renderTotal = 0.0;
    int step = 0;
    for (auto _ : state)
    {
        const auto moved = grabbed + juce::Point<float>(0.0f, (float) (++step % 8) - 4.0f);
        const double cpuStart = threadMilliseconds();
        curves.mouseDrag(mouseEvent(curves, moved, grabbed)); // commits
        editor.refreshFromProcessor();                        // the tick that sees the new version
        editor.refreshKnobTexts();
        const double cpuAsked = threadMilliseconds();
        const auto asked = Clock::now();
        editor.previewRenderer.waitUntilIdle(-1);
        const auto rendered = Clock::now();
        const double cpuRendered = threadMilliseconds();
        editor.showFinishedPreview();
        curves.paintEntireComponent(g, true);
        benchmark::DoNotOptimize(image.getPixelAt(curves.getWidth() / 2, curves.getHeight() / 2));
        const double cpuPainted = threadMilliseconds();

        longestBlock = std::max({longestBlock, cpuAsked - cpuStart, cpuPainted - cpuRendered});
        renderTotal += millisecondsBetween(asked, rendered);
        state.SetIterationTime((cpuAsked - cpuStart + cpuPainted - cpuRendered) * 0.001);
    }
    curves.mouseUp(mouseEvent(curves, grabbed, grabbed));

    state.counters["longest_ms"] = longestBlock;
    state.counters["render_ms"] = renderTotal / std::max<double>(1.0, (double) state.iterations());
}

void BM_DragStepDefaultKick48k(benchmark::State& state)
{
    dragStep(state, 48000.0, false);
}
BENCHMARK(BM_DragStepDefaultKick48k)->UseManualTime()->Unit(benchmark::kMillisecond);

// 3000 ms at 96000 Hz, every stage on.
void BM_DragStepWorstCase96k(benchmark::State& state)
{
    dragStep(state, 96000.0, true);
}
BENCHMARK(BM_DragStepWorstCase96k)->UseManualTime()->Unit(benchmark::kMillisecond);
} // namespace
