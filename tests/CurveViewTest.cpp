#include "editor/curve/CurveView.h"
#include "editor/curve/CurveEditing.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

namespace
{
// The curve editor's real size: a plot of 884 x 264 px from (52, 14).
CurveView realSizeView()
{
    CurveView view;
    view.setComponentSize(952.0f, 300.0f);
    return view;
}

Envelope curveOf(EnvelopeKind kind, std::vector<EnvelopePoint> points)
{
    Envelope e;
    e.kind = kind;
    e.points = std::move(points);
    return e;
}

std::vector<float> rampWaveform(int numSamples)
{
    std::vector<float> samples((size_t) numSamples);
    for (int i = 0; i < numSamples; ++i)
        samples[(size_t) i] = std::sin((float) i * 0.01f);
    return samples;
}
} // namespace

TEST(CurveView, PlotGeometryAndTimeMappingAtTheRealSize)
{
    auto view = realSizeView();
    EXPECT_EQ(view.plotBounds(), juce::Rectangle<float>(52.0f, 14.0f, 884.0f, 264.0f));
    EXPECT_FLOAT_EQ(view.plotBottom(), 278.0f);
    EXPECT_FLOAT_EQ(view.timeToX(0.25f), 273.0f);
    EXPECT_FLOAT_EQ(view.timeToX(1.7f), 936.0f); // beyond the end maps to the end
    EXPECT_FLOAT_EQ(view.xToTime(273.0f), 0.25f);
    EXPECT_FLOAT_EQ(view.xToTime(10.0f), 0.0f);

    view.zoomAround(0.5f, 0.5f); // window 0.25..0.75
    EXPECT_FLOAT_EQ(view.timeToX(0.25f), 52.0f);
    EXPECT_LT(view.timeToX(0.1f), 52.0f); // outside the window, outside the plot
    EXPECT_FLOAT_EQ(view.xToTime(494.0f), 0.5f);
}

TEST(CurveView, PitchAxisShowsTheTransposedFrequencyBetween20And4000Hz)
{
    const auto view = realSizeView();
    const auto plain = ValueAxis::forPitch(0.0f);
    const auto octaveUp = ValueAxis::forPitch(12.0f);

    EXPECT_NEAR(view.valueToY(100.0f, octaveUp), view.valueToY(200.0f, plain), 1.0e-3f);
    EXPECT_FLOAT_EQ(view.valueToY(10.0f, plain), 278.0f);
    EXPECT_FLOAT_EQ(view.valueToY(5000.0f, plain), 14.0f);
    EXPECT_FLOAT_EQ(view.valueToY(0.5f, ValueAxis::linear()), 146.0f);
    EXPECT_FLOAT_EQ(view.valueToY(1.5f, ValueAxis::linear()), 14.0f);

    for (float v : {0.0f, 0.3f, 1.0f})
        EXPECT_NEAR(view.yToValue(view.valueToY(v, ValueAxis::linear()), ValueAxis::linear()), v, 1.0e-6f);
    for (float hz : {20.0f, 55.0f, 440.0f, 3999.0f})
        EXPECT_NEAR(view.yToValue(view.valueToY(hz, plain), plain), hz, hz * 1.0e-5f);
    // Stored values stay untransposed: the display is an octave up.
    EXPECT_NEAR(view.yToValue(view.valueToY(150.0f, octaveUp), octaveUp), 150.0f, 150.0f * 1.0e-5f);
}

TEST(CurveView, WheelAndPinchZoomAroundTheMouseAndPanWithinTheKick)
{
    auto view = realSizeView();
    const float centreX = 494.0f; // time 0.5

    // Each unit of wheel quarters the window: half a unit halves it.
    view.applyWheel(centreX, 0.0f, 1.0f, false);
    EXPECT_FLOAT_EQ(view.getViewStart(), 0.375f);
    EXPECT_FLOAT_EQ(view.getViewEnd(), 0.625f);
    view.reset();
    view.applyWheel(centreX, 0.0f, 0.5f, false);
    EXPECT_FLOAT_EQ(view.getViewStart(), 0.25f);
    EXPECT_FLOAT_EQ(view.getViewEnd(), 0.75f);

    for (int i = 0; i < 20; ++i)
        view.applyWheel(centreX, 0.0f, 1.0f, false);
    EXPECT_NEAR(view.getViewWidth(), 0.004f, 1.0e-6f);
    EXPECT_NEAR(view.getViewStart(), 0.498f, 1.0e-5f);

    for (int i = 0; i < 20; ++i)
        view.applyWheel(centreX, 0.0f, -1.0f, false);
    EXPECT_EQ(view.getViewStart(), 0.0f);
    EXPECT_EQ(view.getViewEnd(), 1.0f);

    // A tiny wheel step does nothing.
    view.applyWheel(centreX, 0.0f, 5.0e-6f, false);
    EXPECT_EQ(view.getViewWidth(), 1.0f);

    // Zooming at either end keeps that end.
    view.applyWheel(52.0f, 0.0f, 0.5f, false);
    EXPECT_EQ(view.getViewStart(), 0.0f);
    EXPECT_FLOAT_EQ(view.getViewEnd(), 0.5f);
    view.reset();
    view.applyWheel(936.0f, 0.0f, 0.5f, false);
    EXPECT_FLOAT_EQ(view.getViewStart(), 0.5f);
    EXPECT_EQ(view.getViewEnd(), 1.0f);

    // Horizontal gestures and Shift pan by half the window per unit, never past the ends.
    view.applyWheel(centreX, 0.2f, 0.0f, false);
    EXPECT_FLOAT_EQ(view.getViewStart(), 0.45f);
    view.applyWheel(centreX, 0.0f, 0.4f, true);
    EXPECT_FLOAT_EQ(view.getViewStart(), 0.35f);
    view.applyWheel(centreX, 0.0f, 10.0f, true);
    EXPECT_EQ(view.getViewStart(), 0.0f);
    EXPECT_FLOAT_EQ(view.getViewWidth(), 0.5f);
    view.applyWheel(centreX, -10.0f, 0.0f, false);
    EXPECT_FLOAT_EQ(view.getViewStart(), 0.5f);
    EXPECT_LE(view.getViewEnd(), 1.0f);

    view.reset();
    view.applyMagnify(centreX, 2.0f);
    EXPECT_FLOAT_EQ(view.getViewWidth(), 0.5f);
    view.applyMagnify(centreX, 0.0f); // acts as 0.01: grows 100 times, limited to the kick
    EXPECT_EQ(view.getViewWidth(), 1.0f);
    view.applyMagnify(centreX, std::nanf(""));
    view.applyWheel(centreX, 0.0f, std::nanf(""), false);
    EXPECT_EQ(view.getViewWidth(), 1.0f);
}

TEST(CurveView, ZoomBarThumbFollowsTheWindowAndTheMouse)
{
    auto view = realSizeView();
    EXPECT_EQ(view.zoomBarBounds(), juce::Rectangle<float>(52.0f, 279.0f, 884.0f, 5.0f));
    EXPECT_EQ(view.zoomThumbBounds(), juce::Rectangle<float>(52.0f, 279.0f, 884.0f, 5.0f));

    view.zoomAround(1.0f, 0.25f); // window 0.75..1
    EXPECT_FLOAT_EQ(view.zoomThumbBounds().getX(), 52.0f + 884.0f - 221.0f);
    EXPECT_FLOAT_EQ(view.zoomThumbBounds().getWidth(), 221.0f);

    // Grabbed in its middle and moved to the plot's centre: the window centres on the kick.
    view.moveThumbTo(494.0f, 110.5f);
    EXPECT_FLOAT_EQ(view.getViewStart(), 0.375f);
    EXPECT_FLOAT_EQ(view.getViewWidth(), 0.25f);

    for (int i = 0; i < 10; ++i)
        view.zoomAround(0.5f, 0.1f);
    EXPECT_FLOAT_EQ(view.zoomThumbBounds().getWidth(), 14.0f);
}

TEST(CurveView, HitTestsTakeTheNearestAndSkipPointsBeyondTheEnd)
{
    auto view = realSizeView();
    const auto axis = ValueAxis::linear();
    // Points 1 and 2 lie 4.3 px apart; point 3 lies beyond the end of the kick. (Times in 1024ths
    // keep the pixel positions exact, so that equal distances are equal.)
    const auto curve =
        curveOf(EnvelopeKind::amp, {{0.0f, 0.0f}, {0.5f, 0.5f}, {0.5f + 5.0f / 1024.0f, 0.5f}, {1.2f, 1.0f}});

    EXPECT_EQ(hitTestPoint(curve, {494.0f, 146.0f}, view, axis), 1);
    EXPECT_EQ(hitTestPoint(curve, {495.9f, 146.0f}, view, axis), 1);
    const juce::Point<float> between(
        (view.timeToX(curve.points[1].t) + view.timeToX(curve.points[2].t)) * 0.5f, 146.0f);
    ASSERT_EQ(view.timeToX(curve.points[2].t) - between.x, between.x - view.timeToX(curve.points[1].t));
    EXPECT_EQ(hitTestPoint(curve, between, view, axis), 2); // a tie: the higher index
    EXPECT_EQ(hitTestPoint(curve, {936.0f, 14.0f}, view, axis), -1);
    EXPECT_EQ(hitTestPoint(curve, {494.0f, 155.0f}, view, axis), -1); // 9 px away: not below 9

    // The segment ending beyond the end has no handle.
    const auto lastHandle = curveHandlePosition(curve, 2, view, axis);
    EXPECT_EQ(hitTestCurveHandle(curve, lastHandle, view, axis), -1);
    EXPECT_EQ(hitTestCurveHandle(curve, curveHandlePosition(curve, 0, view, axis), view, axis), 0);

    // Handles 0 and 1 lie 6.9 px apart: the nearer wins, a tie goes to the higher.
    const auto close =
        curveOf(EnvelopeKind::amp, {{0.0f, 0.5f}, {8.0f / 1024.0f, 0.5f}, {16.0f / 1024.0f, 0.5f}});
    const auto first = curveHandlePosition(close, 0, view, axis);
    const auto second = curveHandlePosition(close, 1, view, axis);
    EXPECT_EQ(hitTestCurveHandle(close, first, view, axis), 0);
    EXPECT_EQ(hitTestCurveHandle(close, second, view, axis), 1);
    const auto middle = (first + second) * 0.5f;
    ASSERT_EQ(middle.getDistanceFrom(first), middle.getDistanceFrom(second));
    EXPECT_EQ(hitTestCurveHandle(close, middle, view, axis), 1);
}

// Zoomed in, the window's edges are drawn and hit to within half a pixel: a tolerance in time would
// put points and handles far into the label column and past the right edge.
TEST(CurveView, NothingOutsideThePlotIsShownOrHitHoweverFarTheViewIsZoomed)
{
    const auto axis = ValueAxis::linear();
    for (const float width : {0.1f, 0.004f})
    {
        auto view = realSizeView();
        view.zoomAround(0.3f, width);
        const float pixel = view.getViewWidth() / 884.0f; // normalised time per pixel
        const float left = view.getViewStart(), right = view.getViewEnd();
        struct Case
        {
            float t;
            bool shown;
        };
        const Case cases[] = {
            {left - 0.4f * pixel, true},   {left - 2.0f * pixel, false}, {right + 0.4f * pixel, true},
            {right + 2.0f * pixel, false}, {left - 0.0004f, false},      {right + 0.0004f, false},
        };
        for (const auto& c : cases)
        {
            const auto curve = curveOf(EnvelopeKind::amp, {{0.0f, 0.5f}, {c.t, 0.5f}, {1.0f, 0.5f}});
            const juce::Point<float> onIt(view.timeToX(c.t), view.valueToY(0.5f, axis));
            EXPECT_EQ(view.showsPointAt(c.t), c.shown) << width << " " << c.t;
            EXPECT_EQ(hitTestPoint(curve, onIt, view, axis), c.shown ? 1 : -1) << width << " " << c.t;
        }
    }

    // A handle at the middle of a segment outside the window is neither hit nor shown; one inside is.
    auto view = realSizeView();
    view.zoomAround(0.5f, 0.01f); // 0.495..0.505
    const auto curve =
        curveOf(EnvelopeKind::amp,
                {{0.0f, 0.2f, 0.5f}, {0.4f, 0.8f, 0.5f}, {0.49f, 0.2f}, {0.51f, 0.6f}, {1.0f, 0.1f}});
    for (size_t segment = 0; segment < 4; ++segment)
    {
        const auto handle = curveHandlePosition(curve, segment, view, axis);
        const bool inside = segment == 2;
        EXPECT_EQ(showsCurveHandle(curve, segment, view, axis), inside) << segment;
        EXPECT_EQ(hitTestCurveHandle(curve, handle, view, axis), inside ? (int) segment : -1) << segment;
    }
}

TEST(CurveView, WaveformLineFollowsThreeSamplesPerPixelOverTheVisibleWindow)
{
    auto view = realSizeView();
    const double rate = 48000.0;
    const float lengthSeconds = 3.0f;
    const auto samples = rampWaveform((int) (3.05 * rate));

    const auto full =
        buildWaveformPaths(view, samples.data(), (int) samples.size(), lengthSeconds, rate).line;
    const auto fullBounds = full.getBounds();
    EXPECT_NEAR(fullBounds.getX(), 52.0f, 0.01f);
    EXPECT_NEAR(fullBounds.getRight(), 936.0f, 0.5f);
    EXPECT_GE(fullBounds.getY(), 16.0f); // a 2-px margin inside the plot
    EXPECT_LE(fullBounds.getBottom(), 276.0f);

    // The line passes within a tenth of a pixel of a sample every third of a pixel; where the
    // waveform runs straight it needs fewer points for that (below).
    std::vector<juce::Point<float>> vertices;
    for (juce::Path::Iterator it(full); it.next();)
        vertices.push_back({it.x1, it.y1});
    ASSERT_GE(vertices.size(), 2u);
    const double n = lengthSeconds * rate;
    const auto step = (int) (n / (884.0 * 3.0));
    size_t segment = 0;
    for (int i = 0; (double) i <= n; i += step)
    {
        const juce::Point<float> sample(view.timeToX((float) (i / n)), 146.0f - samples[(size_t) i] * 130.0f);
        while (segment + 2 < vertices.size() && vertices[segment + 1].x < sample.x)
            ++segment;
        const auto a = vertices[segment], b = vertices[segment + 1];
        const float y = a.y + (b.y - a.y) * (sample.x - a.x) / std::max(b.x - a.x, 1.0e-6f);
        ASSERT_NEAR(y, sample.y, 0.11f) << i;
    }

    std::vector<float> fading(samples.size());
    for (size_t i = 0; i < fading.size(); ++i)
        fading[i] = samples[i] * (i < fading.size() / 2 ? 1.0f : 0.0f);
    const auto quietTail =
        buildWaveformPaths(view, fading.data(), (int) fading.size(), lengthSeconds, rate).line;
    int tailPoints = 0;
    for (juce::Path::Iterator it(quietTail); it.next();)
        tailPoints += it.x1 > 510.0f ? 1 : 0;
    EXPECT_EQ(tailPoints, 1); // the silent rest of the plot is one segment

    // Zoomed: the path covers the window plus one step on each side.
    view.zoomAround(0.5f, 0.1f);
    const auto zoomed =
        buildWaveformPaths(view, samples.data(), (int) samples.size(), lengthSeconds, rate).line;
    EXPECT_LT(zoomed.getBounds().getX(), 52.0f);
    EXPECT_GT(zoomed.getBounds().getX(), 51.0f);
    EXPECT_GT(zoomed.getBounds().getRight(), 936.0f);
}

// A high body pitch puts many cycles into each pixel column: a line through three samples per column
// would alias them into bands that are not in the sound. Those columns show their whole span.
TEST(CurveView, WaveformShowsEachDenseColumnsSpanAndALineWhereItIsSparse)
{
    const auto view = realSizeView();
    const double rate = 96000.0;
    const float lengthSeconds = 3.0f;
    const int half = (int) (1.5 * rate);
    std::vector<float> samples((size_t) (3.05 * rate));
    for (size_t i = 0; i < samples.size(); ++i)
    {
        const double seconds = (double) i / rate;
        const double hz = (int) i < half ? 6000.0 : 20.0; // about 20 cycles a column, then a fifth of one
        samples[i] =
            (float) (std::exp(-seconds) * std::sin(2.0 * juce::MathConstants<double>::pi * hz * seconds));
    }

    const auto paths = buildWaveformPaths(view, samples.data(), (int) samples.size(), lengthSeconds, rate);
    ASSERT_FALSE(paths.band.isEmpty());
    ASSERT_FALSE(paths.line.isEmpty());
    EXPECT_NEAR(paths.band.getBounds().getX(), 52.0f, 0.01f);
    EXPECT_NEAR(paths.band.getBounds().getRight(), 52.0f + 442.0f, 1.01f);
    EXPECT_NEAR(paths.line.getBounds().getX(), 52.0f + 442.0f, 1.0f);
    EXPECT_NEAR(paths.line.getBounds().getRight(), 936.0f, 0.5f);

    // Each dense column is filled from its lowest to its highest sample, and no further.
    const double perColumn = 3.0 * rate / 884.0;
    const float centre = 146.0f, scale = 130.0f;
    for (int column = 2; column < 438; column += 7)
    {
        const auto first = (size_t) std::floor(column * perColumn),
                   end = (size_t) std::floor((column + 1) * perColumn);
        const auto [low, high] =
            std::minmax_element(samples.begin() + (long) first, samples.begin() + (long) end);
        const float x = 52.0f + (float) column + 0.5f;
        const float top = centre - *high * scale, bottom = centre - *low * scale;
        EXPECT_TRUE(paths.band.contains(x, top + 0.25f)) << column;
        EXPECT_TRUE(paths.band.contains(x, bottom - 0.25f)) << column;
        EXPECT_FALSE(paths.band.contains(x, top - 0.25f)) << column;
        EXPECT_FALSE(paths.band.contains(x, bottom + 0.25f)) << column;
    }

    // Zoomed into the dense part until a column holds less than a cycle, the line comes back.
    auto zoomed = view;
    zoomed.zoomAround(0.1f, 0.004f);
    const auto close = buildWaveformPaths(zoomed, samples.data(), (int) samples.size(), lengthSeconds, rate);
    EXPECT_TRUE(close.band.isEmpty());
    EXPECT_FALSE(close.line.isEmpty());
}

TEST(CurveView, NoPlotNoSamplesOrNoKickLengthLeaveEveryPathEmpty)
{
    const auto samples = rampWaveform(1000);
    const auto curve = makeDefaultAmpEnvelope();

    struct Case
    {
        const char* what;
        float width, height;
        int numSamples;
        float lengthSeconds;
        double rate;
    };
    const Case cases[] = {
        {"no samples", 952.0f, 300.0f, 0, 0.5f, 44100.0},
        {"zero width", 0.0f, 300.0f, 1000, 0.5f, 44100.0},
        {"68 px wide", 68.0f, 300.0f, 1000, 0.5f, 44100.0},
        {"36 px high", 952.0f, 36.0f, 1000, 0.5f, 44100.0},
        {"zero length", 952.0f, 300.0f, 1000, 0.0f, 44100.0},
        {"negative length", 952.0f, 300.0f, 1000, -1.0f, 44100.0},
        {"no length", 952.0f, 300.0f, 1000, std::nanf(""), 44100.0},
        {"endless length", 952.0f, 300.0f, 1000, INFINITY, 44100.0},
        {"zero rate", 952.0f, 300.0f, 1000, 0.5f, 0.0},
    };
    for (const auto& c : cases)
    {
        CurveView view;
        view.setComponentSize(c.width, c.height);
        EXPECT_TRUE(buildWaveformPaths(view, samples.data(), c.numSamples, c.lengthSeconds, c.rate).isEmpty())
            << c.what;
        if (!view.hasPlot())
        {
            EXPECT_TRUE(buildCurvePath(view, curve, ValueAxis::linear()).isEmpty()) << c.what;
            EXPECT_TRUE(timeGridLines(view, 600.0f).empty()) << c.what;
            EXPECT_EQ(hitTestPoint(curve, view.plotBounds().getTopLeft(), view, ValueAxis::linear()), -1)
                << c.what;
            EXPECT_TRUE(std::isfinite(view.xToTime(60.0f)) &&
                        std::isfinite(view.yToValue(20.0f, ValueAxis::forPitch(0))))
                << c.what;
        }
    }
}

TEST(CurveView, CurvePathReadsTheCurveOncePerPixelColumn)
{
    const auto view = realSizeView();
    const auto curve = makeDefaultAmpEnvelope();
    const auto path = buildCurvePath(view, curve, ValueAxis::linear());

    int points = 0;
    for (juce::Path::Iterator it(path); it.next();)
    {
        EXPECT_FLOAT_EQ(it.x1, 52.0f + (float) points);
        EXPECT_NEAR(it.y1, view.valueToY(curve.valueAt(view.xToTime(it.x1)), ValueAxis::linear()), 1.0e-3f);
        ++points;
    }
    EXPECT_EQ(points, 885);
}

TEST(CurveView, TimeGridStepsAndLabels)
{
    auto view = realSizeView();
    // The length parameter reads 600 ms as 600.00006.
    const auto lines = timeGridLines(view, 600.00006f);
    ASSERT_EQ(lines.size(), 13u);
    EXPECT_EQ(lines[0].label, "0");
    EXPECT_EQ(lines[1].label, "50");
    EXPECT_EQ(lines[11].label, "550");
    EXPECT_EQ(lines[12].label, "600 ms");
    EXPECT_EQ(lines[0].x, 52);
    EXPECT_EQ(lines[12].x, 936);

    const auto slightlyShort = timeGridLines(view, 599.99994f);
    ASSERT_EQ(slightlyShort.size(), 13u);
    EXPECT_EQ(slightlyShort[11].label, "550");
    EXPECT_EQ(slightlyShort[12].label, "600 ms");

    EXPECT_EQ(timeGridStepMs(1.0f, 50.0f), 5.0);
    EXPECT_EQ(timeGridStepMs(1.0f, 3000.0f), 250.0);
    EXPECT_EQ(timeGridStepMs(1.0f, 10000.0f), 500.0);

    // A window of 0.004 on a 50-ms kick is 0.2 ms wide.
    for (int i = 0; i < 12; ++i)
        view.zoomAround(0.5f, 0.5f);
    const auto fine = timeGridLines(view, 50.0f);
    ASSERT_GE(fine.size(), 2u);
    EXPECT_EQ(timeGridStepMs(view.getViewWidth(), 50.0f), 0.1);
    EXPECT_EQ(fine[0].label, "24.9");
    EXPECT_TRUE(fine.back().label.endsWith(" ms"));
}

TEST(CurveView, ValueGridNamesOctavesOfCOnThePitchCurveAndQuartersElsewhere)
{
    const auto view = realSizeView();
    const auto pitch = valueGridLines(view, ValueAxis::forPitch(0.0f));
    ASSERT_EQ(pitch.size(), 7u);
    EXPECT_EQ(pitch.front().label, "C0");
    EXPECT_EQ(pitch.back().label, "C6");
    EXPECT_LT(pitch.back().y, pitch.front().y);

    // The lines mark stored values: a large downward offset pushes several onto the bottom edge.
    const auto lowered = valueGridLines(view, ValueAxis::forPitch(-24.0f));
    EXPECT_GE(std::count_if(lowered.begin(), lowered.end(), [](const auto& l) { return l.y == 278; }), 2);

    const auto amp = valueGridLines(view, ValueAxis::linear());
    ASSERT_EQ(amp.size(), 5u);
    EXPECT_EQ(amp[0].label, "0 %");
    EXPECT_EQ(amp[0].y, 278);
    EXPECT_EQ(amp[4].label, "100 %");
    EXPECT_EQ(amp[4].y, 14);
}

TEST(CurveView, PointLabelsShowTheHeardPitchWithNoteCentsTimeAndLock)
{
    const auto pitch = ValueAxis::forPitch(0.0f);
    EXPECT_EQ(pointLabelText({0.25f, 440.0f}, pitch, 600.0f), "440.0 Hz  A3   150 ms");
    EXPECT_EQ(pointLabelText({0.25f, 445.0f}, pitch, 600.0f), "445.0 Hz  A3 +20 ct   150 ms");
    EXPECT_EQ(pointLabelText({0.25f, 435.0f, 0.0f, true}, pitch, 600.0f),
              "435.0 Hz  A3 -20 ct   150 ms   locked");
    EXPECT_EQ(pointLabelText({0.25f, 0.5f}, ValueAxis::linear(), 600.0f), "50 %   150 ms");
    EXPECT_EQ(pointLabelText({0.25f, 220.0f}, ValueAxis::forPitch(12.0f), 600.0f), "440.0 Hz  A3   150 ms");
    // No note name for a frequency no MIDI note reaches.
    EXPECT_EQ(pointLabelText({0.0f, 0.0f}, pitch, 600.0f), "0.0 Hz   0 ms");
}

TEST(CurveEditing, PointDragKeepsClearOfStayingNeighboursAndHonoursItsModifiers)
{
    const auto view = realSizeView();
    const auto axis = ValueAxis::linear();
    const std::vector<EnvelopePoint> points = {
        {0.0f, 0.8f}, {0.25f, 0.6f}, {0.5f, 0.4f}, {0.75f, 0.2f}, {1.0f, 0.0f}};
    const float pxPerUnit = 884.0f;

    // Points 2 and 3 dragged far left stop 0.002 after point 1, which stays.
    auto moved = dragSelectedPoints(points, points, {2, 3}, {-400.0f, 0.0f}, {}, view, axis);
    EXPECT_FLOAT_EQ(moved[2].t, 0.252f);
    EXPECT_NEAR(moved[3].t, 0.75f - 400.0f / pxPerUnit, 1.0e-5f);
    EXPECT_EQ(moved[1].t, 0.25f);

    // With every lower point selected the lowest moving one stops at 0.002.
    moved = dragSelectedPoints(points, points, {0, 1, 2}, {-400.0f, 0.0f}, {}, view, axis);
    EXPECT_EQ(moved[0].t, 0.0f); // the first point moves in value only
    EXPECT_FLOAT_EQ(moved[1].t, 0.002f);

    // Neighbours closer than two gaps: a time below the lower limit takes it, any other the upper.
    const std::vector<EnvelopePoint> crowded = {
        {0.0f, 0.5f}, {0.5f, 0.5f}, {0.501f, 0.5f}, {0.502f, 0.5f}, {1.0f, 0.5f}};
    EXPECT_FLOAT_EQ(dragSelectedPoints(crowded, crowded, {2}, {-10.0f, 0.0f}, {}, view, axis)[2].t, 0.502f);
    EXPECT_FLOAT_EQ(dragSelectedPoints(crowded, crowded, {2}, {10.0f, 0.0f}, {}, view, axis)[2].t, 0.5f);

    // Shift moves values only; Ctrl scales the mouse movement by 0.2.
    moved = dragSelectedPoints(points, points, {2}, {50.0f, -26.4f}, {1.0f, true, false}, view, axis);
    EXPECT_EQ(moved[2].t, 0.5f);
    EXPECT_NEAR(moved[2].v, 0.5f, 1.0e-5f);
    moved = dragSelectedPoints(points, points, {2}, {50.0f, 0.0f}, {0.2f, false, false}, view, axis);
    EXPECT_NEAR(moved[2].t, 0.5f + 10.0f / pxPerUnit, 1.0e-5f);

    // The last point moves in time on the pitch curve only, up to 1.
    moved = dragSelectedPoints(points, points, {4}, {-100.0f, 0.0f}, {}, view, axis);
    EXPECT_EQ(moved[4].t, 1.0f);
    auto pitchPoints = points;
    for (auto& p : pitchPoints)
        p.v = 100.0f + p.v * 1000.0f;
    pitchPoints[4].t = 0.9f;
    moved =
        dragSelectedPoints(pitchPoints, pitchPoints, {4}, {300.0f, 0.0f}, {}, view, ValueAxis::forPitch(0));
    EXPECT_EQ(moved[4].t, 1.0f);

    // A selected index beyond the points (a stale selection) is skipped.
    const std::vector<EnvelopePoint> shorter(points.begin(), points.begin() + 3);
    EXPECT_TRUE(
        samePoints(dragSelectedPoints(shorter, points, {3, 4}, {10.0f, 10.0f}, {}, view, axis), shorter));
}

TEST(CurveEditing, AltSnapsThePitchHeardToTheNearestSemitone)
{
    EXPECT_NEAR(snapToSemitone(445.0f, 1.0f), 440.0f, 1.0e-3f);
    EXPECT_NEAR(snapToSemitone(225.0f, pitchTransposeFactor(12.0f)), 220.0f, 1.0e-3f);

    const auto view = realSizeView();
    const std::vector<EnvelopePoint> points = {{0.0f, 800.0f}, {0.5f, 445.0f}, {1.0f, 50.0f}};
    const PointDragModifiers alt{1.0f, false, true};
    EXPECT_NEAR(dragSelectedPoints(points, points, {1}, {}, alt, view, ValueAxis::forPitch(0))[1].v, 440.0f,
                1.0e-2f);

    // On the amp curve Alt changes nothing.
    const std::vector<EnvelopePoint> amp = {{0.0f, 0.8f}, {0.5f, 0.43f}, {1.0f, 0.0f}};
    EXPECT_NEAR(dragSelectedPoints(amp, amp, {1}, {}, alt, view, ValueAxis::linear())[1].v, 0.43f, 1.0e-5f);
}

TEST(CurveEditing, PointMenuItemsNameTheSelectionAndEnableWhatCanAct)
{
    struct Case
    {
        const char* what;
        bool pitch;
        int hit;
        bool locked;
        int deletable;
        std::vector<PointMenuItem> expected;
    };
    const Case cases[] = {
        {"unselected point, pitch",
         true,
         2,
         false,
         1,
         {{1, "Phase lock", true, false}, {2, "Delete", true, false}}},
        {"locked point", true, 2, true, 1, {{1, "Phase lock", true, true}, {2, "Delete", true, false}}},
        {"first point", true, 0, false, 0, {{1, "Phase lock", false, false}, {2, "Delete", false, false}}},
        {"four selected, amp", false, 1, false, 4, {{2, "Delete 4 points", true, false}}},
        {"empty space", true, -1, false, 0, {{1, "Phase lock", false, false}, {2, "Delete", false, false}}},
    };
    for (const auto& c : cases)
    {
        const auto items = pointMenuItems(c.pitch, c.hit, c.locked, c.deletable);
        ASSERT_EQ(items.size(), c.expected.size()) << c.what;
        for (size_t i = 0; i < items.size(); ++i)
        {
            EXPECT_EQ(items[i].id, c.expected[i].id) << c.what;
            EXPECT_EQ(items[i].text, c.expected[i].text) << c.what;
            EXPECT_EQ(items[i].enabled, c.expected[i].enabled) << c.what;
            EXPECT_EQ(items[i].ticked, c.expected[i].ticked) << c.what;
        }
    }
}

TEST(CurveEditing, DeletionKeepsTheFirstPointAndTheLastOutsideThePitchCurve)
{
    const std::vector<EnvelopePoint> points = {{0.0f, 1.0f}, {0.3f, 0.5f}, {0.6f, 0.2f}, {1.0f, 0.0f}};
    EXPECT_EQ(withoutSelectedPoints(points, {0, 1, 2, 3}, false).size(), 2u);
    EXPECT_EQ(withoutSelectedPoints(points, {0, 1, 2, 3}, true).size(), 1u);
    EXPECT_EQ(withoutSelectedPoints(points, {0, 7}, true).size(), 4u);
    EXPECT_FALSE(isDeletablePoint(3, 4, false));
    EXPECT_TRUE(isDeletablePoint(3, 4, true));
    EXPECT_FALSE(isDeletablePoint(4, 4, true));
    EXPECT_TRUE(innerPointSelection({points[0], points[3]}).empty());
    EXPECT_EQ(innerPointSelection(points), (PointSelection{1, 2}));

    // Pitch points beyond the end of the kick (after the length was shortened) are neither selected
    // by Ctrl+A nor deleted, so the pitch heard at the end stays.
    const std::vector<EnvelopePoint> pitch = {
        {0.0f, 900.0f}, {0.5f, 200.0f}, {0.9f, 80.0f}, {1.3f, 60.0f}, {1.6f, 40.0f}};
    EXPECT_EQ(innerPointSelection(pitch), (PointSelection{1, 2}));
    EXPECT_EQ(withoutSelectedPoints(pitch, {1, 2, 3, 4}, true).size(), 3u);
    EXPECT_EQ(countDeletable(pitch, {0, 1, 3, 4}, true), 1);
    EXPECT_EQ(countDeletable(points, {0, 3}, false), 0);
    EXPECT_EQ(countDeletable(points, {0, 3}, true), 1);
}
