// The curve editor in a window on the desktop, driven through the window's own event entry, so
// that the framework counts the clicks and moves the keyboard focus as it does for a user.

#include "tests/EditorFixtures.h"

#include <gtest/gtest.h>

using namespace editor_fixtures;

namespace
{
using Mods = juce::ModifierKeys;

// Presses, moves and releases at positions of the curve editor, with event times the test chooses.
class CurveEditorWindow
{
public:
    ~CurveEditorWindow() { Mods::currentModifiers = Mods(); }

    explicit CurveEditorWindow(int curve)
    {
        processor.prepareToPlay(44100.0, 512);
        editor->selectCurveTab(curve);
        pumpUntil([&] { return curves().isShowing(); });
    }

    EnvelopeEditor& curves() const { return editor->envelopeEditor; }
    bool focused()
    {
        return window.getPeer() != nullptr &&
               pumpUntil([&] { return window.getPeer()->isFocused(); }, focusWaitMilliseconds);
    }

    void press(juce::Point<float> at, int mods = 0) { send(at, Mods(Mods::leftButtonModifier | mods)); }
    void moveTo(juce::Point<float> at, int mods = 0) { press(at, mods); }
    void release(juce::Point<float> at, int mods = 0) { send(at, Mods(mods)); }

    // Quick clicks 60 ms apart, well within the double-click time.
    void clicks(juce::Point<float> at, int count, int mods = 0)
    {
        for (int k = 0; k < count; ++k)
        {
            press(at, mods);
            time += 20;
            release(at, mods);
            time += 40;
        }
        pumpMessages(20);
    }

    bool key(const juce::KeyPress& press) { return window.getPeer()->handleKeyPress(press); }

    // Longer than the double-click time: the next click starts a new count.
    void pause() { time += 1000; }

    juce::Point<float> pointAt(int index) const
    {
        const auto& p = curves().getCurrentEnvelope().points[(size_t) index];
        return {curves().timeToX(p.t), curves().valueToY(p.v)};
    }

    std::vector<EnvelopePoint> published(int curve) const
    {
        return processor.getEnvelopes()->curve(curve).points;
    }

    TamberloProcessor processor;
    OpenEditor editor{processor};
    HostWindow window{*editor};

private:
    void send(juce::Point<float> at, Mods mods)
    {
        // Keys held come from the framework's modifier state, as the window system reports it.
        Mods::currentModifiers = mods;
        const auto inWindow = window.getLocalPoint(&curves(), at.roundToInt()).toFloat();
        window.getPeer()->handleMouseEvent(juce::MouseInputSource::InputSourceType::mouse, inWindow, mods,
                                           juce::MouseInputSource::defaultPressure,
                                           juce::MouseInputSource::defaultOrientation, time);
        time += 10;
    }

    juce::int64 time = juce::Time::currentTimeMillis();
};

void expectSamePoints(const std::vector<EnvelopePoint>& actual, const std::vector<EnvelopePoint>& expected)
{
    ASSERT_EQ(actual.size(), expected.size());
    for (size_t i = 0; i < actual.size(); ++i)
    {
        EXPECT_NEAR(actual[i].t, expected[i].t, 1.0e-5f) << i;
        EXPECT_NEAR(actual[i].v, expected[i].v, 1.0e-5f) << i;
        EXPECT_NEAR(actual[i].c, expected[i].c, 1.0e-5f) << i;
    }
}
} // namespace

// The framework counts a burst of quick clicks 1, 2, 3, 4, 4, ... and calls mouseDoubleClick after
// every one from the second on.
TEST(EditorWindow, AQuickBurstOfClicksInTheCurveEditorMakesOneChange)
{
    if (!hasDisplay())
        GTEST_SKIP() << "needs a display (xvfb-run)";

    {
        CurveEditorWindow w(ampCurve);
        const auto before = w.published(ampCurve);
        const juce::Point<float> empty(400.0f, 40.0f);
        w.clicks(empty, 6);
        Envelope expected = w.processor.getEnvelopes()->amp;
        expected.points = before;
        expected.insertPoint(w.curves().xToTime(empty.x));
        expectSamePoints(w.published(ampCurve), expected.points);
        EXPECT_EQ(w.processor.undoStack.size(), 1);
    }
    {
        // On the curve's bent last segment: one point, and the segment keeps its shape.
        CurveEditorWindow w(ampCurve);
        const auto before = w.processor.getEnvelopes()->amp;
        const float x = std::round(w.curves().timeToX(0.8f));
        const float t = w.curves().xToTime(x);
        w.clicks({x, std::round(w.curves().valueToY(before.valueAt(t)))}, 3);
        auto expected = before;
        expected.insertPoint(t);
        expectSamePoints(w.published(ampCurve), expected.points);
        EXPECT_EQ(w.processor.undoStack.size(), 1);
    }
}

// Keys reach the curve editor because a press in it takes the keyboard focus; an undo from the
// keyboard in the middle of a selection leaves nothing selected for Delete to remove.
TEST(EditorWindow, UndoFromTheKeyboardClearsTheCurveEditorsSelection)
{
    if (!hasDisplay())
        GTEST_SKIP() << "needs a display (xvfb-run)";
    CurveEditorWindow w(pitchCurve);
    if (!w.focused())
        GTEST_SKIP() << "the display gives the window no focus";

    // A drag of the middle point, then the inner points selected from the keyboard.
    const auto from = w.pointAt(1);
    w.press(from);
    w.moveTo(from + juce::Point<float>(0.0f, -30.0f));
    w.release(from + juce::Point<float>(0.0f, -30.0f));
    ASSERT_TRUE(w.curves().hasKeyboardFocus(false));
    const auto ctrl = Mods::commandModifier;
    EXPECT_TRUE(w.key(juce::KeyPress('a', ctrl, 'a')));
    ASSERT_FALSE(w.curves().getSelection().empty());

    const auto dragged = w.published(pitchCurve);
    EXPECT_TRUE(w.key(juce::KeyPress('z', ctrl, 'z')));
    EXPECT_TRUE(w.curves().getSelection().empty());
    const auto undone = w.published(pitchCurve);
    EXPECT_NE(undone[1].v, dragged[1].v);

    w.key(juce::KeyPress(juce::KeyPress::deleteKey));
    expectSamePoints(w.published(pitchCurve), undone);
}

// Shift with the window's own modifier state: a click toggles, a drag moves values only.
TEST(EditorWindow, ShiftClicksToggleAndShiftDragsMoveValuesOnly)
{
    if (!hasDisplay())
        GTEST_SKIP() << "needs a display (xvfb-run)";
    CurveEditorWindow w(ampCurve);
    const int shift = Mods::shiftModifier;

    const auto point = w.pointAt(1);
    w.clicks(point, 1);
    EXPECT_EQ(w.curves().getSelection(), (PointSelection{1}));
    w.pause();
    w.clicks(point, 1, shift);
    EXPECT_TRUE(w.curves().getSelection().empty());

    w.pause();
    const auto before = w.published(ampCurve);
    w.press(point, shift);
    w.moveTo(point + juce::Point<float>(40.0f, -13.0f), shift);
    w.moveTo(point + juce::Point<float>(80.0f, -26.0f), shift);
    w.release(point + juce::Point<float>(80.0f, -26.0f), shift);
    const auto after = w.published(ampCurve);
    EXPECT_EQ(after[1].t, before[1].t);
    EXPECT_NEAR(after[1].v, w.curves().yToValue(std::round(point.y) - 26.0f), 1.0e-3f);
    EXPECT_TRUE(w.curves().getSelection().empty());
    EXPECT_EQ(w.processor.undoStack.size(), 1);
}
