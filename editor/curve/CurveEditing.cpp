/*
 * Edits envelope point lists without side effects: each helper takes the points and a selection of
 * indices and returns a new list or selection, leaving storage to the caller. A drag starts from a
 * snapshot taken when it began and recomputes each selected point from it with the mouse offset,
 * so steps do not add up; a point's time bounds come from its nearest unselected neighbours in
 * that snapshot. Deletion, counting and the menu share one rule for which points may go: never
 * index 0, the last only on the pitch curve, and only points inside the shown kick time. Curvature
 * drags fit a segment's bend to the mouse's value.
 */
#include "editor/curve/CurveEditing.h"

#include <algorithm>
#include <cmath>

using namespace curve_editing;

namespace
{
bool isSelected(const PointSelection& selection, int index)
{
    return selection.count(index) != 0;
}

struct TimeLimits
{
    float lo, hi; // lo may exceed hi when the staying neighbours are closer than two gaps
};

// The times a dragged point may take: clear of the nearest points that stay where they are.
TimeLimits timeLimits(const std::vector<EnvelopePoint>& snapshot, int numPoints,
                      const PointSelection& selection, int index)
{
    // With no staying point before it, the point stops one gap after time 0.
    float lo = neighbourGap;
    // Selected neighbours move along with the point, so only the nearest unselected one bounds it;
    // snapshot times 0, 0.2, 0.5, 0.9 with only point 2 selected give lo = 0.2 + gap and hi = 0.9
    // - gap, and with points 1 and 2 selected point 2 gets lo = 0 + gap.
    for (int j = index - 1; j >= 0; --j)
        if (!isSelected(selection, j))
        {
            lo = snapshot[(size_t) j].t + neighbourGap;
            break;
        }

    // The last point may reach time 1, every other one stops a gap short of it.
    float hi = index == numPoints - 1 ? 1.0f : 1.0f - neighbourGap;
    // Guards against a snapshot shorter than numPoints.
    const int count = std::min(numPoints, (int) snapshot.size());
    for (int j = index + 1; j < count; ++j)
        if (!isSelected(selection, j))
        {
            hi = snapshot[(size_t) j].t - neighbourGap;
            break;
        }
    return {lo, hi};
}

float limitTime(float t, TimeLimits limits)
{
    // When lo exceeds hi, lo wins because it is tested first.
    if (t < limits.lo)
        return limits.lo;
    return t > limits.hi ? limits.hi : t;
}
} // namespace

bool isDeletablePoint(int index, int numPoints, bool pitchCurve)
{
    // Index 0 is never deletable, the last index only on the pitch curve.
    return index >= 1 && index < numPoints && (pitchCurve || index < numPoints - 1);
}

bool liesWithinKick(const EnvelopePoint& point)
{
    // Points past the last shown time lie outside the kick and are never deleted or counted.
    return point.t <= curve_view::lastShownTime;
}

int countDeletable(const std::vector<EnvelopePoint>& points, const PointSelection& selection, bool pitchCurve)
{
    const int n = (int) points.size();
    return (int) std::count_if(
        selection.begin(), selection.end(),
        [&](int i) { return isDeletablePoint(i, n, pitchCurve) && liesWithinKick(points[(size_t) i]); });
}

bool samePoints(const std::vector<EnvelopePoint>& a, const std::vector<EnvelopePoint>& b)
{
    // The four-iterator form returns false for lists of different length; fields are compared
    // exactly, floats included.
    return std::equal(a.begin(), a.end(), b.begin(), b.end(),
                      [](const EnvelopePoint& p, const EnvelopePoint& q)
                      { return p.t == q.t && p.v == q.v && p.c == q.c && p.lock == q.lock && p.lp == q.lp; });
}

std::vector<EnvelopePoint> dragSelectedPoints(const std::vector<EnvelopePoint>& current,
                                              const std::vector<EnvelopePoint>& snapshot,
                                              const PointSelection& selection, juce::Point<float> mouseOffset,
                                              const PointDragModifiers& modifiers, const CurveView& view,
                                              const ValueAxis& axis)
{
    auto points = current;
    const int n = (int) points.size();
    // fineFactor scales the raw offset for fine dragging.
    const float dx = modifiers.fineFactor * mouseOffset.x;
    const float dy = modifiers.fineFactor * mouseOffset.y;

    for (const int i : selection)
    {
        if (i < 0 || i >= n || i >= (int) snapshot.size())
            continue;
        const auto& s = snapshot[(size_t) i];
        auto& p = points[(size_t) i];

        // The first point's time never moves, the last point's only on the pitch curve, and
        // valuesOnly holds every time.
        const bool timeMoves = i != 0 && (i != n - 1 || axis.pitch) && !modifiers.valuesOnly;
        if (timeMoves)
        {
            // The move is made in screen x and mapped back, so the view's own mapping applies; the
            // result is clamped to 0..1 and then to the neighbour limits.
            const float t = std::clamp(view.xToTime(view.timeToX(s.t) + dx), 0.0f, 1.0f);
            p.t = limitTime(t, timeLimits(snapshot, n, selection, i));
        }

        // Value moves likewise through screen y, against the axis's mapping.
        float v = view.yToValue(view.valueToY(s.v, axis) + dy, axis);
        if (axis.pitch && modifiers.snapToSemitones)
            v = snapToSemitone(v, axis.transpose);
        p.v = v;
    }
    return points;
}

float snapToSemitone(float hz, float transpose)
{
    // Rounds to the nearest MIDI note with A at 440 Hz as note 69, after applying transpose, and
    // divides it out again; 230 Hz at transpose 1 gives note 57.77, rounded to 58, which is 233.08
    // Hz.
    const float note = std::round(12.0f * std::log2(hz * transpose / 440.0f) + 69.0f);
    // A zero or negative product makes log2 non-finite, and hz is then returned unchanged.
    if (!std::isfinite(note))
        return hz;
    return 440.0f * std::pow(2.0f, (note - 69.0f) / 12.0f) / transpose;
}

float draggedCurvature(const Envelope& curve, int segment, float mouseY, float startCurvature,
                       float fineFactor, const CurveView& view, const ValueAxis& axis)
{
    float target = view.yToValue(mouseY, axis);
    if (axis.pitch)
        target = std::log(std::max(target, 1.0f)); // the pitch curve bends in ln(Hz)
    const float k = curve.fitCurvature((size_t) segment, target);
    // fineFactor moves only part of the way from the start curvature to the fitted one: start 0,
    // fit 0.8, factor 0.25 give 0.2; the result stays in -1..1.
    return std::clamp(startCurvature + (k - startCurvature) * fineFactor, -1.0f, 1.0f);
}

std::vector<EnvelopePoint> withoutSelectedPoints(const std::vector<EnvelopePoint>& points,
                                                 const PointSelection& selection, bool pitchCurve)
{
    std::vector<EnvelopePoint> kept;
    const int n = (int) points.size();
    // A point is kept unless it is deletable, selected and inside the kick at once; order is
    // preserved.
    for (int i = 0; i < n; ++i)
        if (!isDeletablePoint(i, n, pitchCurve) || !isSelected(selection, i) ||
            !liesWithinKick(points[(size_t) i]))
            kept.push_back(points[(size_t) i]);
    return kept;
}

PointSelection rubberBandSelection(const std::vector<EnvelopePoint>& points, juce::Rectangle<float> band,
                                   PointSelection selection, bool extend, const CurveView& view,
                                   const ValueAxis& axis)
{
    for (int i = 0; i < (int) points.size(); ++i)
    {
        const auto& p = points[(size_t) i];
        // Points outside the view are never added by the band; with extend they keep their earlier
        // state, without it they are dropped.
        if (view.showsPointAt(p.t) && band.contains(view.timeToX(p.t), view.valueToY(p.v, axis)))
            selection.insert(i);
        else if (!extend)
            selection.erase(i);
    }
    return selection;
}

PointSelection innerPointSelection(const std::vector<EnvelopePoint>& points)
{
    PointSelection selection;
    // First and last points are never included; for fewer than three points the loop does not run.
    for (int i = 1; i < (int) points.size() - 1; ++i)
        if (liesWithinKick(points[(size_t) i]))
            selection.insert(i);
    return selection;
}

std::vector<PointMenuItem> pointMenuItems(bool pitchCurve, int hitIndex, bool hitLocked, int deletableCount)
{
    std::vector<PointMenuItem> items;
    if (pitchCurve)
        items.push_back({phaseLockChoice, "Phase lock", hitIndex >= 1, hitIndex >= 0 && hitLocked});

    const juce::String deleteText =
        deletableCount <= 1 ? juce::String("Delete") : "Delete " + juce::String(deletableCount) + " points";
    items.push_back({deleteChoice, deleteText, deletableCount > 0, false});
    return items;
}
