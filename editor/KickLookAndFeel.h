#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// The editor's one dark palette. Painting code names these; nothing else spells ARGB values of them.
namespace Palette
{
inline constexpr juce::uint32 windowColour = 0xff26282c;     // editor background
inline constexpr juce::uint32 panelColour = 0xff2e3136;      // button faces, menus, tooltips, panels
inline constexpr juce::uint32 wellColour = 0xff1b1d20;       // slider tracks, combo boxes, tick boxes
inline constexpr juce::uint32 textColour = 0xffe8eaed;       // normal text, thumbs, knob pointers
inline constexpr juce::uint32 mutedTextColour = 0xff9aa0a6;  // captions, arrows, toggles that are off
inline constexpr juce::uint32 accentColour = 0xff4cc4a6;     // active state, PLAY face
inline constexpr juce::uint32 accentTextColour = 0xff10231c; // text on the accent colour
inline constexpr juce::uint32 outlineColour = 0xff3a3e44;    // combo box, call-out box, toggle box
inline constexpr juce::uint32 footerColour = 0xff222428;     // footer fill
inline constexpr juce::uint32 ruleColour = 0xff17181b;       // 1-px rules under header, above footer
inline constexpr juce::uint32 headerGradientTop = 0xff3b3e44;
inline constexpr juce::uint32 headerGradientBottom = 0xff2a2d31;
} // namespace Palette

// Every font of the editor is of the "Segoe UI" family; the look and feel serves that family from
// an embedded open font so text measures the same on every machine.
juce::Font makeSmallFont();
juce::Font makeHeaderFont();
juce::Font makeUiFont(float height, int styleFlags);

class KickLookAndFeel : public juce::LookAndFeel_V4
{
public:
    KickLookAndFeel();
    ~KickLookAndFeel() override = default;

    static juce::Colour getAccentColour() { return juce::Colour(Palette::accentColour); }
    static juce::Colour getAccentTextColour() { return juce::Colour(Palette::accentTextColour); }

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(KickLookAndFeel)
};
