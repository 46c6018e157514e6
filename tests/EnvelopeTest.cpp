/*
 * Checks the envelope curves with GoogleTest: how they read on empty, one-point, stepped and bent
 * curves, the default and flat constructors, and the bend law curveShape. It also checks that the
 * resuming readers (EnvelopeReader, valueAtFrom, phaseLockRateAt) give exactly what a fresh read
 * gives, and covers curvature fitting, point insertion that keeps the shape, peak rescaling and
 * constant detection. Helpers in the anonymous namespace build curves straight from point lists.
 * awkwardCurves supplies a shared set of edge-case curves for the reader comparison.
 */
#include "engine/dsp/Envelope.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
// Assigns kind and points exactly as given, with no sorting or checks, so tests can pass equal
// times and pitch values below 1 Hz.
Envelope makeCurve(EnvelopeKind kind, std::initializer_list<EnvelopePoint> points)
{
    Envelope e;
    e.kind = kind;
    e.points = points;
    return e;
}

// Sets time, value and curvature; lock is false and lp is 0, the same values the default-curve
// test expects from the real constructors.
EnvelopePoint pt(float t, float v, float c = 0.0f) { return { t, v, c, false, 0.0f }; }

// A few curves with steps, bends both ways, equal times and pitch values below 1 Hz.
std::vector<Envelope> awkwardCurves()
{
    // The three default curves lead the list, so resumed reading is also checked on the default
    // shapes.
    return {
        makeDefaultPitchEnvelope(),
        makeDefaultAmpEnvelope(),
        makeDefaultClickEnvelope(),
        makeCurve(EnvelopeKind::pitch, { pt(0.0f, 0.5f, 0.8f), pt(0.2f, 300.0f, -1.0f), pt(0.2f, 80.0f, 0.3f),
                                         pt(0.7f, 80.0f, 0.5f), pt(0.9f, 2000.0f) }),
        makeCurve(EnvelopeKind::amp, { pt(0.1f, 0.0f, 1.0f), pt(0.3f, 1.0f, -1.0f), pt(0.5f, 0.2f, 0.0f),
                                       pt(0.5f, 0.9f, 0.4f), pt(0.8f, 0.9f, -0.6f), pt(0.95f, 0.1f) }),
        // Equal times at both ends, ending exactly at 1 where the engine reads after the body ends.
        makeCurve(EnvelopeKind::amp, { pt(0.0f, 0.3f), pt(0.0f, 0.9f, 0.5f), pt(0.4f, 0.2f, -0.3f),
                                       pt(1.0f, 0.5f), pt(1.0f, 0.0f) }),
        makeCurve(EnvelopeKind::amp, { pt(0.0f, 0.2f, 0.4f), pt(0.6f, 0.8f), pt(1.0f, 0.0f),
                                       pt(1.0f, 1.0f) }),
        makeCurve(EnvelopeKind::pitch, { pt(0.0f, 40.0f), pt(0.0f, 900.0f, -0.5f), pt(0.3f, 200.0f),
                                         pt(1.0f, 60.0f), pt(1.0f, 55.0f), pt(1.0f, 50.0f) }),
        makeCurve(EnvelopeKind::amp, { pt(0.2f, 0.1f), pt(0.2f, 0.7f, 0.8f), pt(0.9f, 0.4f),
                                       pt(0.9f, 0.6f) }),
    };
}
} // namespace

TEST(Envelope, EmptyCurvesReadTheirEmptyValues)
{
    // An empty pitch curve reads 50 and an empty curve of the default kind reads 0; insertPoint
    // also gives a first point on an empty pitch curve the value 50.
    Envelope pitch;
    pitch.kind = EnvelopeKind::pitch;
    Envelope amp;
    EXPECT_FLOAT_EQ(pitch.valueAt(0.3f), 50.0f);
    EXPECT_FLOAT_EQ(amp.valueAt(0.3f), 0.0f);
}

TEST(Envelope, OnePointCurveReadsThatPointEverywhere)
{
    // With no segment there is nothing to clamp, so the raw 0.25 comes back exactly, even below 1
    // Hz and outside 0..1.
    const auto pitch = makeCurve(EnvelopeKind::pitch, { pt(0.4f, 0.25f) });
    for (float x : { -1.0f, 0.0f, 0.4f, 0.7f, 5.0f })
        EXPECT_EQ(pitch.valueAt(x), 0.25f) << x;
}

TEST(Envelope, DefaultCurvesHoldTheirConstants)
{
    // Pairs each constructed curve with its literal kind and points, so every field is compared
    // exactly, with no tolerance.
    struct Expected
    {
        Envelope curve;
        EnvelopeKind kind;
        std::vector<EnvelopePoint> points;
    };
    const Expected cases[] = {
        { makeDefaultPitchEnvelope(), EnvelopeKind::pitch,
          { pt(0.0f, 1200.0f, -0.55f), pt(0.06f, 140.0f, -0.35f), pt(0.22f, 50.0f, 0.0f) } },
        { makeDefaultAmpEnvelope(), EnvelopeKind::amp,
          { pt(0.0f, 0.85f, 0.0f), pt(0.55f, 0.72f, 0.55f), pt(1.0f, 0.0f, 0.0f) } },
        { makeDefaultClickEnvelope(), EnvelopeKind::amp,
          { pt(0.0f, 1.0f, 0.6f), pt(0.08f, 0.0f, 0.0f), pt(1.0f, 0.0f, 0.0f) } },
        { makeFlatEnvelope(0.3f), EnvelopeKind::amp, { pt(0.0f, 0.3f), pt(1.0f, 0.3f) } },
    };
    for (const auto& c : cases)
    {
        EXPECT_EQ(c.curve.kind, c.kind);
        ASSERT_EQ(c.curve.points.size(), c.points.size());
        for (size_t i = 0; i < c.points.size(); ++i)
        {
            EXPECT_EQ(c.curve.points[i].t, c.points[i].t);
            EXPECT_EQ(c.curve.points[i].v, c.points[i].v);
            EXPECT_EQ(c.curve.points[i].c, c.points[i].c);
            EXPECT_FALSE(c.curve.points[i].lock);
            EXPECT_EQ(c.curve.points[i].lp, 0.0f);
        }
    }

    // A default EnvelopeSet has a three-point pitch curve, dist reading 1, harm reading 0 and no
    // phase locks; curve() with an id must return the member itself, so the test compares
    // addresses.
    const EnvelopeSet set;
    EXPECT_EQ(set.pitch.points.size(), 3u);
    EXPECT_EQ(set.pitch.kind, EnvelopeKind::pitch);
    EXPECT_EQ(set.dist.valueAt(0.5f), 1.0f);
    EXPECT_EQ(set.harm.valueAt(0.5f), 0.0f);
    EXPECT_EQ(set.dist.kind, EnvelopeKind::amp);
    EXPECT_TRUE(set.phaseLocks.empty());
    // The default pitch holds 50 Hz from 0.22 to the end.
    EXPECT_EQ(set.pitch.valueAt(0.5f), 50.0f);
    EXPECT_EQ(&set.curve(harmCurve), &set.harm);
    EXPECT_EQ(&set.curve(clickAmpCurve), &set.clickAmp);
}

TEST(Envelope, ShapeLawBendsBetweenFixedEnds)
{
    // For every bend k the ends stay fixed at 0 and 1; positive k sags below the diagonal at 0.5
    // and negative k rises above it.
    for (float k : { -6.0f, -0.5f, 0.5f, 6.0f })
    {
        EXPECT_NEAR(curveShape(0.0f, k), 0.0f, 1e-7f);
        EXPECT_NEAR(curveShape(1.0f, k), 1.0f, 1e-6f);
        if (k > 0.0f)
            EXPECT_LT(curveShape(0.5f, k), 0.5f) << k;
        else
            EXPECT_GT(curveShape(0.5f, k), 0.5f) << k;
    }
    EXPECT_EQ(curveShape(0.37f, 0.00009f), 0.37f); // below the straight limit: a line
    // The law is (e^(kx) - 1) / (e^k - 1); at x = 0.5 and k = 6 that is 19.09 / 402.4, about
    // 0.0474.
    EXPECT_NEAR(curveShape(0.5f, 6.0f), (std::exp(3.0f) - 1.0f) / (std::exp(6.0f) - 1.0f), 1e-7f);
}

TEST(Envelope, PositiveCurvatureBowsAboveTheChordRisingOrFalling)
{
    // The sign of the point's curvature fixes which side of the chord the middle lies on, whether
    // the values rise or fall.
    for (float c : { 0.5f, -0.5f })
    {
        const auto rising = makeCurve(EnvelopeKind::amp, { pt(0.0f, 0.0f, c), pt(1.0f, 1.0f) });
        const auto falling = makeCurve(EnvelopeKind::amp, { pt(0.0f, 1.0f, c), pt(1.0f, 0.0f) });
        if (c > 0.0f)
        {
            EXPECT_GT(rising.valueAt(0.5f), 0.5f);
            EXPECT_GT(falling.valueAt(0.5f), 0.5f);
        }
        else
        {
            EXPECT_LT(rising.valueAt(0.5f), 0.5f);
            EXPECT_LT(falling.valueAt(0.5f), 0.5f);
        }
    }

    // The default pitch falls from 1200 to 140 Hz with -0.55: below its chord in ln(Hz).
    const auto pitch = makeDefaultPitchEnvelope();
    // The geometric mean of 1200 and 140, about 409.9 Hz, is the straight-line middle when pitch
    // is interpolated in ln(Hz); 0.03 is halfway through the 0 to 0.06 segment.
    const float chordMiddle = std::exp((std::log(1200.0f) + std::log(140.0f)) / 2.0f);
    EXPECT_LT(pitch.valueAt(0.03f), chordMiddle);
    // Rebuilds the read by hand: bend 6 times the curvature (-3.3 here), curveShape at u = 0.5,
    // interpolation in ln(Hz), then checked within a relative tolerance of 1e-5.
    const float k = 6.0f * -0.55f;
    const float expected = std::exp(std::log(1200.0f) + curveShape(0.5f, k) * (std::log(140.0f) - std::log(1200.0f)));
    EXPECT_NEAR(pitch.valueAt(0.03f), expected, expected * 1e-5f);
}

TEST(Envelope, ReadingAtPointTimesAndEdges)
{
    const auto amp = makeCurve(EnvelopeKind::amp, { pt(0.1f, 0.4f, 0.7f), pt(0.5f, 0.9f, -0.3f), pt(0.8f, 0.2f) });
    // An interior point's time belongs to the segment that ends there (u = 1): its own value.
    EXPECT_NEAR(amp.valueAt(0.5f), 0.9f, 1e-6f);
    // Before the first point the curve holds the first value; after the last point it holds the
    // last value.
    EXPECT_EQ(amp.valueAt(0.0f), 0.4f);
    EXPECT_EQ(amp.valueAt(0.95f), 0.2f);

    // A pitch point below 1 Hz reads as 1 Hz inside segments, raw outside them.
    const auto pitch = makeCurve(EnvelopeKind::pitch, { pt(0.2f, 0.25f), pt(0.6f, 0.5f) });
    EXPECT_EQ(pitch.valueAt(0.1f), 0.25f);
    EXPECT_EQ(pitch.valueAt(0.9f), 0.5f);
    // At 0.4 both ends of the segment are below 1 Hz, so both clamp to 1 and the read is exactly
    // 1.
    EXPECT_FLOAT_EQ(pitch.valueAt(0.4f), 1.0f);

    // Two points at one time make a step.
    const auto step = makeCurve(EnvelopeKind::amp, { pt(0.0f, 0.2f), pt(0.5f, 0.2f), pt(0.5f, 0.8f), pt(1.0f, 0.8f) });
    // Probes just either side of the shared time 0.5 land on the flat 0.2 and the flat 0.8.
    EXPECT_FLOAT_EQ(step.valueAt(0.4999f), 0.2f);
    EXPECT_FLOAT_EQ(step.valueAt(0.5001f), 0.8f);
}

TEST(Envelope, ResumingReadersGiveExactlyTheValuesOfValueAt)
{
    for (const auto& curve : awkwardCurves())
    {
        // Reads forward from -0.05 to 1.1 in steps of 0.001 with a stateful reader and with
        // valueAtFrom carrying its segment index; both must equal valueAt bit for bit.
        EnvelopeReader reader(curve);
        size_t segment = 0;
        for (int i = -50; i <= 1100; ++i)
        {
            const float x = (float) i / 1000.0f;
            const float expected = curve.valueAt(x);
            EXPECT_EQ(reader.read(x), expected) << x;
            EXPECT_EQ(curve.valueAtFrom(x, segment), expected) << x;
        }
        // Reading backwards, or resuming with a segment that no longer fits, changes nothing.
        size_t stale = 1000;
        // Steps back from 1.0 to 0.001 in strides of 37 thousandths, so the reader's remembered
        // position is always ahead of the time asked for.
        for (int i = 1000; i >= 0; i -= 37)
        {
            const float x = (float) i / 1000.0f;
            EXPECT_EQ(reader.read(x), curve.valueAt(x)) << x;
            EXPECT_EQ(curve.valueAtFrom(x, stale), curve.valueAt(x)) << x;
        }
    }
}

TEST(Envelope, PhaseLockRateIsTheFirstSegmentHoldingTheTime)
{
    const std::vector<PhaseLockSegment> segments = { { 0.0f, 0.2f, 1.5f }, { 0.2f, 0.5f, -2.0f }, { 0.5f, 0.9f, 3.0f } };
    // Linear reference: half-open [start, end) ranges, first match wins, 0 when none match. At 0.2
    // the second segment's rate -2 applies, and from 0.9 on the rate is 0.
    const auto firstMatch = [&](float tn) {
        for (const auto& s : segments)
            if (s.start <= tn && s.end > tn)
                return s.rate;
        return 0.0f;
    };
    size_t resume = 0;
    for (int i = -10; i <= 1000; ++i)
    {
        const float tn = (float) i / 1000.0f;
        EXPECT_EQ(phaseLockRateAt(segments, tn, resume), firstMatch(tn)) << tn;
    }
    // An index of 7 is past the three segments and must still find 1.5; an empty list reads 0.
    size_t stale = 7;
    EXPECT_EQ(phaseLockRateAt(segments, 0.1f, stale), 1.5f);
    EXPECT_EQ(phaseLockRateAt({}, 0.1f, stale), 0.0f);
}

TEST(Envelope, FitCurvatureFindsTheBendThroughTheMiddleValue)
{
    // Round trip: build a segment over 0.2..0.6 with curvature c, read its middle at 0.4, and
    // fitCurvature must recover c within 1e-4 for both kinds and both directions.
    for (float c : { -0.9f, -0.4f, -0.05f, 0.05f, 0.4f, 0.9f })
    {
        for (auto kind : { EnvelopeKind::amp, EnvelopeKind::pitch })
        {
            const float lo = kind == EnvelopeKind::pitch ? 60.0f : 0.1f;
            const float hi = kind == EnvelopeKind::pitch ? 900.0f : 0.8f;
            for (bool risingCurve : { true, false })
            {
                auto curve = makeCurve(kind, { pt(0.2f, risingCurve ? lo : hi, c), pt(0.6f, risingCurve ? hi : lo) });
                const float middle = curve.segmentValue(0, 0.4f);
                EXPECT_NEAR(curve.fitCurvature(0, middle), c, 1e-4f) << c << " rising " << risingCurve;
            }
        }
    }

    // End values only 1e-7 apart count as flat, so the fit is 0 whatever the target.
    const auto flat = makeCurve(EnvelopeKind::amp, { pt(0.0f, 0.5f), pt(1.0f, 0.5000001f) });
    EXPECT_EQ(flat.fitCurvature(0, 0.9f), 0.0f);

    // Targets at or beyond the end values need more than a curvature of 1 can bend: magnitude 1.
    const auto rise = makeCurve(EnvelopeKind::amp, { pt(0.0f, 0.0f), pt(1.0f, 1.0f) });
    // A target equal to an end value already needs the full bend, so the fit reaches magnitude 1.
    EXPECT_NEAR(rise.fitCurvature(0, 1.0f), 1.0f, 1e-5f);
    EXPECT_NEAR(rise.fitCurvature(0, 2.0f), 1.0f, 1e-5f);
    EXPECT_NEAR(rise.fitCurvature(0, 0.0f), -1.0f, 1e-5f);
    EXPECT_NEAR(rise.fitCurvature(0, -5.0f), -1.0f, 1e-5f);
}

TEST(Envelope, InsertPointKeepsTheCurveAtTheNewPointAndTheHalfMiddles)
{
    struct Case
    {
        Envelope curve;
        float x;
    };
    const Case cases[] = {
        { makeDefaultPitchEnvelope(), 0.025f },
        { makeDefaultPitchEnvelope(), 0.15f },
        { makeDefaultAmpEnvelope(), 0.8f },
        { makeDefaultClickEnvelope(), 0.05f },
        { makeCurve(EnvelopeKind::amp, { pt(0.0f, 0.1f, 0.9f), pt(1.0f, 0.7f) }), 0.3f },
        { makeCurve(EnvelopeKind::amp, { pt(0.0f, 0.9f, -0.7f), pt(1.0f, 0.2f) }), 0.6f },
    };
    for (const auto& c : cases)
    {
        auto curve = c.curve;
        // Walks forward while x lies past the next point's time, stopping at the last segment, to
        // find the segment that insertPoint should split.
        const size_t seg = [&] {
            size_t i = 0;
            while (c.x > curve.points[i + 1].t && i + 2 < curve.points.size())
                ++i;
            return i;
        }();
        const float t0 = curve.points[seg].t, t1 = curve.points[seg + 1].t;
        // Probes at x and at the middle of each half; after the split, the new value and
        // curvatures must keep all three within 1e-4 relative, plus 1e-6 for values near zero.
        const float before[] = { curve.valueAt(c.x), curve.valueAt((t0 + c.x) / 2.0f), curve.valueAt((c.x + t1) / 2.0f) };

        const int index = curve.insertPoint(c.x);
        // The new point sits directly after the start point of the segment it splits.
        ASSERT_EQ(index, (int) seg + 1);
        EXPECT_EQ(curve.points[(size_t) index].t, c.x);
        EXPECT_FALSE(curve.points[(size_t) index].lock);
        const float after[] = { curve.valueAt(c.x), curve.valueAt((t0 + c.x) / 2.0f), curve.valueAt((c.x + t1) / 2.0f) };
        for (int k = 0; k < 3; ++k)
            EXPECT_NEAR(after[k], before[k], std::abs(before[k]) * 1e-4f + 1e-6f) << "x " << c.x << " probe " << k;
    }
}

TEST(Envelope, InsertPointOnAStraightSegmentLeavesBothHalvesStraight)
{
    // A curvature of 0.00005 counts as straight: both halves get curvature exactly 0, and the new
    // value is linear, 0.2 + 0.25 times 0.6, which is 0.35.
    auto curve = makeCurve(EnvelopeKind::amp, { pt(0.0f, 0.2f, 0.00005f), pt(1.0f, 0.8f) });
    EXPECT_EQ(curve.insertPoint(0.25f), 1);
    EXPECT_EQ(curve.points[0].c, 0.0f);
    EXPECT_EQ(curve.points[1].c, 0.0f);
    EXPECT_NEAR(curve.points[1].v, 0.35f, 1e-6f);
}

TEST(Envelope, InsertPointAtTheEdgesAndOutsideTheRange)
{
    Envelope emptyPitch;
    emptyPitch.kind = EnvelopeKind::pitch;
    // Inserting into an empty pitch curve makes point 0 at the requested time, with the empty
    // reading of 50 as its value.
    EXPECT_EQ(emptyPitch.insertPoint(0.4f), 0);
    EXPECT_EQ(emptyPitch.points[0].v, 50.0f);
    EXPECT_EQ(emptyPitch.points[0].t, 0.4f);

    auto curve = makeCurve(EnvelopeKind::amp, { pt(0.2f, 0.3f), pt(0.7f, 0.6f) });
    EXPECT_EQ(curve.insertPoint(0.7f), 2); // at the last point's time: after it
    EXPECT_EQ(curve.insertPoint(0.2f), 0); // at the first point's time: before it
    // -3 clamps to time 0 and takes the first value, 0.3; 7 below clamps to 1 and is appended with
    // the last value, 0.6.
    EXPECT_EQ(curve.insertPoint(-3.0f), 0);
    EXPECT_EQ(curve.points[0].t, 0.0f);
    EXPECT_EQ(curve.points[0].v, 0.3f);
    const auto countBefore = (int) curve.points.size();
    EXPECT_EQ(curve.insertPoint(7.0f), countBefore);
    EXPECT_EQ(curve.points.back().t, 1.0f);
    EXPECT_EQ(curve.points.back().v, 0.6f);
    EXPECT_EQ(curve.insertPoint(std::nanf("")), 0); // a nonsense time lands at the start
    // After every insertion, including NaN, times must stay in non-decreasing order.
    for (size_t i = 1; i < curve.points.size(); ++i)
        EXPECT_LE(curve.points[i - 1].t, curve.points[i].t);

    auto single = makeCurve(EnvelopeKind::amp, { pt(0.5f, 0.4f) });
    // On a single point, the same time inserts after it and an earlier time inserts before it.
    EXPECT_EQ(single.insertPoint(0.5f), 1);
    EXPECT_EQ(single.insertPoint(0.1f), 0);
}

TEST(Envelope, RescaleToPeak)
{
    auto curve = makeCurve(EnvelopeKind::amp, { pt(0.0f, 0.8f), pt(0.5f, 0.4f), pt(1.0f, 0.0f) });
    // Scales so the largest value becomes 0.5: factor 0.5 / 0.8 = 0.625, so 0.4 becomes 0.25.
    curve.rescaleToPeak(0.5f);
    EXPECT_FLOAT_EQ(curve.points[0].v, 0.5f);
    EXPECT_FLOAT_EQ(curve.points[1].v, 0.25f);
    EXPECT_FLOAT_EQ(curve.points[2].v, 0.0f);

    curve.rescaleToPeak(3.0f); // clamped to 0..1
    // A factor of 6 would give 3 and 1.5, both clamped to 1; the zero point stays 0.
    EXPECT_FLOAT_EQ(curve.points[0].v, 1.0f);
    EXPECT_FLOAT_EQ(curve.points[1].v, 1.0f);

    auto zero = makeFlatEnvelope(0.0f);
    // An all-zero curve has no peak to scale from, so both values are set to the requested peak.
    zero.rescaleToPeak(0.5f);
    EXPECT_EQ(zero.points[0].v, 0.5f);
    EXPECT_EQ(zero.points[1].v, 0.5f);

    Envelope none;
    // With no points there is nothing to scale, and the call adds none.
    none.rescaleToPeak(0.5f);
    EXPECT_TRUE(none.points.empty());
}

TEST(Envelope, ConstantCurvesReadTheirOneValueEverywhere)
{
    struct Case
    {
        Envelope curve;
        bool constant;
        float value;
    };
    Envelope empty;
    Envelope flatPitch = makeDefaultPitchEnvelope();
    for (auto& p : flatPitch.points)
        p.v = 0.5f; // below 1 Hz: reads 1 Hz inside segments, so not constant
    // Curvature on a segment with equal end values bends nothing, and the inserted point takes the
    // value 0.7, so the curve still counts as constant.
    auto curvedButFlat = makeFlatEnvelope(0.7f);
    curvedButFlat.points[0].c = 0.9f;
    curvedButFlat.insertPoint(0.3f);
    const Case cases[] = { { empty, true, 0.0f },
                           { makeFlatEnvelope(1.0f), true, 1.0f },
                           { curvedButFlat, true, 0.7f },
                           { makeDefaultAmpEnvelope(), false, 0.0f },
                           { flatPitch, false, 0.0f } };
    for (const auto& c : cases)
    {
        // Starts at -1 so a constant case that never writes value fails the equality check;
        // constant cases then must read that value exactly from -0.1 to 1.1.
        float value = -1.0f;
        ASSERT_EQ(c.curve.isConstant(value), c.constant);
        if (!c.constant)
            continue;
        EXPECT_EQ(value, c.value);
        for (float x = -0.1f; x < 1.1f; x += 0.01f)
            EXPECT_EQ(c.curve.valueAt(x), value) << x;
    }
}
