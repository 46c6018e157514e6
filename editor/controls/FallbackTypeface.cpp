#include "editor/controls/FallbackTypeface.h"

namespace
{
// No font maps this code point to a glyph: what a face draws for it is its "missing" box.
constexpr juce::juce_wchar surelyMissing = 0xffff;
} // namespace

FallbackTypeface::FallbackTypeface(juce::Typeface::Ptr faceToUse, std::function<juce::Typeface::Ptr()> finder)
    : juce::Typeface(faceToUse->getName(), faceToUse->getStyle()),
      face(std::move(faceToUse)),
      findFallback(std::move(finder))
{
}

juce::Typeface::Ptr FallbackTypeface::frameworkDefaultFace(int styleFlags)
{
    // Asked of the platform directly: the look and feel would hand back the embedded face.
    return juce::Font::getDefaultTypefaceForFont(
        juce::Font(juce::Font::getDefaultSansSerifFontName(), 10.0f, styleFlags));
}

FallbackTypeface::Glyph FallbackTypeface::glyphOf(juce::Typeface& typeface, juce::juce_wchar character)
{
    juce::Array<int> glyphs;
    juce::Array<float> offsets;
    typeface.getGlyphPositions(juce::String::charToString(character), glyphs, offsets);
    Glyph glyph { glyphs.isEmpty() ? 0 : glyphs.getFirst(), offsets.size() > 1 ? offsets[1] : 0.0f, {} };
    typeface.getOutlineForGlyph(glyph.number, glyph.outline);
    return glyph;
}

bool FallbackTypeface::faceHasGlyph(juce::juce_wchar character)
{
    if (character < 0x80)
        return true; // every text face covers ASCII; control characters draw nothing anyway

    const juce::ScopedLock sl(lock);
    if (const auto known = inFace.find(character); known != inFace.end())
        return known->second;

    // A face asked for a character it lacks gives its "missing" glyph: the same glyph number
    // where numbers are glyph indices, the same outline and width where they are characters.
    if (!missingGlyph.has_value())
        missingGlyph = glyphOf(*face, surelyMissing);
    const auto glyph = glyphOf(*face, character);
    const bool missing = glyph.number == missingGlyph->number ||
                         (glyph.advance == missingGlyph->advance && glyph.outline == missingGlyph->outline);
    inFace.emplace(character, !missing);
    return !missing;
}

juce::Typeface* FallbackTypeface::fallback()
{
    const juce::ScopedLock sl(lock);
    if (!fallbackSought)
    {
        fallbackSought = true;
        if (findFallback != nullptr)
            fallbackFace = findFallback();
        if (fallbackFace.get() == this || fallbackFace.get() == face.get())
            fallbackFace = nullptr;
    }
    return fallbackFace.get();
}

bool FallbackTypeface::allInFace(const juce::String& text)
{
    for (auto t = text.getCharPointer(); !t.isEmpty();)
        if (!faceHasGlyph(t.getAndAdvance()))
            return false;
    return true;
}

float FallbackTypeface::getStringWidth(const juce::String& text)
{
    if (allInFace(text))
        return face->getStringWidth(text);

    juce::Array<int> glyphs;
    juce::Array<float> offsets;
    getGlyphPositions(text, glyphs, offsets);
    return offsets.getLast();
}

void FallbackTypeface::getGlyphPositions(const juce::String& text, juce::Array<int>& glyphs,
                                         juce::Array<float>& xOffsets)
{
    if (allInFace(text) || fallback() == nullptr)
    {
        face->getGlyphPositions(text, glyphs, xOffsets);
        return;
    }

    // Runs the face can set go to it whole, so its kerning stays; each other character goes to
    // the fallback on its own.
    xOffsets.add(0.0f);
    float x = 0.0f;
    const auto addRun = [&](juce::Typeface& typeface, const juce::String& run, int flag)
    {
        juce::Array<int> runGlyphs;
        juce::Array<float> runOffsets;
        typeface.getGlyphPositions(run, runGlyphs, runOffsets);
        for (int i = 0; i < runGlyphs.size(); ++i)
        {
            glyphs.add(runGlyphs[i] | flag);
            xOffsets.add(x + runOffsets[i + 1]);
        }
        x += runOffsets.getLast();
    };

    auto t = text.getCharPointer();
    while (!t.isEmpty())
    {
        const auto runStart = t;
        if (faceHasGlyph(*t))
        {
            while (!t.isEmpty() && faceHasGlyph(*t))
                t.getAndAdvance();
            addRun(*face, juce::String(runStart, t), 0);
        }
        else
        {
            t.getAndAdvance();
            addRun(*fallback(), juce::String(runStart, t), fallbackFlag);
        }
    }
}

bool FallbackTypeface::getOutlineForGlyph(int glyphNumber, juce::Path& path)
{
    if ((glyphNumber & fallbackFlag) != 0)
        return fallback() != nullptr && fallback()->getOutlineForGlyph(glyphNumber & ~fallbackFlag, path);
    return face->getOutlineForGlyph(glyphNumber, path);
}

juce::EdgeTable* FallbackTypeface::getEdgeTableForGlyph(int glyphNumber, const juce::AffineTransform& transform,
                                                        float fontHeight)
{
    if ((glyphNumber & fallbackFlag) != 0)
        return fallback() == nullptr
                   ? nullptr
                   : fallback()->getEdgeTableForGlyph(glyphNumber & ~fallbackFlag, transform, fontHeight);
    return face->getEdgeTableForGlyph(glyphNumber, transform, fontHeight);
}
