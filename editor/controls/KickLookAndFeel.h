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
inline constexpr juce::uint32 transparent = 0x00000000;
} // namespace Palette

// The family every font of the editor asks for.
inline constexpr const char* uiFontFamily = "Segoe UI";

// Every font of the editor is of the "Segoe UI" family; the look and feel serves that family from
// an embedded open font so text measures the same on every machine.
juce::Font makeSmallFont();
juce::Font makeHeaderFont();
juce::Font makeUiFont(float height, int styleFlags);

// The editor's colours, fonts and control shapes.
//
// Text is laid out through the framework's default look and feel, whatever look and feel a
// component has, so while any KickLookAndFeel lives one of them is also the default: that is how
// "Segoe UI" reaches the embedded faces everywhere. Message thread only.
class KickLookAndFeel : public juce::LookAndFeel_V4
{
public:
    KickLookAndFeel();
    ~KickLookAndFeel() override;

    static juce::Colour getAccentColour() { return juce::Colour(Palette::accentColour); }
    static juce::Colour getAccentTextColour() { return juce::Colour(Palette::accentTextColour); }

    // "Segoe UI" and the default sans in Light, Regular or Bold from the embedded Open Sans faces.
    juce::Typeface::Ptr getTypefaceForFont(const juce::Font& font) override;

    void drawButtonBackground(juce::Graphics& g, juce::Button& button, const juce::Colour& backgroundColour,
                              bool highlighted, bool down) override;
    juce::Font getTextButtonFont(juce::TextButton& button, int buttonHeight) override;
    void drawToggleButton(juce::Graphics& g, juce::ToggleButton& button, bool highlighted, bool down) override;

    juce::Font getPopupMenuFont() override;
    juce::Font getComboBoxFont(juce::ComboBox& box) override;
    juce::Font getLabelFont(juce::Label& label) override;

    void drawLinearSlider(juce::Graphics& g, int x, int y, int width, int height, float sliderPos,
                          float minSliderPos, float maxSliderPos, juce::Slider::SliderStyle style,
                          juce::Slider& slider) override;
    void drawRotarySlider(juce::Graphics& g, int x, int y, int width, int height, float position,
                          float startAngle, float endAngle, juce::Slider& slider) override;

    void drawCallOutBoxBackground(juce::CallOutBox& box, juce::Graphics& g, const juce::Path& outline,
                                  juce::Image& cachedImage) override;
    int getCallOutBoxBorderSize(const juce::CallOutBox& box) override;
    float getCallOutBoxCornerSize(const juce::CallOutBox& box) override;

private:
    // A knob too small for the body and pointer of the large ones.
    static void drawSmallKnob(juce::Graphics& g, float cx, float cy, float r, float position,
                              float startAngle, float endAngle, bool enabled);

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(KickLookAndFeel)
};
