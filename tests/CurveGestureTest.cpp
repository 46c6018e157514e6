// What a press in the curve editor takes and what the drag after it does, without a window.

#include "editor/curve/CurveGesture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace
{
// The curve editor's real size: a plot of 884 x 264 px from (52, 14), its bottom at y = 278; the
// zoom bar's track lies at y = 279..284 and its grab strip at y = 275..288.
CurveView realSizeView()
{
    CurveView view;
    view.setComponentSize(952.0f, 300.0f);
    return view;
}

Envelope ampCurveOf(std::vector<EnvelopePoint> points)
{
    Envelope e;
    e.kind = EnvelopeKind::amp;
    e.points = std::move(points);
    return e;
}

const auto linear = ValueAxis::linear();

PressTarget point(int i)
{
    return {PressTarget::point, i};
}
PressTarget handle(int i)
{
    return {PressTarget::handle, i};
}
const PressTarget zoomBar{PressTarget::zoomBar, -1};
const PressTarget nothing{PressTarget::nothing, -1};

std::string describe(const PressTarget& target)
{
    const char* kinds[] = {"nothing", "point", "handle", "zoom bar"};
    return std::string(kinds[target.kind]) + " " + std::to_string(target.index);
}

struct PressCase
{
    const char* name;
    juce::Point<float> position;
    PressTarget expected;
};

void expectTargets(const Envelope& curve, const CurveView& view, const std::vector<PressCase>& cases)
{
    for (const auto& c : cases)
        EXPECT_EQ(describe(findPressTarget(curve, c.position, view, linear)), describe(c.expected)) << c.name;
}
} // namespace

// Two points 6 px apart on a flat stretch at 50 % (y = 146), the handle of the segment between
// them half way; the last point lies beyond the end of the kick. (Times in 1024ths keep the pixel
// positions exact, so that equal distances are equal.)
TEST(CurveGesture, APressTakesTheNearestPointOrHandle)
{
    const auto view = realSizeView();
    const auto curve =
        ampCurveOf({{0.0f, 0.9f}, {0.5f, 0.5f}, {0.5f + 7.0f / 1024.0f, 0.5f}, {0.8f, 0.5f}, {1.2f, 0.5f}});
    const float x1 = view.timeToX(0.5f), x2 = view.timeToX(0.5f + 7.0f / 1024.0f), y = 146.0f;
    const float mid = (x1 + x2) * 0.5f;
    ASSERT_NEAR(x2 - x1, 6.0f, 0.05f);
    ASSERT_EQ(mid - x1, x2 - mid);

    expectTargets(curve, view,
                  {
                      {"on the first one's centre", {x1, y}, point(1)},
                      {"on the second one's centre", {x2, y}, point(2)},
                      {"2.9 px from the first", {x1 + 2.9f, y}, handle(1)},
                      {"nearer the first, below both", {mid - 0.5f, y + 7.5f}, point(1)},
                      {"as near the one as the other, below both", {mid, y + 7.5f}, point(2)},
                      {"on the handle between them", {mid, y}, handle(1)},
                      {"as near a point as the handle", {x1 + 1.5f, y}, point(1)},
                      {"just inside the hit radius", {x1 - 8.9f, y}, point(1)},
                      {"at the hit radius", {x1 - 9.0f, y - 0.0f}, nothing},
                      {"empty plot", {300.0f, 40.0f}, nothing},
                      {"on a point beyond the end of the kick", {936.0f, y}, nothing},
                  });
}

// Zoomed in, the zoom bar's strip reaches 3 px into the plot: a point or handle there takes a
// press only on its mark as drawn, and the bar takes the rest. The curve's two ends lie on the
// plot's bottom corners, right over the thumb at either end of the kick.
TEST(CurveGesture, TheZoomBarStripGoesToTheBarExceptOnADrawnMark)
{
    const auto curve =
        ampCurveOf({{0.0f, 0.0f}, {0.004f, 0.0f}, {0.9f, 0.8f}, {0.996f, 0.0f, 0.0f, true}, {1.0f, 0.0f}});
    struct Case
    {
        const char* name;
        float anchor; // the view zoomed to 1/100 around it
        juce::Point<float> position;
        PressTarget expected;
    };
    const Case cases[] = {
        {"the thumb's centre at the end", 1.0f, {929.0f, 281.5f}, zoomBar},
        {"the last point's circle", 1.0f, {934.0f, 279.0f}, point(4)},
        {"beside the last point's circle", 1.0f, {931.0f, 283.0f}, zoomBar},
        {"the locked point's square, at its corner", 1.0f, {52.0f + 0.6f * 884.0f + 5.0f, 283.0f}, point(3)},
        {"the thumb's centre at the start", 0.0f, {59.0f, 281.5f}, zoomBar},
        {"the first point's circle", 0.0f, {54.0f, 280.0f}, point(0)},
        {"the handle's dot on the floor", 0.0f, {52.0f + 0.2f * 884.0f, 278.0f}, handle(0)},
        {"beside the handle's dot", 0.0f, {52.0f + 0.2f * 884.0f + 4.0f, 278.0f}, zoomBar},
        {"on the flat curve just above the bar", 0.0f, {600.0f, 277.0f}, zoomBar},
        {"the track far from the thumb", 0.0f, {700.0f, 282.0f}, zoomBar},
        {"above the strip", 0.0f, {600.0f, 274.0f}, nothing},
        {"below the strip", 0.0f, {600.0f, 288.0f}, nothing},
    };
    for (const auto& c : cases)
    {
        auto view = realSizeView();
        view.zoomAround(c.anchor, 0.01f);
        EXPECT_EQ(describe(findPressTarget(curve, c.position, view, linear)), describe(c.expected)) << c.name;
    }

    // At the full view there is no bar: the hit radius holds below the plot too.
    const auto view = realSizeView();
    EXPECT_EQ(describe(findPressTarget(curve, {940.0f, 283.0f}, view, linear)), describe(point(4)));
}

// A press on the curve just above the bar grabs the thumb but moves nothing until the mouse leaves
// the click slop, so a double-click there is the curve's; a press on the track centres the thumb
// on the mouse at the first step, which the editor makes at once.
TEST(CurveGesture, AThumbGrabbedAboveTheBarWaitsForADrag)
{
    const auto curve = ampCurveOf({{0.0f, 0.0f}, {1.0f, 0.0f}});
    struct Case
    {
        const char* name;
        float pressY;
        float stepX; // the first step, from the press at x = 700
        bool moved;
    };
    const Case cases[] = {
        {"on the curve, a click", 277.0f, 702.0f, false},
        {"on the curve, a drag", 277.0f, 705.0f, true},
        {"on the track", 282.0f, 700.0f, true},
    };
    for (const auto& c : cases)
    {
        auto view = realSizeView();
        view.zoomAround(0.0f, 0.1f);
        const juce::Point<float> press(700.0f, c.pressY);
        const auto target = findPressTarget(curve, press, view, linear);
        ASSERT_EQ(target.kind, PressTarget::zoomBar) << c.name;
        auto pressed = beginGesture(target, curve.points, press, false, {}, view);
        ASSERT_EQ(pressed.gesture.kind, CurveGesture::zoomBarDrag) << c.name;

        const auto step =
            stepGesture(pressed.gesture, {{c.stepX, c.pressY}}, curve, pressed.selection, view, linear);
        EXPECT_EQ(step.viewMoved, c.moved) << c.name;
        EXPECT_EQ(view.getViewStart() > 0.0f, c.moved) << c.name;
        if (c.moved)
        {
            EXPECT_NEAR(view.zoomThumbBounds().getCentreX(), c.stepX, 1.0e-3f) << c.name;
        }
    }
}

// A curve published anew under a drag: the drag goes on from the points as they are now, moving
// them by the mouse's way since the last step; a curve with other points ends it.
TEST(CurveGesture, ADragGoesOnOverTheCurveAsItIsPublishedAnew)
{
    const auto view = realSizeView();
    const auto curve = ampCurveOf({{0.0f, 0.8f}, {0.5f, 0.4f}, {1.0f, 0.0f}});
    const juce::Point<float> press(494.0f, view.valueToY(0.4f, linear));

    auto pressed = beginGesture(point(1), curve.points, press, false, {}, view);
    auto stepView = view;
    auto first = stepGesture(pressed.gesture, {press + juce::Point<float>(44.2f, 0.0f)}, curve,
                             pressed.selection, stepView, linear);
    ASSERT_TRUE(first.points);
    EXPECT_NEAR((*first.points)[1].t, 0.55f, 1.0e-4f);

    // The kick was made twice as long: the points keep their times in ms.
    auto rescaled = *first.points;
    for (auto& p : rescaled)
        p.t = p.t == 1.0f ? 1.0f : p.t * 0.5f;
    ASSERT_TRUE(rebaseGesture(pressed.gesture, rescaled));
    const auto second = stepGesture(pressed.gesture, {press + juce::Point<float>(44.2f + 8.84f, -26.4f)},
                                    ampCurveOf(rescaled), pressed.selection, stepView, linear);
    ASSERT_TRUE(second.points);
    EXPECT_NEAR((*second.points)[1].t, 0.275f + 0.01f, 1.0e-4f);
    EXPECT_NEAR((*second.points)[1].v, 0.5f, 1.0e-4f);
    EXPECT_EQ((*second.points)[2].t, 1.0f);

    EXPECT_FALSE(rebaseGesture(pressed.gesture, {{0.0f, 0.8f}, {1.0f, 0.0f}}));
}
