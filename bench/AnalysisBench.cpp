/*
 * Times the import of a kick recording in two halves. The analysis half renders a synthetic
 * recording once and then runs analyseKick on it repeatedly. The render half installs the analysis
 * result as parameters, pitch envelopes with phase locks and a top click, then plays that kick
 * through bench::renderKicks. Each half runs a swept kick and steady tones at two splits, and
 * reports how many pitch points end up locked.
 */
#include "bench/KickRenderLoop.h"
#include "engine/analysis/KickAnalysis.h"
#include "engine/dsp/SynthEngine.h"
#include "tests/SyntheticKick.h"

#include <benchmark/benchmark.h>

namespace
{
constexpr double analysisRate = 48000.0;
constexpr int renderBlock = 512;

// A 4-second recording of a swept, decaying kick with its click.
synthetic_kick::Recipe sweptKick()
{
    synthetic_kick::Recipe recipe;
    recipe.sampleRate = analysisRate;
    recipe.seconds = 4.0;
    recipe.decaySeconds = 0.15;
    return recipe;
}

// A 4-second steady tone just below the split: every cycle of the 3 seconds analysed is locked.
synthetic_kick::Recipe steadyTone(double hz)
{
    auto recipe = sweptKick();
    // Equal start and end frequencies give a tone with no sweep, so every cycle can lock.
    recipe.startHz = recipe.endHz = hz;
    recipe.decaySeconds = 0.0;
    return recipe;
}

// What an import installs, as the engine plays it at the analysis rate.
struct ImportedKick
{
    ParameterSnapshot params;
    EnvelopeSet envelopes;
    ClickSamplePtr click;
    size_t lockedPoints = 0;
};

ImportedKick importKick(const synthetic_kick::Recipe& recipe, const AnalysisOptions& options)
{
    KickAnalysis analysis;
    analyseKick(analysis, synthetic_kick::toBuffer(synthetic_kick::render(recipe)), recipe.sampleRate,
                options);

    ImportedKick kick;
    // The analysed length is clamped to 50–3000 ms before use, so an analysis reporting 3500 ms
    // plays as a 3000 ms kick.
    kick.params.length = std::clamp(analysis.lengthMs, 50.0f, 3000.0f);
    kick.params.oscPhase = analysis.startPhase;
    kick.envelopes = makeImportedEnvelopes(analysis);
    // The length goes in as seconds (3000 ms becomes 3.0) and the locks are computed at the
    // recording's rate, the same rate render() plays at.
    kick.envelopes.pitch.computePhaseLockSegments(kick.params.length * 0.001f, recipe.sampleRate,
                                                  kick.envelopes.phaseLocks, nullptr);
    kick.click = makeTopClick(analysis, "Bench");
    // Kept so render() can report the lock count without the analysis object.
    kick.lockedPoints = kick.envelopes.phaseLocks.size();
    return kick;
}

void analyse(benchmark::State& state, const synthetic_kick::Recipe& recipe, const AnalysisOptions& options)
{
    // The recording is rendered once outside the loop, so only analyseKick is timed.
    const auto recording = synthetic_kick::toBuffer(synthetic_kick::render(recipe));
    KickAnalysis analysis;
    for (auto _ : state)
    {
        // The same KickAnalysis is reused on every pass, so the counters below read the last
        // pass's result.
        analyseKick(analysis, recording, recipe.sampleRate, options);
        // Reading the top buffer's pointer keeps the analysis from being optimised away.
        benchmark::DoNotOptimize(analysis.top.getReadPointer(0));
    }
    // Counts the pitch points flagged as locked, which the split option drives up for tones near
    // it.
    state.counters["locked"] =
        (double) std::count_if(analysis.pitch.points.begin(), analysis.pitch.points.end(),
                               [](const EnvelopePoint& p) { return p.lock; });
    state.counters["lengthMs"] = analysis.lengthMs;
}

// Renders the whole imported kick, note-on to end, in host-sized blocks.
void render(benchmark::State& state, const ImportedKick& kick)
{
    bench::renderKicks(state, kick.params, kick.envelopes, kick.click, analysisRate, renderBlock);
    state.counters["locked"] = (double) kick.lockedPoints;
}

const AnalysisOptions editorImport{ 600.0f, 0, 3.0f };
// A state may carry a higher split: a tone near 4 kHz then locks some twelve thousand points.
const AnalysisOptions highSplit{ 4000.0f, 0, 3.0f };

void BM_AnalyseSweptKick4s(benchmark::State& state)
{
    analyse(state, sweptKick(), editorImport);
}
BENCHMARK(BM_AnalyseSweptKick4s)->Unit(benchmark::kMillisecond);

void BM_AnalyseSteadyTone4s(benchmark::State& state)
{
    analyse(state, steadyTone(580.0), editorImport);
}
BENCHMARK(BM_AnalyseSteadyTone4s)->Unit(benchmark::kMillisecond);

void BM_AnalyseSteadyTone4sHighSplit(benchmark::State& state)
{
    analyse(state, steadyTone(3900.0), highSplit);
}
BENCHMARK(BM_AnalyseSteadyTone4sHighSplit)->Unit(benchmark::kMillisecond);

void BM_RenderImportedSweptKick(benchmark::State& state)
{
    render(state, importKick(sweptKick(), editorImport));
}
BENCHMARK(BM_RenderImportedSweptKick)->Unit(benchmark::kMillisecond);

void BM_RenderImportedSteadyTone(benchmark::State& state)
{
    render(state, importKick(steadyTone(580.0), editorImport));
}
BENCHMARK(BM_RenderImportedSteadyTone)->Unit(benchmark::kMillisecond);

void BM_RenderImportedSteadyToneHighSplit(benchmark::State& state)
{
    render(state, importKick(steadyTone(3900.0), highSplit));
}
BENCHMARK(BM_RenderImportedSteadyToneHighSplit)->Unit(benchmark::kMillisecond);
} // namespace
