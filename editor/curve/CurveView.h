#pragma once

#include "engine/dsp/Envelope.h"

#include <juce_graphics/juce_graphics.h>

#include <vector>

// The curve editor's geometry without a component: the plot inside the component, the visible time
// window with its zoom and pan rules, the mappings between curve coordinates and pixels, the hit
// tests and the paths and grid lines that painting draws. All positions are in component pixels.

namespace curve_view
{
inline constexpr float plotLeft = 52.0f;
inline constexpr float plotTop = 14.0f;
inline constexpr float plotRightInset = 16.0f;
inline constexpr float plotBottomInset = 22.0f;

// The pitch axis is logarithmic and shows the transposed frequency.
inline constexpr float lowestShownHz = 20.0f;
inline constexpr float highestShownHz = 4000.0f;

inline constexpr float pointHitRadius = 9.0f;
inline constexpr float handleHitRadius = 7.0f;
// The marks as drawn: a point's circle (or a locked point's square, this far from its centre on
// each side) and a handle's dot.
inline constexpr float pointMarkRadius = 5.5f;
inline constexpr float handleMarkRadius = 2.5f;

// Pitch points may lie beyond the end of the kick after the length was shortened; those are neither
// drawn, hit nor selected.
inline constexpr float lastShownTime = 1.0001f;
// Points and handles this far outside the plot's left or right edge still count as on it, so that
// the curve's ends, which lie on the edges, survive float noise in the view window. A tolerance in
// time would reach far into the label column when zoomed in.
inline constexpr float edgeTolerancePx = 0.5f;

inline constexpr float narrowestViewWidth = 0.004f;
inline constexpr float zoomedBelowWidth = 0.999f;

inline constexpr float zoomBarHeight = 5.0f;
inline constexpr float zoomBarGap = 1.0f;
inline constexpr float narrowestThumb = 14.0f;

inline constexpr double waveformPointsPerPixel = 3.0;
// A column with this many turns of the waveform (maxima and minima) holds more than a cycle.
inline constexpr int denseColumnTurns = 2;
} // namespace curve_view

// How values map to heights: 0..1 linear, or pitch on the logarithmic axis after transposition.
struct ValueAxis
{
    bool pitch = false;
    float transpose = 1.0f; // 2^(pitchOffset / 12)

    static ValueAxis linear() { return {}; }
    static ValueAxis forPitch(float pitchOffsetSemitones);
};

class CurveView
{
public:
    void setComponentSize(float width, float height);

    float getViewStart() const { return viewStart; }
    float getViewEnd() const { return viewEnd; }
    float getViewWidth() const { return viewEnd - viewStart; }
    bool isZoomed() const { return getViewWidth() < curve_view::zoomedBelowWidth; }

    float plotWidth() const { return pw; }
    float plotHeight() const { return ph; }
    float plotBottom() const { return curve_view::plotTop + ph; }
    float plotRight() const { return curve_view::plotLeft + pw; }
    // A component at most 68 px wide or 36 px high has no plot: nothing is drawn or hit there.
    bool hasPlot() const { return pw > 0.0f && ph > 0.0f; }
    juce::Rectangle<float> plotBounds() const { return {curve_view::plotLeft, curve_view::plotTop, pw, ph}; }

    float timeToX(float t) const;
    float xToTime(float x) const;
    float valueToY(float v, const ValueAxis& axis) const;
    float yToValue(float y, const ValueAxis& axis) const;

    juce::Rectangle<float> zoomBarBounds() const;
    juce::Rectangle<float> zoomThumbBounds() const;
    // The strip around the zoom bar where a press grabs it.
    bool isInZoomBarGrabArea(juce::Point<float> position) const;
    // Above the zoom bar: on the plot or on the curve drawn along its bottom edge.
    bool liesAboveZoomBar(float y) const { return y < zoomBarBounds().getY(); }

    // A point at time t is drawn and can be hit: it lies within the kick and on the plot.
    bool showsPointAt(float t) const;
    // Something centred at x lies on the plot, left to right.
    bool showsX(float x) const;

    // View changes. The window keeps a width of 0.004 to 1 inside [0, 1].
    void zoomAround(float anchorTime, float factor);
    void panBy(float delta);
    void reset();
    // Mouse wheel at the given x: zooms (wheel up zooms in) or, with Shift or a mostly horizontal
    // gesture, pans by half the window per unit.
    void applyWheel(float mouseX, float deltaX, float deltaY, bool shiftHeld);
    void applyMagnify(float mouseX, float scale);
    // Zoom bar drag: the thumb follows the mouse, keeping the grab offset.
    void moveThumbTo(float mouseX, float grabOffset);

private:
    float pw = 0.0f, ph = 0.0f;
    float viewStart = 0.0f, viewEnd = 1.0f;
};

float pitchTransposeFactor(float pitchOffsetSemitones);

// The curvature handle of segment i sits on the curve at the middle of the segment's time span.
juce::Point<float> curveHandlePosition(const Envelope& curve, size_t segment, const CurveView& view,
                                       const ValueAxis& axis);
// Segment i has a handle on the plot: it ends within the kick and its handle lies on the plot.
bool showsCurveHandle(const Envelope& curve, size_t segment, const CurveView& view, const ValueAxis& axis);

// How far from a point or handle a position still reaches it: within the hit radius, or only on
// the mark as drawn.
enum class HitReach
{
    hitRadius,
    drawnMark
};

// A point or handle shown on the plot that the position reaches, and how far from it it lies.
struct CurveHit
{
    int index = -1;
    float distance = 0.0f;

    bool found() const { return index >= 0; }
};

// The nearest shown point (or, for handles, the nearest handle of a shown segment) that the position
// reaches; an exact tie goes to the higher index. None when nothing is reached.
CurveHit nearestPoint(const Envelope& curve, juce::Point<float> position, const CurveView& view,
                      const ValueAxis& axis, HitReach reach = HitReach::hitRadius);
CurveHit nearestCurveHandle(const Envelope& curve, juce::Point<float> position, const CurveView& view,
                            const ValueAxis& axis, HitReach reach = HitReach::hitRadius);

// Index of the point, or of the segment whose handle, lies nearest within its hit radius; -1 for none.
int hitTestPoint(const Envelope& curve, juce::Point<float> position, const CurveView& view,
                 const ValueAxis& axis);
int hitTestCurveHandle(const Envelope& curve, juce::Point<float> position, const CurveView& view,
                       const ValueAxis& axis);

// The preview waveform over the visible window, in the vertical middle of the plot. Where a pixel
// column holds more than about one cycle, a line through a few samples per column would alias into
// bands that are not in the sound: there the picture is the column's span from its lowest to its
// highest sample (`band`, filled). Elsewhere it is a line through about three samples per column
// (`line`, stroked), reaching one step past the ends of each stretch it covers.
struct WaveformPaths
{
    juce::Path line;
    juce::Path band;

    bool isEmpty() const { return line.isEmpty() && band.isEmpty(); }
    juce::Rectangle<float> getBounds() const;
};

// Empty without a plot, samples or a kick length.
WaveformPaths buildWaveformPaths(const CurveView& view, const float* samples, int numSamples,
                                 float lengthSeconds, double sampleRate);
// The curve read once per pixel column of the plot.
juce::Path buildCurvePath(const CurveView& view, const Envelope& curve, const ValueAxis& axis);

struct TimeGridLine
{
    int x;
    juce::String label;
};

struct ValueGridLine
{
    int y;
    juce::String label;
};

// Grid step in ms for the visible window: the finest step that gives at most 12 lines.
double timeGridStepMs(float viewWidth, float lengthMs);
std::vector<TimeGridLine> timeGridLines(const CurveView& view, float lengthMs);
// Octaves of C on the pitch curve, quarters in percent elsewhere.
std::vector<ValueGridLine> valueGridLines(const CurveView& view, const ValueAxis& axis);

// "C3" for MIDI note 60; empty outside 0..127.
juce::String noteName(int midiNote);
// The hover label of a point: its shown value, its time in ms and whether it is locked.
juce::String pointLabelText(const EnvelopePoint& point, const ValueAxis& axis, float lengthMs);
