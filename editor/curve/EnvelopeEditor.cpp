/*
 * Shows one curve of the kick's envelope set in a component, lets mouse and keys edit it, and
 * paints it over cached layers. The editor edits a local copy of the processor's published set;
 * followPublishedCurves adopts a newer set before each press, drag, key or menu step, and every
 * edit goes through applyPoints, which may push an undo snapshot and then commits the whole set
 * back. Geometry comes from the CurveView, press targets and drag steps from findPressTarget,
 * beginGesture, stepGesture and endGesture, whose results replace the gesture and selection state.
 * Painting reuses a grid image and a backdrop image until their inputs change, then draws the
 * curve, handles, points and rubber band live.
 */
#include "editor/curve/EnvelopeEditor.h"

#include "editor/controls/KickLookAndFeel.h"
#include "engine/processor/TamberloProcessor.h"

#include <algorithm>
#include <cmath>

using namespace curve_view;

namespace
{
// Replaces the top byte of an ARGB colour with the given alpha, e.g. withAlpha(0xff123456, 0x99)
// gives 0x99123456.
constexpr juce::uint32 withAlpha(juce::uint32 argb, juce::uint32 alpha)
{
    return (alpha << 24) | (argb & 0x00ffffffu);
}

// The curve editor's colours, from the palette.
constexpr juce::uint32 backgroundColour = Palette::wellColour;
constexpr juce::uint32 gridLineColour = withAlpha(Palette::outlineColour, 0x99);
constexpr juce::uint32 gridTextColour = withAlpha(Palette::mutedTextColour, 0xcc);
constexpr juce::uint32 zoomTextColour = Palette::mutedTextColour;
constexpr juce::uint32 zoomTrackColour = withAlpha(Palette::outlineColour, 0x80);
constexpr juce::uint32 zoomThumbColour = withAlpha(Palette::accentColour, 0xd9);
constexpr juce::uint32 zoomThumbDraggedColour = Palette::textColour;
constexpr juce::uint32 waveformColour = withAlpha(Palette::textColour, 0x6b);
constexpr juce::uint32 referenceCurveColour = withAlpha(Palette::mutedTextColour, 0x59);
constexpr juce::uint32 curveColour = Palette::accentColour;
constexpr juce::uint32 handleColour = withAlpha(Palette::accentColour, 0xb2);
constexpr juce::uint32 activeColour = Palette::textColour; // hovered, dragged or selected
constexpr juce::uint32 lockGuideColour = withAlpha(Palette::accentColour, 0x40);
constexpr juce::uint32 pointFillColour = Palette::wellColour;
constexpr juce::uint32 labelBoxColour = Palette::panelColour;
constexpr juce::uint32 labelTextColour = Palette::textColour;
constexpr juce::uint32 rubberBandFillColour = withAlpha(Palette::accentColour, 0x1f);
constexpr juce::uint32 rubberBandOutlineColour = withAlpha(Palette::accentColour, 0x99);

constexpr float gridFontHeight = 9.5f;
constexpr float labelFontHeight = 11.0f;
constexpr float pointOutlineThickness = 1.6f;
// Guide lines under locked points help with a few locks and clutter the plot with more.
constexpr int maxLockGuides = 6;

// Pixels below the plot bottom past which a double-click resets the view.
constexpr float viewResetBelowPlot = 6.0f;

// Arrow keys pan by this fraction of the window's width; the zoom keys pass these factors to
// zoomAround about the window's centre.
constexpr float keyPanFraction = 0.1f;
constexpr float keyZoomInFactor = 0.5f;
constexpr float keyZoomOutFactor = 2.0f;

// Floor for the length given to lockPointPhase, so a very short or zero length parameter still
// gives a usable span.
constexpr float minLockLengthSeconds = 0.01f;

// Any index but those of the pitch, amp, dist and harm curves shows the click-amp curve.
int shownCurveIndex(int index)
{
    return index == pitchCurve || index == ampCurve || index == distCurve || index == harmCurve
               ? index
               : clickAmpCurve;
}

// True only when none of Shift, Command, Ctrl or Alt is held; the plain Delete, Escape and arrow
// bindings require it.
bool withoutShiftCtrlAlt(const juce::ModifierKeys& mods)
{
    return !mods.isShiftDown() && !mods.isCommandDown() && !mods.isCtrlDown() && !mods.isAltDown();
}
} // namespace

EnvelopeEditor::EnvelopeEditor(TamberloProcessor& p) : processor(p)
{
    // Opaque because paint covers the whole component, with the background or with the backdrop
    // image; keyboard focus is wanted for the key bindings.
    setOpaque(true);
    setWantsKeyboardFocus(true);
    syncFromProcessor();
}

EnvelopeEditor::~EnvelopeEditor() = default;

//==== Link to the processor ===========================================================================

Envelope& EnvelopeEditor::currentEnvelope()
{
    // Edits go to this local copy; the processor sees them only through commitEdit.
    return envelopes.curve(shownCurveIndex(curveIndex));
}

const Envelope& EnvelopeEditor::getCurrentEnvelope() const
{
    // The const_cast only reuses the non-const lookup; nothing is modified through it.
    return const_cast<EnvelopeEditor*>(this)->currentEnvelope();
}

void EnvelopeEditor::setCurveIndex(int index)
{
    curveIndex = index;
    selection.clear();
    // A drag under way belongs to the curve that was shown.
    gesture = {};
    syncFromProcessor();
}

void EnvelopeEditor::setWaveform(const juce::AudioBuffer<float>& buffer, float lengthSeconds,
                                 double sampleRate)
{
    // The buffer is copied so the path can be rebuilt on every later view change without the
    // caller's buffer.
    waveform.makeCopyOf(buffer);
    waveformLengthSeconds = lengthSeconds;
    waveformSampleRate = sampleRate;
    rebuildWaveformPath();
}

void EnvelopeEditor::syncFromProcessor()
{
    // Unlike followPublishedCurves alone, this always repaints, even when nothing new was
    // published.
    followPublishedCurves();
    repaint();
}

void EnvelopeEditor::followPublishedCurves()
{
    // When the handle equals followedSet nothing has been published since the last follow, and the
    // local set, selection and hover stay as they are.
    auto published = processor.getEnvelopes();
    if (published == followedSet)
        return;
    // The editor's own steps are followed as they are published, so a shown curve that differs
    // from the local one was changed elsewhere (undo, redo, a preset, INIT, an import, the length).
    const bool changedElsewhere =
        !samePoints(published->curve(shownCurveIndex(curveIndex)).points, getCurrentEnvelope().points);
    // The whole set is adopted either way, so curves that are not shown follow too.
    envelopes = *published;
    followedSet = std::move(published);
    if (!changedElsewhere)
        return;
    // A drag goes on over the curve as it is now; otherwise the selected, hovered and dragged
    // indices would name other points.
    if (gesture.active() && rebaseGesture(gesture, getCurrentEnvelope().points))
        return;
    // The drag could not be carried over, or none was running: every index into the old points is
    // dropped.
    selection.clear();
    hoverPoint = -1;
    hoverHandle = -1;
    gesture = {};
}

void EnvelopeEditor::commitEdit()
{
    // Points are put in time order before publishing, since an edit may have moved a point past a
    // neighbour.
    currentEnvelope().sortByTime();
    processor.setEnvelopes(envelopes);
    // Recording the set just published as followed keeps followPublishedCurves from taking this
    // commit for a change made elsewhere.
    followedSet = processor.getEnvelopes();
    ++processor.stateVersion;
    repaint();
}

bool EnvelopeEditor::applyPoints(std::vector<EnvelopePoint> points)
{
    auto& curve = currentEnvelope();
    // An unchanged result makes no commit, no undo snapshot and no repaint; the false return lets
    // callers repaint themselves when needed.
    if (samePoints(curve.points, points))
        return false;
    // Only the first actual change while undoStepTaken is unset pushes a snapshot, so later
    // changes in the same step share it.
    if (!undoStepTaken)
    {
        processor.pushUndoSnapshot();
        undoStepTaken = true;
    }
    curve.points = std::move(points);
    commitEdit();
    return true;
}

void EnvelopeEditor::updateHover(std::optional<juce::Point<float>> mouse)
{
    mousePosition = mouse;
    // Without a mouse position there is no target, so both hover indices become -1.
    const auto target = mouse ? pressTargetAt(*mouse) : PressTarget{};
    const int p = target.kind == PressTarget::point ? target.index : -1;
    const int h = target.kind == PressTarget::handle ? target.index : -1;
    // Repaints only when the hovered point or handle actually changed.
    if (p != hoverPoint || h != hoverHandle)
    {
        hoverPoint = p;
        hoverHandle = h;
        repaint();
    }
}

//==== View ============================================================================================

ValueAxis EnvelopeEditor::valueAxis() const
{
    if (!isPitchCurveShown())
        return ValueAxis::linear();
    // The pitch axis depends on the current pitch offset parameter, so it is read again on each
    // call.
    return ValueAxis::forPitch(processor.readParameters().pitchOffset);
}

float EnvelopeEditor::pitchTransposeFactor() const
{
    return ::pitchTransposeFactor(processor.readParameters().pitchOffset);
}

juce::Point<float> EnvelopeEditor::curveHandlePosition(int segment) const
{
    const auto& curve = getCurrentEnvelope();
    // Segment i spans points i and i+1, so the last valid segment is size - 2; any other index
    // gives the point (0, 0).
    if (segment < 0 || segment + 1 >= (int) curve.points.size())
        return {};
    return ::curveHandlePosition(curve, (size_t) segment, view, valueAxis());
}

int EnvelopeEditor::hitTestPoint(juce::Point<float> position) const
{
    return ::hitTestPoint(getCurrentEnvelope(), position, view, valueAxis());
}

int EnvelopeEditor::hitTestCurveHandle(juce::Point<float> position) const
{
    return ::hitTestCurveHandle(getCurrentEnvelope(), position, view, valueAxis());
}

PressTarget EnvelopeEditor::pressTargetAt(juce::Point<float> position) const
{
    return findPressTarget(getCurrentEnvelope(), position, view, valueAxis());
}

void EnvelopeEditor::zoomAround(float anchorTime, float factor)
{
    view.zoomAround(anchorTime, factor);
    rebuildWaveformPath();
}

void EnvelopeEditor::panBy(float delta)
{
    view.panBy(delta);
    rebuildWaveformPath();
}

void EnvelopeEditor::resetView()
{
    view.reset();
    rebuildWaveformPath();
}

void EnvelopeEditor::rebuildWaveformPath()
{
    // The view moved under the mouse: what lies under it now is hovered.
    updateHover(mousePosition);

    // Only the first channel is drawn; a buffer without channels passes null, which yields empty
    // paths.
    const float* samples = waveform.getNumChannels() > 0 ? waveform.getReadPointer(0) : nullptr;
    waveformPaths = buildWaveformPaths(view, samples, waveform.getNumSamples(), waveformLengthSeconds,
                                       waveformSampleRate);
    backdropStale = true; // the view, the size or the waveform changed
    repaint();
}

void EnvelopeEditor::resized()
{
    // A new size changes the plot and with it every pixel mapping, so the waveform path is
    // rebuilt.
    view.setComponentSize((float) getWidth(), (float) getHeight());
    rebuildWaveformPath();
}

void EnvelopeEditor::mouseWheelMove(const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel)
{
    // Never passed on to the parent: the wheel belongs to the curve view.
    mousePosition = e.position;
    // Shift is passed on so the view can turn the wheel into a pan instead of a zoom.
    view.applyWheel(e.position.x, wheel.deltaX, wheel.deltaY, e.mods.isShiftDown());
    rebuildWaveformPath();
}

void EnvelopeEditor::mouseMagnify(const juce::MouseEvent& e, float scaleFactor)
{
    // The position is stored first so the hover update inside rebuildWaveformPath uses where the
    // pinch happens.
    mousePosition = e.position;
    view.applyMagnify(e.position.x, scaleFactor);
    rebuildWaveformPath();
}

//==== Mouse editing ===================================================================================

void EnvelopeEditor::mouseMove(const juce::MouseEvent& e)
{
    updateHover(e.position);
    // A point under the mouse wins over a handle, matching the order in which hover is set from
    // the press target.
    if (hoverPoint >= 0)
        setMouseCursor(juce::MouseCursor::DraggingHandCursor);
    else if (hoverHandle >= 0)
        setMouseCursor(juce::MouseCursor::UpDownResizeCursor);
    else
        setMouseCursor(juce::MouseCursor::NormalCursor);
}

void EnvelopeEditor::mouseExit(const juce::MouseEvent&)
{
    updateHover(std::nullopt);
    // updateHover repaints only on a change; this repaint runs on every exit.
    repaint();
}

void EnvelopeEditor::mouseDown(const juce::MouseEvent& e)
{
    grabKeyboardFocus();
    // Adopting the newest published set first keeps the indices of this press valid for the curve
    // as it is now.
    followPublishedCurves();
    // Each press starts a new undo step, so the edits of one press undo together.
    beginUndoStep();
    mousePosition = e.position;
    gesture = {};

    const auto target = pressTargetAt(e.position);
    // A right press anywhere but on the zoom bar opens the point menu: on a point outside the
    // selection it selects just that point, while on a selected point or off any point the
    // selection stays.
    if (e.mods.isRightButtonDown() && target.kind != PressTarget::zoomBar)
    {
        const int d = target.kind == PressTarget::point ? target.index : -1;
        if (d >= 0 && selection.count(d) == 0)
            selection = {d};
        showPointMenu(d, localPointToGlobal(e.position).roundToInt());
        repaint();
        return;
    }

    // beginGesture decides from the target and Shift what the press starts, and returns the
    // selection it leaves.
    auto pressed =
        beginGesture(target, getCurrentEnvelope().points, e.position, e.mods.isShiftDown(), selection, view);
    gesture = std::move(pressed.gesture);
    selection = std::move(pressed.selection);
    if (gesture.kind == CurveGesture::zoomBarDrag)
        mouseDrag(e); // the thumb jumps under the mouse
    repaint();
}

void EnvelopeEditor::mouseDrag(const juce::MouseEvent& e)
{
    // The position is tracked even without a gesture, so a later view change hovers what is really
    // under the mouse.
    mousePosition = e.position;
    if (!gesture.active())
        return;
    // A set published mid-drag can rebase or cancel the gesture in followPublishedCurves, hence
    // the second check.
    followPublishedCurves();
    if (!gesture.active())
        return; // the curve under it was replaced

    // The last field tells stepGesture whether the mouse has moved far enough since the press to
    // count as a drag.
    const DragInput input{e.position, e.mods.isShiftDown(), e.mods.isCommandDown(), e.mods.isAltDown(),
                          e.mouseWasDraggedSinceMouseDown()};
    // stepGesture returns only what changed: a moved view, a new selection, new points, or any mix
    // of them, each handled below.
    auto step = stepGesture(gesture, input, getCurrentEnvelope(), selection, view, valueAxis());
    if (step.viewMoved)
        rebuildWaveformPath();
    if (step.selection)
    {
        selection = std::move(*step.selection);
        repaint();
    }
    // New points go through applyPoints, which commits and repaints only when they differ from the
    // current ones.
    if (step.points)
        applyPoints(std::move(*step.points));
}

void EnvelopeEditor::mouseUp(const juce::MouseEvent&)
{
    // endGesture may still change the selection once the press ends; the gesture itself is always
    // cleared after.
    selection = endGesture(gesture, std::move(selection));
    gesture = {};
    repaint();
}

void EnvelopeEditor::mouseDoubleClick(const juce::MouseEvent& e)
{
    // The framework calls this for every further click of a quick burst too (with 3, 4, ... clicks):
    // one double-click makes one change, the rest of the burst none.
    if (e.mods.isRightButtonDown() || e.getNumberOfClicks() != 2)
        return;

    followPublishedCurves();
    const auto& curve = getCurrentEnvelope();
    const int n = (int) curve.points.size();
    const auto target = pressTargetAt(e.position);
    const int d = target.kind == PressTarget::point ? target.index : -1;
    const int segment = target.kind == PressTarget::handle ? target.index : -1;

    // Only a double-click more than 6 px below the plot and off any point or handle resets the
    // view, e.g. with plotBottom 200 a click at y 207 resets and one at y 205 does not. It is not
    // an edit, so it returns before beginUndoStep.
    if (d < 0 && segment < 0 && e.position.y > view.plotBottom() + viewResetBelowPlot)
    {
        resetView();
        return;
    }

    beginUndoStep();

    // isDeletablePoint judges from the index, the point count and whether the pitch curve is
    // shown; a point it refuses falls through and ends at the d >= 0 return below.
    if (isDeletablePoint(d, n, isPitchCurveShown()))
    {
        auto points = curve.points;
        points.erase(points.begin() + d);
        // Indices after d shift down by one, so selection and hover are dropped rather than
        // renumbered.
        selection.clear();
        hoverPoint = -1;
        applyPoints(std::move(points));
        return;
    }

    if (segment >= 0)
    {
        auto points = curve.points;
        points[(size_t) segment].c = 0.0f; // straight in the curve's own domain
        applyPoints(std::move(points));
        return;
    }

    // On the plot, or on the curve drawn along its bottom edge.
    const auto insertionArea = plotBounds().withBottom(zoomBarBounds().getY());
    if (d >= 0 || !insertionArea.contains(e.position))
        return;

    auto edited = curve;
    // The time is clamped into the range curve_editing allows for inserts; insertPoint returns the
    // new point's index, which becomes the only selection.
    const int index = edited.insertPoint(
        std::clamp(xToTime(e.position.x), curve_editing::firstInsertTime, curve_editing::lastInsertTime));
    selection = {index};
    applyPoints(std::move(edited.points));
}

//==== Point menu ======================================================================================

std::vector<PointMenuItem> EnvelopeEditor::getPointMenuItems(int pointIndex) const
{
    const auto& points = getCurrentEnvelope().points;
    // An out-of-range index, e.g. one left over after the curve changed, is passed as -1 with no
    // lock.
    const bool hit = pointIndex >= 0 && pointIndex < (int) points.size();
    return pointMenuItems(isPitchCurveShown(), hit ? pointIndex : -1, hit && points[(size_t) pointIndex].lock,
                          countDeletable(points, selection, isPitchCurveShown()));
}

void EnvelopeEditor::showPointMenu(int pointIndex, juce::Point<int> screenPosition)
{
    // A menu needs a screen to open on; without one there is nothing to show.
    if (juce::Desktop::getInstance().getDisplays().getPrimaryDisplay() == nullptr)
        return;

    juce::PopupMenu menu;
    // The menu uses the editor's look and feel so it matches the rest of the interface.
    menu.setLookAndFeel(&getLookAndFeel());
    for (const auto& item : getPointMenuItems(pointIndex))
        menu.addItem(item.id, item.text, item.enabled, item.ticked);

    // The menu is asynchronous: its result arrives later through the callback, when the curve may
    // have changed in the meantime.
    menu.showMenuAsync(
        juce::PopupMenu::Options().withTargetScreenArea({screenPosition.x, screenPosition.y, 1, 1}),
        juce::ModalCallbackFunction::create(makePointMenuCallback(*this, pointIndex)));
}

std::function<void(int)> EnvelopeEditor::makePointMenuCallback(EnvelopeEditor& editor, int pointIndex)
{
    // The SafePointer makes the callback do nothing if the editor was deleted while the menu was
    // open.
    return [safeEditor = juce::Component::SafePointer<EnvelopeEditor>(&editor), pointIndex](int result)
    {
        if (auto* e = safeEditor.getComponent())
            e->handlePointMenuResult(result, pointIndex);
    };
}

void EnvelopeEditor::handlePointMenuResult(int result, int pointIndex)
{
    // A result of 0 means the menu was dismissed without a choice: no follow and no undo step.
    if (result == 0)
        return;

    followPublishedCurves();
    // A menu choice is its own undo step, apart from the press that opened the menu.
    beginUndoStep();
    if (result == phaseLockChoice)
    {
        togglePhaseLock(pointIndex);
    }
    else if (result == deleteChoice)
    {
        // The curve may have changed while the menu was open.
        if (selection.empty() && pointIndex >= 0 && pointIndex < (int) getCurrentEnvelope().points.size())
            selection = {pointIndex};
        deleteSelectedPoints();
    }
}

void EnvelopeEditor::togglePhaseLock(int pointIndex)
{
    auto edited = getCurrentEnvelope();
    // Only points of the pitch curve after the first can be locked; any other index, including a
    // stale one, leaves the curve unchanged.
    if (!isPitchCurveShown() || pointIndex < 1 || pointIndex >= (int) edited.points.size())
        return;

    auto& point = edited.points[(size_t) pointIndex];
    if (point.lock)
    {
        point.lock = false; // its phase stays, for a later lock
    }
    else
    {
        // Locked at the phase the point reaches anyway, so nothing is heard to change.
        const float lengthSeconds =
            std::max(processor.readParameters().length * 0.001f, minLockLengthSeconds);
        edited.lockPointPhase(pointIndex, lengthSeconds, processor.getPreparedSampleRate());
    }
    applyPoints(std::move(edited.points));
}

void EnvelopeEditor::deleteSelectedPoints()
{
    auto kept = withoutSelectedPoints(getCurrentEnvelope().points, selection, isPitchCurveShown());
    // Selection and hover are cleared even when nothing was removed; then applyPoints changes
    // nothing and the repaint below shows the cleared marks.
    selection.clear();
    hoverPoint = -1;
    if (!applyPoints(std::move(kept)))
        repaint();
}

//==== Keys ============================================================================================

bool EnvelopeEditor::keyPressed(const juce::KeyPress& key)
{
    const auto mods = key.getModifiers();
    const bool plain = withoutShiftCtrlAlt(mods);
    const int code = key.getKeyCode();
    const auto character = key.getTextCharacter();
    const float width = view.getViewWidth();
    // Keys act on the newest published set, so their indices match the curve as it is now.
    followPublishedCurves();

    // Delete and Backspace act only with a selection and no modifier held.
    if ((code == juce::KeyPress::deleteKey || code == juce::KeyPress::backspaceKey) && plain &&
        !selection.empty())
    {
        beginUndoStep();
        deleteSelectedPoints();
        return true;
    }

    // commandModifier is Cmd on macOS and Ctrl elsewhere, so Cmd/Ctrl+Z undoes and with Shift
    // redoes.
    const auto ctrl = juce::ModifierKeys::commandModifier;
    const auto ctrlShift = juce::ModifierKeys::commandModifier | juce::ModifierKeys::shiftModifier;
    if (key == juce::KeyPress('z', ctrl, 0) || key == juce::KeyPress('z', ctrlShift, 0))
    {
        // The curve under a drag is replaced; the drag ends with it.
        gesture = {};
        if (mods.isShiftDown())
            processor.redo();
        else
            processor.undo();
        // With the gesture gone, a shown curve changed by the undo or redo clears selection and
        // hover in followPublishedCurves.
        syncFromProcessor();
        return true;
    }

    if (key == juce::KeyPress('a', ctrl, 0))
    {
        selection = innerPointSelection(getCurrentEnvelope().points);
        repaint();
        return true;
    }

    if (code == juce::KeyPress::escapeKey && plain)
    {
        selection.clear();
        repaint();
        return true;
    }

    if ((code == juce::KeyPress::leftKey || code == juce::KeyPress::rightKey) && plain)
    {
        // Each press pans a tenth of the window, e.g. 0.05 of the kick while the window is 0.5
        // wide.
        panBy((code == juce::KeyPress::leftKey ? -keyPanFraction : keyPanFraction) * width);
        return true;
    }

    // The key zooms keep the window's centre in place: 0.5 zooms in and 2 zooms out, within the
    // width limits the view keeps.
    const float centre = view.getViewStart() + width * 0.5f;
    // The zoom and reset characters are matched with any modifiers held; only the arrow keys
    // require none.
    if (character == '+' || character == '=' || (code == juce::KeyPress::upKey && plain))
    {
        zoomAround(centre, keyZoomInFactor);
        return true;
    }
    if (character == '-' || character == '_' || (code == juce::KeyPress::downKey && plain))
    {
        zoomAround(centre, keyZoomOutFactor);
        return true;
    }
    if (character == '0')
    {
        resetView();
        return true;
    }
    return false;
}

//==== Painting ========================================================================================

void EnvelopeEditor::paint(juce::Graphics& g)
{
    // Without a plot only the background is drawn, and both cached images are left as they are.
    if (!view.hasPlot())
    {
        g.fillAll(juce::Colour(backgroundColour));
        return;
    }

    const auto params = processor.readParameters();
    // Built from the parameters read once for this paint, the same axis that valueAxis() would
    // give.
    const auto axis = isPitchCurveShown() ? ValueAxis::forPitch(params.pitchOffset) : ValueAxis::linear();
    paintBackdrop(g, params.length, axis);

    g.setColour(juce::Colour(curveColour));
    g.strokePath(buildCurvePath(view, getCurrentEnvelope(), axis),
                 juce::PathStrokeType(2.0f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));

    paintHandles(g, axis);
    paintPoints(g, axis, params.length);

    // The rubber band is drawn last, over points and handles, while that gesture runs.
    if (gesture.kind == CurveGesture::rubberBand)
    {
        g.setColour(juce::Colour(rubberBandFillColour));
        g.fillRect(gesture.band);
        g.setColour(juce::Colour(rubberBandOutlineColour));
        g.drawRect(gesture.band, 1.0f);
    }
}

const Envelope* EnvelopeEditor::referenceCurve() const
{
    // The pitch view shows the amp curve behind it, the amp view the click-amp curve.
    if (curveIndex == pitchCurve)
        return &envelopes.amp;
    if (curveIndex == ampCurve)
        return &envelopes.clickAmp;
    return nullptr;
}

void EnvelopeEditor::paintBackdrop(juce::Graphics& g, float lengthMs, const ValueAxis& axis)
{
    // The caches are drawn at physical pixel size, e.g. a 400 by 200 component at scale 2 gives
    // 800 by 400 images, and are scaled back by 1/scale at the end.
    const float scale = g.getInternalContext().getPhysicalPixelScaleFactor();
    // The key holds everything the grid layer depends on; the zoom-bar-drag flag is in it because
    // the thumb's colour changes while it is dragged.
    const GridKey key{scale,
                      juce::jmax(1, (int) std::ceil((float) getWidth() * scale)),
                      juce::jmax(1, (int) std::ceil((float) getHeight() * scale)),
                      view.getViewStart(),
                      view.getViewEnd(),
                      lengthMs,
                      axis.transpose,
                      axis.pitch,
                      gesture.kind == CurveGesture::zoomBarDrag};
    const auto scaledContext = [scale](juce::Image& image)
    {
        auto context = std::make_unique<juce::Graphics>(image);
        context->addTransform(juce::AffineTransform::scale(scale));
        return context;
    };
    // Both images are painted over whole each time: new previews on every drag step reuse them.
    const auto fitted = [&key](juce::Image& image)
    {
        if (image.getWidth() != key.width || image.getHeight() != key.height)
            image = juce::Image(juce::Image::RGB, key.width, key.height, false);
    };

    // The grid layer is redrawn only when it has no image yet or any field of the key changed.
    const bool gridChanged = !gridLayer.isValid() || !(key == gridKey);
    if (gridChanged)
    {
        gridKey = key;
        fitted(gridLayer);
        paintGridLayer(*scaledContext(gridLayer), lengthMs, axis);
    }

    const auto* reference = referenceCurve();
    // A static empty vector gives the reference something to bind to when there is no reference
    // curve.
    static const std::vector<EnvelopePoint> noPoints;
    const auto& referencePoints = reference != nullptr ? reference->points : noPoints; // no copy per paint
    // The backdrop is redone when the grid changed, when a view, size or waveform change marked it
    // stale, or when the reference curve's points differ from the copy kept at its last build.
    if (gridChanged || backdropStale || !backdrop.isValid() ||
        !samePoints(referencePoints, backdropReference))
    {
        backdropStale = false;
        backdropReference = referencePoints;
        fitted(backdrop);
        // The grid is copied in pixel for pixel, unscaled, before the scaled context draws the
        // waveform and reference curve over it.
        juce::Graphics(backdrop).drawImageAt(gridLayer, 0, 0);
        const auto layers = scaledContext(backdrop);
        paintWaveform(*layers);
        if (reference != nullptr)
            drawReferenceCurve(*layers, *reference);
    }

    // At scale 1 a plain blit avoids resampling the image.
    if (scale == 1.0f)
        g.drawImageAt(backdrop, 0, 0);
    else
        g.drawImageTransformed(backdrop, juce::AffineTransform::scale(1.0f / scale));
}

void EnvelopeEditor::paintGridLayer(juce::Graphics& g, float lengthMs, const ValueAxis& axis) const
{
    g.fillAll(juce::Colour(backgroundColour));
    g.setFont(makeUiFont(gridFontHeight, juce::Font::plain));
    paintTimeGrid(g, lengthMs);
    // The zoom bar and its hint are drawn only while the window is narrower than 0.999 of the
    // kick.
    if (view.isZoomed())
        paintZoomBar(g);
    paintValueGrid(g, axis);
}

void EnvelopeEditor::paintWaveform(juce::Graphics& g) const
{
    if (waveformPaths.isEmpty())
        return;
    // The line reaches a step past the window; nothing of it shows outside the plot.
    const juce::Graphics::ScopedSaveState clipped(g);
    g.reduceClipRegion(plotBounds().getSmallestIntegerContainer());
    g.setColour(juce::Colour(waveformColour));
    // Band and line share one colour: the band is filled where columns are dense, the line stroked
    // elsewhere.
    g.fillPath(waveformPaths.band);
    // A 1-px line: bevelled joints and butt ends look the same there and stroke much faster.
    g.strokePath(waveformPaths.line,
                 juce::PathStrokeType(1.0f, juce::PathStrokeType::beveled, juce::PathStrokeType::butt));
}

void EnvelopeEditor::paintTimeGrid(juce::Graphics& g, float lengthMs) const
{
    const int top = (int) plotTop;
    const int height = (int) view.plotHeight();
    // Labels sit 5 px below the plot in a 56-px box centred on their line, e.g. a line at x 152 is
    // labelled across 124 to 180.
    const int labelTop = (int) view.plotBottom() + 5;
    for (const auto& line : timeGridLines(view, lengthMs))
    {
        g.setColour(juce::Colour(gridLineColour));
        g.fillRect(line.x, top, 1, height);
        g.setColour(juce::Colour(gridTextColour));
        g.drawText(line.label, juce::Rectangle<int>(line.x - 28, labelTop, 56, 12),
                   juce::Justification::centred, true);
    }
}

void EnvelopeEditor::paintZoomBar(juce::Graphics& g) const
{
    // The hint is right-aligned to the plot's right edge in a 360-px box along the component's
    // top.
    constexpr int textWidth = 360;
    constexpr float cornerSize = 2.5f;
    const float width = view.getViewWidth();

    g.setColour(juce::Colour(zoomTextColour));
    // The shown factor is the inverse of the window width with one decimal, e.g. a width of 0.25
    // shows "zoom 4.0x".
    g.drawText("zoom " + juce::String(1.0f / width, 1) +
                   "x   (scroll = zoom, arrows = pan, +/- = zoom, 0 = reset)",
               juce::Rectangle<int>((int) view.plotRight() - textWidth, 1, textWidth, 12),
               juce::Justification::centredRight, true);

    g.setColour(juce::Colour(zoomTrackColour));
    g.fillRoundedRectangle(view.zoomBarBounds(), cornerSize);
    g.setColour(
        juce::Colour(gesture.kind == CurveGesture::zoomBarDrag ? zoomThumbDraggedColour : zoomThumbColour));
    g.fillRoundedRectangle(view.zoomThumbBounds(), cornerSize);
}

void EnvelopeEditor::paintValueGrid(juce::Graphics& g, const ValueAxis& axis) const
{
    const int width = (int) view.plotWidth();
    for (const auto& line : valueGridLines(view, axis))
    {
        g.setColour(juce::Colour(gridLineColour));
        g.fillRect((int) plotLeft, line.y, width, 1);
        g.setColour(juce::Colour(gridTextColour));
        // Labels are right-aligned in the 46-px column left of the plot, in a 12-px box centred on
        // their line.
        g.drawText(line.label, juce::Rectangle<int>(0, line.y - 6, 46, 12), juce::Justification::centredRight,
                   true);
    }
}

void EnvelopeEditor::drawReferenceCurve(juce::Graphics& g, const Envelope& curve) const
{
    // Always on the linear 0..1 scale, also behind the pitch curve.
    g.setColour(juce::Colour(referenceCurveColour));
    g.strokePath(buildCurvePath(view, curve, ValueAxis::linear()),
                 juce::PathStrokeType(1.0f, juce::PathStrokeType::mitered, juce::PathStrokeType::butt));
}

void EnvelopeEditor::paintHandles(juce::Graphics& g, const ValueAxis& axis) const
{
    // 5 px across, the size whose radius is handleMarkRadius for drawn-mark hit tests.
    constexpr float size = 5.0f;
    const auto& curve = getCurrentEnvelope();
    // One handle per segment, so n points give n - 1 handles; writing the bound as i + 1 < size
    // avoids unsigned underflow on an empty curve.
    for (size_t i = 0; i + 1 < curve.points.size(); ++i)
    {
        if (!showsCurveHandle(curve, i, view, axis))
            continue;
        const bool active = (int) i == hoverHandle || gesture.holdsHandle((int) i);
        const auto centre = ::curveHandlePosition(curve, i, view, axis);
        g.setColour(juce::Colour(active ? activeColour : handleColour));
        g.fillEllipse(centre.x - size * 0.5f, centre.y - size * 0.5f, size, size);
    }
}

void EnvelopeEditor::paintPoints(juce::Graphics& g, const ValueAxis& axis, float lengthMs) const
{
    const auto& points = getCurrentEnvelope().points;
    // Locked points are counted over the whole curve, shown or not: with six locks each gets a
    // guide, and a seventh removes all guides.
    const auto lockedCount =
        std::count_if(points.begin(), points.end(), [](const auto& p) { return p.lock; });
    const bool drawGuides = lockedCount <= maxLockGuides;
    const int top = (int) plotTop;
    const int height = (int) view.plotHeight();

    for (int k = 0; k < (int) points.size(); ++k)
    {
        const auto& p = points[(size_t) k];
        // Points past the kick's end or off the plot are skipped here, as they are in the hit
        // tests.
        if (!view.showsPointAt(p.t))
            continue;

        const float x = view.timeToX(p.t);
        const float y = view.valueToY(p.v, axis);
        const bool active = k == hoverPoint || gesture.holdsPoint(k);
        // Selected points share the active outline and the centre dot, but only hovered or dragged
        // ones get a label.
        const bool marked = active || selection.count(k) != 0;
        const juce::Colour outline(marked ? activeColour : curveColour);

        if (p.lock)
        {
            if (drawGuides)
            {
                g.setColour(juce::Colour(lockGuideColour));
                g.fillRect((int) x, top, 1, height);
            }
            g.setColour(juce::Colour(pointFillColour));
            // The square's fill reaches 5.5 px, pointMarkRadius, on each side of the centre; its
            // outline lies inside that area.
            g.fillRect(x - 5.5f, y - 5.5f, 11.0f, 11.0f);
            g.setColour(outline);
            g.drawRect(x - 5.0f, y - 5.0f, 10.0f, 10.0f, pointOutlineThickness);
            if (marked)
                g.fillRect(x - 2.5f, y - 2.5f, 5.0f, 5.0f);
        }
        else
        {
            g.setColour(juce::Colour(pointFillColour));
            g.fillEllipse(x - 5.0f, y - 5.0f, 10.0f, 10.0f);
            g.setColour(outline);
            g.drawEllipse(x - 4.5f, y - 4.5f, 9.0f, 9.0f, pointOutlineThickness);
            if (marked)
                g.fillEllipse(x - 2.5f, y - 2.5f, 5.0f, 5.0f);
        }

        if (active)
            paintPointLabel(g, p, {x, y}, axis, lengthMs);
    }
}

void EnvelopeEditor::paintPointLabel(juce::Graphics& g, const EnvelopePoint& point,
                                     juce::Point<float> position, const ValueAxis& axis, float lengthMs) const
{
    constexpr float boxHeight = 16.0f;
    const auto text = pointLabelText(point, axis, lengthMs);
    const auto font = makeUiFont(labelFontHeight, juce::Font::plain);
    const float boxWidth = font.getStringWidthFloat(text) + 12.0f;
    // The box sits 12 px right of and 24 px above the point, pulled left to end at the plot's
    // right edge and down to start no higher than the plot's top, e.g. a point at x 590 with a
    // 60-px box and plotRight 600 gives bx 540.
    const float bx = std::min(view.plotRight() - boxWidth, position.x + 12.0f);
    const float by = std::max(position.y - 24.0f, plotTop);

    g.setColour(juce::Colour(labelBoxColour));
    g.fillRoundedRectangle(bx, by, boxWidth, boxHeight, 3.0f);
    g.setColour(juce::Colour(labelTextColour));
    g.setFont(font);
    // The text starts 6 px into the box, half of the 12 px added to its measured width.
    g.drawText(text, juce::Rectangle<int>((int) bx + 6, (int) by, (int) boxWidth, (int) boxHeight),
               juce::Justification::centredLeft, true);
}
