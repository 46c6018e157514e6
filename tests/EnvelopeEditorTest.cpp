/*
 * Drives the envelope curve editor, sized 952 by 300 px, against a real processor. EditorHarness
 * loads amp and pitch point lists into the processor, picks the curve shown and feeds the editor
 * synthetic mouse, wheel and key events. After each gesture the tests compare the editor's own
 * curve with the one the processor publishes. They also count undo and redo steps and read the
 * view window, selection, hover point and menu items. Painting tests check single snapshot pixels
 * against palette colours. The pixel offsets imply time 0 to 1 spanning x 52 to 936 and amp 0 to 1
 * spanning y 278 to 14, so 44.2 px is 0.05 in time and 26.4 px is 0.1 in value.
 */
#include "editor/curve/EnvelopeEditor.h"
#include "editor/controls/KickLookAndFeel.h"
#include "engine/files/AudioFileWriting.h"
#include "engine/processor/TamberloProcessor.h"
#include "tests/SyntheticKick.h"
#include "tests/SyntheticMouse.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <vector>

namespace
{
using Mods = juce::ModifierKeys;

// The editor's real size. Every pixel offset below assumes the plot it yields: 884 px wide from x
// 52 and 264 px tall from y 14.
constexpr int editorWidth = 952;
constexpr int editorHeight = 300;

// Straight amp segments except segment 2; the pitch curve ends before the kick does.
const std::vector<EnvelopePoint> ampStart = {
    {0.0f, 0.8f}, {0.25f, 0.6f}, {0.5f, 0.4f, 0.5f}, {0.75f, 0.2f}, {1.0f, 0.0f}};
const std::vector<EnvelopePoint> pitchStart = {
    {0.0f, 800.0f}, {0.25f, 400.0f}, {0.5f, 200.0f}, {0.75f, 100.0f}, {0.9f, 60.0f}};

// Returns a copy without the given indices. They are erased from the highest down, so the lower
// indices still name the same points; the list must be ascending. For example {1, 2} on five
// points removes the second and third and leaves three.
std::vector<EnvelopePoint> without(std::vector<EnvelopePoint> points, std::initializer_list<int> indices)
{
    for (auto it = std::rbegin(indices); it != std::rend(indices); ++it)
        points.erase(points.begin() + *it);
    return points;
}

// Returns a copy with one point replaced. For example with(ampStart, 2, {0.55f, 0.5f, 0.5f}) moves
// the bent middle point and keeps its bend of 0.5.
std::vector<EnvelopePoint> with(std::vector<EnvelopePoint> points, int index, EnvelopePoint point)
{
    points[(size_t) index] = point;
    return points;
}

// A curve editor of the real size on a real processor, driven by synthetic mouse and key events.
class EditorHarness
{
public:
    // Starts from a default EnvelopeSet, so every curve but amp and pitch keeps that set's points.
    // Both lists are published through setEnvelopes before the editor is sized and told which
    // curve to show.
    explicit EditorHarness(int curve = ampCurve, std::vector<EnvelopePoint> amp = ampStart,
                           std::vector<EnvelopePoint> pitch = pitchStart)
    {
        EnvelopeSet set;
        set.amp.points = std::move(amp);
        set.pitch.points = std::move(pitch);
        processor.setEnvelopes(set);
        editor.setSize(editorWidth, editorHeight);
        editor.setCurveIndex(curve);
    }

    // Screen position of a point on the curve shown, through the editor's own mapping. For example
    // amp point 2 at (0.5, 0.4) lies at x 52 + 442 = 494, y 278 - 105.6 = 172.4.
    juce::Point<float> pointAt(int index) const
    {
        const auto& p = editor.getCurrentEnvelope().points[(size_t) index];
        return {editor.timeToX(p.t), editor.valueToY(p.v)};
    }

    // downPosition, set by the last press, goes in as the mouse-down position, so drag events
    // report their distance from the press. The const_cast is needed because the synthetic event
    // takes a mutable component.
    juce::MouseEvent event(juce::Point<float> position, Mods mods, int clicks = 1) const
    {
        return synthetic_mouse::event(const_cast<EnvelopeEditor&>(editor), position, mods, downPosition, clicks);
    }

    // Left-button modifiers plus any extra keys, such as Shift, Ctrl or Alt, or'ed in.
    static Mods left(int extra = 0) { return Mods(Mods::leftButtonModifier | extra); }

    void press(juce::Point<float> position, int extraMods = 0, int clicks = 1)
    {
        // Recorded before mouseDown because every later event of the gesture carries it as the
        // origin.
        downPosition = position;
        editor.mouseDown(event(position, left(extraMods), clicks));
    }
    void moveTo(juce::Point<float> position, int extraMods = 0)
    {
        editor.mouseDrag(event(position, left(extraMods)));
    }
    // Releases carry the left button only, whatever keys the press held.
    void release(juce::Point<float> position) { editor.mouseUp(event(position, left())); }

    void click(juce::Point<float> position, int extraMods = 0)
    {
        press(position, extraMods);
        release(position);
    }

    // A press, a move in two steps and a release.
    void drag(juce::Point<float> from, juce::Point<float> offset, int extraMods = 0)
    {
        press(from, extraMods);
        // Half the offset first, so the editor sees an intermediate drag event before the final
        // one.
        moveTo(from + offset * 0.5f, extraMods);
        moveTo(from + offset, extraMods);
        release(from + offset);
    }

    // The events a double-click sends: two presses and releases, then the double-click after the second
    // release.
    void doubleClick(juce::Point<float> position) { burst(position, 2); }

    // Quick clicks at one place as the framework delivers them: after every release from the second on,
    // a double-click, with the clicks counted up to four.
    void burst(juce::Point<float> position, int clicks, int extraMods = 0)
    {
        // For six clicks the counts run 1, 2, 3, 4, 4, 4, and a double-click call follows releases
        // 2 to 6, five in all.
        for (int k = 1; k <= clicks; ++k)
        {
            const int counted = std::min(k, 4);
            press(position, extraMods, counted);
            editor.mouseUp(event(position, left(extraMods), counted));
            if (counted >= 2)
                editor.mouseDoubleClick(event(position, left(extraMods), counted));
        }
    }

    void rightClick(juce::Point<float> position)
    {
        // Updated so that a following right-button drag reports this press as its origin.
        downPosition = position;
        editor.mouseDown(event(position, Mods(Mods::rightButtonModifier)));
        editor.mouseUp(event(position, Mods(Mods::rightButtonModifier)));
    }

    // A right-click and a choice in the menu it opens, delivered through the menu's own callback.
    void chooseFromPointMenu(juce::Point<float> position, int result)
    {
        // Hit-tests before the right-click, and the callback gets that index as the real menu's
        // would. A result of 0 is what the "menu dismissed" case passes.
        const int hit = editor.hitTestPoint(position);
        rightClick(position);
        EnvelopeEditor::makePointMenuCallback(editor, hit)(result);
    }

    // Returns whether the editor used the key; the tests expect false for keys it passes on.
    bool key(int keyCode, int mods = 0, juce::juce_wchar character = 0)
    {
        return editor.keyPressed(juce::KeyPress(keyCode, Mods(mods), character));
    }

    // The processor's undo step count, which each changing gesture raises by exactly one.
    int undoDepth() const { return processor.undoStack.size(); }
    const std::vector<EnvelopePoint>& published() const
    {
        // Fetched into publishedSet so the returned reference stays valid until the next call,
        // which replaces it.
        publishedSet = processor.getEnvelopes();
        // Only the pitch index reads pitch points; any other index reads the amp list. Each caller
        // shows amp or pitch.
        return editor.getCurveIndex() == pitchCurve ? publishedSet->pitch.points : publishedSet->amp.points;
    }

    juce::Image snapshot() const
    {
        // Renders the whole local bounds at scale 1 into an image, for the pixel checks below.
        return const_cast<EnvelopeEditor&>(editor).createComponentSnapshot(editor.getLocalBounds(), true,
                                                                           1.0f);
    }

    // Declared before editor, so it is constructed first and destroyed last; the editor is built
    // on it.
    TamberloProcessor processor;
    EnvelopeEditor editor{processor};

private:
    // Position of the last press, reported as the drag origin by every later event.
    juce::Point<float> downPosition;
    mutable EnvelopeSetPtr publishedSet;
};

// Time and bend must match within 1e-4. Value must match within 1e-4 or a relative 1e-4 for large
// pitch values, which is 0.08 at 800 Hz. Lock flags must match exactly. A size mismatch fails and
// returns before the loop.
void expectPoints(const std::vector<EnvelopePoint>& actual, const std::vector<EnvelopePoint>& expected,
                  const std::string& what)
{
    ASSERT_EQ(actual.size(), expected.size()) << what;
    for (size_t i = 0; i < actual.size(); ++i)
    {
        EXPECT_NEAR(actual[i].t, expected[i].t, 1.0e-4f) << what << ", point " << i;
        EXPECT_NEAR(actual[i].v, expected[i].v, std::max(1.0e-4f, expected[i].v * 1.0e-4f))
            << what << ", point " << i;
        EXPECT_NEAR(actual[i].c, expected[i].c, 1.0e-4f) << what << ", point " << i;
        EXPECT_EQ(actual[i].lock, expected[i].lock) << what << ", point " << i;
    }
}

// Compares red, green and blue within a tolerance and ignores alpha.
bool coloursClose(juce::Colour actual, juce::Colour expected, int tolerance = 6)
{
    return std::abs(actual.getRed() - expected.getRed()) <= tolerance &&
           std::abs(actual.getGreen() - expected.getGreen()) <= tolerance &&
           std::abs(actual.getBlue() - expected.getBlue()) <= tolerance;
}

// Colours the pixel tests look for: the plot background, the accent used for outline rings and
// guides, and the text colour used for selected points and the dragged zoom thumb.
const juce::Colour background(Palette::wellColour);
const juce::Colour accent(Palette::accentColour);
const juce::Colour white(Palette::textColour);
} // namespace

// One row of a gesture table: the curve shown, the gesture, the points both editor and processor
// must then hold, and the expected undo depth.
struct GestureCase
{
    const char* name;
    int curve;
    std::function<void(EditorHarness&)> gesture;
    std::vector<EnvelopePoint> expected;
    int undoDepth;
};

TEST(EnvelopeEditor, GesturesLeaveTheirCurveAndOneUndoStepPerChange)
{
    using H = EditorHarness;
    // commandModifier is Ctrl on Windows and Linux and Cmd on macOS.
    const int shift = Mods::shiftModifier, ctrl = Mods::commandModifier, alt = Mods::altModifier;

    const std::vector<GestureCase> cases = {
        {"click on a point without moving", ampCurve, [](H& h) { h.click(h.pointAt(2)); }, ampStart, 0},
        {"drag the first of two points 6 px apart from its centre",
         ampCurve,
         [](H& h)
         {
             // Inserts a point 6 px right of point 2 (6 / 884 in time) and resyncs. The press on
             // point 2's centre must then pick point 2, not the neighbour this close to it.
             h.processor.setEnvelopes(
                 [&]
                 {
                     auto set = *h.processor.getEnvelopes();
                     // begin() + 3 places it after point 2 at 0.5, so times stay ascending.
                     set.amp.points.insert(set.amp.points.begin() + 3, {0.5f + 6.0f / 884.0f, 0.4f});
                     return set;
                 }());
             // Brings the editor's copy up to the six published points before pointAt reads it.
             h.editor.syncFromProcessor();
             // 26.4 px up is +0.1, so point 2 goes from 0.4 to 0.5 and keeps its bend of 0.5.
             h.drag(h.pointAt(2), {0.0f, -26.4f});
         },
         {ampStart[0],
          ampStart[1],
          {0.5f, 0.5f, 0.5f},
          {0.5f + 6.0f / 884.0f, 0.4f},
          ampStart[3],
          ampStart[4]},
         1},
        {"drag a point", ampCurve,
         [](H& h) {
             // 44.2 px right is +0.05 in time and 26.4 px up is +0.1 in value, so (0.5, 0.4)
             // becomes (0.55, 0.5).
             h.drag(h.pointAt(2), {44.2f, -26.4f});
         },
         with(ampStart, 2, {0.55f, 0.5f, 0.5f}), 1},
        {"two drags", ampCurve,
         [](H& h)
         {
             // Two separate gestures make two undo steps, even on the same point.
             h.drag(h.pointAt(2), {44.2f, 0.0f});
             h.drag(h.pointAt(2), {0.0f, -26.4f});
         },
         with(ampStart, 2, {0.55f, 0.5f, 0.5f}), 2},
        {"the first point moves in value only", ampCurve,
         [](H& h) {
             // The first point's time is pinned at 0; 13.2 px down lowers 0.8 to 0.75.
             h.drag(h.pointAt(0), {100.0f, 13.2f});
         },
         with(ampStart, 0, {0.0f, 0.75f}), 1},
        {"the last amp point moves in value only", ampCurve,
         [](H& h) {
             // The last amp point's time stays at 1, and 26.4 px up lifts 0 to 0.1.
             h.drag(h.pointAt(4), {-100.0f, -26.4f});
         },
         with(ampStart, 4, {1.0f, 0.1f}), 1},
        {"the last pitch point moves in time up to 1", pitchCurve,
         [](H& h) {
             // 300 px would put 0.9 at about 1.24; time stops at 1.
             h.drag(h.pointAt(4), {300.0f, 0.0f});
         },
         with(pitchStart, 4, {1.0f, 60.0f}), 1},
        {"Shift while dragging moves values only", ampCurve,
         [=](H& h)
         {
             h.press(h.pointAt(2));
             // Shift arrives only with the move, yet the drag still becomes value-only: (0.5, 0.4)
             // ends at (0.5, 0.5).
             h.moveTo(h.pointAt(2) + juce::Point<float>(44.2f, -26.4f), shift);
             // A release at the origin leaves the point where the last move put it.
             h.release({});
         },
         with(ampStart, 2, {0.5f, 0.5f, 0.5f}), 1},
        {"Ctrl drags at a fifth of the mouse", ampCurve,
         [=](H& h) {
             // 221 px at a fifth is 44.2 px, so time moves by 0.05 to 0.55.
             h.drag(h.pointAt(2), {221.0f, 0.0f}, ctrl);
         },
         with(ampStart, 2, {0.55f, 0.4f, 0.5f}), 1},
        {"a group dragged left stops 0.002 after the point that stays",
         ampCurve,
         [=](H& h)
         {
             h.click(h.pointAt(2));
             // The first click selects point 2 alone.
             h.click(h.pointAt(3), shift); // adds point 3
             const auto from = h.pointAt(3);
             h.press(from);
             // -400 px is -0.4525 in time. Point 3 goes to 0.2975 unclamped. Point 2 would reach
             // 0.0475 but stops at 0.252, 0.002 after point 1.
             h.moveTo(from + juce::Point<float>(-400.0f, 0.0f));
             h.release({});
         },
         {ampStart[0], ampStart[1], {0.252f, 0.4f, 0.5f}, {0.75f - 400.0f / 884.0f, 0.2f}, ampStart[4]},
         1},
        {"Alt snaps the pitch to a semitone", pitchCurve,
         [=](H& h) {
             // 3 px up raises 400 Hz a little, and Alt snaps it to 415.3047 Hz, one equal-tempered
             // semitone under 440 Hz.
             h.drag(h.pointAt(1), {0.0f, -3.0f}, alt);
         },
         with(pitchStart, 1, {0.25f, 415.3047f}), 1},
        {"a right-button drag moves nothing", ampCurve,
         [](H& h)
         {
             // Only right-button events reach the editor, and the drag carries no left button, so
             // nothing may move.
             h.rightClick(h.pointAt(2));
             h.editor.mouseDrag(
                 h.event(h.pointAt(2) + juce::Point<float>(40.0f, 40.0f), Mods(Mods::rightButtonModifier)));
         },
         ampStart, 0},
        {"double-click on a middle point deletes it", ampCurve, [](H& h) { h.doubleClick(h.pointAt(1)); },
         without(ampStart, {1}), 1},
        {"double-click on the first point does nothing", ampCurve, [](H& h) { h.doubleClick(h.pointAt(0)); },
         ampStart, 0},
        {"double-click on the last amp point does nothing", ampCurve,
         [](H& h) { h.doubleClick(h.pointAt(4)); }, ampStart, 0},
        {"double-click on the last pitch point deletes it", pitchCurve,
         [](H& h) { h.doubleClick(h.pointAt(4)); }, without(pitchStart, {4}), 1},
        {"double-click on a bent handle straightens it", ampCurve,
         [](H& h) { h.doubleClick(h.editor.curveHandlePosition(2)); }, with(ampStart, 2, {0.5f, 0.4f, 0.0f}),
         1},
        {"double-click on a straight handle changes nothing", ampCurve,
         [](H& h) { h.doubleClick(h.editor.curveHandlePosition(1)); }, ampStart, 0},
        {"double-click near the start inserts at 0.001",
         ampCurve,
         [](H& h) {
             // Half a thousandth from the start. The inserted time is clamped to 0.001. Its value
             // comes from the straight segment, 0.8 - 0.2 * 0.001 / 0.25 = 0.7992, not from the
             // mouse's height at y 250.
             h.doubleClick({h.editor.timeToX(0.0005f), 250.0f});
         },
         {ampStart[0], {0.001f, 0.7992f}, ampStart[1], ampStart[2], ampStart[3], ampStart[4]},
         1},
        {"double-click at the end inserts at 0.999",
         ampCurve,
         [](H& h) {
             // x 935.5 is time 0.99943, clamped to 0.999. On the last segment, from 0.2 down to 0,
             // that gives 0.2 * 0.001 / 0.25 = 0.0008.
             h.doubleClick({935.5f, 150.0f});
         },
         {ampStart[0], ampStart[1], ampStart[2], ampStart[3], {0.999f, 0.0008f}, ampStart[4]},
         1},
        {"double-click outside the plot does nothing", ampCurve,
         [](H& h) {
             // x 20 lies in the label column left of the plot.
             h.doubleClick({20.0f, 100.0f});
         },
         ampStart, 0},
        {"rubber band and Delete", ampCurve,
         [](H& h)
         {
             // The band spans x 200 to 520 and y 20 to 200. It encloses point 1 at (273, 119.6)
             // and point 2 at (494, 172.4), but not point 3 at x 715.
             h.drag({200.0f, 20.0f}, {320.0f, 180.0f});
             EXPECT_EQ(h.editor.getSelection(), (PointSelection{1, 2}));
             // Delete reports the key as used when it removes a selection.
             EXPECT_TRUE(h.key(juce::KeyPress::deleteKey));
         },
         without(ampStart, {1, 2}), 1},
        {"Ctrl+A and Backspace keep the two ends", ampCurve,
         [=](H& h)
         {
             // Ctrl+A selects the middle points only, so Backspace removes 1 to 3 and keeps the
             // ends.
             h.key('a', ctrl);
             h.key(juce::KeyPress::backspaceKey);
         },
         without(ampStart, {1, 2, 3}), 1},
        {"Delete with only the first point selected removes nothing", ampCurve,
         [](H& h)
         {
             h.click(h.pointAt(0));
             // The first point is protected, yet Delete still counts as used while something is
             // selected.
             EXPECT_TRUE(h.key(juce::KeyPress::deleteKey));
         },
         ampStart, 0},
        {"Escape empties the selection", ampCurve,
         [](H& h)
         {
             h.click(h.pointAt(1));
             h.key(juce::KeyPress::escapeKey);
             // With the selection emptied, Delete is not used and returns false.
             EXPECT_FALSE(h.key(juce::KeyPress::deleteKey));
         },
         ampStart, 0},
        {"Ctrl+Z undoes a drag", ampCurve,
         [=](H& h)
         {
             h.drag(h.pointAt(2), {44.2f, -26.4f});
             // One Ctrl+Z undoes the whole drag, however many move events it had.
             h.key('z', ctrl);
         },
         ampStart, 0},
        {"Ctrl+Shift+Z redoes it", ampCurve,
         [=](H& h)
         {
             h.drag(h.pointAt(2), {44.2f, -26.4f});
             h.key('z', ctrl);
             // With Shift the key code is 'Z', and redo is expected to read it that way.
             h.key('Z', ctrl | shift);
         },
         with(ampStart, 2, {0.55f, 0.5f, 0.5f}), 1},
        {"menu Delete on an unselected point", ampCurve,
         [](H& h) { h.chooseFromPointMenu(h.pointAt(2), deleteChoice); }, without(ampStart, {2}), 1},
        {"menu Delete removes the whole selection", ampCurve,
         [=](H& h)
         {
             // With points 1 to 3 selected, the menu on point 2 acts on the whole selection.
             h.key('a', ctrl);
             h.chooseFromPointMenu(h.pointAt(2), deleteChoice);
         },
         without(ampStart, {1, 2, 3}), 1},
        {"menu Delete on the first point removes nothing", ampCurve,
         [](H& h) { h.chooseFromPointMenu(h.pointAt(0), deleteChoice); }, ampStart, 0},
        {"menu dismissed", ampCurve, [](H& h) { h.chooseFromPointMenu(h.pointAt(2), 0); }, ampStart, 0},
    };

    for (const auto& c : cases)
    {
        // A fresh harness per row, so selection, view and undo history don't carry over between
        // rows.
        EditorHarness h(c.curve);
        c.gesture(h);
        expectPoints(h.editor.getCurrentEnvelope().points, c.expected, c.name);
        // The processor's copy must match too, so no gesture can change one curve without the
        // other.
        expectPoints(h.published(), c.expected, std::string(c.name) + " (published)");
        EXPECT_EQ(h.undoDepth(), c.undoDepth) << c.name;
    }
}

TEST(EnvelopeEditor, EveryDragStepIsPublishedAndCountedAtOnce)
{
    EditorHarness h;
    const auto start = h.pointAt(2);
    h.press(start);
    for (int step = 1; step <= 3; ++step)
    {
        const auto version = h.processor.stateVersion.load();
        // Each 8.8 px step is 1/30 of the 264 px plot. The state version must rise by exactly one
        // per move, and the published value must read 0.4 + step / 30 at once.
        h.moveTo(start + juce::Point<float>(0.0f, -8.8f * (float) step));
        EXPECT_EQ(h.processor.stateVersion.load(), version + 1);
        EXPECT_NEAR(h.published()[2].v, 0.4f + (float) step / 30.0f, 1.0e-5f);
    }
    h.release(start);
    // Three published steps still make a single undo step for the gesture.
    EXPECT_EQ(h.undoDepth(), 1);

    // The undo step holds the curve from before the gesture.
    h.key('z', Mods::commandModifier);
    // Undo restores exactly 0.4, the value before the first move.
    EXPECT_EQ(h.published()[2].v, 0.4f);
}

TEST(EnvelopeEditor, GesturesThatChangeNothingKeepTheRedoList)
{
    EditorHarness h;
    h.drag(h.pointAt(2), {44.2f, -26.4f});
    h.key('z', Mods::commandModifier);
    // The redo list holds the undone drag. Every gesture below changes nothing and must keep it.
    ASSERT_EQ(h.processor.redoStack.size(), 1);

    h.click(h.pointAt(2));
    h.click(h.editor.curveHandlePosition(1)); // a handle grabbed and let go
    // Segment 1 is straight, so the double-click has nothing to straighten.
    h.doubleClick(h.editor.curveHandlePosition(1));
    // Delete on the first point is refused.
    h.chooseFromPointMenu(h.pointAt(0), deleteChoice);
    h.click(h.pointAt(0));
    // Delete with only the first point selected changes nothing either.
    h.key(juce::KeyPress::deleteKey);

    EXPECT_EQ(h.processor.redoStack.size(), 1);
    EXPECT_EQ(h.undoDepth(), 0);
    h.key('z', Mods::commandModifier | Mods::shiftModifier);
    // Redo still works and puts point 2 back at 0.55.
    EXPECT_NEAR(h.published()[2].t, 0.55f, 1.0e-4f);
}

// The bent curve passes through the mouse's height at the middle of the segment's time, where its
// handle sits; with Ctrl the segment bends a fifth as far. (Segment 1 runs from 60 % to 40 % on the
// amp curve and from 400 Hz to 200 Hz on the pitch curve: the mouse stays between its ends.)
TEST(EnvelopeEditor, HandleDragBendsTheSegmentThroughTheMouseAndCtrlBendsAFifthAsFar)
{
    struct Case
    {
        int curve;
        float rise; // px, upwards negative
    };
    // An upward and a downward bend on each curve, all keeping the mouse between the segment's
    // ends.
    for (const auto [curve, rise] :
         {Case{ampCurve, -20.0f}, Case{ampCurve, 12.0f}, Case{pitchCurve, -10.0f}, Case{pitchCurve, 10.0f}})
    {
        {
            SCOPED_TRACE((curve == pitchCurve ? "pitch, " : "amp, ") + std::to_string(rise) + " px");
            // Two harnesses, so the plain and the Ctrl drag start from the same curve.
            EditorHarness h(curve), fine(curve);
            const auto before = h.editor.getCurrentEnvelope().points;
            const auto handle = h.editor.curveHandlePosition(1);
            // Also 5 px sideways, which must not move the segment's first point in time.
            const auto target = handle + juce::Point<float>(5.0f, rise);
            h.drag(handle, target - handle);
            fine.drag(handle, target - handle, Mods::commandModifier);

            const auto published = h.processor.getEnvelopes();
            const auto& bent = curve == pitchCurve ? published->pitch : published->amp;
            // The handle's time is the middle of points 1 and 2, 0.375 on both curves.
            const float middle = (before[1].t + before[2].t) * 0.5f;
            // Within half a pixel, the curve at that time passes through the mouse's height.
            EXPECT_NEAR(h.editor.valueToY(bent.valueAt(middle)), target.y, 0.5f);
            EXPECT_NEAR(h.editor.curveHandlePosition(1).y, target.y, 0.5f);
            // The segment's ends stay where they were: point 1 keeps its time and point 2 its
            // value.
            EXPECT_EQ(h.published()[1].t, before[1].t);
            EXPECT_EQ(h.published()[2].v, before[2].v);
            EXPECT_EQ(h.undoDepth(), 1);

            EXPECT_NE(h.published()[1].c, 0.0f);
            // Ctrl's bend must be a fifth of the plain bend, within 1e-5.
            EXPECT_NEAR(fine.published()[1].c, 0.2f * h.published()[1].c, 1.0e-5f);
        }
    }
}

// A LENGTH change from the host between two ticks of the editor's timer rescales the published
// curves: the next step of a drag goes on from them, and never writes the curves from before back.
TEST(EnvelopeEditor, ADragGoesOnOverAnAutomatedLengthChange)
{
    struct Case
    {
        const char* what;
        int curve;
        std::function<juce::Point<float>(EditorHarness&)> grab; // selects and returns where to press
    };
    const Case cases[] = {
        {"a point", ampCurve, [](EditorHarness& h) { return h.pointAt(2); }},
        {"a group", ampCurve,
         [](EditorHarness& h)
         {
             h.click(h.pointAt(1));
             h.click(h.pointAt(2), Mods::shiftModifier);
             return h.pointAt(2);
         }},
        {"a pitch point", pitchCurve, [](EditorHarness& h) { return h.pointAt(3); }},
        {"a handle", ampCurve, [](EditorHarness& h) { return h.editor.curveHandlePosition(2); }},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        EditorHarness h(c.curve);
        const auto from = c.grab(h);
        h.press(from);
        // First step: 8.84 px right is +0.01 in time and 4.4 px up is +1/60 in value, published
        // before the length changes.
        h.moveTo(from + juce::Point<float>(8.84f, -4.4f));

        // The new LENGTH goes through the processor's async update, which rescales the published
        // curves while the editor has not resynced.
        h.processor.setParameterValue(ParamIDs::length, 1200.0f);
        h.processor.handleAsyncUpdate(); // as the host's automation does, before the timer's tick
        const auto rescaled = h.processor.getEnvelopes();
        const auto& shownRescaled = c.curve == pitchCurve ? rescaled->pitch : rescaled->amp;
        // The last pitch point moves from 0.9 to 0.45. Amp keeps its ends at 0 and 1, which also
        // sum to 1.
        ASSERT_NEAR(shownRescaled.points[0].t + shownRescaled.points.back().t,
                    c.curve == pitchCurve ? 0.45f : 1.0f, 1.0e-4f);

        h.moveTo(from + juce::Point<float>(8.84f, -8.8f)); // straight up from the last step
        h.release(from + juce::Point<float>(8.84f, -8.8f));

        const auto after = h.processor.getEnvelopes();
        // Curves the drag doesn't touch must equal the rescaled ones, so nothing of the set from
        // before the change is written back.
        for (const int other : {pitchCurve, ampCurve, clickAmpCurve, distCurve, harmCurve})
            if (other != c.curve)
                expectPoints(after->curve(other).points, rescaled->curve(other).points,
                             "curve " + std::to_string(other));
        const auto& shown = h.published();
        ASSERT_EQ(shown.size(), shownRescaled.points.size());
        // The last step moved straight up, so times must match the rescaled curve; the values
        // differ because the drag went on.
        for (size_t i = 0; i < shown.size(); ++i)
            EXPECT_NEAR(shown[i].t, shownRescaled.points[i].t, 1.0e-4f) << "point " << i;
        EXPECT_FALSE(samePoints(shown, shownRescaled.points)) << "the drag went on";
        // Still one undo step for the gesture, despite the length change in its middle.
        EXPECT_EQ(h.undoDepth(), 1);
    }
}

TEST(EnvelopeEditor, PressesChooseTheSelection)
{
    EditorHarness h;
    h.click(h.pointAt(1));
    EXPECT_EQ(h.editor.getSelection(), (PointSelection{1}));
    h.click(h.pointAt(3), Mods::shiftModifier);
    EXPECT_EQ(h.editor.getSelection(), (PointSelection{1, 3}));
    h.click(h.pointAt(3)); // a selected point keeps the group for dragging
    EXPECT_EQ(h.editor.getSelection(), (PointSelection{1, 3}));
    // A Shift click on the selected point 1 drops it.
    h.click(h.pointAt(1), Mods::shiftModifier);
    EXPECT_EQ(h.editor.getSelection(), (PointSelection{3}));

    // A Shift rubber band adds; a plain press on empty space empties.
    h.drag({200.0f, 20.0f}, {100.0f, 150.0f}, Mods::shiftModifier);
    EXPECT_EQ(h.editor.getSelection(), (PointSelection{1, 3}));
    // (600, 30) is empty plot above the curve.
    h.click({600.0f, 30.0f});
    EXPECT_TRUE(h.editor.getSelection().empty());

    // A right-click on an unselected point selects it alone, on a selected one keeps the group.
    h.key('a', Mods::commandModifier);
    h.rightClick(h.pointAt(2));
    EXPECT_EQ(h.editor.getSelection(), (PointSelection{1, 2, 3}));
    // The Delete item counts the whole selection.
    EXPECT_EQ(h.editor.getPointMenuItems(2).back().text, "Delete 3 points");
    // Point 4, the last amp point, was unselected, so the right-click selects it alone.
    h.rightClick(h.pointAt(4));
    EXPECT_EQ(h.editor.getSelection(), (PointSelection{4}));
    // A single point's item reads just "Delete".
    EXPECT_EQ(h.editor.getPointMenuItems(4).back().text, "Delete");

    // With two points there is no middle point, so Ctrl+A selects nothing.
    EditorHarness two(ampCurve, {{0.0f, 1.0f}, {1.0f, 0.0f}});
    two.key('a', Mods::commandModifier);
    EXPECT_TRUE(two.editor.getSelection().empty());
}

TEST(EnvelopeEditor, FourSelectedPitchPointsGoWithOneMenuChoice)
{
    EditorHarness h(pitchCurve);
    h.key('a', Mods::commandModifier);
    // Ctrl+A gives 1 to 3. The last pitch point may be deleted, and Shift adds it, making four.
    h.click(h.pointAt(4), Mods::shiftModifier);
    ASSERT_EQ(h.editor.getSelection().size(), 4u);

    // Pitch menus carry Phase lock above Delete.
    const auto items = h.editor.getPointMenuItems(2);
    ASSERT_EQ(items.size(), 2u);
    EXPECT_EQ(items[0].text, "Phase lock");
    EXPECT_EQ(items[1].text, "Delete 4 points");

    h.chooseFromPointMenu(h.pointAt(2), deleteChoice);
    // Only the first point is left; one menu choice makes one undo step.
    expectPoints(h.published(), {pitchStart[0]}, "four deleted");
    EXPECT_EQ(h.undoDepth(), 1);
}

TEST(EnvelopeEditor, PhaseLockLocksAtTheNaturalPhaseSoNothingIsHeardToChange)
{
    EditorHarness h(pitchCurve);
    // A fixed rate before either render, so both renders can be compared sample by sample.
    h.processor.prepareToPlay(48000.0, 512);
    juce::AudioBuffer<float> before, after;
    h.processor.renderOffline(before, 1.0f);

    h.rightClick(h.pointAt(2));
    EXPECT_TRUE(h.editor.getPointMenuItems(2)[0].enabled);
    EXPECT_FALSE(h.editor.getPointMenuItems(2)[0].ticked);
    // Chooses Phase lock on point 2 through the callback the menu would call.
    EnvelopeEditor::makePointMenuCallback(h.editor, 2)(phaseLockChoice);

    const auto published = h.processor.getEnvelopes();
    ASSERT_TRUE(published->pitch.points[2].lock);
    ASSERT_EQ(published->phaseLocks.size(), 1u);
    // A single lock, its rate within 1e-3 of 0.
    EXPECT_NEAR(published->phaseLocks[0].rate, 0.0f, 1.0e-3f);
    EXPECT_EQ(h.undoDepth(), 1);

    h.processor.renderOffline(after, 1.0f);
    ASSERT_EQ(before.getNumSamples(), after.getNumSamples());
    float largestDifference = 0.0f;
    // The largest difference on channel 0 must stay under 1e-3, so the lock changes nothing
    // audible.
    for (int i = 0; i < before.getNumSamples(); ++i)
        largestDifference =
            std::max(largestDifference, std::abs(before.getSample(0, i) - after.getSample(0, i)));
    EXPECT_LT(largestDifference, 1.0e-3f);

    // Chosen again, the lock goes; its phase stays for later.
    EXPECT_TRUE(h.editor.getPointMenuItems(2)[0].ticked);
    // lp is the phase stored with the point; unlocking must keep it.
    const float lockedPhase = published->pitch.points[2].lp;
    EnvelopeEditor::makePointMenuCallback(h.editor, 2)(phaseLockChoice);
    EXPECT_FALSE(h.published()[2].lock);
    EXPECT_EQ(h.published()[2].lp, lockedPhase);
    EXPECT_EQ(h.undoDepth(), 2);

    // The first point cannot be locked, and the amp curve has no locks.
    EnvelopeEditor::makePointMenuCallback(h.editor, 0)(phaseLockChoice);
    EXPECT_EQ(h.undoDepth(), 2);
    h.editor.setCurveIndex(ampCurve);
    // The amp menu holds Delete only, and the lock choice does nothing there.
    EXPECT_EQ(h.editor.getPointMenuItems(2).size(), 1u);
    EnvelopeEditor::makePointMenuCallback(h.editor, 2)(phaseLockChoice);
    EXPECT_EQ(h.undoDepth(), 2);
}

TEST(EnvelopeEditor, MenuChoiceAfterTheEditorClosedDoesNothing)
{
    TamberloProcessor processor;
    auto editor = std::make_unique<EnvelopeEditor>(processor);
    editor->setSize(editorWidth, editorHeight);
    editor->setCurveIndex(pitchCurve);
    // The callback is made while the editor lives and is called after it is destroyed.
    auto callback = EnvelopeEditor::makePointMenuCallback(*editor, 1);
    editor.reset();

    const auto version = processor.stateVersion.load();
    // Neither choice may change the state version, the three pitch points the processor starts
    // with, or the undo stack.
    callback(deleteChoice);
    callback(phaseLockChoice);
    EXPECT_EQ(processor.stateVersion.load(), version);
    EXPECT_EQ(processor.getEnvelopes()->pitch.points.size(), 3u);
    EXPECT_TRUE(processor.undoStack.isEmpty());
}

TEST(EnvelopeEditor, IndicesThatOutliveAResynchronisationAreCheckedBeforeUse)
{
    // Three points, so point index 4 and handle 3 of the five-point curve no longer exist.
    const std::vector<EnvelopePoint> shortPitch = {{0.0f, 500.0f}, {0.3f, 90.0f}, {0.6f, 50.0f}};
    auto replacePitch = [&](EditorHarness& h)
    {
        EnvelopeSet set = *h.processor.getEnvelopes();
        set.pitch.points = shortPitch;
        h.processor.setEnvelopes(set); // as a preset load or an undo elsewhere does
        h.editor.syncFromProcessor();
    };

    {
        // A drag of a group whose curve is replaced mid-gesture ends: the new curve stays as it came.
        EditorHarness h(pitchCurve);
        h.click(h.pointAt(1));
        h.click(h.pointAt(4), Mods::shiftModifier);
        h.press(h.pointAt(4));
        // The first move publishes a step; depth is read after it.
        h.moveTo(h.pointAt(4) + juce::Point<float>(-10.0f, 10.0f));
        const int depth = h.undoDepth();
        replacePitch(h);
        // Moves after the resync are ignored: the new curve stays as it came, with no further undo
        // step.
        h.moveTo({300.0f, 40.0f});
        h.release({300.0f, 40.0f});
        expectPoints(h.published(), shortPitch, "drag after a resync");
        EXPECT_EQ(h.undoDepth(), depth);
        EXPECT_TRUE(h.editor.getSelection().empty()); // it named points of the replaced curve
    }
    {
        // A handle drag on a segment that no longer exists.
        EditorHarness h(pitchCurve);
        // Handle 3 joins points 3 and 4, which the short curve lacks.
        h.press(h.editor.curveHandlePosition(3));
        replacePitch(h);
        h.moveTo({500.0f, 30.0f});
        expectPoints(h.published(), shortPitch, "handle drag after a resync");
    }
    {
        // The menu's point index outlived the points.
        EditorHarness h(pitchCurve);
        h.rightClick(h.pointAt(4));
        replacePitch(h);
        // The resync has already emptied the selection.
        EXPECT_TRUE(h.editor.getSelection().empty());
        // Both choices on the stale index 4 must leave the curve alone and push no undo step.
        EnvelopeEditor::makePointMenuCallback(h.editor, 4)(phaseLockChoice);
        EnvelopeEditor::makePointMenuCallback(h.editor, 4)(deleteChoice);
        expectPoints(h.published(), shortPitch, "menu after a resync");
        EXPECT_EQ(h.undoDepth(), 0);
    }
    {
        // Undo in the middle of a drag ends the drag.
        EditorHarness h;
        // A finished drag, one undo step.
        h.drag(h.pointAt(1), {0.0f, -20.0f});
        h.press(h.pointAt(3));
        // The second drag's first move publishes its own step.
        h.moveTo(h.pointAt(3) + juce::Point<float>(0.0f, 30.0f));
        h.key('z', Mods::commandModifier);
        // The two undos take back the unfinished drag and the first one. Later moves must not
        // bring either back, and both stay redoable.
        h.key('z', Mods::commandModifier);
        h.moveTo({100.0f, 200.0f});
        h.release({100.0f, 200.0f});
        expectPoints(h.published(), ampStart, "drag after undo");
        EXPECT_EQ(h.processor.redoStack.size(), 2);
    }
}

TEST(EnvelopeEditor, KeysZoomPanAndPassOnWhatTheyDoNotUse)
{
    EditorHarness h;
    const int shift = Mods::shiftModifier, ctrl = Mods::commandModifier, alt = Mods::altModifier;

    // Unused keys return false so they pass on to whoever handles them next.
    EXPECT_FALSE(h.key(juce::KeyPress::deleteKey)); // nothing selected
    EXPECT_FALSE(h.key(juce::KeyPress::spaceKey, 0, ' '));
    // Left arrow with any one modifier is passed on too.
    for (const int mods : {shift, ctrl, alt})
        EXPECT_FALSE(h.key(juce::KeyPress::leftKey, mods));
    h.click(h.pointAt(1));
    // Shift+Delete is not taken, even with a selection.
    EXPECT_FALSE(h.key(juce::KeyPress::deleteKey, shift));

    // '+' halves the window around its centre: 0 to 1 becomes 0.25 to 0.75.
    EXPECT_TRUE(h.key('=', shift, '+'));
    EXPECT_FLOAT_EQ(h.editor.getViewStart(), 0.25f);
    EXPECT_FLOAT_EQ(h.editor.getViewEnd(), 0.75f);
    // Right arrow pans, here from 0.25 to 0.3.
    EXPECT_TRUE(h.key(juce::KeyPress::rightKey));
    EXPECT_FLOAT_EQ(h.editor.getViewStart(), 0.3f);
    EXPECT_TRUE(h.key(juce::KeyPress::leftKey));
    // Left undoes the pan, and Up zooms in, halving 0.5 to 0.25.
    EXPECT_TRUE(h.key(juce::KeyPress::upKey));
    EXPECT_FLOAT_EQ(h.editor.getViewEnd() - h.editor.getViewStart(), 0.25f);
    // '-' and Down each double the width, 0.25 to 0.5 to the full 1.
    EXPECT_TRUE(h.key('-', 0, '-'));
    EXPECT_TRUE(h.key(juce::KeyPress::downKey));
    EXPECT_EQ(h.editor.getViewEnd() - h.editor.getViewStart(), 1.0f);
    // Shift+'-' and '=' are taken as well; '0' then resets the view to 0..1.
    EXPECT_TRUE(h.key('-', shift, '_'));
    EXPECT_TRUE(h.key('=', 0, '='));
    EXPECT_TRUE(h.key('0', 0, '0'));
    EXPECT_EQ(h.editor.getViewStart(), 0.0f);
    EXPECT_EQ(h.editor.getViewEnd(), 1.0f);
    // View keys never touch the curves' undo history.
    EXPECT_EQ(h.undoDepth(), 0);
}

TEST(EnvelopeEditor, WheelZoomBarAndDoubleClickUnderThePlotMoveTheView)
{
    EditorHarness h;
    juce::AudioBuffer<float> kick;
    h.processor.renderOffline(kick, 1.0f);
    // A rendered kick gives the editor a waveform whose path bounds show whether it was rebuilt
    // for the window.
    h.editor.setWaveform(kick, 0.6f, h.processor.getPreparedSampleRate());
    const float fullWidth = h.editor.getWaveformPaths().getBounds().getWidth();

    juce::MouseWheelDetails wheel{};
    wheel.deltaY = 0.5f; // halves the window
    // x 494 is the plot centre, time 0.5.
    h.editor.mouseWheelMove(h.event({494.0f, 100.0f}, Mods()), wheel);
    EXPECT_FLOAT_EQ(h.editor.getViewStart(), 0.25f);
    EXPECT_FLOAT_EQ(h.editor.getViewEnd(), 0.75f);
    EXPECT_GT(h.editor.getWaveformPaths().getBounds().getWidth(), fullWidth); // rebuilt for the window
    h.editor.mouseWheelMove(h.event({494.0f, 100.0f}, Mods()), wheel);
    // The second wheel step halves again, to 0.375..0.625. The thumb maps the window onto the plot
    // width, so its right edge is 52 + 884 * 0.625 = 604.5.
    ASSERT_FLOAT_EQ(h.editor.zoomThumbBounds().getRight(), 604.5f);

    // A press in the zoom bar outside the thumb centres the thumb on the mouse; the thumb follows.
    h.press({800.0f, 281.0f});
    EXPECT_FLOAT_EQ(h.editor.zoomThumbBounds().getCentreX(), 800.0f);
    // The move's y of 200 is outside the bar; the thumb follows x only.
    h.moveTo({700.0f, 200.0f});
    EXPECT_FLOAT_EQ(h.editor.zoomThumbBounds().getCentreX(), 700.0f);
    h.release({700.0f, 200.0f});
    EXPECT_FLOAT_EQ(h.editor.getViewEnd() - h.editor.getViewStart(), 0.25f);

    // A magnify of 2 halves the 0.25 window to 0.125.
    h.editor.mouseMagnify(h.event({494.0f, 100.0f}, Mods()), 2.0f);
    EXPECT_FLOAT_EQ(h.editor.getViewEnd() - h.editor.getViewStart(), 0.125f);

    // Below the zoom bar, even left of it, a double-click resets the view.
    h.doubleClick({20.0f, 285.0f});
    EXPECT_EQ(h.editor.getViewStart(), 0.0f);
    EXPECT_EQ(h.editor.getViewEnd(), 1.0f);
    // None of the view gestures changed the curve or pushed undo.
    expectPoints(h.published(), ampStart, "view gestures");
    EXPECT_EQ(h.undoDepth(), 0);
}

// The highlight and the label belong to the point under the mouse, also after the view moved
// under a mouse that stayed.
TEST(EnvelopeEditor, HoverFollowsTheViewMovedUnderTheMouse)
{
    // Zoomed in twice around the centre, point 2 comes to lie where point 1 was.
    EditorHarness h(ampCurve, {{0.0f, 0.8f}, {0.25f, 0.6f}, {0.375f, 0.6f}, {1.0f, 0.0f}});
    // Point 1 at (273, 119.6). After zooming twice around 0.5, time 0.375 maps to 52 + 884 * 0.25
    // = 273 at the same height.
    const auto mouse = h.pointAt(1);
    h.editor.mouseMove(h.event(mouse, Mods()));
    ASSERT_EQ(h.editor.getHoverPoint(), 1);

    juce::MouseWheelDetails wheelOut{};
    wheelOut.deltaY = -0.5f;
    struct Step
    {
        const char* what;
        std::function<void()> move;
        int hovered;
    };
    // '+' brings point 2 under the mouse. The pan moves it away, and point 1 is out of view. The
    // wheel back out and '0' return to point 1.
    const Step steps[] = {
        {"+", [&] { h.key('=', Mods::shiftModifier, '+'); }, 2},
        {"right arrow", [&] { h.key(juce::KeyPress::rightKey); }, -1},
        {"left arrow", [&] { h.key(juce::KeyPress::leftKey); }, 2},
        {"the wheel", [&] { h.editor.mouseWheelMove(h.event(mouse, Mods()), wheelOut); }, 1},
        {"+ again", [&] { h.key('=', 0, '='); }, 2},
        {"0", [&] { h.key('0', 0, '0'); }, 1},
    };
    for (const auto& step : steps)
    {
        step.move();
        EXPECT_EQ(h.editor.getHoverPoint(), step.hovered) << "after " << step.what;
    }

    // After the mouse has left, a view change hovers nothing.
    h.editor.mouseExit(h.event(mouse, Mods()));
    h.key('0', 0, '0');
    EXPECT_EQ(h.editor.getHoverPoint(), -1);
}

TEST(EnvelopeEditor, CurveIndicesOtherThanTheFourOthersShowTheClickAmpCurve)
{
    EditorHarness h;
    const auto clickAmp = h.processor.getEnvelopes()->clickAmp.points;
    // Indices outside the named curves fall back to the click amp curve.
    for (const int index : {2, 5, -1})
    {
        h.editor.setCurveIndex(index);
        expectPoints(h.editor.getCurrentEnvelope().points, clickAmp, "curve index " + std::to_string(index));
    }
    h.editor.setCurveIndex(harmCurve);
    expectPoints(h.editor.getCurrentEnvelope().points, h.processor.getEnvelopes()->harm.points, "harm");
}

//==== Painting ========================================================================================

namespace
{
// One point at (282, 146) on a flat curve, clear of grid lines and handles.
constexpr float pointTime = 230.0f / 884.0f;
// 52 + 230 across, and the middle of the plot's 14 to 278 height.
constexpr int pointX = 282, pointY = 146;
// 20 * sqrt(200), about 282.8 Hz, which the painting tests expect at y 146 on the pitch curve.
const float pitchAtPointY = 20.0f * std::pow(200.0f, 0.5f);

// Three flat points of one value, the middle one at pointTime with no bend and an optional lock,
// so nothing else is drawn near it.
std::vector<EnvelopePoint> flatWithPointAt(float value, bool locked = false)
{
    return {{0.0f, value}, {pointTime, value, 0.0f, locked}, {1.0f, value}};
}
} // namespace

TEST(EnvelopeEditorPainting, RoundPointsSelectedPointsAndTheHoverLabel)
{
    EditorHarness h(ampCurve, flatWithPointAt(0.5f));
    auto image = h.snapshot();
    EXPECT_TRUE(coloursClose(image.getPixelAt(pointX + 4, pointY), accent));         // the outline ring
    EXPECT_TRUE(coloursClose(image.getPixelAt(pointX, pointY), background));         // hollow inside
    EXPECT_TRUE(coloursClose(image.getPixelAt(pointX - 5, pointY - 5), background)); // no square corner
    EXPECT_TRUE(coloursClose(image.getPixelAt(pointX + 14, pointY - 16), background));

    // Selected but not under the mouse: white outline and dot, no label.
    h.click({(float) pointX, (float) pointY});
    image = h.snapshot();
    EXPECT_TRUE(coloursClose(image.getPixelAt(pointX + 4, pointY), white));
    EXPECT_TRUE(coloursClose(image.getPixelAt(pointX, pointY), white));
    EXPECT_TRUE(coloursClose(image.getPixelAt(pointX + 14, pointY - 16), background));

    // Under the mouse: the label box above right of the point.
    h.editor.mouseMove(h.event({(float) pointX, (float) pointY}, Mods()));
    ASSERT_EQ(h.editor.getHoverPoint(), 1);
    image = h.snapshot();
    EXPECT_TRUE(coloursClose(image.getPixelAt(pointX + 14, pointY - 16), juce::Colour(Palette::panelColour)));
    // Leaving removes the label, and that spot shows background again.
    h.editor.mouseExit(h.event({}, Mods()));
    EXPECT_TRUE(coloursClose(h.snapshot().getPixelAt(pointX + 14, pointY - 16), background));
}

TEST(EnvelopeEditorPainting, LockedPointsAreSquaresWithGuideLinesWhileFew)
{
    // The pitch curve with its locked middle point at y 146.
    EditorHarness h(pitchCurve, ampStart, flatWithPointAt(pitchAtPointY, true));
    // The guide's colour: accent at alpha 0x40 over the background.
    const juce::Colour guide = background.overlaidWith(accent.withAlpha((juce::uint8) 0x40));
    auto image = h.snapshot();
    EXPECT_TRUE(coloursClose(image.getPixelAt(pointX - 5, pointY - 5), accent)); // the square's corner
    EXPECT_TRUE(coloursClose(image.getPixelAt(pointX, pointY), background));
    // Tolerance 2 for the guide at y 30, straight above the point.
    EXPECT_TRUE(coloursClose(image.getPixelAt(pointX, 30), guide, 2));

    // Seven locked points: no guide lines.
    auto crowded = flatWithPointAt(pitchAtPointY, true);
    // Six more locked points from 0.5 on make seven, and no guides are drawn then.
    for (int i = 0; i < 6; ++i)
        crowded.insert(crowded.end() - 1, {0.5f + 0.05f * (float) i, pitchAtPointY, 0.0f, true});
    EditorHarness seven(pitchCurve, ampStart, crowded);
    EXPECT_TRUE(coloursClose(seven.snapshot().getPixelAt(pointX, 30), background, 1));
}

TEST(EnvelopeEditorPainting, AComponentWithoutAPlotPaintsOnlyItsBackground)
{
    // Each size leaves no room for a plot: too narrow, too short, or both.
    for (const auto& size : {juce::Point<int>(60, 300), juce::Point<int>(952, 30), juce::Point<int>(68, 36)})
    {
        EditorHarness h;
        juce::AudioBuffer<float> kick;
        h.processor.renderOffline(kick, 1.0f);
        h.editor.setWaveform(kick, 0.6f, h.processor.getPreparedSampleRate());
        h.editor.setSize(size.x, size.y);
        // No plot, so no waveform path is built.
        EXPECT_TRUE(h.editor.getWaveformPaths().isEmpty());
        // Gestures on it change nothing.
        h.doubleClick({30.0f, 20.0f});
        h.drag({10.0f, 10.0f}, {20.0f, 10.0f});
        EXPECT_EQ(h.undoDepth(), 0);

        const auto image = h.snapshot();
        // Every pixel must be exactly the background ARGB.
        for (int y = 0; y < image.getHeight(); ++y)
            for (int x = 0; x < image.getWidth(); ++x)
                ASSERT_EQ(image.getPixelAt(x, y).getARGB(), background.getARGB())
                    << size.x << " x " << size.y;
    }
}

TEST(EnvelopeEditorPainting, EverythingUnderTheCurveFollowsWhatItShows)
{
    EditorHarness h(pitchCurve);
    juce::AudioBuffer<float> kick;
    h.processor.renderOffline(kick, 1.0f);
    h.editor.setWaveform(kick, 0.6f, h.processor.getPreparedSampleRate());
    // The reference image. Each change must alter it, and each undo must restore it pixel for
    // pixel.
    const auto original = h.snapshot();

    auto differs = [&](const juce::Image& image, juce::Rectangle<int> area)
    {
        for (int y = area.getY(); y < area.getBottom(); ++y)
            for (int x = area.getX(); x < area.getRight(); ++x)
                if (image.getPixelAt(x, y) != original.getPixelAt(x, y))
                    return true;
        return false;
    };

    struct Change
    {
        const char* what;
        std::function<void()> apply, undo;
        // Defaults to the whole editor; the pitch offset row narrows it to the 44 px label column.
        juce::Rectangle<int> area{editorWidth, editorHeight};
    };
    const auto publishedAmp = h.processor.getEnvelopes()->amp.points;
    // Replaces the amp curve while pitch is shown, then resyncs.
    auto setAmp = [&](std::vector<EnvelopePoint> points)
    {
        EnvelopeSet set = *h.processor.getEnvelopes();
        set.amp.points = std::move(points);
        h.processor.setEnvelopes(set);
        h.editor.syncFromProcessor();
    };
    const Change changes[] = {
        {"pitch offset",
         [&] { h.processor.setParameterValue(ParamIDs::pitchOffset, 12.0f); },
         [&] { h.processor.setParameterValue(ParamIDs::pitchOffset, 0.0f); },
         {0, 0, 44, editorHeight}},
        {"length", [&] { h.processor.setParameterValue(ParamIDs::length, 1000.0f); },
         [&] { h.processor.setParameterValue(ParamIDs::length, 600.0f); }},
        {"reference curve",
         [&] {
             // A rising amp line, far from the default.
             setAmp({{0.0f, 0.2f}, {1.0f, 0.9f}});
         },
         [&] { setAmp(publishedAmp); }},
        {"waveform", [&] { h.editor.setWaveform({}, 0.6f, 44100.0); },
         [&] { h.editor.setWaveform(kick, 0.6f, h.processor.getPreparedSampleRate()); }},
        {"view", [&] { h.editor.zoomAround(0.2f, 0.5f); }, [&] { h.editor.resetView(); }},
        {"curve shown", [&] { h.editor.setCurveIndex(distCurve); },
         [&] { h.editor.setCurveIndex(pitchCurve); }},
    };
    for (const auto& change : changes)
    {
        change.apply();
        EXPECT_TRUE(differs(h.snapshot(), change.area))
            << change.what; // the grid labels alone, for the offset
        change.undo();
        // Undo must restore every pixel of the whole editor.
        EXPECT_FALSE(differs(h.snapshot(), {editorWidth, editorHeight})) << change.what;
    }

    // The zoom thumb turns white while dragged.
    h.editor.zoomAround(0.5f, 0.5f);
    const juce::Point<int> thumb(494, 281);
    EXPECT_FALSE(coloursClose(h.snapshot().getPixelAt(thumb.x, thumb.y), white, 20));
    h.press({494.0f, 281.0f});
    // Pressed, the thumb turns white, within 20 per channel; the release restores it.
    EXPECT_TRUE(coloursClose(h.snapshot().getPixelAt(thumb.x, thumb.y), white, 20));
    h.release({494.0f, 281.0f});
    EXPECT_FALSE(coloursClose(h.snapshot().getPixelAt(thumb.x, thumb.y), white, 20));
}

//==== Gestures in real use ============================================================================

namespace
{
// Builds the expected result with Envelope::insertPoint on an amp copy, so the expectation uses
// the model's own inserted value.
std::vector<EnvelopePoint> inserted(std::vector<EnvelopePoint> points, float t)
{
    Envelope curve;
    curve.kind = EnvelopeKind::amp;
    curve.points = std::move(points);
    curve.insertPoint(t);
    return curve.points;
}
} // namespace

// The framework calls mouseDoubleClick for every click after the first of a quick burst.
TEST(EnvelopeEditor, AQuickBurstOfClicksMakesOneChange)
{
    using H = EditorHarness;
    const float onCurveTime = 0.6f; // in the bent segment 2
    const std::vector<GestureCase> cases = {
        {"six clicks on empty space insert one point", ampCurve,
         [](H& h) {
             // x 400 is time (400 - 52) / 884, about 0.394. Six clicks make five double-click
             // calls, yet only one point goes in.
             h.burst({400.0f, 60.0f}, 6);
         },
         inserted(ampStart, (400.0f - 52.0f) / 884.0f), 1},
        {"three clicks on the curve insert one point and keep its bend", ampCurve,
         [=](H& h)
         {
             const auto& curve = h.editor.getCurrentEnvelope();
             // Right on the curve at 0.6, x 582.4. The point goes in there and segment 2 keeps its
             // bend.
             h.burst({h.editor.timeToX(onCurveTime), h.editor.valueToY(curve.valueAt(onCurveTime))}, 3);
         },
         inserted(ampStart, onCurveTime), 1},
        {"three clicks on a middle point delete it alone", ampCurve, [](H& h) { h.burst(h.pointAt(1), 3); },
         without(ampStart, {1}), 1},
        {"four clicks on a bent handle straighten it once", ampCurve,
         [](H& h) { h.burst(h.editor.curveHandlePosition(2), 4); }, with(ampStart, 2, {0.5f, 0.4f, 0.0f}), 1},
    };
    for (const auto& c : cases)
    {
        EditorHarness h(c.curve);
        c.gesture(h);
        expectPoints(h.published(), c.expected, c.name);
        EXPECT_EQ(h.undoDepth(), c.undoDepth) << c.name;
    }
}

// Zoomed in, the zoom bar's grab strip reaches 3 px into the plot, where the curve's ends and a
// curve at 0 % lie: the bar takes a press there except on a point's or handle's drawn mark, and a
// double-click on the curve is the curve's.
TEST(EnvelopeEditor, TheZoomBarStripAtTheEndsOfAZoomedView)
{
    // Flat at 0 from 0.5 on, so the curve runs along the plot's bottom edge at y 278.
    const std::vector<EnvelopePoint> floor = {{0.0f, 0.8f}, {0.5f, 0.0f}, {0.6f, 0.0f}, {1.0f, 0.0f}};
    // Point 2 at 0.02, so segment 1 stays close to the bottom and its handle lands in the bar's
    // strip.
    const std::vector<EnvelopePoint> rising = {{0.0f, 0.8f}, {0.5f, 0.0f}, {0.6f, 0.02f}, {1.0f, 0.0f}};
    {
        // Scrolled to the end, the thumb's centre lies 7.8 px from the last point.
        EditorHarness h(ampCurve, floor);
        // Zoomed to a width of 0.01 against the end.
        h.editor.zoomAround(1.0f, 0.01f);
        const auto thumb = h.editor.zoomThumbBounds().getCentre();
        ASSERT_LT(thumb.getDistanceFrom(h.pointAt(3)), 9.0f);
        // A drag from the thumb's centre scrolls the thumb by exactly 300 px and leaves the point
        // alone.
        h.drag(thumb, {-300.0f, 0.0f});
        EXPECT_NEAR(h.editor.zoomThumbBounds().getCentreX(), thumb.x - 300.0f, 1.0e-3f);
        expectPoints(h.published(), floor, "thumb dragged from the end");
        EXPECT_EQ(h.undoDepth(), 0);
    }
    {
        // A handle on the strip pressed on its dot, and a point on the bottom edge pressed on its
        // circle: they move, the view stays.
        EditorHarness h(ampCurve, rising);
        h.editor.zoomAround(0.5f, 0.25f);
        const float start = h.editor.getViewStart();
        ASSERT_GE(h.editor.curveHandlePosition(1).y, 275.0f);
        // Pressed on its dot, the handle takes the drag even though it lies in the strip.
        h.drag(h.editor.curveHandlePosition(1), {0.0f, -100.0f});
        EXPECT_NE(h.published()[1].c, 0.0f);
        // Point 1 at value 0 sits on the bottom edge.
        ASSERT_FLOAT_EQ(h.pointAt(1).y, 278.0f);
        // Pressed 4 px below its centre, still on its circle; 26.4 px up gives 0.1.
        h.drag(h.pointAt(1) + juce::Point<float>(0.0f, 4.0f), {0.0f, -26.4f});
        EXPECT_NEAR(h.published()[1].v, 0.1f, 1.0e-4f);
        EXPECT_EQ(h.editor.getViewStart(), start);
        EXPECT_EQ(h.undoDepth(), 2);
    }
    {
        // Beside the circle the bar takes the press: a drag from there scrolls.
        EditorHarness h(ampCurve, rising);
        h.editor.zoomAround(0.5f, 0.25f);
        const float start = h.editor.getViewStart();
        // 8 px right and 4 px down misses the circle, so the bar scrolls instead.
        h.drag(h.pointAt(1) + juce::Point<float>(8.0f, 4.0f), {-100.0f, 0.0f});
        EXPECT_NE(h.editor.getViewStart(), start);
        expectPoints(h.published(), rising, "a press beside a point on the strip");
    }
    {
        // A double-click on the flat curve just above the bar inserts its point under the pointer
        // and leaves the view where it was.
        EditorHarness h(ampCurve, floor);
        h.editor.zoomAround(0.55f, 0.01f);
        const float start = h.editor.getViewStart(), end = h.editor.getViewEnd();
        const juce::Point<float> onCurve(700.0f, 277.5f);
        // The press target there is the zoom bar, yet the double-click must go to the curve.
        ASSERT_EQ(h.editor.pressTargetAt(onCurve).kind, PressTarget::zoomBar);
        const float time = h.editor.xToTime(onCurve.x);
        h.doubleClick(onCurve);
        EXPECT_EQ(h.editor.getViewStart(), start);
        EXPECT_EQ(h.editor.getViewEnd(), end);
        // Five points: the new one is index 2, at the pointer's time.
        ASSERT_EQ(h.published().size(), 5u);
        EXPECT_NEAR(h.published()[2].t, time, 1.0e-6f);
        EXPECT_EQ(h.undoDepth(), 1);
    }
    {
        // A double-click just below the bar resets the view.
        EditorHarness h(ampCurve, floor);
        h.editor.zoomAround(0.5f, 0.25f);
        // y 286 is below the bar.
        h.doubleClick({500.0f, 286.0f});
        EXPECT_EQ(h.editor.getViewEnd() - h.editor.getViewStart(), 1.0f);
        expectPoints(h.published(), floor, "double-click below the bar");
    }
}

// After LENGTH was shortened the pitch curve keeps points beyond the kick's end; they are not shown,
// and whatever selects or deletes leaves them, so the pitch heard at the end stays.
TEST(EnvelopeEditor, PointsBeyondTheEndOfTheKickAreNeitherSelectedNorDeleted)
{
    // Points 3 and 4 lie at 1.4 and 1.8, past the plot's right end at 1.
    const std::vector<EnvelopePoint> shortened = {
        {0.0f, 800.0f}, {0.25f, 400.0f}, {0.5f, 200.0f}, {1.4f, 60.0f}, {1.8f, 40.0f}};
    const int ctrl = Mods::commandModifier;
    struct Case
    {
        const char* what;
        std::function<void(EditorHarness&)> select;
        PointSelection selected;
    };
    const Case cases[] = {
        {"a rubber band over the whole plot and past it",
         [](EditorHarness& h) {
             // From (40, 4) to (960, 296) covers the whole plot, but only points 0 to 2 lie in it.
             h.drag({40.0f, 4.0f}, {920.0f, 292.0f});
         },
         {0, 1, 2}},
        {"a rubber band over the right edge",
         [](EditorHarness& h) {
             // (900, 4) to (960, 296). x 900 is time 0.96, past point 2 and short of 1.4, so the
             // band selects nothing.
             h.drag({900.0f, 4.0f}, {60.0f, 292.0f});
         },
         {}},
        {"Ctrl+A", [=](EditorHarness& h) { h.key('a', ctrl); }, {1, 2}},
    };
    for (const auto& c : cases)
    {
        EditorHarness h(pitchCurve, ampStart, shortened);
        c.select(h);
        EXPECT_EQ(h.editor.getSelection(), c.selected) << c.what;
        const auto items = h.editor.getPointMenuItems(-1);
        // Delete is enabled for more than one point, or for point 1 or 2 alone; point 0 alone
        // cannot go.
        EXPECT_EQ(items.back().enabled,
                  c.selected.size() > 1 || c.selected.count(1) + c.selected.count(2) > 0)
            << c.what;
        // Delete must leave 1.4 and 1.8 in place, so the curve still ends at 40 Hz.
        h.key(juce::KeyPress::deleteKey);
        ASSERT_GE(h.published().size(), 3u) << c.what;
        EXPECT_EQ(h.published().back().v, 40.0f) << c.what;
        EXPECT_EQ(h.published()[h.published().size() - 2].t, 1.4f) << c.what;
    }
}

// Zoomed in far, a point or handle just outside the window would lie in the label column.
TEST(EnvelopeEditorPainting, NothingIsDrawnOrHitOutsideThePlotWhenZoomedInFar)
{
    // In a window of 0.498..0.502 one pixel is 0.0000045: 0.4979 lies 22 px left of the plot.
    const std::vector<std::vector<EnvelopePoint>> curves = {
        {{0.0f, 0.5f}, {0.4979f, 0.3f}, {1.0f, 0.5f}},                        // a point there
        {{0.0f, 0.5f}, {0.4977f, 0.3f, 0.6f}, {0.4981f, 0.7f}, {1.0f, 0.5f}}, // the handle of segment 1 there
    };
    for (const auto& points : curves)
    {
        EditorHarness h(ampCurve, points);
        h.editor.zoomAround(0.5f, 0.004f);
        // zoomAround(0.5, 0.004) yields the window 0.498..0.502.
        ASSERT_NEAR(h.editor.getViewStart(), 0.498f, 1.0e-5f);
        const juce::Point<float> inLabels(h.editor.timeToX(0.4979f), h.editor.valueToY(0.3f));
        // 22 px left of the plot's edge at 52 is about 30.
        ASSERT_NEAR(inLabels.x, 30.0f, 1.0f);
        // Neither the point nor the handle can be hit there.
        EXPECT_EQ(h.editor.hitTestPoint(inLabels), -1);
        EXPECT_EQ(h.editor.hitTestCurveHandle(h.editor.curveHandlePosition(1)), -1);

        // The label column holds grey labels only: nothing there has the accent's green.
        const auto image = h.snapshot();
        // y 14 to 278 is the plot's height and x 0 to 46 the label column.
        for (int y = 14; y < 278; ++y)
            for (int x = 0; x < 46; ++x)
            {
                const auto pixel = image.getPixelAt(x, y);
                // Green exceeding red by 24 or more is taken as the accent's green.
                ASSERT_LT(pixel.getGreen() - pixel.getRed(), 24) << x << ", " << y;
            }
    }
}

// Undo, redo, a preset, INIT, an import or a new length replace the curve under the selection; the
// selected indices would name other points, and Delete would remove what the user never picked.
TEST(EnvelopeEditor, ChangesOfTheCurvesMadeElsewhereClearTheSelection)
{
    const int ctrl = Mods::commandModifier, shift = Mods::shiftModifier;
    // A WAV in the temp folder for the import row.
    const auto kick =
        juce::File::getSpecialLocation(juce::File::tempDirectory).getChildFile("selection-kick.wav");
    {
        synthetic_kick::Recipe recipe;
        juce::WavAudioFormat wav;
        // A 24-bit file at the recipe's own rate.
        ASSERT_TRUE(writeAudioFile(wav, kick, synthetic_kick::toBuffer(synthetic_kick::render(recipe)),
                                   recipe.sampleRate, 24));
    }
    struct Case
    {
        const char* what;
        std::function<void(EditorHarness&)> change;
    };
    const Case cases[] = {
        {"Ctrl+Z", [=](EditorHarness& h) { h.key('z', ctrl); }},
        {"Ctrl+Shift+Z",
         [=](EditorHarness& h)
         {
             // Undo and resync, select all, then redo through the keys.
             h.processor.undo();
             h.editor.syncFromProcessor();
             h.key('a', ctrl);
             h.key('Z', ctrl | shift);
         }},
        {"a preset",
         [](EditorHarness& h)
         {
             h.processor.loadPreset("Selection");
             h.editor.syncFromProcessor();
         }},
        {"INIT",
         [](EditorHarness& h)
         {
             h.processor.resetToInitPatch();
             h.editor.syncFromProcessor();
         }},
        {"an import",
         [&](EditorHarness& h)
         {
             // importKickFile returns an empty string on success.
             ASSERT_TRUE(h.processor.importKickFile(kick, AnalysisOptions{}).isEmpty());
             h.editor.syncFromProcessor();
         }},
        {"a new length",
         [](EditorHarness& h)
         {
             // A new length, applied through the async update and then resynced.
             h.processor.setParameterValue(ParamIDs::length, 300.0f);
             h.processor.handleAsyncUpdate();
             h.editor.syncFromProcessor();
         }},
    };
    for (const auto& c : cases)
    {
        EditorHarness h(pitchCurve);
        // Saves the starting state for the preset row.
        ASSERT_TRUE(h.processor.savePreset("Selection"));
        h.drag(h.pointAt(2), {0.0f, -20.0f}); // one undo step
        h.key('a', ctrl);
        h.editor.syncFromProcessor(); // the timer's, after the editor's own change: the selection stays
        ASSERT_EQ(h.editor.getSelection(), (PointSelection{1, 2, 3})) << c.what;

        c.change(h);
        EXPECT_TRUE(h.editor.getSelection().empty()) << c.what;
        const auto after = h.published();
        // With the selection empty, Delete is not used and the curve stays as it was.
        EXPECT_FALSE(h.key(juce::KeyPress::deleteKey)) << c.what;
        expectPoints(h.published(), after, c.what);
    }
}

// Shift both toggles the selection and means "values only": a Shift click toggles, a Shift drag
// moves what a plain drag would, in value only, and leaves the selection alone.
TEST(EnvelopeEditor, ShiftClickTogglesAndShiftDragMovesValuesOnly)
{
    const int shift = Mods::shiftModifier;
    struct Case
    {
        const char* what;
        int grabbed;
        juce::Point<float> offset;
        std::vector<EnvelopePoint> expected;
        PointSelection selection;
        int undoDepth;
    };
    // Group rows: Shift moves points 1 and 3 by 0.1 each (0.6 to 0.7, 0.2 to 0.3), and 40 px
    // sideways changes no time. A move of (2, -1) px stays a click, so Shift adds point 2.
    const Case cases[] = {
        {"a selected point drags its group",
         3,
         {40.0f, -26.4f},
         with(with(ampStart, 1, {0.25f, 0.7f}), 3, {0.75f, 0.3f}),
         {1, 3},
         1},
        {"an unselected point drags alone",
         2,
         {40.0f, -26.4f},
         with(ampStart, 2, {0.5f, 0.5f, 0.5f}),
         {1, 3},
         1},
        {"a press that moves 2 px is a click", 2, {2.0f, -1.0f}, ampStart, {1, 2, 3}, 0},
        {"a click on a selected point drops it", 3, {}, ampStart, {1}, 0},
    };
    for (const auto& c : cases)
    {
        EditorHarness h;
        // Every row starts with {1, 3} selected.
        h.click(h.pointAt(1));
        h.click(h.pointAt(3), shift);
        const auto from = h.pointAt(c.grabbed);
        // Shift is held from the press through both moves.
        h.press(from, shift);
        h.moveTo(from + c.offset * 0.5f, shift);
        h.moveTo(from + c.offset, shift);
        h.release(from + c.offset);
        expectPoints(h.published(), c.expected, c.what);
        EXPECT_EQ(h.editor.getSelection(), c.selection) << c.what;
        EXPECT_EQ(h.undoDepth(), c.undoDepth) << c.what;
    }
}

TEST(EnvelopeEditor, MenuDeleteIsEnabledOnlyWhereItDeletes)
{
    struct Case
    {
        const char* what;
        int curve;
        int clicked;
        bool enabled;
    };
    // Only the first point and the last amp point are protected; the last pitch point may go.
    const Case cases[] = {
        {"first amp point", ampCurve, 0, false},   {"last amp point", ampCurve, 4, false},
        {"middle amp point", ampCurve, 2, true},   {"first pitch point", pitchCurve, 0, false},
        {"last pitch point", pitchCurve, 4, true},
    };
    for (const auto& c : cases)
    {
        EditorHarness h(c.curve);
        h.rightClick(h.pointAt(c.clicked));
        EXPECT_EQ(h.editor.getPointMenuItems(c.clicked).back().enabled, c.enabled) << c.what;
    }

    // A rubber band over the first three points removes two: the menu says so.
    EditorHarness h;
    // From (40, 4) to (520, 294): points 0 to 2, at x 52, 273 and 494.
    h.drag({40.0f, 4.0f}, {480.0f, 290.0f});
    ASSERT_EQ(h.editor.getSelection(), (PointSelection{0, 1, 2}));
    // The first point can't be deleted, so the item counts two.
    EXPECT_EQ(h.editor.getPointMenuItems(1).back().text, "Delete 2 points");
}
