/*
 * Builds the plug-in's parameter layout and turns parameter values into a ParameterSnapshot for
 * the engine. createParameterLayout registers each parameter with its range, default and unit, and
 * the unit decides how many decimals its text shows. fillSnapshot is the one list of which
 * parameter feeds which snapshot field. ParameterReader runs it once at construction to record
 * each parameter's value cell in call order, and read runs it again to load the cells in that same
 * order, so both depend on that order staying fixed. setParameterValue writes one parameter from a
 * plain value and notifies the host.
 */
#include "engine/dsp/Parameters.h"

#include <cmath>

namespace
{
// Version hint carried in every ParameterID built here.
constexpr int parameterVersion = 1;

int decimalsForUnit(const juce::String& unit)
{
    // Hz and ms show whole numbers, dB and semitones one decimal, and anything else, an empty unit
    // included, two decimals.
    if (unit == "Hz" || unit == "ms")
        return 0;
    if (unit == "dB" || unit == "st")
        return 1;
    return 2;
}

juce::NormalisableRange<float> linearRange(float start, float end, float interval = 0.0f)
{
    // Skew 1, so the knob maps linearly onto the range.
    return { start, end, interval, 1.0f, false };
}
} // namespace

juce::String formatParameterValue(int decimals, float value)
{
    // Values that would round to zero at this precision are forced to exactly zero first: with one
    // decimal the threshold is 0.05, so −0.04 shows as 0.0 rather than −0.0.
    const auto threshold = 0.5f * std::pow(10.0f, (float) -decimals);
    if (std::abs(value) < threshold)
        value = 0.0f; // a value that prints as zero never carries a minus sign
    if (decimals > 0)
        return juce::String((double) value, decimals);
    return juce::String(juce::roundToInt(value));
}

juce::NormalisableRange<float> makeCentredRange(float start, float end)
{
    // The framework raises (v − start)/(end − start) to the skew, and this skew makes that 0.5 at
    // the geometric mean, placing it at the knob's middle. For 20..20000 Hz the middle is about
    // 632 Hz, the fraction about 0.0307 and the skew about 0.199.
    const float middle = std::sqrt(start * end);
    const float skew = std::log(0.5f) / std::log((middle - start) / (end - start));
    return { start, end, 0.0f, skew, false };
}

void addFloatParameter(juce::AudioProcessorValueTreeState::ParameterLayout& layout, const juce::String& id,
                       const juce::String& name, juce::NormalisableRange<float> range, float defaultValue,
                       const juce::String& unit)
{
    // The decimals are fixed here and captured by the text function.
    const int decimals = decimalsForUnit(unit);
    layout.add(std::make_unique<juce::AudioParameterFloat>(
        juce::ParameterID { id, parameterVersion }, name, range, defaultValue, unit,
        juce::AudioProcessorParameter::genericParameter,
        [decimals](float value, int) { return formatParameterValue(decimals, value); }));
}

void addBoolParameter(juce::AudioProcessorValueTreeState::ParameterLayout& layout, const juce::String& id,
                      const juce::String& name, bool defaultValue)
{
    layout.add(std::make_unique<juce::AudioParameterBool>(juce::ParameterID { id, parameterVersion }, name,
                                                          defaultValue));
}

juce::AudioProcessorValueTreeState::ParameterLayout createParameterLayout()
{
    using namespace ParamIDs;
    juce::AudioProcessorValueTreeState::ParameterLayout layout;

    // The length's skew puts the middle of the knob at 500 ms.
    const float lengthSkew = std::log(0.5f) / std::log((500.0f - 50.0f) / (3000.0f - 50.0f));

    // (500 − 50)/(3000 − 50) ≈ 0.153 gives a skew of about 0.369.
    addFloatParameter(layout, length, "Length", { 50.0f, 3000.0f, 0.0f, lengthSkew, false }, 600.0f, "ms");
    addFloatParameter(layout, pitchOffset, "Pitch Offset", linearRange(-24.0f, 24.0f, 0.01f), 0.0f, "st");
    addBoolParameter(layout, keytrack, "Keytrack", false);
    addFloatParameter(layout, velocity, "Velocity Amt", linearRange(0.0f, 1.0f), 0.5f, {});
    addBoolParameter(layout, oscOn, "Osc On", true);
    addFloatParameter(layout, oscHarm, "Harmonics", linearRange(0.0f, 1.0f), 0.0f, {});
    addFloatParameter(layout, oscH2, "Harmonic 2", linearRange(0.0f, 1.0f), 1.0f, {});
    addFloatParameter(layout, oscH3, "Harmonic 3", linearRange(0.0f, 1.0f), 0.0f, {});
    addFloatParameter(layout, oscH4, "Harmonic 4", linearRange(0.0f, 1.0f), 0.0f, {});
    addFloatParameter(layout, oscDrive, "Osc Drive", linearRange(0.0f, 1.0f), 0.0f, {});
    addFloatParameter(layout, oscGain, "Osc Gain", linearRange(-48.0f, 12.0f, 0.1f), 0.0f, "dB");
    addFloatParameter(layout, oscPhase, "Osc Phase", linearRange(0.0f, 1.0f), 0.0f, {});
    addBoolParameter(layout, clickOn, "Click On", true);
    addFloatParameter(layout, clickGain, "Click Gain", linearRange(-48.0f, 12.0f, 0.1f), 0.0f, "dB");
    addFloatParameter(layout, clickPitch, "Click Pitch", linearRange(-24.0f, 24.0f, 0.01f), 0.0f, "st");
    addFloatParameter(layout, clickStart, "Click Start", linearRange(0.0f, 0.99f), 0.0f, {});
    addFloatParameter(layout, clickLength, "Click Length", linearRange(0.01f, 1.0f), 1.0f, {});
    addFloatParameter(layout, clickHP, "Click HP", makeCentredRange(20.0f, 20000.0f), 20.0f, "Hz");
    addFloatParameter(layout, clickLP, "Click LP", makeCentredRange(20.0f, 20000.0f), 20000.0f, "Hz");
    // Choice index 0, Off, is the default; the snapshot reads the index as a number.
    layout.add(std::make_unique<juce::AudioParameterChoice>(
        juce::ParameterID { distType, parameterVersion }, "Dist Type",
        juce::StringArray { "Off", "Soft", "Hard", "Tube", "Fold" }, 0));
    addFloatParameter(layout, distAmt, "Dist Amount", linearRange(0.0f, 1.0f), 0.3f, {});
    addFloatParameter(layout, distMix, "Dist Mix", linearRange(0.0f, 1.0f), 1.0f, {});
    addFloatParameter(layout, distGain, "Dist Gain", linearRange(-24.0f, 12.0f, 0.1f), 0.0f, "dB");
    addFloatParameter(layout, distHP, "Dist HP", makeCentredRange(20.0f, 5000.0f), 20.0f, "Hz");
    addFloatParameter(layout, distLP, "Dist LP", makeCentredRange(100.0f, 20000.0f), 20000.0f, "Hz");
    addFloatParameter(layout, outGain, "Output", linearRange(-48.0f, 12.0f, 0.1f), -2.0f, "dB");
    // Shape spans −10..10 here and is divided by 10 when it enters the snapshot.
    addFloatParameter(layout, eqShape, "Shape", linearRange(-10.0f, 10.0f, 0.1f), 0.0f, {});
    return layout;
}

namespace
{
// Fills a snapshot from value(id, fallback), asking for the parameters always in the same order.
template <typename ValueOf> ParameterSnapshot fillSnapshot(ValueOf&& value)
{
    using namespace ParamIDs;
    // Fallbacks come from a default-constructed snapshot, so they follow ParameterSnapshot's
    // initialisers, not the layout's defaults.
    const ParameterSnapshot defaults;
    ParameterSnapshot s;
    s.length = value(length, defaults.length);
    s.pitchOffset = value(pitchOffset, defaults.pitchOffset);
    // Booleans arrive as floats and count as on above 0.5.
    s.keytrack = value(keytrack, defaults.keytrack ? 1.0f : 0.0f) > 0.5f;
    s.velocity = value(velocity, defaults.velocity);
    s.oscH2 = value(oscH2, defaults.oscH2);
    s.oscH3 = value(oscH3, defaults.oscH3);
    s.oscH4 = value(oscH4, defaults.oscH4);
    s.oscDrive = value(oscDrive, defaults.oscDrive);
    s.oscGain = value(oscGain, defaults.oscGain);
    s.oscPhase = value(oscPhase, defaults.oscPhase);
    s.oscOn = value(oscOn, defaults.oscOn ? 1.0f : 0.0f) > 0.5f;
    s.clickOn = value(clickOn, defaults.clickOn ? 1.0f : 0.0f) > 0.5f;
    s.clickGain = value(clickGain, defaults.clickGain);
    s.clickPitch = value(clickPitch, defaults.clickPitch);
    s.clickStart = value(clickStart, defaults.clickStart);
    s.clickLength = value(clickLength, defaults.clickLength);
    s.clickHP = value(clickHP, defaults.clickHP);
    s.clickLP = value(clickLP, defaults.clickLP);
    if (s.clickLP <= s.clickHP)
    {
        // A low-pass at or below the high-pass would silence the click: both filters step aside.
        s.clickHP = 20.0f;
        s.clickLP = 20000.0f;
    }
    // The choice index is truncated to an integer.
    s.distType = (int32_t) value(distType, (float) defaults.distType);
    s.distAmt = value(distAmt, defaults.distAmt);
    s.distGain = value(distGain, defaults.distGain);
    s.distHP = value(distHP, defaults.distHP);
    s.distLP = value(distLP, defaults.distLP);
    // The fallback is scaled up by 10 so that the division gives back the snapshot's default.
    s.eqShape = value(eqShape, defaults.eqShape * 10.0f) / 10.0f;
    s.outGain = value(outGain, defaults.outGain);
    return s;
}
} // namespace

ParameterReader::ParameterReader(const juce::AudioProcessorValueTreeState& parameters)
{
    size_t next = 0;
    // The callback only records cell pointers in call order and returns the fallback; the snapshot
    // built here is discarded.
    fillSnapshot([&](const char* id, float fallback) {
        jassert(next < cells.size());
        cells[next++] = parameters.getRawParameterValue(id);
        return fallback;
    });
    // Checks that fillSnapshot asked for exactly as many parameters as cells holds.
    jassert(next == cells.size());
}

ParameterSnapshot ParameterReader::read() const
{
    // A host that automates with a non-finite value must not put NaN into the engine: such a value
    // reads as the field's default.
    size_t next = 0;
    return fillSnapshot([&](const char*, float fallback) {
        // Relaxed loads read each field on its own, so one snapshot can mix values from before and
        // after a concurrent change.
        const float v = cells[next++]->load(std::memory_order_relaxed);
        return std::isfinite(v) ? v : fallback;
    });
}

void setParameterValue(juce::AudioProcessorValueTreeState& parameters, const juce::String& id, float value)
{
    auto* parameter = parameters.getParameter(id);
    // An unknown id is ignored.
    if (parameter == nullptr)
        return;
    const auto& range = parameter->getNormalisableRange();
    // snapToLegalValue clamps to the range and applies its interval before the value is converted
    // to the 0..1 form the host is notified with.
    parameter->setValueNotifyingHost(range.convertTo0to1(range.snapToLegalValue(value)));
}
