/*
 * Checks that generateBuiltInClick gives the same mono clip on every call. The clip lasts 40 ms at
 * 44100 Hz, which is 1764 samples (0.04 × 44100). Its first samples follow a 2500 Hz sine plus
 * seeded noise, and a new TamberloProcessor starts with it as its click.
 */
#include "engine/dsp/ClickSample.h"
#include "engine/processor/TamberloProcessor.h"

#include <gtest/gtest.h>

#include <cmath>

TEST(BuiltInClick, IsTheSameFortyMillisecondsEveryTime)
{
    const auto a = generateBuiltInClick();
    const auto b = generateBuiltInClick();
    ASSERT_EQ(a->buffer.getNumChannels(), 1);
    ASSERT_EQ(a->buffer.getNumSamples(), 1764);
    EXPECT_EQ(a->sampleRate, 44100.0);
    EXPECT_EQ(a->name, "Built-in click");
    ASSERT_EQ(b->buffer.getNumSamples(), 1764);
    for (int i = 0; i < 1764; ++i)
        ASSERT_EQ(a->buffer.getSample(0, i), b->buffer.getSample(0, i)) << i;
}

TEST(BuiltInClick, StartsWithTheSweepAtTwoAndAHalfKilohertzPlusSeededNoise)
{
    const auto click = generateBuiltInClick();
    const auto* data = click->buffer.getReadPointer(0);

    juce::Random random(7);
    const float r = random.nextFloat();
    // The first sample is already one step into the sine, at 2500 / 44100 of a cycle. The noise is
    // the first draw of a Random seeded with 7, mixed in at 0.35, and the sum is scaled by 0.9.
    const double firstPhase = 2500.0 / 44100.0;
    const float expectedFirst = (0.35f * (2.0f * r - 1.0f) + (float) std::sin(juce::MathConstants<double>::twoPi * firstPhase)) * 0.9f;
    EXPECT_NEAR(data[0], expectedFirst, 1e-6f);

    EXPECT_NEAR(data[0], -0.001f, 0.0005f);
    EXPECT_NEAR(data[1], 0.346f, 0.0005f);
    EXPECT_NEAR(data[2], 1.000f, 0.0005f);

    float peak = 0.0f;
    for (int i = 0; i < click->buffer.getNumSamples(); ++i)
        peak = std::max(peak, std::abs(data[i]));
    // 0.9 × (1 + 0.35) = 1.215 is the most that a unit sine plus the noise layer can reach after
    // the 0.9 gain.
    EXPECT_LE(peak, 0.9f * 1.35f);

    // Both layers have died away by the end: the last millisecond is far below the start.
    float tail = 0.0f;
    for (int i = 1764 - 44; i < 1764; ++i)
        tail = std::max(tail, std::abs(data[i]));
    EXPECT_LT(tail, 0.01f);
}

TEST(BuiltInClick, IsTheProcessorsClickAfterConstruction)
{
    TamberloProcessor processor;
    EXPECT_EQ(processor.getClickName(), "Built-in click");
}
