/*
 * Maps a curve's normalised time and value to the plot's pixels and back, and builds from that
 * mapping what the curve editor draws and hit-tests. CurveView holds the plot's width and height,
 * taken from the component size less the margins, and the window viewStart..viewEnd of normalised
 * time that the plot shows. Zooming, panning, the wheel, magnify gestures and thumb drags move
 * that window, keeping its start at or above 0 and its end at or below 1. Hit tests, the curve and
 * waveform paths, the grid lines and the point labels read positions through timeToX and valueToY.
 * ValueAxis picks either a linear 0..1 axis or a logarithmic frequency axis scaled by the
 * transpose factor.
 */
#include "editor/curve/CurveView.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>

using namespace curve_view;

namespace
{
// A frequency's height on the pitch axis is its log distance from lowestShownHz divided by this
// value.
const float pitchAxisLogRange = std::log(highestShownHz / lowestShownHz);

// At most this many grid lines: a length far outside the parameter's range must not stall a paint.
constexpr int maxGridLines = 1000;

constexpr double timeGridStepsMs[] = {0.1, 0.2, 0.5, 1, 2, 5, 10, 20, 25, 50, 100, 200, 250, 500};
// timeGridStepMs takes the finest step that puts no more than this many lines across the window.
constexpr double maxTimeGridLines = 12.0;
// The length parameter and the view window carry float noise (600 ms reads 600.00006): grid lines
// that land on the window's edges within this much still count.
constexpr double gridSlack = 0.001;

constexpr int lowestGridNote = 24; // C0
constexpr int highestGridNote = 120;
constexpr int middleCOctave = 3;

// Clamps the transposed frequency to the shown range and returns its fraction of the log range.
// lowestShownHz maps to 0 and highestShownHz to 1, and their geometric mean sits at 0.5.
float limitedPitchRatio(float hz, float transpose)
{
    return std::log(std::clamp(hz * transpose, lowestShownHz, highestShownHz) / lowestShownHz) /
           pitchAxisLogRange;
}

int roundHalfToEven(double value)
{
    // In the default rounding mode nearbyint rounds halves to even, so 2.5 gives 2 and 3.5 gives
    // 4. Grid lines and cents therefore do not all lean one way.
    return (int) std::nearbyint(value);
}
} // namespace

ValueAxis ValueAxis::forPitch(float pitchOffsetSemitones)
{
    return {true, pitchTransposeFactor(pitchOffsetSemitones)};
}

float pitchTransposeFactor(float pitchOffsetSemitones)
{
    // Each 12 semitones doubles the factor: +12 gives 2 and -12 gives 0.5.
    return std::pow(2.0f, pitchOffsetSemitones / 12.0f);
}

void CurveView::setComponentSize(float width, float height)
{
    // A component smaller than its margins gives a zero-size plot, never a negative one.
    pw = std::max(std::max(width - plotLeft, 0.0f) - plotRightInset, 0.0f);
    ph = std::max(std::max(height - plotTop, 0.0f) - plotBottomInset, 0.0f);
}

float CurveView::timeToX(float t) const
{
    // The width floor keeps a zero-width window from dividing by zero. With a window of
    // 0.25..0.75, t = 0.5 lands at plotLeft + pw / 2.
    return plotLeft + (std::clamp(t, 0.0f, 1.0f) - viewStart) / std::max(getViewWidth(), 1.0e-6f) * pw;
}

float CurveView::xToTime(float x) const
{
    // x is clamped to the plot, so a mouse outside the plot reads as the window's nearest edge,
    // and a zero-width plot reads as the window's start.
    const float fraction = pw > 0.0f ? std::clamp((x - plotLeft) / pw, 0.0f, 1.0f) : 0.0f;
    return std::clamp(viewStart + getViewWidth() * fraction, 0.0f, 1.0f);
}

float CurveView::valueToY(float v, const ValueAxis& axis) const
{
    const float r = axis.pitch ? limitedPitchRatio(v, axis.transpose) : std::clamp(v, 0.0f, 1.0f);
    return plotBottom() - ph * r;
}

float CurveView::yToValue(float y, const ValueAxis& axis) const
{
    const float r = ph > 0.0f ? std::clamp((plotBottom() - y) / ph, 0.0f, 1.0f) : 0.0f;
    if (!axis.pitch)
        return r;
    // Inverts limitedPitchRatio. r = 0.5 gives the geometric mean of the shown range, which is
    // then divided by the transpose factor to get the stored pitch.
    return lowestShownHz * std::pow(highestShownHz / lowestShownHz, r) / axis.transpose;
}

juce::Rectangle<float> CurveView::zoomBarBounds() const
{
    return {plotLeft, plotBottom() + zoomBarGap, pw, zoomBarHeight};
}

juce::Rectangle<float> CurveView::zoomThumbBounds() const
{
    const float width = getViewWidth();
    const float thumbWidth = std::max(pw * width, narrowestThumb);
    // viewStart / (1 - width) is the window's share of its possible travel, and it places the
    // thumb along pw - thumbWidth. With a width of 0.25 and a start of 0.75 the share is 1, so the
    // thumb ends at the plot's right edge.
    const float x = width >= zoomedBelowWidth
                        ? plotLeft
                        : plotLeft + viewStart / std::max(1.0f - width, 1.0e-6f) * (pw - thumbWidth);
    return {x, plotBottom() + zoomBarGap, thumbWidth, zoomBarHeight};
}

bool CurveView::isInZoomBarGrabArea(juce::Point<float> position) const
{
    // The grab strip reaches 3 px up into the plot and 10 px below its bottom edge, over the gap
    // and the bar.
    constexpr float above = 3.0f, below = 10.0f;
    return position.x >= plotLeft && position.x < plotRight() && position.y >= plotBottom() - above &&
           position.y < plotBottom() + below;
}

bool CurveView::showsPointAt(float t) const
{
    // Points past lastShownTime are never shown. The others are shown when their x lies within
    // edgeTolerancePx of the plot.
    return t <= lastShownTime && showsX(timeToX(t));
}

bool CurveView::showsX(float x) const
{
    return x >= plotLeft - edgeTolerancePx && x <= plotRight() + edgeTolerancePx;
}

void CurveView::zoomAround(float anchorTime, float factor)
{
    if (std::isnan(anchorTime) || std::isnan(factor))
        return;

    const float width = getViewWidth();
    float newWidth = width * factor;
    // The negated >= also catches a NaN width, for example an infinite factor times a zero width,
    // which then takes the narrowest width.
    if (!(newWidth >= narrowestViewWidth))
        newWidth = narrowestViewWidth;
    else
        newWidth = std::min(newWidth, 1.0f);

    // rel keeps the anchor at the same fraction of the window. Window 0..1, anchor 0.5, factor
    // 0.5: the new width is 0.5, the start 0.25, so the window becomes 0.25..0.75 with the anchor
    // still centred.
    const float rel = width > 0.0f ? (anchorTime - viewStart) / width : 0.5f;
    float start = anchorTime - newWidth * rel;
    // A window pushed past either end is slid back inside 0..1, and the anchor gives way.
    if (start < 0.0f)
        start = 0.0f;
    else
        start = std::min(start, 1.0f - newWidth);

    viewStart = start;
    viewEnd = std::min(start + newWidth, 1.0f);
}

void CurveView::panBy(float delta)
{
    if (std::isnan(delta))
        return;

    const float width = getViewWidth();
    float start = viewStart + delta;
    if (start < 0.0f)
        start = 0.0f;
    else
        start = std::min(start, 1.0f - width);

    viewStart = start;
    viewEnd = std::min(start + width, 1.0f);
}

void CurveView::reset()
{
    viewStart = 0.0f;
    viewEnd = 1.0f;
}

void CurveView::applyWheel(float mouseX, float deltaX, float deltaY, bool shiftHeld)
{
    // Without Shift, a mostly vertical wheel zooms, and a positive deltaY narrows the window. A
    // deltaY of 0.5 gives a factor of 0.5, which halves the width.
    if (!shiftHeld && std::abs(deltaX) <= std::abs(deltaY))
    {
        if (std::abs(deltaY) < 1.0e-5f)
            return;
        zoomAround(xToTime(mouseX), std::pow(0.5f, 2.0f * deltaY));
        return;
    }

    // Otherwise the larger delta pans by half a window per unit. Width 0.2 and d = 1 move the
    // start back by 0.1.
    const float d = std::abs(deltaX) > std::abs(deltaY) ? deltaX : deltaY;
    panBy(-d * getViewWidth() * 0.5f);
}

void CurveView::applyMagnify(float mouseX, float scale)
{
    if (std::isnan(scale))
        return;
    // A scale above 1 zooms in. The 0.01 floor caps a single zoom out at 100 times, and zoomAround
    // then limits the width to 1.
    zoomAround(xToTime(mouseX), 1.0f / std::max(scale, 0.01f));
}

void CurveView::moveThumbTo(float mouseX, float grabOffset)
{
    const float width = getViewWidth();
    const float thumbWidth = std::max(pw * width, narrowestThumb);
    // Inverts zoomThumbBounds. The max with 1 avoids dividing by zero when the thumb fills the
    // bar. std::clamp passes a NaN through, hence the check that follows.
    const float fraction =
        std::clamp((mouseX - grabOffset - plotLeft) / std::max(pw - thumbWidth, 1.0f), 0.0f, 1.0f);
    if (std::isnan(fraction))
        return;
    viewStart = (1.0f - width) * fraction;
    viewEnd = std::min(viewStart + width, 1.0f);
}

juce::Point<float> curveHandlePosition(const Envelope& curve, size_t segment, const CurveView& view,
                                       const ValueAxis& axis)
{
    const auto& pts = curve.points;
    // The handle sits at the segment's middle time and on the curve's value there, so it follows
    // the curvature.
    const float mid = pts[segment].t + (pts[segment + 1].t - pts[segment].t) * 0.5f;
    return {view.timeToX(mid), view.valueToY(curve.valueAt(mid), axis)};
}

namespace
{
bool reachesPoint(const EnvelopePoint& point, juce::Point<float> offset, HitReach reach)
{
    // hitRadius reach is a circle. Mark reach follows the drawn shape, a square for a locked
    // point.
    if (reach == HitReach::hitRadius)
        return offset.getDistanceFromOrigin() < pointHitRadius;
    if (point.lock) // drawn as a square
        return std::abs(offset.x) < pointMarkRadius && std::abs(offset.y) < pointMarkRadius;
    return offset.getDistanceFromOrigin() < pointMarkRadius;
}

bool reachesHandle(juce::Point<float> offset, HitReach reach)
{
    return offset.getDistanceFromOrigin() <
           (reach == HitReach::hitRadius ? handleHitRadius : handleMarkRadius);
}

void takeIfNearer(CurveHit& best, int index, float distance)
{
    // Ascending indices: an equal distance hands the hit to the higher index.
    if (!best.found() || distance <= best.distance)
        best = {index, distance};
}
} // namespace

CurveHit nearestPoint(const Envelope& curve, juce::Point<float> position, const CurveView& view,
                      const ValueAxis& axis, HitReach reach)
{
    CurveHit best;
    if (!view.hasPlot())
        return best;
    for (size_t i = 0; i < curve.points.size(); ++i)
    {
        const auto& p = curve.points[i];
        // Hidden points, either past the kick or outside the window, cannot be hit.
        if (!view.showsPointAt(p.t))
            continue;
        const auto offset = position - juce::Point<float>(view.timeToX(p.t), view.valueToY(p.v, axis));
        if (reachesPoint(p, offset, reach))
            takeIfNearer(best, (int) i, offset.getDistanceFromOrigin());
    }
    return best;
}

CurveHit nearestCurveHandle(const Envelope& curve, juce::Point<float> position, const CurveView& view,
                            const ValueAxis& axis, HitReach reach)
{
    CurveHit best;
    if (!view.hasPlot())
        return best;
    for (size_t i = 0; i + 1 < curve.points.size(); ++i)
    {
        if (!showsCurveHandle(curve, i, view, axis))
            continue;
        const auto offset = position - curveHandlePosition(curve, i, view, axis);
        if (reachesHandle(offset, reach))
            takeIfNearer(best, (int) i, offset.getDistanceFromOrigin());
    }
    return best;
}

int hitTestPoint(const Envelope& curve, juce::Point<float> position, const CurveView& view,
                 const ValueAxis& axis)
{
    return nearestPoint(curve, position, view, axis).index;
}

bool showsCurveHandle(const Envelope& curve, size_t segment, const CurveView& view, const ValueAxis& axis)
{
    // A handle is shown only when its segment's end point lies within the kick and the handle's x
    // lies within the plot's tolerance.
    return segment + 1 < curve.points.size() && curve.points[segment + 1].t <= lastShownTime &&
           view.showsX(curveHandlePosition(curve, segment, view, axis).x);
}

int hitTestCurveHandle(const Envelope& curve, juce::Point<float> position, const CurveView& view,
                       const ValueAxis& axis)
{
    return nearestCurveHandle(curve, position, view, axis).index;
}

juce::Rectangle<float> WaveformPaths::getBounds() const
{
    if (line.isEmpty())
        return band.getBounds();
    if (band.isEmpty())
        return line.getBounds();
    return line.getBounds().getUnion(band.getBounds());
}

namespace
{
float waveformLevel(float sample)
{
    // Non-finite samples draw on the centre line, and levels beyond ±1 are clipped.
    return std::isfinite(sample) ? std::clamp(sample, -1.0f, 1.0f) : 0.0f;
}

// Builds a sub-path through points of rising x, leaving out each point that the straight line from
// the last point kept to a later one passes within the tolerance, as it does every point between.
class LineSimplifier
{
public:
    explicit LineSimplifier(juce::Path& target) : path(target) {}

    void add(juce::Point<float> point)
    {
        if (!started)
        {
            path.startNewSubPath(point);
            anchor = last = point;
            started = true;
            return;
        }
        const float dx = point.x - anchor.x;
        if (pending && dx > 0.0f)
        {
            // The kept slopes form a cone from the anchor. A point whose slope lies inside it can
            // be reached by one straight line that passes within the tolerance of every point
            // skipped so far.
            const float slope = (point.y - anchor.y) / dx;
            if (slope >= lowest && slope <= highest)
            {
                narrowTo(point, dx);
                last = point;
                return;
            }
        }
        if (pending)
        {
            // The last point becomes the new anchor, and the cone restarts from the incoming
            // point.
            path.lineTo(last); // the line from the anchor cannot reach this point: keep the last
            anchor = last;
        }
        pending = true;
        lowest = -std::numeric_limits<float>::infinity();
        highest = std::numeric_limits<float>::infinity();
        if (point.x - anchor.x > 0.0f)
            narrowTo(point, point.x - anchor.x);
        else
            lowest = highest = std::numeric_limits<float>::quiet_NaN(); // nothing may follow unkept
        last = point;
    }

    void finish()
    {
        if (pending)
            path.lineTo(last);
    }

private:
    void narrowTo(juce::Point<float> point, float dx)
    {
        // The tolerance turns into a slope band. Anchor (0, 0) and point (10, 1) give slopes from
        // 0.09 to 0.11.
        lowest = std::max(lowest, (point.y - tolerance - anchor.y) / dx);
        highest = std::min(highest, (point.y + tolerance - anchor.y) / dx);
    }

    static constexpr float tolerance = 0.1f; // pixels
    juce::Path& path;
    juce::Point<float> anchor, last;
    float lowest = 0.0f, highest = 0.0f;
    bool started = false, pending = false;
};

// What one pixel column of the plot holds of the waveform.
struct WaveformColumn
{
    int64_t first = 0, end = 0; // its samples
    float lowest = 0.0f, highest = 0.0f;
    bool dense = false;
};

WaveformColumn readColumn(const float* samples, int64_t first, int64_t end)
{
    WaveformColumn column{first, end};
    if (first >= end)
        return column;

    float previous = waveformLevel(samples[first]);
    column.lowest = column.highest = previous;
    // Counts changes of direction between samples. Flat steps keep the last direction, so levels
    // 0, 1, 1, 0, 1 make 2 turns.
    int turns = 0, direction = 0;
    for (int64_t i = first + 1; i < end; ++i)
    {
        const float level = waveformLevel(samples[i]);
        column.lowest = std::min(column.lowest, level);
        column.highest = std::max(column.highest, level);
        const int now = level > previous ? 1 : (level < previous ? -1 : 0);
        if (now != 0)
        {
            turns += direction != 0 && now != direction ? 1 : 0;
            direction = now;
        }
        previous = level;
    }
    column.dense = turns >= denseColumnTurns;
    return column;
}
} // namespace

WaveformPaths buildWaveformPaths(const CurveView& view, const float* samples, int numSamples,
                                 float lengthSeconds, double sampleRate)
{
    WaveformPaths paths;
    // Samples that stand for normalised time 0..1.
    const double n = (double) lengthSeconds * sampleRate;
    if (samples == nullptr || numSamples <= 0 || !view.hasPlot() || !std::isfinite(n) || !(n > 0.0))
        return paths;

    const double width = view.getViewWidth();
    const double pw = view.plotWidth();
    // Sampling every step-th sample gives about waveformPointsPerPixel points per pixel. The step
    // is at least 1 sample and at most numSamples.
    const double stepInSamples = width * n / (pw * waveformPointsPerPixel);
    const auto step = (int64_t) std::clamp(stepInSamples, 1.0, (double) numSamples);
    const float centre = view.plotHeight() * 0.5f + plotTop;
    // The waveform keeps 2 px clear of the plot's top and bottom.
    const float half = view.plotHeight() * 0.5f - 2.0f;
    const auto sampleAt = [&](double time)
    { return (int64_t) std::clamp(std::floor(time * n), 0.0, (double) numSamples); };
    const auto yOf = [&](float level) { return centre - level * half; };

    // A stretch of sparse columns: a line through every step-th sample, one step beyond each end.
    // Points that a straight line between their neighbours passes within a tenth of a pixel are
    // left out: a quiet tail would otherwise stack thousands of tiny segments on a few rows of
    // pixels, which costs the stroke milliseconds and shows nothing.
    const auto addLine = [&](int64_t first, int64_t end)
    {
        LineSimplifier line(paths.line);
        // Starting and ending one step beyond the stretch carries the line across its first and
        // last columns.
        for (int64_t i = std::max<int64_t>(0, first - step); i < numSamples && i <= end + step; i += step)
            line.add({view.timeToX((float) ((double) i / n)), yOf(waveformLevel(samples[i]))});
        line.finish();
    };
    // A stretch of dense columns: the outline of their spans, at least a pixel high.
    std::vector<WaveformColumn> stretch;
    const auto addBand = [&](int firstColumn)
    {
        for (size_t k = 0; k < stretch.size(); ++k)
        {
            const float x = plotLeft + (float) (firstColumn + (int) k);
            // The top is held at least 1 px above the lowest level's y, so a near-flat dense
            // column still shows.
            const float top = std::min(yOf(stretch[k].highest), yOf(stretch[k].lowest) - 1.0f);
            if (k == 0)
                paths.band.startNewSubPath(x, top);
            else
                paths.band.lineTo(x, top);
            paths.band.lineTo(x + 1.0f, top);
        }
        // Returns along the lowest levels in reverse column order to close the outline.
        for (size_t k = stretch.size(); k-- > 0;)
        {
            const float x = plotLeft + (float) (firstColumn + (int) k);
            paths.band.lineTo(x + 1.0f, yOf(stretch[k].lowest));
            paths.band.lineTo(x, yOf(stretch[k].lowest));
        }
        paths.band.closeSubPath();
    };

    // Rounding up covers a fractional last pixel column.
    const int columns = std::max(1, (int) std::ceil(pw));
    int runStart = 0;
    bool runDense = false;
    int64_t runFirstSample = 0;
    const auto finishRun = [&](int endColumn, int64_t endSample)
    {
        if (runDense)
            addBand(runStart);
        else
            addLine(runFirstSample, endSample);
        stretch.clear();
        runStart = endColumn;
    };

    for (int c = 0; c < columns; ++c)
    {
        const int64_t first = sampleAt(view.getViewStart() + width * c / pw);
        // The last column ends at pw, so a fractional plot width does not read past the window's
        // end.
        const int64_t end = sampleAt(view.getViewStart() + width * std::min(c + 1.0, pw) / pw);
        const auto column = readColumn(samples, first, end);
        // When density flips, the run so far ends at this column's first sample.
        if (c > 0 && column.dense != runDense)
            finishRun(c, first);
        // The column that starts a run sets whether it is dense and where its samples begin.
        if (c == runStart)
        {
            runDense = column.dense;
            runFirstSample = first;
        }
        if (runDense)
            stretch.push_back(column);
    }
    // The final run ends at the window's last sample.
    finishRun(columns, sampleAt(view.getViewEnd()));
    return paths;
}

juce::Path buildCurvePath(const CurveView& view, const Envelope& curve, const ValueAxis& axis)
{
    juce::Path path;
    if (!view.hasPlot())
        return path;

    const float pw = view.plotWidth();
    // One point per whole pixel, with i from 0 to columns, so the path spans columns + 1 points.
    const int columns = (int) pw;
    path.preallocateSpace(3 * (columns + 1));
    // Column times rise, so the reader resumes its segment search where the previous column left it.
    EnvelopeReader reader(curve);
    for (int i = 0; i <= columns; ++i)
    {
        const float t = std::clamp(
            view.getViewStart() + view.getViewWidth() * std::clamp((float) i / pw, 0.0f, 1.0f), 0.0f, 1.0f);
        const juce::Point<float> point(plotLeft + (float) i, view.valueToY(reader.read(t), axis));
        if (i == 0)
            path.startNewSubPath(point);
        else
            path.lineTo(point);
    }
    return path;
}

double timeGridStepMs(float viewWidth, float lengthMs)
{
    // Takes the smallest step that gives no more than 12 lines. A full view of 600 ms rejects 25
    // ms (24 lines) and takes 50 ms (12 lines). If no step fits, the largest one is used.
    for (const double step : timeGridStepsMs)
        if ((double) viewWidth * lengthMs / step <= maxTimeGridLines + gridSlack)
            return step;
    return timeGridStepsMs[std::size(timeGridStepsMs) - 1];
}

std::vector<TimeGridLine> timeGridLines(const CurveView& view, float lengthMs)
{
    std::vector<TimeGridLine> lines;
    if (!view.hasPlot() || !std::isfinite(lengthMs) || !(lengthMs > 0.0f))
        return lines;

    const double step = timeGridStepMs(view.getViewWidth(), lengthMs);
    // Steps below 1 ms need one decimal, for example 0.5.
    const int decimals = step < 1.0 ? 1 : 0;
    const double lastMs = (double) view.getViewEnd() * lengthMs + gridSlack;
    // The first line falls on the first multiple of the step at or after the window's start, with
    // slack for float noise.
    const double firstMs =
        std::max(0.0, std::ceil((double) view.getViewStart() * lengthMs / step - gridSlack) * step);
    for (double m = firstMs; m <= lastMs && (int) lines.size() < maxGridLines; m += step)
    {
        juce::String label(m, decimals);
        if (m + step > lastMs)
            label << " ms"; // the last line of the window
        lines.push_back({roundHalfToEven(view.timeToX((float) (m / lengthMs))), label});
    }
    return lines;
}

std::vector<ValueGridLine> valueGridLines(const CurveView& view, const ValueAxis& axis)
{
    std::vector<ValueGridLine> lines;
    if (axis.pitch)
    {
        for (int note = lowestGridNote; note <= highestGridNote; note += 12)
        {
            // Equal temperament from 440 Hz at MIDI note 69. The loop visits every C from note 24
            // to note 120, one octave apart.
            const float hz = 440.0f * std::pow(2.0f, (float) (note - 69) / 12.0f);
            if (hz < lowestShownHz || hz > highestShownHz)
                continue;
            lines.push_back({roundHalfToEven(view.valueToY(hz, axis)), noteName(note)});
        }
        return lines;
    }

    for (int quarter = 0; quarter <= 4; ++quarter)
        lines.push_back({roundHalfToEven(view.valueToY((float) quarter * 0.25f, axis)),
                         juce::String(quarter * 25) + " %"});
    return lines;
}

juce::String noteName(int midiNote)
{
    // The arguments ask for sharps and an octave number, with middle C (note 60) named in octave
    // 3.
    return juce::MidiMessage::getMidiNoteName(midiNote, true, true, middleCOctave);
}

juce::String pointLabelText(const EnvelopePoint& point, const ValueAxis& axis, float lengthMs)
{
    juce::String text;
    if (axis.pitch)
    {
        const float hz = point.v * axis.transpose;
        text << juce::String(hz, 1) << " Hz";
        // 452 Hz gives a midi value of about 69.47, so note 69 and +47 ct.
        const float midi = 12.0f * std::log2(hz / 440.0f) + 69.0f;
        // Frequencies too low or high for a MIDI note get no note name.
        const int note = std::isfinite(midi) && std::abs(midi) < 1000.0f ? roundHalfToEven(midi) : -1;
        const auto name = noteName(note);
        if (name.isNotEmpty())
        {
            const int cents = roundHalfToEven((midi - (float) note) * 100.0f);
            text << "  " << name;
            if (cents != 0)
                text << " " << (cents > 0 ? "+" : "") << juce::String(cents) << " ct";
        }
    }
    else
    {
        const float percent = std::round(point.v * 100.0f);
        // The value is clamped before the cast so that a huge value still fits an int.
        text << juce::String(std::isfinite(percent) ? (int) std::clamp(percent, -1.0e6f, 1.0e6f) : 0) << " %";
    }

    // The point's time in ms is its normalised time scaled by the kick's length.
    const float ms = lengthMs * point.t;
    text << "   " << juce::String(std::isfinite(ms) ? (int) std::clamp(ms, -1.0e6f, 1.0e6f) : 0) << " ms";
    if (point.lock)
        text << "   locked";
    return text;
}
