/*
 * Builds a knob unit and places its parts. The constructor styles the slider and both labels, adds
 * all three to the given parent, then binds the slider to the parameter through an attachment and
 * fills the value text once; from then on each change of the slider's value reaches
 * refreshValueText through onValueChange. layoutParamKnob is left to the parent's own layout code,
 * which must call it for the children to get any bounds.
 */
#include "editor/controls/ParamKnob.h"

#include "editor/controls/KickLookAndFeel.h"

namespace
{
constexpr int captionHeight = 14;
constexpr int valueHeight = 16;
} // namespace

ParamKnob::ParamKnob(juce::AudioProcessorValueTreeState& tree, const juce::String& parameterID,
                     const juce::String& caption, juce::Component& parent)
{
    parameter = tree.getParameter(parameterID);

    slider.setSliderStyle(juce::Slider::RotaryHorizontalVerticalDrag);
    slider.setTextBoxStyle(juce::Slider::NoTextBox, true, 0, 0);
    // No popup bubble while dragging: the value is shown by valueLabel beneath the knob instead.
    slider.setPopupDisplayEnabled(false, false, nullptr, 2000);
    slider.onValueChange = [this] { onKnobValueChanged(); };

    valueLabel.setJustificationType(juce::Justification::centred);
    valueLabel.setFont(makeUiFont(12.0f, juce::Font::plain));
    valueLabel.setColour(juce::Label::textColourId, juce::Colour(Palette::textColour));

    captionLabel.setText(caption, juce::dontSendNotification);
    captionLabel.setJustificationType(juce::Justification::centred);
    captionLabel.setFont(makeSmallFont());
    captionLabel.setColour(juce::Label::textColourId, juce::Colour(Palette::mutedTextColour));

    parent.addAndMakeVisible(slider);
    parent.addAndMakeVisible(valueLabel);
    parent.addAndMakeVisible(captionLabel);

    // The attachment is made after onValueChange is set, so the slider already reports to the
    // label when the binding starts.
    attachment = std::make_unique<juce::AudioProcessorValueTreeState::SliderAttachment>(tree, parameterID, slider);
    // Filled here as well, so the label is not left blank until the first change.
    refreshValueText();
}

void ParamKnob::refreshValueText()
{
    if (parameter == nullptr)
        return;

    const auto& range = parameter->getNormalisableRange();
    const float value = (float) slider.getValue();
    // getText takes a normalised value, so the slider's value is first snapped to a legal step and
    // then mapped to 0..1; for a linear range of 20 to 200, 110 becomes 0.5.
    auto text = parameter->getText(range.convertTo0to1(range.snapToLegalValue(value)), 0);
    const auto label = parameter->getLabel();
    // The unit is appended after a space, so text "120" and label "Hz" give "120 Hz".
    if (label.isNotEmpty())
        text << " " << label;
    valueLabel.setText(text, juce::dontSendNotification);
}

void layoutParamKnob(ParamKnob& unit, juce::Rectangle<int> area)
{
    const int x = area.getX(), y = area.getY(), w = area.getWidth(), h = area.getHeight();

    // Example: an area 60 wide and 100 high puts the caption at 86..100, the value text at 70..86,
    // and leaves k = 70 for the knob, which becomes a 60 by 60 square 5 px below the top.
    const int c = std::min(captionHeight, h);
    unit.captionLabel.setBounds(x, y + h - c, w, c);

    // Taken from what the caption leaves, so the parts never exceed the area; at h = 10 the
    // caption takes all 10, v and k are 0 and the knob gets no size.
    const int v = std::min(valueHeight, h - c);
    unit.valueLabel.setBounds(x, y + h - c - v, w, v);

    const int k = h - c - v;
    // The square is the smaller of the free height and the width, centred both ways in the free
    // space.
    const int s = std::min(k, w);
    unit.slider.setBounds(x + (w - s) / 2, y + (k - s) / 2, s, s);
}
