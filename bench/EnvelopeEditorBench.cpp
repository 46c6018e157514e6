#include "editor/curve/EnvelopeEditor.h"
#include "engine/processor/TamberloProcessor.h"

#include <benchmark/benchmark.h>

#include <cmath>

namespace
{
constexpr int editorWidth = 952;
constexpr int editorHeight = 300;
constexpr float kickLengthMs = 3000.0f;

Envelope fallingPitch(int numPoints, bool locked)
{
    Envelope pitch = makeDefaultPitchEnvelope();
    pitch.points.clear();
    for (int i = 0; i < numPoints; ++i)
    {
        const float t = (float) i / (float) (numPoints - 1);
        const float hz = 900.0f * std::pow(0.7f, 11.0f * t) + 40.0f;
        pitch.points.push_back({t, hz, i % 2 == 0 ? -0.4f : 0.3f, locked && i > 0, 0.0f});
    }
    return pitch;
}

struct CurveEditorScene
{
    explicit CurveEditorScene(const Envelope& pitch)
    {
        processor.prepareToPlay(48000.0, 512);
        processor.lastLengthMs = kickLengthMs; // the curves below are made for this length
        processor.setParameterValue(ParamIDs::length, kickLengthMs);
        EnvelopeSet set;
        set.pitch = pitch;
        processor.setEnvelopes(set);
        editor.syncFromProcessor();
        editor.setSize(editorWidth, editorHeight);
        processor.renderOffline(kick, 1.0f);
        showPreview();
    }

    void showPreview() { editor.setWaveform(kick, kickLengthMs * 0.001f, processor.getPreparedSampleRate()); }

    void repaint()
    {
        editor.paintEntireComponent(g, true);
        benchmark::DoNotOptimize(image.getPixelAt(editorWidth / 2, editorHeight / 2));
    }

    juce::ScopedJuceInitialiser_GUI framework;
    TamberloProcessor processor;
    EnvelopeEditor editor{processor};
    juce::AudioBuffer<float> kick;
    juce::Image image{juce::Image::RGB, editorWidth, editorHeight, true};
    juce::Graphics g{image};
};

// A full repaint of the curve editor at its real size, showing the pitch curve over the preview of
// a 3000-ms kick, as every step of a drag causes.
void repaintCurveEditor(benchmark::State& state, const Envelope& pitch)
{
    CurveEditorScene scene(pitch);
    for (auto _ : state)
        scene.repaint();
}

void BM_CurveEditorRepaintTwelvePoints(benchmark::State& state)
{
    repaintCurveEditor(state, fallingPitch(12, false));
}
BENCHMARK(BM_CurveEditorRepaintTwelvePoints)->Unit(benchmark::kMillisecond);

void BM_CurveEditorRepaintThreeHundredLockedPoints(benchmark::State& state)
{
    repaintCurveEditor(state, fallingPitch(301, true));
}
BENCHMARK(BM_CurveEditorRepaintThreeHundredLockedPoints)->Unit(benchmark::kMillisecond);
} // namespace

namespace
{
// The first repaint after the preview of a new kick (once per editor timer tick while dragging):
// the preview is copied, its outline rebuilt and the waveform stroked anew.
void BM_CurveEditorNewPreviewAndRepaint(benchmark::State& state)
{
    CurveEditorScene scene(fallingPitch(12, false));
    for (auto _ : state)
    {
        scene.showPreview();
        scene.repaint();
    }
}
BENCHMARK(BM_CurveEditorNewPreviewAndRepaint)->Unit(benchmark::kMillisecond);
} // namespace
