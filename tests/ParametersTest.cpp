/*
 * Checks the processor's parameter layout against an expected table, the skew midpoints and value
 * text, then drives values through setParameterValue and reads them back through readParameters
 * snapshots. Each test gets a fresh TamberloProcessor from the fixture. setRaw writes a plain
 * value by id, and raw reads the plain value the tree stored after clamping and snapping. Snapshot
 * tests compare those stored values with the converted fields, so tree-side snapping is not
 * counted as a snapshot error.
 */
#include "engine/dsp/Parameters.h"
#include "engine/processor/TamberloProcessor.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>

namespace
{
// Picks the JUCE class a row's parameter must be: AudioParameterFloat, AudioParameterBool or
// AudioParameterChoice.
enum class Kind
{
    floating,
    toggle,
    choice
};

// One expected parameter. start, end, interval and skew must match its NormalisableRange, with
// interval checked only for floating rows. defaultValue is in plain units, and defaultText is the
// text shown at that default.
struct ParameterRow
{
    const char* id;
    const char* name;
    Kind kind;
    float start, end, interval, skew, defaultValue;
    const char* unit;
    const char* defaultText;
};

// Puts the middle of 50..3000 ms at 500: 50 + 2950 * 0.5^(1/0.3686) ≈ 500.
constexpr float lengthSkew = 0.368634f;
// Puts the middle of 20..20000 Hz at the geometric mean √(20·20000) ≈ 632.456: 20 + 19980 *
// 0.5^(1/0.1989) ≈ 632.
constexpr float clickSkew = 0.198894f;

// The host's list, in order.
const ParameterRow parameterTable[] = {
    { "length", "Length", Kind::floating, 50, 3000, 0, lengthSkew, 600, "ms", "600" },
    { "pitchOffset", "Pitch Offset", Kind::floating, -24, 24, 0.01f, 1, 0, "st", "0.0" },
    { "keytrack", "Keytrack", Kind::toggle, 0, 1, 1, 1, 0, "", "Off" },
    { "velocity", "Velocity Amt", Kind::floating, 0, 1, 0, 1, 0.5f, "", "0.50" },
    { "oscOn", "Osc On", Kind::toggle, 0, 1, 1, 1, 1, "", "On" },
    { "oscHarm", "Harmonics", Kind::floating, 0, 1, 0, 1, 0, "", "0.00" },
    { "oscH2", "Harmonic 2", Kind::floating, 0, 1, 0, 1, 1, "", "1.00" },
    { "oscH3", "Harmonic 3", Kind::floating, 0, 1, 0, 1, 0, "", "0.00" },
    { "oscH4", "Harmonic 4", Kind::floating, 0, 1, 0, 1, 0, "", "0.00" },
    { "oscDrive", "Osc Drive", Kind::floating, 0, 1, 0, 1, 0, "", "0.00" },
    { "oscGain", "Osc Gain", Kind::floating, -48, 12, 0.1f, 1, 0, "dB", "0.0" },
    { "oscPhase", "Osc Phase", Kind::floating, 0, 1, 0, 1, 0, "", "0.00" },
    { "clickOn", "Click On", Kind::toggle, 0, 1, 1, 1, 1, "", "On" },
    { "clickGain", "Click Gain", Kind::floating, -48, 12, 0.1f, 1, 0, "dB", "0.0" },
    { "clickPitch", "Click Pitch", Kind::floating, -24, 24, 0.01f, 1, 0, "st", "0.0" },
    { "clickStart", "Click Start", Kind::floating, 0, 0.99f, 0, 1, 0, "", "0.00" },
    { "clickLength", "Click Length", Kind::floating, 0.01f, 1, 0, 1, 1, "", "1.00" },
    { "clickHP", "Click HP", Kind::floating, 20, 20000, 0, clickSkew, 20, "Hz", "20" },
    { "clickLP", "Click LP", Kind::floating, 20, 20000, 0, clickSkew, 20000, "Hz", "20000" },
    { "distType", "Dist Type", Kind::choice, 0, 4, 1, 1, 0, "", "Off" },
    { "distAmt", "Dist Amount", Kind::floating, 0, 1, 0, 1, 0.3f, "", "0.30" },
    { "distMix", "Dist Mix", Kind::floating, 0, 1, 0, 1, 1, "", "1.00" },
    { "distGain", "Dist Gain", Kind::floating, -24, 12, 0.1f, 1, 0, "dB", "0.0" },
    { "distHP", "Dist HP", Kind::floating, 20, 5000, 0, 0.245618f, 20, "Hz", "20" },
    { "distLP", "Dist LP", Kind::floating, 100, 20000, 0, 0.255070f, 20000, "Hz", "20000" },
    { "outGain", "Output", Kind::floating, -48, 12, 0.1f, 1, -2, "dB", "-2.0" },
    { "eqShape", "Shape", Kind::floating, -10, 10, 0.1f, 1, 0, "", "0.00" },
};

struct ProcessorFixture : ::testing::Test
{
    TamberloProcessor processor;

    // Takes a plain value, not a normalised one. The last test shows it clamps to the range, snaps
    // to the interval, notifies listeners and ignores an unknown id.
    void setRaw(const char* id, float value) { processor.setParameterValue(id, value); }
    // Only used with known ids, since the returned pointer is dereferenced without a check.
    float raw(const char* id) { return processor.parameters.getRawParameterValue(id)->load(); }
};

using Parameters = ProcessorFixture;
} // namespace

// Walks the table and getParameters in step, so a moved parameter fails at the index where it
// landed. SCOPED_TRACE tags each failure with the row's id.
TEST_F(Parameters, LayoutHoldsTheTwentySevenInTableOrder)
{
    const auto& list = processor.getParameters();
    ASSERT_EQ(list.size(), 27);
    for (int i = 0; i < 27; ++i)
    {
        const auto& row = parameterTable[i];
        SCOPED_TRACE(row.id);
        auto* parameter = dynamic_cast<juce::RangedAudioParameter*>(list[i]);
        ASSERT_NE(parameter, nullptr);
        EXPECT_EQ(parameter->getParameterID(), row.id);
        EXPECT_EQ(parameter->getName(100), row.name);
        EXPECT_EQ(parameter->getVersionHint(), 1);
        EXPECT_TRUE(parameter->isAutomatable());
        EXPECT_EQ(parameter->getLabel(), row.unit);

        const auto& range = parameter->getNormalisableRange();
        EXPECT_FLOAT_EQ(range.start, row.start);
        EXPECT_FLOAT_EQ(range.end, row.end);
        // Six-place tolerance because the table writes the skews rounded to six decimals.
        EXPECT_NEAR(range.skew, row.skew, 1e-6f);
        EXPECT_FALSE(range.symmetricSkew);
        if (row.kind == Kind::floating)
        {
            EXPECT_NE(dynamic_cast<juce::AudioParameterFloat*>(parameter), nullptr);
            EXPECT_FLOAT_EQ(range.interval, row.interval);
        }
        else if (row.kind == Kind::toggle)
            EXPECT_NE(dynamic_cast<juce::AudioParameterBool*>(parameter), nullptr);
        else
            EXPECT_NE(dynamic_cast<juce::AudioParameterChoice*>(parameter), nullptr);

        // Relative plus absolute tolerance. Length's 600 allows about 0.006, while a zero default
        // allows only 1e-6.
        EXPECT_NEAR(parameter->convertFrom0to1(parameter->getDefaultValue()), row.defaultValue,
                    std::abs(row.defaultValue) * 1e-5f + 1e-6f);
        EXPECT_EQ(parameter->getCurrentValueAsText(), row.defaultText);
    }

    // Five choices for a 0..4 range, so index 4 is "Fold".
    auto* type = dynamic_cast<juce::AudioParameterChoice*>(processor.parameters.getParameter("distType"));
    ASSERT_NE(type, nullptr);
    EXPECT_EQ(type->choices, juce::StringArray({ "Off", "Soft", "Hard", "Tube", "Fold" }));
}

TEST_F(Parameters, SkewsPutTheKnobMiddlesWhereTheyBelong)
{
    // Plain values expected at normalised 0.5. The filter middles are geometric means: √(20·5000)
    // ≈ 316.228 and √(100·20000) ≈ 1414.21.
    const std::pair<const char*, float> middles[] = {
        { "length", 500.0f }, { "clickHP", 632.456f }, { "clickLP", 632.456f }, { "distHP", 316.228f }, { "distLP", 1414.21f },
    };
    for (const auto& [id, middle] : middles)
    {
        const auto& range = processor.parameters.getParameter(id)->getNormalisableRange();
        EXPECT_NEAR(range.convertFrom0to1(0.5f), middle, middle * 1e-4f) << id;
    }
    // makeCentredRange must derive, for 20..20000, the same skew the table expects for both click
    // filters.
    EXPECT_NEAR(makeCentredRange(20.0f, 20000.0f).skew, clickSkew, 1e-6f);
}

TEST(ParameterText, ValuesAreWrittenWithTheDecimalsOfTheirUnit)
{
    struct Case
    {
        int decimals;
        float value;
        const char* text;
    };
    // Rounding goes to the nearest value, and 599.5 and 600.5 both give "600". A negative value
    // that rounds to zero is written without a minus sign: -0.4, -0.04 and -0.004 give "0", "0.0"
    // and "0.00".
    const Case cases[] = {
        { 0, 600.0f, "600" },   { 0, 599.5f, "600" },  { 0, 600.5f, "600" }, { 0, 632.456f, "632" },
        { 0, -0.4f, "0" },      { 1, -3.3f, "-3.3" },  { 1, -0.04f, "0.0" }, { 1, -48.0f, "-48.0" },
        { 2, 0.004f, "0.00" },  { 2, -0.004f, "0.00" }, { 2, 0.1f, "0.10" },  { 2, 0.456f, "0.46" },
    };
    for (const auto& c : cases)
        EXPECT_EQ(formatParameterValue(c.decimals, c.value), c.text) << c.decimals << " " << c.value;
}

// In the table the decimals follow the unit: ms and Hz none, dB and st one, unitless two. These
// three values reach the text through the parameters themselves.
TEST_F(Parameters, TextsGoThroughTheParameters)
{
    setRaw("pitchOffset", -0.04f);
    EXPECT_EQ(processor.parameters.getParameter("pitchOffset")->getCurrentValueAsText(), "0.0");
    setRaw("eqShape", 0.1f);
    EXPECT_EQ(processor.parameters.getParameter("eqShape")->getCurrentValueAsText(), "0.10");
    setRaw("clickHP", 632.456f);
    EXPECT_EQ(processor.parameters.getParameter("clickHP")->getCurrentValueAsText(), "632");
}

TEST_F(Parameters, SnapshotOfANewTreeHoldsTheRecordDefaults)
{
    // A fresh tree must read back as a default-constructed snapshot. Zero defaults, switches and
    // the choice are compared exactly, other values with FLOAT_EQ.
    const auto s = processor.readParameters();
    const ParameterSnapshot d;
    EXPECT_FLOAT_EQ(s.length, d.length);
    EXPECT_EQ(s.pitchOffset, d.pitchOffset);
    EXPECT_EQ(s.keytrack, d.keytrack);
    EXPECT_FLOAT_EQ(s.velocity, d.velocity);
    EXPECT_FLOAT_EQ(s.oscH2, d.oscH2);
    EXPECT_EQ(s.oscH3, d.oscH3);
    EXPECT_EQ(s.oscH4, d.oscH4);
    EXPECT_EQ(s.oscDrive, d.oscDrive);
    EXPECT_EQ(s.oscGain, d.oscGain);
    EXPECT_EQ(s.oscPhase, d.oscPhase);
    EXPECT_EQ(s.oscOn, d.oscOn);
    EXPECT_EQ(s.clickOn, d.clickOn);
    EXPECT_EQ(s.clickGain, d.clickGain);
    EXPECT_EQ(s.clickPitch, d.clickPitch);
    EXPECT_EQ(s.clickStart, d.clickStart);
    EXPECT_FLOAT_EQ(s.clickLength, d.clickLength);
    EXPECT_FLOAT_EQ(s.clickHP, d.clickHP);
    EXPECT_FLOAT_EQ(s.clickLP, d.clickLP);
    EXPECT_EQ(s.distType, d.distType);
    EXPECT_FLOAT_EQ(s.distAmt, d.distAmt);
    EXPECT_EQ(s.distGain, d.distGain);
    EXPECT_FLOAT_EQ(s.distHP, d.distHP);
    EXPECT_FLOAT_EQ(s.distLP, d.distLP);
    EXPECT_EQ(s.eqShape, d.eqShape);
    EXPECT_FLOAT_EQ(s.outGain, d.outGain);
}

// Each field reads its own parameter: the parameters are set to values that tell them apart.
TEST_F(Parameters, SnapshotReadsEachFieldFromItsOwnParameter)
{
    // A parameter, a value unlike any other row's, and an accessor returning the snapshot field in
    // the tree's plain units.
    struct Row
    {
        const char* id;
        float value;
        std::function<float(const ParameterSnapshot&)> field;
    };
    // Distinct values make a field that reads the wrong parameter fail. eqShape is multiplied by
    // 10 because the snapshot holds a tenth of it, and switches map to 0 or 1.
    const Row rows[] = {
        { "length", 1234.0f, [](const ParameterSnapshot& s) { return s.length; } },
        { "pitchOffset", -7.5f, [](const ParameterSnapshot& s) { return s.pitchOffset; } },
        { "velocity", 0.11f, [](const ParameterSnapshot& s) { return s.velocity; } },
        { "oscH2", 0.12f, [](const ParameterSnapshot& s) { return s.oscH2; } },
        { "oscH3", 0.13f, [](const ParameterSnapshot& s) { return s.oscH3; } },
        { "oscH4", 0.14f, [](const ParameterSnapshot& s) { return s.oscH4; } },
        { "oscDrive", 0.15f, [](const ParameterSnapshot& s) { return s.oscDrive; } },
        { "oscGain", -3.3f, [](const ParameterSnapshot& s) { return s.oscGain; } },
        { "oscPhase", 0.16f, [](const ParameterSnapshot& s) { return s.oscPhase; } },
        { "clickGain", -4.4f, [](const ParameterSnapshot& s) { return s.clickGain; } },
        { "clickPitch", 5.5f, [](const ParameterSnapshot& s) { return s.clickPitch; } },
        { "clickStart", 0.17f, [](const ParameterSnapshot& s) { return s.clickStart; } },
        { "clickLength", 0.18f, [](const ParameterSnapshot& s) { return s.clickLength; } },
        { "clickHP", 333.0f, [](const ParameterSnapshot& s) { return s.clickHP; } },
        { "clickLP", 4444.0f, [](const ParameterSnapshot& s) { return s.clickLP; } },
        { "distType", 2.0f, [](const ParameterSnapshot& s) { return (float) s.distType; } },
        { "distAmt", 0.19f, [](const ParameterSnapshot& s) { return s.distAmt; } },
        { "distGain", -6.6f, [](const ParameterSnapshot& s) { return s.distGain; } },
        { "distHP", 222.0f, [](const ParameterSnapshot& s) { return s.distHP; } },
        { "distLP", 5555.0f, [](const ParameterSnapshot& s) { return s.distLP; } },
        { "eqShape", -7.0f, [](const ParameterSnapshot& s) { return s.eqShape * 10.0f; } },
        { "outGain", -8.8f, [](const ParameterSnapshot& s) { return s.outGain; } },
        { "keytrack", 1.0f, [](const ParameterSnapshot& s) { return s.keytrack ? 1.0f : 0.0f; } },
        { "oscOn", 0.0f, [](const ParameterSnapshot& s) { return s.oscOn ? 1.0f : 0.0f; } },
        { "clickOn", 1.0f, [](const ParameterSnapshot& s) { return s.clickOn ? 1.0f : 0.0f; } },
    };
    // Everything is set before one read, so each field is checked while all the others hold their
    // own values.
    for (const auto& row : rows)
        setRaw(row.id, row.value);
    const auto s = processor.readParameters();
    for (const auto& row : rows)
        EXPECT_NEAR(row.field(s), raw(row.id), 1.0e-4f) << row.id;
}

// When the click low-pass is not above the high-pass, the snapshot opens both filters to 20 and
// 20000. Equal values count as not above.
TEST_F(Parameters, ClickFiltersStepAsideWhenTheLowPassIsNotAboveTheHighPass)
{
    struct Case
    {
        float hp, lp, expectedHp, expectedLp;
    };
    // Crossed, equal, and just above by 1 Hz; only the last pair is kept.
    const Case cases[] = {
        { 800, 500, 20, 20000 },
        { 1000, 1000, 20, 20000 },
        { 1000, 1001, 1000, 1001 },
    };
    for (const auto& c : cases)
    {
        setRaw("clickHP", c.hp);
        setRaw("clickLP", c.lp);
        // The tree keeps what was set; only the snapshot steps aside.
        const float hp = raw("clickHP"), lp = raw("clickLP");
        const auto s = processor.readParameters();
        // An expected high-pass of 20 marks the cases where the snapshot falls back to the full
        // range.
        if (c.expectedHp == 20.0f)
        {
            EXPECT_EQ(s.clickHP, 20.0f);
            EXPECT_EQ(s.clickLP, 20000.0f);
        }
        else
        {
            // A kept pair must equal the stored values exactly, and the set values within 0.01
            // after the tree's conversion.
            EXPECT_EQ(s.clickHP, hp);
            EXPECT_EQ(s.clickLP, lp);
            EXPECT_NEAR(s.clickHP, c.expectedHp, 0.01f);
            EXPECT_NEAR(s.clickLP, c.expectedLp, 0.01f);
        }
    }
}

TEST_F(Parameters, SnapshotConvertsSwitchesChoiceAndShape)
{
    // Upper ends of eqShape and distType, and each switch set against its default.
    setRaw("eqShape", 10.0f);
    setRaw("distType", 4.0f);
    setRaw("keytrack", 1.0f);
    setRaw("oscOn", 0.0f);
    setRaw("clickOn", 0.0f);
    const auto s = processor.readParameters();
    // The snapshot's eqShape is the tree value divided by 10: 10 gives 1.0, and later -3 gives
    // -0.3.
    EXPECT_FLOAT_EQ(s.eqShape, 1.0f);
    EXPECT_EQ(s.distType, (int) DistortionType::Fold);
    EXPECT_TRUE(s.keytrack);
    EXPECT_FALSE(s.oscOn);
    EXPECT_FALSE(s.clickOn);

    setRaw("eqShape", -3.0f);
    EXPECT_FLOAT_EQ(processor.readParameters().eqShape, -0.3f);
}

// The listener counts value-change calls only; gestures are ignored.
TEST_F(Parameters, SetParameterValueSnapsLimitsAndTellsTheListeners)
{
    struct Counter : juce::AudioProcessorParameter::Listener
    {
        int changes = 0;
        void parameterValueChanged(int, float) override { ++changes; }
        void parameterGestureChanged(int, bool) override {}
    } counter;
    auto* length = processor.parameters.getParameter("length");
    length->addListener(&counter);

    // 4000 is clamped to the 3000 end, with exactly one notification.
    setRaw("length", 4000.0f);
    EXPECT_FLOAT_EQ(raw("length"), 3000.0f);
    EXPECT_EQ(counter.changes, 1);
    setRaw("length", 10.0f);
    EXPECT_FLOAT_EQ(raw("length"), 50.0f);
    // Removed before the test body ends, because counter lives on the stack and the fixture's
    // processor outlives it.
    length->removeListener(&counter);

    // Snapping to the interval: pitchOffset's 0.01 step turns -3.333 into -3.33, and outGain's 0.1
    // step turns 5.04 into 5.0.
    setRaw("pitchOffset", -3.333f);
    EXPECT_NEAR(raw("pitchOffset"), -3.33f, 1e-4f);
    setRaw("outGain", 5.04f);
    EXPECT_NEAR(raw("outGain"), 5.0f, 1e-4f);

    // An unknown id must change nothing; length stands in for the whole snapshot.
    const auto before = processor.readParameters();
    setRaw("noSuchParameter", 1.0f);
    EXPECT_EQ(processor.readParameters().length, before.length);
}
