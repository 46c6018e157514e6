/*
 * Builds the editor's "Segoe UI" fonts: small bold ones with spacing, light header ones with wider
 * spacing, and plain ones at any height. It also makes that family the default sans-serif face.
 */
#include "editor/KickLookAndFeel.h"

juce::Font makeSmallFont()
{
    return juce::Font("Segoe UI", 10.5f, juce::Font::bold).withExtraKerningFactor(0.12f);
}

juce::Font makeHeaderFont()
{
    auto font = juce::Font("Segoe UI", 15.0f, juce::Font::plain).withExtraKerningFactor(0.4f);
    font.setTypefaceStyle("Light");
    return font;
}

juce::Font makeUiFont(float height, int styleFlags)
{
    return juce::Font("Segoe UI", height, styleFlags);
}

KickLookAndFeel::KickLookAndFeel()
{
    setDefaultSansSerifTypefaceName("Segoe UI");
}
