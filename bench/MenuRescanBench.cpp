// The window's 2-second rescan of the preset folders and the Clicks folder, as the message
// thread sees it: the tick that asks for the walk plus the tick that takes the listings, with
// the walk itself (on its own thread) left out of the time.

#include "bench/ClicksFolder.h"
#include "editor/window/TamberloEditor.h"
#include "engine/processor/TamberloProcessor.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <functional>

namespace
{
double secondsOf(const std::function<void()>& work)
{
    const auto start = std::chrono::steady_clock::now();
    work();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// range(0): files in the Clicks folder, spread over 50 folders; range(1): 1 when a file is added
// before every rescan, so that the click menu is rebuilt each time.
void BM_MenuRescanOnTheMessageThread(benchmark::State& state)
{
    const int files = (int) state.range(0);
    const bool folderChanges = state.range(1) != 0;
    juce::ScopedJuceInitialiser_GUI framework;
    const auto clicks = freshClicksFolderWithEmptyFiles(files);

    TamberloProcessor processor;
    TamberloEditor editor(processor);
    editor.stopTimer(); // the benchmark gives the ticks
    int added = 0;

    for (auto _ : state)
    {
        while ((editor.rescanTicks + 1) % TamberloEditor::rescanIntervalTicks != 0)
            editor.timerCallback();
        if (folderChanges)
            clicks.getChildFile("Added " + juce::String(added++) + ".wav").create();

        double seconds = secondsOf([&] { editor.timerCallback(); });
        while (editor.listingScanner.isScanning())
            juce::Thread::sleep(1);
        seconds += secondsOf([&] { editor.timerCallback(); });
        state.SetIterationTime(seconds);
    }
    state.counters["files"] = files;
}
// The time counted leaves the walk out, so the framework's own stopping rule would run thousands of
// walks: a fixed number of rescans keeps the program short.
BENCHMARK(BM_MenuRescanOnTheMessageThread)
    ->Args({ 500, 0 })
    ->Args({ 5000, 0 })
    ->Args({ 5000, 1 })
    ->UseManualTime()
    ->Iterations(20)
    ->Unit(benchmark::kMicrosecond);
} // namespace
