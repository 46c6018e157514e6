#pragma once

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

// A knob unit: a rotary knob bound to one parameter, its value text and its caption. A plain
// record, not a component: its three components are children of the parent given at
// construction, which places them with layoutParamKnob. Message thread only.
struct ParamKnob
{
    ParamKnob(juce::AudioProcessorValueTreeState& tree, const juce::String& parameterID, const juce::String& caption,
              juce::Component& parent);

    // The parameter's own text for the knob's value snapped to a legal step, and its unit label.
    void refreshValueText();
    void onKnobValueChanged() { refreshValueText(); }

    juce::Slider slider;
    juce::Label valueLabel;
    juce::Label captionLabel;
    juce::RangedAudioParameter* parameter = nullptr; // null when the tree holds no such parameter
    // Declared last so that the binding ends before the slider goes.
    std::unique_ptr<juce::AudioProcessorValueTreeState::SliderAttachment> attachment;

    JUCE_DECLARE_NON_COPYABLE(ParamKnob)
};

// Caption the bottom 14 px of the area, value text the 16 above, the knob a centred square in the rest.
void layoutParamKnob(ParamKnob& unit, juce::Rectangle<int> area);
