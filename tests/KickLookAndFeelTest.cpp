/*
 * Checks KickLookAndFeel by drawing through its hooks into off-screen ARGB images and sampling
 * pixels against Palette values and fixed ARGB numbers, and by reading back the colours and fonts
 * it hands out. The local helpers make transparent canvases and search them for a colour; argbAt
 * and snapshot come from the editor fixtures. Each test builds its own look-and-feel, because
 * constructing one makes it the framework default, and the default test depends on the order in
 * which instances are made and destroyed. The arrow tests attach the look to components and detach
 * it again before the test ends.
 */
#include "editor/controls/ArrowButton.h"
#include "editor/controls/KickLookAndFeel.h"
#include "tests/EditorFixtures.h"

#include <gtest/gtest.h>

#include <limits>

using namespace editor_fixtures;

namespace
{
// A canvas whose pixels all start transparent, so any pixel a drawing call leaves alone reads
// alpha 0; the corner and margin checks below rely on that.
juce::Image blank(int w, int h)
{
    return juce::Image(juce::Image::ARGB, w, h, true);
}

// Whether some pixel of the image is this colour, within a small tolerance per channel.
bool holdsColour(const juce::Image& image, juce::Colour wanted, int tolerance = 2)
{
    // Scans row by row and stops at the first match, so an image of width or height 0 gives false.
    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
        {
            const auto c = image.getPixelAt(x, y);
            // Alpha is compared too, so a half-covered, anti-aliased edge pixel does not count as
            // an opaque colour; the tolerance of 2 only absorbs rounding in blending.
            if (std::abs(c.getRed() - wanted.getRed()) <= tolerance
                && std::abs(c.getGreen() - wanted.getGreen()) <= tolerance
                && std::abs(c.getBlue() - wanted.getBlue()) <= tolerance
                && std::abs(c.getAlpha() - wanted.getAlpha()) <= tolerance)
                return true;
        }
    return false;
}
} // namespace

// Reads back each colour id the look sets and compares it with an exact ARGB word, so any palette
// change must be made in both places.
TEST(KickLookAndFeel, SetsItsTwentySixColours)
{
    KickLookAndFeel look;
    // The two text box entries of all zero bits are fully transparent, so the slider's text box
    // draws no outline or fill of its own.
    const std::pair<int, juce::uint32> expected[] = {
        { juce::ResizableWindow::backgroundColourId, 0xff26282c },
        { juce::Label::textColourId, 0xffe8eaed },
        { juce::Slider::rotarySliderFillColourId, 0xff4cc4a6 },
        { juce::Slider::rotarySliderOutlineColourId, 0xff1b1d20 },
        { juce::Slider::thumbColourId, 0xffe8eaed },
        { juce::Slider::trackColourId, 0xff4cc4a6 },
        { juce::Slider::backgroundColourId, 0xff1b1d20 },
        { juce::Slider::textBoxTextColourId, 0xffe8eaed },
        { juce::Slider::textBoxOutlineColourId, 0x00000000 },
        { juce::Slider::textBoxBackgroundColourId, 0x00000000 },
        { juce::TextButton::buttonColourId, 0xff2e3136 },
        { juce::TextButton::buttonOnColourId, 0xff4cc4a6 },
        { juce::TextButton::textColourOffId, 0xffe8eaed },
        { juce::TextButton::textColourOnId, 0xff10231c },
        { juce::ComboBox::backgroundColourId, 0xff1b1d20 },
        { juce::ComboBox::textColourId, 0xffe8eaed },
        { juce::ComboBox::outlineColourId, 0xff3a3e44 },
        { juce::ComboBox::arrowColourId, 0xff9aa0a6 },
        { juce::PopupMenu::backgroundColourId, 0xff2e3136 },
        { juce::PopupMenu::textColourId, 0xffe8eaed },
        { juce::PopupMenu::highlightedBackgroundColourId, 0xff4cc4a6 },
        { juce::PopupMenu::highlightedTextColourId, 0xff10231c },
        { juce::ToggleButton::textColourId, 0xffe8eaed },
        { juce::ToggleButton::tickColourId, 0xff4cc4a6 },
        { juce::TooltipWindow::backgroundColourId, 0xff2e3136 },
        { juce::TooltipWindow::textColourId, 0xffe8eaed },
    };
    // A failing case prints its colour id in hex, which is how the framework's ColourIds are
    // written.
    for (const auto& [id, argb] : expected)
        EXPECT_EQ(look.findColour(id).getARGB(), argb) << std::hex << id;

    // The static accessors must agree with the rotary fill and the button-on text entries above; a
    // differing value here would show as a mismatch between custom drawing and the framework-drawn
    // controls.
    EXPECT_EQ(KickLookAndFeel::getAccentColour().getARGB(), 0xff4cc4a6u);
    EXPECT_EQ(KickLookAndFeel::getAccentTextColour().getARGB(), 0xff10231cu);
}

// The small font is bold with 0.12 extra kerning, the header font uses the Light style with 0.4,
// and the UI font takes its height and style flags from the caller and adds no kerning.
TEST(KickLookAndFeel, FontMakersAskForSegoeUi)
{
    const auto small = makeSmallFont();
    EXPECT_EQ(small.getTypefaceName(), "Segoe UI");
    EXPECT_FLOAT_EQ(small.getHeight(), 10.5f);
    EXPECT_TRUE(small.isBold());
    EXPECT_FLOAT_EQ(small.getExtraKerningFactor(), 0.12f);

    const auto header = makeHeaderFont();
    EXPECT_EQ(header.getTypefaceName(), "Segoe UI");
    EXPECT_FLOAT_EQ(header.getHeight(), 15.0f);
    EXPECT_EQ(header.getTypefaceStyle(), "Light");
    EXPECT_FLOAT_EQ(header.getExtraKerningFactor(), 0.4f);

    const auto ui = makeUiFont(12.5f, juce::Font::italic);
    EXPECT_EQ(ui.getTypefaceName(), "Segoe UI");
    EXPECT_FLOAT_EQ(ui.getHeight(), 12.5f);
    EXPECT_TRUE(ui.isItalic());
    EXPECT_FLOAT_EQ(ui.getExtraKerningFactor(), 0.0f);
}

namespace
{
// How the framework names a face made from font data: family and style apart on Linux (FreeType);
// on Windows (GDI) by the font's full name from its name table ("Open Sans Bold", the regular face
// plain "Open Sans") and no style.
std::pair<juce::String, juce::String> embeddedFaceNaming(const juce::String& style)
{
#if JUCE_WINDOWS
    // The regular face drops the style word; any other style is joined on with a space, so "Bold"
    // gives the family followed by " Bold", and the style part stays empty.
    return { style == "Regular" ? juce::String("Open Sans") : "Open Sans " + style, {} };
#else
    // Elsewhere the family and style come back as two strings, for example the family and "Light".
    return { "Open Sans", style };
#endif
}
} // namespace

// The family has no files on this platform: text must come out in the embedded faces, for the
// editor's own fonts and for the framework's default sans alike.
TEST(KickLookAndFeel, ServesTheEmbeddedFacesForSegoeUi)
{
    // Constructing the look makes it the default, and typeface lookups for any Font go through the
    // default look-and-feel, so the plain juce::Font cases below are resolved by it as well.
    KickLookAndFeel look;
    // The last two fonts name no family, so they check that the framework's default sans is sent
    // to the embedded faces too.
    const std::pair<juce::Font, const char*> cases[] = {
        { makeUiFont(12.0f, juce::Font::plain), "Regular" },
        { makeSmallFont(), "Bold" },
        { makeHeaderFont(), "Light" },
        { juce::Font(13.0f, juce::Font::bold), "Bold" },
        { juce::Font(13.0f), "Regular" },
    };
    for (const auto& [font, style] : cases)
    {
        // ASSERT stops the test at once if a font resolves to no typeface, since the name checks
        // would dereference it.
        auto face = font.getTypefacePtr();
        ASSERT_NE(face, nullptr);
        const auto [name, styleName] = embeddedFaceNaming(style);
        EXPECT_EQ(face->getName(), name) << font.toString();
        EXPECT_EQ(face->getStyle(), styleName) << font.toString();
    }

    // A family of its own is left to the framework.
    EXPECT_NE(look.getTypefaceForFont(juce::Font("DejaVu Sans", 12.0f, 0))->getName(), "Open Sans");
}

// Construction installs the newest instance as the default, and destroying one hands the default
// to another instance that is still alive.
TEST(KickLookAndFeel, IsTheDefaultWhileOneLives)
{
    // Precondition: no KickLookAndFeel may be the default already, or the checks below could not
    // tell this test's instances from a leftover.
    auto* before = &juce::LookAndFeel::getDefaultLookAndFeel();
    ASSERT_EQ(dynamic_cast<KickLookAndFeel*>(before), nullptr);
    {
        auto first = std::make_unique<KickLookAndFeel>();
        EXPECT_EQ(&juce::LookAndFeel::getDefaultLookAndFeel(), first.get());
        KickLookAndFeel second;
        // The first instance goes while the second lives: the default must move to the survivor
        // rather than to whatever was the default before either existed.
        first.reset();
        EXPECT_EQ(&juce::LookAndFeel::getDefaultLookAndFeel(), &second);
    }
    // With both instances gone, the default is no longer a KickLookAndFeel.
    EXPECT_EQ(dynamic_cast<KickLookAndFeel*>(&juce::LookAndFeel::getDefaultLookAndFeel()), nullptr);
}

TEST(KickLookAndFeel, FontsOfTextControls)
{
    KickLookAndFeel look;
    juce::TextButton button;
    juce::ComboBox box;
    // Button heights of 10 and 60 give the same font, so the button height plays no part in
    // choosing it.
    EXPECT_EQ(look.getTextButtonFont(button, 10), makeUiFont(12.5f, juce::Font::plain));
    EXPECT_EQ(look.getTextButtonFont(button, 60), makeUiFont(12.5f, juce::Font::plain));
    EXPECT_EQ(look.getComboBoxFont(box), makeUiFont(12.5f, juce::Font::plain));
    // Popup menus use 13 pt where buttons and combo boxes use 12.5.
    EXPECT_EQ(look.getPopupMenuFont(), makeUiFont(13.0f, juce::Font::plain));

    // A label keeps a font it was given; one left at the framework's default gets the UI font.
    juce::Label plain, caption;
    // A label whose font was set keeps it; only a label left at the framework default is switched
    // to the 12 pt UI font.
    caption.setFont(makeSmallFont());
    EXPECT_EQ(look.getLabelFont(plain), makeUiFont(12.0f, juce::Font::plain));
    EXPECT_EQ(look.getLabelFont(caption), makeSmallFont());

    // A call-out box inside a parent, so that it needs no desktop window.
    juce::Component parent, content;
    parent.setSize(300, 300);
    content.setSize(10, 10);
    // With a parent component the call-out box is placed inside it instead of opening a desktop
    // window, so the test runs without one.
    juce::CallOutBox callOut(content, { 100, 100, 10, 10 }, &parent);
    // The look gives call-out boxes a 12 px border and 6 px corners whatever their content.
    EXPECT_EQ(look.getCallOutBoxBorderSize(callOut), 12);
    EXPECT_FLOAT_EQ(look.getCallOutBoxCornerSize(callOut), 6.0f);
}

TEST(KickLookAndFeel, ButtonFaceFollowsToggleHoverAndPress)
{
    KickLookAndFeel look;
    juce::TextButton button;
    button.setSize(40, 20);
    // The given colour goes in as the background argument; the on colour is only set on the
    // button, so a toggled case proves the look reads it from there.
    const juce::Colour given(0xff3050a0), on(0xffa03050);
    button.setColour(juce::TextButton::buttonOnColourId, on);

    struct Case
    {
        bool toggled, highlighted, down;
        juce::Colour expected;
    };
    // Hover brightens by 0.08 first and pressing then darkens by 0.15, so both together are
    // brighter(0.08) followed by darker(0.15); a toggled face starts from the on colour instead of
    // the given one.
    const Case cases[] = {
        { false, false, false, given },
        { false, true, false, given.brighter(0.08f) },
        { false, false, true, given.darker(0.15f) },
        { false, true, true, given.brighter(0.08f).darker(0.15f) },
        { true, false, false, on },
        { true, true, true, on.brighter(0.08f).darker(0.15f) },
    };
    for (const auto& c : cases)
    {
        button.setToggleState(c.toggled, juce::dontSendNotification);
        // Each case paints onto a fresh canvas so nothing from an earlier state shows through.
        auto image = blank(40, 20);
        juce::Graphics g(image);
        look.drawButtonBackground(g, button, given, c.highlighted, c.down);
        // The sample is the centre of the 40 x 20 button, away from the rounded edges; the stream
        // prints which flags failed.
        EXPECT_EQ(argbAt(image, 20, 10), c.expected.getARGB()) << c.toggled << c.highlighted << c.down;
        // The top left corner pixel stays transparent because the face is drawn with rounded
        // corners.
        EXPECT_EQ(image.getPixelAt(0, 0).getAlpha(), 0) << "rounded corner";
    }
}

TEST(KickLookAndFeel, ToggleBoxAndTick)
{
    KickLookAndFeel look;
    juce::ToggleButton toggle("OSC");
    toggle.setSize(70, 24);

    auto paint = [&](bool on) {
        toggle.setToggleState(on, juce::dontSendNotification);
        auto image = blank(70, 24);
        juce::Graphics g(image);
        look.drawToggleButton(g, toggle, false, false);
        return image;
    };
    // Box (4, 4, 16, 16); the tick fills it less 3.5 px on every side.
    EXPECT_EQ(argbAt(paint(true), 12, 12), Palette::accentColour);
    EXPECT_EQ(argbAt(paint(false), 12, 12), Palette::wellColour);
    // x = 6 lies inside the box, which starts at 4, but before the tick, which starts at 4 + 3.5 =
    // 7.5, so the well colour shows there even when on.
    EXPECT_EQ(argbAt(paint(true), 6, 12), Palette::wellColour);

    // Taller than wide: the box is narrower than high.
    toggle.setSize(20, 40);
    auto tall = blank(20, 40);
    {
        // The Graphics context is scoped so that it is gone before the image is read.
        juce::Graphics g(tall);
        toggle.setToggleState(false, juce::dontSendNotification);
        look.drawToggleButton(g, toggle, false, false);
    }
    // With the button 20 wide and 40 tall, (10, 30) falls inside the unticked box while (10, 38)
    // stays clear.
    EXPECT_EQ(argbAt(tall, 10, 30), Palette::wellColour);
    EXPECT_EQ(tall.getPixelAt(10, 38).getAlpha(), 0);
}

TEST(KickLookAndFeel, LinearSliderIsAlwaysAHorizontalTrack)
{
    KickLookAndFeel look;
    juce::Slider slider(juce::Slider::LinearVertical, juce::Slider::NoTextBox);
    auto image = blank(100, 20);
    {
        juce::Graphics g(image);
        // The vertical style is passed on purpose; the look still lays out a horizontal track with
        // the position 50 of 0 to 100 at x = 50.
        look.drawLinearSlider(g, 0, 0, 100, 20, 50.0f, 0.0f, 100.0f, juce::Slider::LinearVertical, slider);
    }
    // Left of the thumb the track is filled in the accent colour, right of it in the well colour,
    // and the thumb itself in the text colour.
    EXPECT_EQ(argbAt(image, 20, 10), Palette::accentColour);
    EXPECT_EQ(argbAt(image, 80, 10), Palette::wellColour);
    EXPECT_EQ(argbAt(image, 50, 10), Palette::textColour);
    // Two pixels from the top is clear, so the track is drawn thinner than the 20 px height it is
    // given.
    EXPECT_EQ(image.getPixelAt(20, 2).getAlpha(), 0);
}

TEST(KickLookAndFeel, RotaryKnobBodyAndPointer)
{
    KickLookAndFeel look;
    juce::Slider slider(juce::Slider::RotaryHorizontalVerticalDrag, juce::Slider::NoTextBox);
    const float pi = juce::MathConstants<float>::pi;

    auto paint = [&](int size) {
        auto image = blank(66, 66);
        juce::Graphics g(image);
        // Position 0.5 between 1.2 pi and 2.8 pi gives 2 pi, which points straight up to twelve
        // o'clock.
        look.drawRotarySlider(g, 0, 0, size, size, 0.5f, 1.2f * pi, 2.8f * pi, slider);
        return image;
    };

    // 66 px: r = 29, body radius 21 around (33, 33); half way the pointer stands straight up.
    const auto knob = paint(66);
    // (33, 20) lies above the centre (33, 33) inside the body radius of 21, where the pointer
    // runs.
    EXPECT_EQ(argbAt(knob, 33, 20), Palette::textColour);
    // The body is shaded so that its top (y 14) comes out lighter in red than its bottom (y 52);
    // the tolerance of 4 allows for gradient rounding.
    const auto top = knob.getPixelAt(33, 14), bottom = knob.getPixelAt(33, 52);
    EXPECT_NEAR(top.getRed(), 0x43, 4);
    EXPECT_NEAR(bottom.getRed(), 0x26, 4);
    // y = 1 is beyond the 29 px radius, so the square's edge stays clear.
    EXPECT_EQ(knob.getPixelAt(33, 1).getAlpha(), 0);

    slider.setEnabled(false);
    // A disabled slider draws its pointer in the muted text colour.
    EXPECT_EQ(argbAt(paint(66), 33, 20), Palette::mutedTextColour);

    // No room: the radius is 0, the body radius negative, and the drawing still goes through.
    paint(8);
    paint(0);
}

// SHAPE's 30 x 30 knob: r = 11 around (15, 15). Its value reads from an accent arc over a dark
// track, so the two ends of the range look nothing alike; the pointer stays a visible line.
TEST(KickLookAndFeel, SmallKnobShowsItsValueAsAnArc)
{
    KickLookAndFeel look;
    juce::Slider slider(juce::Slider::RotaryHorizontalVerticalDrag, juce::Slider::NoTextBox);
    const float pi = juce::MathConstants<float>::pi;
    // The same sweep as the large knob, 1.6 pi wide, so fraction 0.5 is twelve o'clock.
    const float start = 1.2f * pi, end = 2.8f * pi;

    auto paint = [&](float position)
    {
        auto image = blank(30, 30);
        juce::Graphics g(image);
        look.drawRotarySlider(g, 0, 0, 30, 30, position, start, end, slider);
        return image;
    };
    // Which of the arc's colours the pixel on the arc (radius 9.8) at this fraction of the range
    // is nearest to; its edges are smoothed.
    auto onArc = [&](const juce::Image& image, float fraction)
    {
        // Angles run clockwise from twelve o'clock with y growing downwards, hence x uses sin and
        // y uses minus cos; fraction 0.5 gives a = 2 pi and the pixel (15, 5).
        const float a = start + fraction * (end - start);
        const auto pixel = image.getPixelAt((int) std::floor(15.0f + 9.8f * std::sin(a)),
                                            (int) std::floor(15.0f - 9.8f * std::cos(a)));
        // Picks the palette colour with the smallest sum of channel differences, so smoothed
        // pixels still map to one of the three.
        juce::uint32 nearest = 0;
        int best = std::numeric_limits<int>::max();
        for (const auto candidate : {Palette::accentColour, Palette::wellColour, Palette::mutedTextColour})
        {
            const juce::Colour c(candidate);
            const int distance = std::abs(c.getRed() - pixel.getRed()) +
                                 std::abs(c.getGreen() - pixel.getGreen()) +
                                 std::abs(c.getBlue() - pixel.getBlue());
            if (distance < best)
                best = distance, nearest = candidate;
        }
        // A pixel this opaque shows the sample really landed on the arc and not beside it.
        EXPECT_GT(pixel.getAlpha(), 0xc0) << "off the arc at " << fraction;
        return nearest;
    };

    struct Case
    {
        float position;
        juce::uint32 nearStart, quarter, threeQuarters, nearEnd;
    };
    const auto accent = Palette::accentColour, well = Palette::wellColour;
    // Position 0 leaves the whole arc dark, 0.5 lights it up to half way so 0.25 is accent and
    // 0.75 is not, and 1.0 lights all four samples.
    for (const auto& c : {Case{0.0f, well, well, well, well}, Case{0.5f, accent, accent, well, well},
                          Case{1.0f, accent, accent, accent, accent}})
    {
        const auto knob = paint(c.position);
        EXPECT_EQ(onArc(knob, 0.05f), c.nearStart) << c.position;
        EXPECT_EQ(onArc(knob, 0.25f), c.quarter) << c.position;
        EXPECT_EQ(onArc(knob, 0.75f), c.threeQuarters) << c.position;
        EXPECT_EQ(onArc(knob, 0.95f), c.nearEnd) << c.position;
    }

    // Half way (0.00 on SHAPE) the pointer stands straight up from the centre.
    const auto middle = paint(0.5f);
    // The pointer is drawn above the centre at (15, 12) but not below it at (15, 18), so it runs
    // outwards from the centre in one direction only.
    EXPECT_EQ(argbAt(middle, 15, 12), Palette::textColour);
    EXPECT_EQ(argbAt(middle, 15, 18) == Palette::textColour, false);
    // Only the corners stay clear.
    EXPECT_EQ(middle.getPixelAt(1, 1).getAlpha(), 0);

    // Disabled, even a full-range arc reads as muted rather than accent, and so does the centre.
    slider.setEnabled(false);
    const auto disabled = paint(1.0f);
    EXPECT_EQ(onArc(disabled, 0.5f), Palette::mutedTextColour);
    EXPECT_EQ(argbAt(disabled, 15, 15), Palette::mutedTextColour);
}

TEST(KickLookAndFeel, ArrowColoursByState)
{
    KickLookAndFeel look;
    juce::Component parent;
    // The arrows take their look from the parent they are added to, so they need no look of their
    // own.
    parent.setLookAndFeel(&look);
    ArrowButton undo(false), redo(true);
    EXPECT_EQ(undo.getName(), "undo");
    EXPECT_EQ(redo.getName(), "redo");
    // The redo arrow is a momentary button; clicking it does not toggle it.
    EXPECT_FALSE(redo.getClickingTogglesState());

    for (auto* arrow : { &undo, &redo })
    {
        parent.addAndMakeVisible(*arrow);
        arrow->setSize(28, 24);

        // Drawn four times larger, the stroke has pixels fully in the arrow's colour.
        auto paintAs = [&](juce::Button::ButtonState state) {
            // Forcing the button state stands in for mouse hover and press, and snapshot renders
            // it at four times scale.
            arrow->setState(state);
            return snapshot(*arrow, 4.0f);
        };
        arrow->setEnabled(true);
        EXPECT_TRUE(holdsColour(paintAs(juce::Button::buttonNormal), juce::Colour(Palette::textColour)));
        EXPECT_FALSE(holdsColour(paintAs(juce::Button::buttonNormal), juce::Colour(Palette::accentColour)));
        EXPECT_TRUE(holdsColour(paintAs(juce::Button::buttonOver), juce::Colour(Palette::accentColour)));
        EXPECT_TRUE(holdsColour(paintAs(juce::Button::buttonDown), juce::Colour(Palette::accentColour)));

        arrow->setEnabled(false);
        const auto disabled = paintAs(juce::Button::buttonOver);
        // A disabled arrow is drawn in a fixed semi-transparent colour even while hovered, never
        // in the accent colour.
        EXPECT_TRUE(holdsColour(disabled, juce::Colour(0x809aa0a6)));
        EXPECT_FALSE(holdsColour(disabled, juce::Colour(Palette::accentColour)));
    }
    // The parent is detached from the look at the end.
    parent.setLookAndFeel(nullptr);
}

// The undo arrow turns anticlockwise with its head at the upper left, redo mirrors it.
TEST(KickLookAndFeel, ArrowsMirrorEachOther)
{
    KickLookAndFeel look;
    ArrowButton undo(false), redo(true);
    for (auto* arrow : { &undo, &redo })
    {
        arrow->setLookAndFeel(&look);
        arrow->setSize(28, 24);
    }
    // Both snapshots are at four times scale, so their pixel grids are the same size and can be
    // compared column by column.
    const auto u = snapshot(undo, 4.0f), r = snapshot(redo, 4.0f);
    int differing = 0;
    for (int y = 0; y < u.getHeight(); ++y)
        for (int x = 0; x < u.getWidth(); ++x)
        {
            const int du = u.getPixelAt(x, y).getAlpha();
            // Each undo pixel is compared with the redo pixel at the mirrored column of the same
            // row.
            const int dr = r.getPixelAt(u.getWidth() - 1 - x, y).getAlpha();
            if (std::abs(du - dr) > 40)
                ++differing;
        }
    // Up to 19 pixels may differ by more than 40 in alpha, which leaves room for anti-aliasing
    // that is not exactly symmetric.
    EXPECT_LT(differing, 20);

    // The head sits at 0.35 pi from twelve o'clock on the right for redo: x 14 + 7.2 sin, y 13 - 7.2 cos.
    const float a = 0.35f * juce::MathConstants<float>::pi;
    // With a = 0.35 pi, sin is about 0.891 and cos about 0.454, so the head lies at 4 * 20.42 = 82
    // and 4 * 9.73 = 39 in the scaled image.
    const int hx = juce::roundToInt(4.0f * (14.0f + 7.2f * std::sin(a)));
    const int hy = juce::roundToInt(4.0f * (13.0f - 7.2f * std::cos(a)));
    EXPECT_GT(r.getPixelAt(hx, hy).getAlpha(), 200);
    // The undo head is looked for at the mirrored column of the redo head.
    EXPECT_GT(u.getPixelAt(u.getWidth() - 1 - hx, hy).getAlpha(), 200);
    for (auto* arrow : { &undo, &redo })
        arrow->setLookAndFeel(nullptr);
}
