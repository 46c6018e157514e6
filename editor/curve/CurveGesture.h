#pragma once

#include "editor/curve/CurveEditing.h"
#include "editor/curve/CurveView.h"

#include <optional>
#include <vector>

// A mouse gesture in the curve editor without a component: what a press takes, and what each step
// of the drag that follows does, up to the release. EnvelopeEditor translates its mouse events
// into these calls, so the hit rules live here alone.

namespace curve_gesture
{
// How far a press may move and still be a click, as the framework counts clicks.
inline constexpr float clickSlopPx = 4.0f;
} // namespace curve_gesture

// What a press lands on.
struct PressTarget
{
    enum Kind
    {
        nothing, // empty plot or outside it
        point,
        handle, // a segment's curvature handle
        zoomBar
    };

    Kind kind = nothing;
    int index = -1; // the point, or the segment whose handle

    bool operator==(const PressTarget& other) const { return kind == other.kind && index == other.index; }
};

// The nearest point or handle within its hit radius takes the press; an exact tie goes to the
// higher index, and to a point over a handle. Zoomed in, within the zoom bar's strip a point or
// handle takes it only on its mark as drawn, and the bar takes the rest of the strip: the curve's
// ends lie on the plot's bottom corners, over the bar's ends.
PressTarget findPressTarget(const Envelope& curve, juce::Point<float> position, const CurveView& view,
                            const ValueAxis& axis);

struct CurveGesture
{
    enum Kind
    {
        none,
        pointDrag,
        handleDrag,
        rubberBand,
        zoomBarDrag
    };

    Kind kind = none;
    int index = -1;           // the grabbed point or segment
    juce::Point<float> start; // the mouse where the drag is measured from
    juce::Point<float> last;  // the mouse at the last step
    // The curve's points at the press, or at the last rebase: a point drag moves them from there.
    std::vector<EnvelopePoint> snapshot;
    PointSelection group;        // the points a point drag moves
    float startCurvature = 0.0f; // of the grabbed segment
    float grabOffset = 0.0f;     // mouse x minus the thumb's x
    juce::Rectangle<float> band; // the rubber band
    // Nothing moves until the mouse leaves the click slop: after a Shift press on a point (a click
    // toggles it) and after a press on the curve just above the zoom bar (a double-click there is
    // the curve's), so that a click changes nothing.
    bool waitsForDrag = false;
    bool togglesOnClick = false;

    bool active() const { return kind != none; }
    bool holdsPoint(int i) const { return kind == pointDrag && index == i; }
    bool holdsHandle(int i) const { return kind == handleDrag && index == i; }
};

// The gesture a press with the left or middle button begins, and the selection after the press: a
// press on an unselected point selects it alone (with Shift it waits for the release to toggle
// it), one on a selected point keeps the group, one on empty space starts a rubber band (emptying
// the selection without Shift). A press on the zoom bar's track outside the thumb centres the
// thumb there at the first step, which the editor makes at once.
struct PressOutcome
{
    CurveGesture gesture;
    PointSelection selection;
};
PressOutcome beginGesture(const PressTarget& target, const std::vector<EnvelopePoint>& points,
                          juce::Point<float> position, bool shift, PointSelection selection,
                          const CurveView& view);

struct DragInput
{
    juce::Point<float> position;
    bool shift = false;
    bool ctrl = false;
    bool alt = false;
    bool draggedBeyondClick = false; // the framework's own judgement
};

// What one step of a drag changed: the curve's points (to publish), the selection, the view.
struct DragOutcome
{
    std::optional<std::vector<EnvelopePoint>> points;
    std::optional<PointSelection> selection;
    bool viewMoved = false;
};
DragOutcome stepGesture(CurveGesture& gesture, const DragInput& input, const Envelope& curve,
                        const PointSelection& selection, CurveView& view, const ValueAxis& axis);

// The selection after the release: a Shift click on a point toggles it.
PointSelection endGesture(const CurveGesture& gesture, PointSelection selection);

// The curve under a gesture was published anew from elsewhere (a LENGTH change from the host
// rescales its times, the HARM or MIX knob its values): the drag goes on from the curve as it is
// now. False when it cannot, because the curve lost or gained points.
bool rebaseGesture(CurveGesture& gesture, const std::vector<EnvelopePoint>& published);
