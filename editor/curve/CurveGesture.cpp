/*
 * Turns a press and the drag that follows into new points, a new selection or a moved view, with
 * no component involved. findPressTarget picks what the press lands on, and beginGesture builds
 * the CurveGesture and the selection that holds after the press. stepGesture runs on each mouse
 * move and returns what changed, and endGesture settles a Shift click at the release.
 * rebaseGesture lets a point or handle drag go on after the curve is published anew. The gesture's
 * snapshot, start and last positions are the state these calls share, so every call after the
 * press needs the same gesture object.
 */
#include "editor/curve/CurveGesture.h"

using namespace curve_gesture;

PressTarget findPressTarget(const Envelope& curve, juce::Point<float> position, const CurveView& view,
                            const ValueAxis& axis)
{
    // On the zoom bar's strip, points and handles are reached only on their drawn marks, so the
    // rest of the strip falls to the bar.
    const bool onBarStrip = view.isZoomed() && view.isInZoomBarGrabArea(position);
    const auto reach = onBarStrip ? HitReach::drawnMark : HitReach::hitRadius;
    const auto point = nearestPoint(curve, position, view, axis, reach);
    const auto handle = nearestCurveHandle(curve, position, view, axis, reach);

    // The <= gives a point the press over a handle at exactly the same distance.
    if (point.found() && (!handle.found() || point.distance <= handle.distance))
        return {PressTarget::point, point.index};
    if (handle.found())
        return {PressTarget::handle, handle.index};
    return {onBarStrip ? PressTarget::zoomBar : PressTarget::nothing, -1};
}

PressOutcome beginGesture(const PressTarget& target, const std::vector<EnvelopePoint>& points,
                          juce::Point<float> position, bool shift, PointSelection selection,
                          const CurveView& view)
{
    CurveGesture g;
    g.index = target.index;
    g.start = g.last = position;

    switch (target.kind)
    {
    case PressTarget::point:
        g.kind = CurveGesture::pointDrag;
        g.snapshot = points;
        // With Shift the release decides: a click toggles the point, a drag moves values only
        // and leaves the selection as it was.
        g.togglesOnClick = g.waitsForDrag = shift;
        // Without Shift, pressing an unselected point makes it the whole selection. With Shift,
        // the selection stays as it is until the release.
        if (!shift && selection.count(target.index) == 0)
            selection = {target.index};
        // A Shift press on an unselected point drags that point alone, so the group differs from
        // the selection here.
        g.group = selection.count(target.index) != 0 ? selection : PointSelection{target.index};
        break;

    case PressTarget::handle:
        g.kind = CurveGesture::handleDrag;
        g.snapshot = points;
        // A segment's curvature is stored on its first point, and the handle's index is that
        // point's index.
        g.startCurvature = points[(size_t) target.index].c;
        break;

    case PressTarget::zoomBar:
    {
        g.kind = CurveGesture::zoomBarDrag;
        const auto thumb = view.zoomThumbBounds();
        // Outside the thumb, the offset is half the thumb's width, so the first step centres the
        // thumb under the mouse.
        g.grabOffset = thumb.contains(position) ? position.x - thumb.getX() : thumb.getWidth() * 0.5f;
        g.waitsForDrag = view.liesAboveZoomBar(position.y);
        break;
    }

    case PressTarget::nothing:
        g.kind = CurveGesture::rubberBand;
        g.band = {position.x, position.y, 0.0f, 0.0f};
        if (!shift)
            selection.clear();
        break;
    }
    return {std::move(g), std::move(selection)};
}

DragOutcome stepGesture(CurveGesture& gesture, const DragInput& input, const Envelope& curve,
                        const PointSelection& selection, CurveView& view, const ValueAxis& axis)
{
    DragOutcome outcome;
    if (gesture.waitsForDrag)
    {
        // Waiting ends when the framework reports a drag or the mouse is clickSlopPx (4 px) or
        // more from the press. A 3 px wobble stays a click.
        if (!input.draggedBeyondClick && input.position.getDistanceFrom(gesture.start) < clickSlopPx)
            return outcome;
        gesture.waitsForDrag = false;
        // Once the drag has begun, the release no longer toggles the point.
        gesture.togglesOnClick = false;
    }
    gesture.last = input.position;
    const float fineFactor = input.ctrl ? curve_editing::fineDragFactor : 1.0f;

    switch (gesture.kind)
    {
    case CurveGesture::zoomBarDrag:
        view.moveThumbTo(input.position.x, gesture.grabOffset);
        outcome.viewMoved = true;
        break;

    case CurveGesture::rubberBand:
        // A rectangle built from the two corners has a positive size in any drag direction, so
        // dragging up and left works too.
        gesture.band = juce::Rectangle<float>(gesture.start, input.position);
        outcome.selection =
            rubberBandSelection(curve.points, gesture.band, selection, input.shift, view, axis);
        break;

    case CurveGesture::pointDrag:
    {
        const PointDragModifiers modifiers{fineFactor, input.shift, input.alt};
        // The offset is measured from the start and applied to the snapshot, not added step by
        // step, so the steps do not pile up error.
        outcome.points = dragSelectedPoints(curve.points, gesture.snapshot, gesture.group,
                                            input.position - gesture.start, modifiers, view, axis);
        break;
    }

    case CurveGesture::handleDrag:
        // The segment may have gone with points deleted meanwhile.
        if (gesture.index + 1 < (int) curve.points.size())
        {
            auto bent = curve.points;
            bent[(size_t) gesture.index].c = draggedCurvature(curve, gesture.index, input.position.y,
                                                              gesture.startCurvature, fineFactor, view, axis);
            outcome.points = std::move(bent);
        }
        break;

    case CurveGesture::none:
        break;
    }
    return outcome;
}

PointSelection endGesture(const CurveGesture& gesture, PointSelection selection)
{
    // erase returns 0 when the point was not selected, so the insert turns a missing point into a
    // selected one. Either way, the click flips it.
    if (gesture.kind == CurveGesture::pointDrag && gesture.togglesOnClick &&
        selection.erase(gesture.index) == 0)
        selection.insert(gesture.index);
    return selection;
}

bool rebaseGesture(CurveGesture& gesture, const std::vector<EnvelopePoint>& published)
{
    if (gesture.kind != CurveGesture::pointDrag && gesture.kind != CurveGesture::handleDrag)
        return true; // the view and the rubber band read the curve as it is at each step
    // A change in the number of points leaves snapshot indices and the group pointing at other
    // points.
    if (published.size() != gesture.snapshot.size())
        return false;
    // The points stand where the last step put them, as the processor has them now.
    gesture.snapshot = published;
    // Later offsets count from the last mouse position, where the published points already stand,
    // so the next step adds no jump.
    gesture.start = gesture.last;
    return true;
}
