#pragma once

#include "editor/curve/CurveView.h"

#include <set>
#include <vector>

// The curve editor's editing rules without a component: point drags with their limits and
// modifiers, curvature drags, deletion, the rubber band and the point menu's items.

using PointSelection = std::set<int>;

namespace curve_editing
{
// Dragged points keep this distance in normalised time from the points that stay.
inline constexpr float neighbourGap = 0.002f;
inline constexpr float fineDragFactor = 0.2f;
// Double-click insertion keeps new points off the curve's two ends.
inline constexpr float firstInsertTime = 0.001f;
inline constexpr float lastInsertTime = 0.999f;
} // namespace curve_editing

// The first point is never deleted; the last one only on the pitch curve, where it sets the end pitch.
bool isDeletablePoint(int index, int numPoints, bool pitchCurve);
// A point beyond the end of the kick is not shown, so nothing selects, moves or deletes it.
bool liesWithinKick(const EnvelopePoint& point);
// The selected points that a deletion removes.
int countDeletable(const std::vector<EnvelopePoint>& points, const PointSelection& selection,
                   bool pitchCurve);

bool samePoints(const std::vector<EnvelopePoint>& a, const std::vector<EnvelopePoint>& b);

struct PointDragModifiers
{
    float fineFactor = 1.0f;      // 0.2 while Ctrl is held
    bool valuesOnly = false;      // Shift: times stay
    bool snapToSemitones = false; // Alt on the pitch curve
};

// The points after a drag by `mouseOffset` pixels since the press: every selected point that still
// exists moves from where it lay in `snapshot`, the others stay.
std::vector<EnvelopePoint> dragSelectedPoints(const std::vector<EnvelopePoint>& current,
                                              const std::vector<EnvelopePoint>& snapshot,
                                              const PointSelection& selection, juce::Point<float> mouseOffset,
                                              const PointDragModifiers& modifiers, const CurveView& view,
                                              const ValueAxis& axis);

// The stored pitch whose transposed frequency is the nearest equal-tempered semitone.
float snapToSemitone(float hz, float transpose);

// Curvature of `segment` while its handle is dragged to mouseY, from `startCurvature` at the press.
float draggedCurvature(const Envelope& curve, int segment, float mouseY, float startCurvature,
                       float fineFactor, const CurveView& view, const ValueAxis& axis);

// The points without the selected ones, keeping those that are never deleted and those beyond the
// end of the kick.
std::vector<EnvelopePoint> withoutSelectedPoints(const std::vector<EnvelopePoint>& points,
                                                 const PointSelection& selection, bool pitchCurve);

// Points shown inside the band (left and top edges included) join the selection; the others leave
// it unless the selection is being extended.
PointSelection rubberBandSelection(const std::vector<EnvelopePoint>& points, juce::Rectangle<float> band,
                                   PointSelection selection, bool extend, const CurveView& view,
                                   const ValueAxis& axis);

// Every point but the first and the last, of those within the kick.
PointSelection innerPointSelection(const std::vector<EnvelopePoint>& points);

enum PointMenuChoice
{
    phaseLockChoice = 1,
    deleteChoice = 2
};

struct PointMenuItem
{
    int id;
    juce::String text;
    bool enabled;
    bool ticked;
};

// The point menu for a right-click on point `hitIndex` (-1 for none): "Phase lock" on the pitch
// curve only, and "Delete" naming the number of points it removes, disabled when it removes none.
std::vector<PointMenuItem> pointMenuItems(bool pitchCurve, int hitIndex, bool hitLocked, int deletableCount);
