#include "editor/controls/KickLookAndFeel.h"

#include "EmbeddedFonts.h"
#include "editor/controls/FallbackTypeface.h"

#include <vector>

namespace
{
// Colours that only this file's drawing uses.
constexpr juce::uint32 knobBodyTop = 0xff43474e;
constexpr juce::uint32 knobBodyBottom = 0xff26292d;
constexpr juce::uint32 knobRim = 0xff141619;
constexpr juce::uint32 knobTickDot = 0x8c9aa0a6;

// A knob whose dot ring is smaller than this (an area under 40 px, such as SHAPE's 30 x 30) leaves
// too little body for a pointer: it is drawn with a value arc round a small body instead.
constexpr float smallKnobRadius = 16.0f;
constexpr float smallKnobArcThickness = 2.4f;
constexpr float smallKnobBodyInset = 4.5f;

// The height of the font a juce::Label starts with.
constexpr float frameworkDefaultLabelHeight = 15.0f;

// The three Open Sans faces, parsed once and kept until the framework shuts down.
class EmbeddedTypefaces : private juce::DeletedAtShutdown
{
public:
    EmbeddedTypefaces()
        : light(make(EmbeddedFonts::OpenSansLight_ttf, EmbeddedFonts::OpenSansLight_ttfSize, juce::Font::plain)),
          regular(make(EmbeddedFonts::OpenSansRegular_ttf, EmbeddedFonts::OpenSansRegular_ttfSize, juce::Font::plain)),
          bold(make(EmbeddedFonts::OpenSansBold_ttf, EmbeddedFonts::OpenSansBold_ttfSize, juce::Font::bold))
    {
    }
    ~EmbeddedTypefaces() override { clearSingletonInstance(); }

    // Light for the header's "Light" style, Bold for any bold style, Regular for everything else.
    juce::Typeface::Ptr forStyle(const juce::String& style) const
    {
        if (style.containsIgnoreCase("Light"))
            return light;
        if (style.containsIgnoreCase("Bold"))
            return bold;
        return regular;
    }

    JUCE_DECLARE_SINGLETON_SINGLETHREADED_MINIMAL(EmbeddedTypefaces)

private:
    // Characters the face lacks (a preset or click named in another script) come from the
    // framework's default face of the same weight rather than as empty boxes.
    static juce::Typeface::Ptr make(const char* data, int size, int fallbackStyle)
    {
        auto face = juce::Typeface::createSystemTypefaceFor(data, (size_t) size);
        if (face == nullptr)
            return nullptr;
        return new FallbackTypeface(face,
                                    [fallbackStyle] { return FallbackTypeface::frameworkDefaultFace(fallbackStyle); });
    }

    juce::Typeface::Ptr light, regular, bold;
};

JUCE_IMPLEMENT_SINGLETON(EmbeddedTypefaces)

// The look-and-feel objects now alive, oldest first: one of them is the default, see the header.
std::vector<KickLookAndFeel*>& liveLooks()
{
    static std::vector<KickLookAndFeel*> looks;
    return looks;
}

juce::Rectangle<float> shrunk(juce::Rectangle<float> r, float by)
{
    return { r.getX() + by, r.getY() + by, std::max(r.getWidth() - 2.0f * by, 0.0f),
             std::max(r.getHeight() - 2.0f * by, 0.0f) };
}

// The point at angle a (radians, 0 at twelve o'clock, clockwise) and radius q around (cx, cy).
juce::Point<float> onCircle(float cx, float cy, float q, float a)
{
    return { cx + q * std::sin(a), cy - q * std::cos(a) };
}

// A knob's round body, lit from above, with its dark rim.
void drawKnobBody(juce::Graphics& g, float cx, float cy, float radius, float rimThickness)
{
    const juce::Rectangle<float> body(cx - radius, cy - radius, 2.0f * radius, 2.0f * radius);
    g.setGradientFill(juce::ColourGradient(juce::Colour(knobBodyTop), cx, cy - radius,
                                           juce::Colour(knobBodyBottom), cx, cy + radius, false));
    g.fillEllipse(body);
    g.setColour(juce::Colour(knobRim));
    g.drawEllipse(body, rimThickness);
}
} // namespace

juce::Font makeSmallFont()
{
    return juce::Font(uiFontFamily, 10.5f, juce::Font::bold).withExtraKerningFactor(0.12f);
}

juce::Font makeHeaderFont()
{
    auto font = juce::Font(uiFontFamily, 15.0f, juce::Font::plain).withExtraKerningFactor(0.4f);
    font.setTypefaceStyle("Light");
    return font;
}

juce::Font makeUiFont(float height, int styleFlags)
{
    return juce::Font(uiFontFamily, height, styleFlags);
}

KickLookAndFeel::KickLookAndFeel()
{
    setDefaultSansSerifTypefaceName(uiFontFamily);

    const std::pair<int, juce::uint32> colours[] = {
        { juce::ResizableWindow::backgroundColourId, Palette::windowColour },
        { juce::Label::textColourId, Palette::textColour },
        { juce::Slider::rotarySliderFillColourId, Palette::accentColour },
        { juce::Slider::rotarySliderOutlineColourId, Palette::wellColour },
        { juce::Slider::thumbColourId, Palette::textColour },
        { juce::Slider::trackColourId, Palette::accentColour },
        { juce::Slider::backgroundColourId, Palette::wellColour },
        { juce::Slider::textBoxTextColourId, Palette::textColour },
        { juce::Slider::textBoxOutlineColourId, Palette::transparent },
        { juce::Slider::textBoxBackgroundColourId, Palette::transparent },
        { juce::TextButton::buttonColourId, Palette::panelColour },
        { juce::TextButton::buttonOnColourId, Palette::accentColour },
        { juce::TextButton::textColourOffId, Palette::textColour },
        { juce::TextButton::textColourOnId, Palette::accentTextColour },
        { juce::ComboBox::backgroundColourId, Palette::wellColour },
        { juce::ComboBox::textColourId, Palette::textColour },
        { juce::ComboBox::outlineColourId, Palette::outlineColour },
        { juce::ComboBox::arrowColourId, Palette::mutedTextColour },
        { juce::PopupMenu::backgroundColourId, Palette::panelColour },
        { juce::PopupMenu::textColourId, Palette::textColour },
        { juce::PopupMenu::highlightedBackgroundColourId, Palette::accentColour },
        { juce::PopupMenu::highlightedTextColourId, Palette::accentTextColour },
        { juce::ToggleButton::textColourId, Palette::textColour },
        { juce::ToggleButton::tickColourId, Palette::accentColour },
        { juce::TooltipWindow::backgroundColourId, Palette::panelColour },
        { juce::TooltipWindow::textColourId, Palette::textColour },
    };
    for (const auto& [id, argb] : colours)
        setColour(id, juce::Colour(argb));

    auto& looks = liveLooks();
    looks.push_back(this);
    if (looks.size() == 1)
        juce::LookAndFeel::setDefaultLookAndFeel(this);
}

KickLookAndFeel::~KickLookAndFeel()
{
    auto& looks = liveLooks();
    looks.erase(std::remove(looks.begin(), looks.end(), this), looks.end());
    if (&juce::LookAndFeel::getDefaultLookAndFeel() == this)
        juce::LookAndFeel::setDefaultLookAndFeel(looks.empty() ? nullptr : looks.front());
}

juce::Typeface::Ptr KickLookAndFeel::getTypefaceForFont(const juce::Font& font)
{
    const auto name = font.getTypefaceName();
    if (name == uiFontFamily || name == juce::Font::getDefaultSansSerifFontName())
        if (auto face = EmbeddedTypefaces::getInstance()->forStyle(font.getTypefaceStyle()))
            return face;
    return LookAndFeel_V4::getTypefaceForFont(font);
}

//==== Buttons =========================================================================================

void KickLookAndFeel::drawButtonBackground(juce::Graphics& g, juce::Button& button,
                                           const juce::Colour& backgroundColour, bool highlighted, bool down)
{
    const juce::Rectangle<float> area(0.5f, 0.5f, std::max((float) button.getWidth() - 1.0f, 0.0f),
                                      std::max((float) button.getHeight() - 1.0f, 0.0f));

    auto colour = button.getToggleState() ? button.findColour(juce::TextButton::buttonOnColourId, false)
                                          : backgroundColour;
    if (highlighted)
        colour = colour.brighter(0.08f);
    if (down)
        colour = colour.darker(0.15f);

    g.setColour(colour);
    g.fillRoundedRectangle(area, 5.0f);
}

juce::Font KickLookAndFeel::getTextButtonFont(juce::TextButton&, int)
{
    return makeUiFont(12.5f, juce::Font::plain);
}

void KickLookAndFeel::drawToggleButton(juce::Graphics& g, juce::ToggleButton& button, bool highlighted, bool)
{
    const float width = (float) button.getWidth();
    const float height = (float) button.getHeight();
    const float s = std::min(width, height);
    const juce::Rectangle<float> box(4.0f, 4.0f, std::max(s - 8.0f, 0.0f), std::max(height - 8.0f, 0.0f));
    const bool on = button.getToggleState();

    g.setColour(juce::Colour(Palette::wellColour));
    g.fillRoundedRectangle(box, 3.0f);

    g.setColour(juce::Colour(on ? Palette::accentColour
                                : highlighted ? Palette::mutedTextColour : Palette::outlineColour));
    g.drawRoundedRectangle(box, 3.0f, 1.2f);

    if (on)
    {
        g.setColour(juce::Colour(Palette::accentColour));
        g.fillRoundedRectangle(shrunk(box, 3.5f), 1.5f);
    }

    g.setColour(juce::Colour(on ? Palette::textColour : Palette::mutedTextColour));
    g.setFont(makeSmallFont());
    g.drawText(button.getButtonText(), juce::Rectangle<float>(s + 2.0f, 0.0f, std::max(width - s - 2.0f, 0.0f), height),
               juce::Justification::centredLeft, true);
}

//==== Menus, boxes and labels =========================================================================

juce::Font KickLookAndFeel::getPopupMenuFont()
{
    return makeUiFont(13.0f, juce::Font::plain);
}

juce::Font KickLookAndFeel::getComboBoxFont(juce::ComboBox&)
{
    return makeUiFont(12.5f, juce::Font::plain);
}

juce::Font KickLookAndFeel::getLabelFont(juce::Label& label)
{
    // Labels draw in the font this returns; one that was given a font of its own (captions,
    // value texts) keeps it, and only a label still on the framework's default gets the UI font.
    if (label.getFont() != juce::Font(frameworkDefaultLabelHeight))
        return label.getFont();
    return makeUiFont(12.0f, juce::Font::plain);
}

//==== Sliders =========================================================================================

void KickLookAndFeel::drawLinearSlider(juce::Graphics& g, int x, int y, int width, int height, float sliderPos,
                                       float, float, juce::Slider::SliderStyle, juce::Slider&)
{
    // Whatever its style, the slider is drawn as a horizontal track.
    const float cy = (float) y + (float) height * 0.5f;

    g.setColour(juce::Colour(Palette::wellColour));
    g.fillRoundedRectangle((float) x, cy - 2.0f, (float) width, 4.0f, 2.0f);

    g.setColour(juce::Colour(Palette::accentColour));
    g.fillRoundedRectangle((float) x, cy - 2.0f, sliderPos - (float) x, 4.0f, 2.0f);

    g.setColour(juce::Colour(Palette::textColour));
    g.fillEllipse(sliderPos - 5.0f, cy - 5.0f, 10.0f, 10.0f);
}

void KickLookAndFeel::drawRotarySlider(juce::Graphics& g, int x, int y, int width, int height, float position,
                                       float startAngle, float endAngle, juce::Slider& slider)
{
    const float wr = std::max((float) width - 8.0f, 0.0f);
    const float hr = std::max((float) height - 8.0f, 0.0f);
    const float r = std::min(wr, hr) * 0.5f;
    const float cx = (float) x + 4.0f + wr * 0.5f;
    const float cy = (float) y + 4.0f + hr * 0.5f;

    if (r > 0.0f && r < smallKnobRadius)
    {
        drawSmallKnob(g, cx, cy, r, position, startAngle, endAngle, slider.isEnabled());
        return;
    }

    g.setColour(juce::Colour(knobTickDot));
    for (int i = 0; i <= 10; ++i)
    {
        const auto dot = onCircle(cx, cy, r, startAngle + (endAngle - startAngle) * (float) i / 10.0f);
        g.fillEllipse(dot.x - 1.1f, dot.y - 1.1f, 2.2f, 2.2f);
    }

    // Small areas give a negative body radius; the drawing goes on with it all the same.
    const float bodyRadius = r - 8.0f;
    drawKnobBody(g, cx, cy, bodyRadius, 1.6f);

    const float angle = startAngle + position * (endAngle - startAngle);
    g.setColour(juce::Colour(slider.isEnabled() ? Palette::textColour : Palette::mutedTextColour));
    g.drawLine(juce::Line<float>(onCircle(cx, cy, 0.35f * bodyRadius, angle),
                                 onCircle(cx, cy, bodyRadius - 4.0f, angle)),
               2.2f);
}

void KickLookAndFeel::drawSmallKnob(juce::Graphics& g, float cx, float cy, float r, float position,
                                    float startAngle, float endAngle, bool enabled)
{
    const float angle = startAngle + position * (endAngle - startAngle);
    const float arcRadius = r - 0.5f * smallKnobArcThickness;
    const juce::PathStrokeType arcStroke(smallKnobArcThickness, juce::PathStrokeType::curved,
                                         juce::PathStrokeType::butt);

    // The range as a dark track, the value as an accent arc from the start: readable where a
    // pointer on a body this small is not.
    juce::Path track;
    track.addCentredArc(cx, cy, arcRadius, arcRadius, 0.0f, startAngle, endAngle, true);
    g.setColour(juce::Colour(Palette::wellColour));
    g.strokePath(track, arcStroke);

    if (angle > startAngle)
    {
        juce::Path value;
        value.addCentredArc(cx, cy, arcRadius, arcRadius, 0.0f, startAngle, angle, true);
        g.setColour(juce::Colour(enabled ? Palette::accentColour : Palette::mutedTextColour));
        g.strokePath(value, arcStroke);
    }

    const float bodyRadius = std::max(r - smallKnobBodyInset, 1.0f);
    drawKnobBody(g, cx, cy, bodyRadius, 1.2f);

    // From the centre to the rim, so it stays a visible line however small the body.
    g.setColour(juce::Colour(enabled ? Palette::textColour : Palette::mutedTextColour));
    g.drawLine(juce::Line<float>(juce::Point<float>(cx, cy), onCircle(cx, cy, bodyRadius, angle)), 2.0f);
}

//==== Call-out box ====================================================================================

void KickLookAndFeel::drawCallOutBoxBackground(juce::CallOutBox&, juce::Graphics& g, const juce::Path& outline,
                                               juce::Image&)
{
    g.setColour(juce::Colour(Palette::panelColour));
    g.fillPath(outline);
    g.setColour(juce::Colour(Palette::outlineColour));
    g.strokePath(outline, juce::PathStrokeType(1.0f, juce::PathStrokeType::mitered, juce::PathStrokeType::butt));
}

int KickLookAndFeel::getCallOutBoxBorderSize(const juce::CallOutBox&)
{
    return 12;
}

float KickLookAndFeel::getCallOutBoxCornerSize(const juce::CallOutBox&)
{
    return 6.0f;
}
