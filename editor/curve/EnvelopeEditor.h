#pragma once

#include "editor/curve/CurveEditing.h"
#include "editor/curve/CurveGesture.h"
#include "editor/curve/CurveView.h"
#include "engine/dsp/Envelope.h"

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

class TamberloProcessor;

// The curve area of the window: shows one of the kick's five curves over the preview waveform and
// edits it by mouse and keyboard. It edits a local copy of the published curves and publishes the
// whole set after every editing step, so the sound follows the mouse; each gesture that changes
// the curve is one undo step. Message thread only.
class EnvelopeEditor : public juce::Component
{
public:
    explicit EnvelopeEditor(TamberloProcessor& processor);
    ~EnvelopeEditor() override;

    void mouseMove(const juce::MouseEvent& e) override;
    void mouseExit(const juce::MouseEvent& e) override;
    void mouseDown(const juce::MouseEvent& e) override;
    void mouseDrag(const juce::MouseEvent& e) override;
    void mouseUp(const juce::MouseEvent& e) override;
    void mouseDoubleClick(const juce::MouseEvent& e) override;
    void mouseWheelMove(const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel) override;
    void mouseMagnify(const juce::MouseEvent& e, float scaleFactor) override;
    void paint(juce::Graphics& g) override;
    bool keyPressed(const juce::KeyPress& key) override;
    void resized() override;

    // The curve shown (CurveIndex); any index but 0, 1, 3 and 4 shows the click-amp curve.
    void setCurveIndex(int index);
    int getCurveIndex() const { return curveIndex; }
    // The preview kick drawn behind the curve, sample 0 at the note-on; lengthSeconds is the kick
    // length that normalised time 1 stands for.
    void setWaveform(const juce::AudioBuffer<float>& buffer, float lengthSeconds, double sampleRate);
    // Follows the processor's published set when it changed since the editor last looked.
    void syncFromProcessor();
    // Publishes the local curves and counts the change in the processor's stateVersion.
    void commitEdit();

    const Envelope& getCurrentEnvelope() const;
    const PointSelection& getSelection() const { return selection; }
    int getHoverPoint() const { return hoverPoint; }
    const CurveGesture& getGesture() const { return gesture; }

    // Mappings, in the component's pixels.
    juce::Rectangle<float> plotBounds() const { return view.plotBounds(); }
    float timeToX(float t) const { return view.timeToX(t); }
    float xToTime(float x) const { return view.xToTime(x); }
    float valueToY(float v) const { return view.valueToY(v, valueAxis()); }
    float yToValue(float y) const { return view.yToValue(y, valueAxis()); }
    float pitchTransposeFactor() const;
    juce::Rectangle<float> zoomBarBounds() const { return view.zoomBarBounds(); }
    juce::Rectangle<float> zoomThumbBounds() const { return view.zoomThumbBounds(); }
    juce::Point<float> curveHandlePosition(int segment) const;

    // The visible time window.
    float getViewStart() const { return view.getViewStart(); }
    float getViewEnd() const { return view.getViewEnd(); }
    void zoomAround(float anchorTime, float factor);
    void panBy(float delta);
    void resetView();
    void rebuildWaveformPath();
    const WaveformPaths& getWaveformPaths() const { return waveformPaths; }

    int hitTestPoint(juce::Point<float> position) const;
    int hitTestCurveHandle(juce::Point<float> position) const;
    PressTarget pressTargetAt(juce::Point<float> position) const;

    // The point menu of a right-click on point `pointIndex` (-1 for none).
    std::vector<PointMenuItem> getPointMenuItems(int pointIndex) const;
    void showPointMenu(int pointIndex, juce::Point<int> screenPosition);
    // What the menu does with the chosen item (0: dismissed).
    void handlePointMenuResult(int result, int pointIndex);
    // The menu's result callback: it acts only while the editor still exists.
    static std::function<void(int)> makePointMenuCallback(EnvelopeEditor& editor, int pointIndex);

private:
    Envelope& currentEnvelope();
    bool isPitchCurveShown() const { return curveIndex == pitchCurve; }
    ValueAxis valueAxis() const;

    void togglePhaseLock(int pointIndex);
    void deleteSelectedPoints();

    // Every edit starts from the curves as the processor has them: another change (a LENGTH
    // change from the host rescales them) may have come since the last timer tick.
    void followPublishedCurves();
    // An editing step that changes nothing costs no undo step and publishes nothing; the first
    // change of a gesture records the undo snapshot.
    void beginUndoStep() { undoStepTaken = false; }
    bool applyPoints(std::vector<EnvelopePoint> points);
    // The point and handle under the mouse, after the mouse or the view moved.
    void updateHover(std::optional<juce::Point<float>> mouse);

    const Envelope* referenceCurve() const;
    void paintBackdrop(juce::Graphics& g, float lengthMs, const ValueAxis& axis);
    void paintGridLayer(juce::Graphics& g, float lengthMs, const ValueAxis& axis) const;
    void paintWaveform(juce::Graphics& g) const;
    void paintTimeGrid(juce::Graphics& g, float lengthMs) const;
    void paintZoomBar(juce::Graphics& g) const;
    void paintValueGrid(juce::Graphics& g, const ValueAxis& axis) const;
    void drawReferenceCurve(juce::Graphics& g, const Envelope& curve) const;
    void paintHandles(juce::Graphics& g, const ValueAxis& axis) const;
    void paintPoints(juce::Graphics& g, const ValueAxis& axis, float lengthMs) const;
    void paintPointLabel(juce::Graphics& g, const EnvelopePoint& point, juce::Point<float> position,
                         const ValueAxis& axis, float lengthMs) const;

    TamberloProcessor& processor;
    EnvelopeSet envelopes;
    // The published set the local curves were last brought up to, by a sync or an own commit.
    std::shared_ptr<const EnvelopeSet> followedSet;
    int curveIndex = pitchCurve;
    CurveView view;
    juce::AudioBuffer<float> waveform;
    float waveformLengthSeconds = 1.0f;
    double waveformSampleRate = 44100.0;
    WaveformPaths waveformPaths;
    // Everything drawn below the edited curve, kept as images at the screen's pixel scale: stroking
    // the waveform of a long kick takes milliseconds, too long for every repaint of a drag. The grid
    // layer (background, grids, their labels, the zoom bar) is redrawn only when its key changes; the
    // backdrop (the grid layer, the waveform, the reference curve) also when the waveform or the
    // reference curve does, which during a drag is once per new preview.
    struct GridKey
    {
        float scale = 0.0f;
        int width = 0, height = 0;
        float viewStart = 0.0f, viewEnd = 0.0f;
        float lengthMs = 0.0f;
        float transpose = 1.0f;
        bool pitchGrid = false;
        bool zoomBarDragging = false;

        bool operator==(const GridKey& other) const
        {
            return scale == other.scale && width == other.width && height == other.height &&
                   viewStart == other.viewStart && viewEnd == other.viewEnd && lengthMs == other.lengthMs &&
                   transpose == other.transpose && pitchGrid == other.pitchGrid &&
                   zoomBarDragging == other.zoomBarDragging;
        }
    };
    juce::Image gridLayer;
    GridKey gridKey;
    juce::Image backdrop;
    std::vector<EnvelopePoint> backdropReference;
    bool backdropStale = true; // the waveform changed
    PointSelection selection;
    CurveGesture gesture;
    int hoverPoint = -1;
    int hoverHandle = -1;
    std::optional<juce::Point<float>> mousePosition; // while the mouse is over the component
    bool undoStepTaken = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(EnvelopeEditor)
};
