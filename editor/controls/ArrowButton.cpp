/*
 * Paints the undo and redo buttons as a curved arrow: an arc centred one pixel below the middle,
 * stroked with rounded ends, with a filled triangle for the head at one end. The colour follows
 * the button's state: dimmed when disabled, accent while hovered or pressed, and text colour
 * otherwise.
 */
#include "editor/controls/ArrowButton.h"

#include "editor/controls/KickLookAndFeel.h"

namespace
{
constexpr juce::uint32 disabledArrowColour = 0x809aa0a6;
constexpr float headLength = 4.2f;
// The head is 4.2 px long and spreads 3.15 px to each side of the arc.
constexpr float headHalfWidth = 0.75f * headLength;
} // namespace

ArrowButton::ArrowButton(bool isRedoArrow) : juce::Button(isRedoArrow ? "redo" : "undo"), isRedo(isRedoArrow) {}

void ArrowButton::paintButton(juce::Graphics& g, bool highlighted, bool down)
{
    const float pi = juce::MathConstants<float>::pi;
    const float cx = (float) getWidth() * 0.5f;
    const float cy = (float) getHeight() * 0.5f + 1.0f;
    // The radius is 30% of the shorter side, so a 24 x 20 button gives a radius of 6 px.
    const float radius = 0.3f * (float) std::min(getWidth(), getHeight());

    // Angles from twelve o'clock, clockwise; the two arcs mirror each other.
    const float from = isRedo ? -0.85f * pi : -0.35f * pi;
    const float to = isRedo ? 0.35f * pi : 0.85f * pi;

    const auto colour = !isEnabled() ? juce::Colour(disabledArrowColour)
                        : (highlighted || down) ? juce::Colour(Palette::accentColour)
                                                : juce::Colour(Palette::textColour);
    g.setColour(colour);

    juce::Path arc;
    arc.addCentredArc(cx, cy, radius, radius, 0.0f, from, to, true);
    g.strokePath(arc, juce::PathStrokeType(1.6f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));

    // The head points the way the arrow turns: clockwise at the end of redo's arc, anticlockwise
    // at the start of undo's.
    const float a = isRedo ? to : from;
    // Angles count from twelve o'clock clockwise, so sin gives the x offset and cos is subtracted
    // for y. At a = 0.35π the tip sits right of and above the centre.
    const juce::Point<float> tip(cx + radius * std::sin(a), cy - radius * std::cos(a));
    // The unit tangent of a clockwise turn is (cos a, sin a); undo negates it so that its head
    // points anticlockwise.
    const juce::Point<float> tangent = isRedo ? juce::Point<float>(std::cos(a), std::sin(a))
                                              : juce::Point<float>(-std::cos(a), -std::sin(a));
    const juce::Point<float> radial(std::sin(a), -std::cos(a));

    juce::Path head;
    head.addTriangle(tip + tangent * headLength, tip - radial * headHalfWidth, tip + radial * headHalfWidth);
    g.fillPath(head);
}
