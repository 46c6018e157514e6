/*
 * Checks the window's UI font: its typeface draws the characters its embedded face lacks with
 * glyphs taken from the framework's default face, and it sets text the embedded face covers
 * exactly as that face alone would. Glyph outlines, glyph positions and rendered images serve as
 * the evidence. The helpers compare one character's outline between two faces and compare two
 * drawings pixel by pixel.
 */
#include "EmbeddedFonts.h"
#include "editor/controls/FallbackTypeface.h"
#include "editor/controls/KickLookAndFeel.h"

#include <gtest/gtest.h>

namespace
{
// Takes the first glyph the typeface picks for the character. Equal outlines from two faces show
// that the glyph came from that face.
juce::Path outlineOf(juce::Typeface& typeface, juce::juce_wchar character)
{
    juce::Array<int> glyphs;
    juce::Array<float> offsets;
    typeface.getGlyphPositions(juce::String::charToString(character), glyphs, offsets);
    juce::Path path;
    typeface.getOutlineForGlyph(glyphs.getFirst(), path);
    return path;
}

// The text drawn in the window's plain font, white on transparent.
juce::Image drawn(const juce::String& text)
{
    juce::Image image(juce::Image::ARGB, 120, 40, true);
    juce::Graphics g(image);
    g.setColour(juce::Colours::white);
    g.setFont(makeUiFont(24.0f, juce::Font::plain));
    g.drawText(text, image.getBounds(), juce::Justification::centred, false);
    return image;
}

// Walks the sizes of `a` only, so `b` must be at least as large; every caller passes two 120x40
// images from `drawn`.
bool sameImage(const juce::Image& a, const juce::Image& b)
{
    for (int y = 0; y < a.getHeight(); ++y)
        for (int x = 0; x < a.getWidth(); ++x)
            if (a.getPixelAt(x, y) != b.getPixelAt(x, y))
                return false;
    return true;
}
} // namespace

TEST(FallbackTypeface, TakesTheGlyphsTheEmbeddedFaceLacksFromTheFrameworksDefaultFace)
{
    KickLookAndFeel look;
    // The cast gives null when the UI font's typeface is not a FallbackTypeface, and the assertion
    // then stops the test before any dereference.
    auto* face = dynamic_cast<FallbackTypeface*>(makeUiFont(13.0f, juce::Font::plain).getTypefacePtr().get());
    ASSERT_NE(face, nullptr);
    const auto defaultFace = FallbackTypeface::frameworkDefaultFace(juce::Font::plain);
    ASSERT_NE(defaultFace, nullptr);

    struct Case
    {
        juce::juce_wchar character;
        bool inEmbeddedFace;
    };
    const Case cases[] = {
        { 'A', true },     { 0xe9, true },    { 0x416, true },   { 0x3a9, true }, // A, é, Ж, Ω
        { 0x2192, false }, { 0x2605, false }, { 0x266b, false }, { 0x5e9, false }, // →, ★, ♫, ש
        { 0x2713, false },                                                          // ✓
    };
    for (const auto& c : cases)
    {
        EXPECT_EQ(face->faceHasGlyph(c.character), c.inEmbeddedFace) << (int) c.character;
        // Only characters outside the embedded face are checked against the default face's
        // outline.
        if (!c.inEmbeddedFace)
        {
            EXPECT_TRUE(outlineOf(*face, c.character) == outlineOf(*defaultFace, c.character))
                << (int) c.character;
        }
    }
}

TEST(FallbackTypeface, SetsTextOfTheEmbeddedFaceExactlyAsThatFaceDoes)
{
    auto bare = juce::Typeface::createSystemTypefaceFor(EmbeddedFonts::OpenSansRegular_ttf,
                                                        (size_t) EmbeddedFonts::OpenSansRegular_ttfSize);
    // The fallback face is handed over as a function that returns it, not as a face.
    FallbackTypeface face(bare, [] { return FallbackTypeface::frameworkDefaultFace(juce::Font::plain); });

    const juce::String texts[] = { "Kick AV To", "Bass/Deep 01", juce::CharPointer_UTF8("Caf\xc3\xa9") };
    for (const auto& text : texts)
    {
        juce::Array<int> glyphs, bareGlyphs;
        juce::Array<float> offsets, bareOffsets;
        face.getGlyphPositions(text, glyphs, offsets);
        bare->getGlyphPositions(text, bareGlyphs, bareOffsets);
        EXPECT_EQ(glyphs, bareGlyphs) << text;
        EXPECT_EQ(offsets, bareOffsets) << text;
        EXPECT_EQ(face.getStringWidth(text), bare->getStringWidth(text)) << text;
    }

    // Mixed text: one glyph per character, each run set by its face.
    const juce::String mixed(juce::CharPointer_UTF8("AV\xe2\x98\x85" "B"));
    juce::Array<int> glyphs;
    juce::Array<float> offsets;
    face.getGlyphPositions(mixed, glyphs, offsets);
    // `offsets` holds one more entry than `glyphs`: the end position after the last glyph. So
    // offsets[4] is the width of the whole string.
    ASSERT_EQ(glyphs.size(), 4);
    ASSERT_EQ(offsets.size(), 5);
    const auto star = FallbackTypeface::frameworkDefaultFace(juce::Font::plain)
                          ->getStringWidth(juce::String(juce::CharPointer_UTF8("\xe2\x98\x85")));
    // The third glyph starts where "AV" ends in the bare face, so the kerning inside the first run
    // is kept. Each later gap must equal that glyph's width in its own face.
    EXPECT_FLOAT_EQ(offsets[2], bare->getStringWidth("AV"));
    EXPECT_FLOAT_EQ(offsets[3] - offsets[2], star);
    EXPECT_FLOAT_EQ(offsets[4] - offsets[3], bare->getStringWidth("B"));
    EXPECT_FLOAT_EQ(face.getStringWidth(mixed), offsets[4]);
}

TEST(FallbackTypeface, AMissingCharacterIsDrawnAsItselfNotAsAnEmptyBox)
{
    KickLookAndFeel look;
    // 0xffff is a Unicode noncharacter, so its drawing shows what a missing glyph looks like.
    const auto box = drawn(juce::String::charToString(0xffff));
    for (const juce::juce_wchar character : { 0x2605, 0x5e9, 0x2192 })
    {
        const auto image = drawn(juce::String::charToString(character));
        EXPECT_FALSE(sameImage(image, box)) << (int) character;
        // A drawing that differs from a space shows that something visible was drawn.
        EXPECT_FALSE(sameImage(image, drawn(" "))) << (int) character;
    }
}
