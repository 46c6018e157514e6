#pragma once

#include <juce_graphics/juce_graphics.h>

#include <functional>
#include <optional>
#include <unordered_map>

// A typeface that draws with one face and takes every glyph that face lacks from a second one,
// so that a name in, say, Hebrew or with a symbol shows its characters instead of empty boxes.
// Text the first face can set is set by it alone, kerning and all. The second face is found
// when it is first needed; its glyph numbers carry a flag bit to tell them apart.
class FallbackTypeface : public juce::Typeface
{
public:
    FallbackTypeface(juce::Typeface::Ptr face, std::function<juce::Typeface::Ptr()> findFallback);

    float getAscent() const override { return face->getAscent(); }
    float getDescent() const override { return face->getDescent(); }
    float getHeightToPointsFactor() const override { return face->getHeightToPointsFactor(); }
    bool isHinted() const override { return face->isHinted(); }

    float getStringWidth(const juce::String& text) override;
    void getGlyphPositions(const juce::String& text, juce::Array<int>& glyphs,
                           juce::Array<float>& xOffsets) override;
    bool getOutlineForGlyph(int glyphNumber, juce::Path& path) override;
    juce::EdgeTable* getEdgeTableForGlyph(int glyphNumber, const juce::AffineTransform& transform,
                                          float fontHeight) override;

    // Whether the first face has a glyph of its own for the character (not its "missing" box).
    bool faceHasGlyph(juce::juce_wchar character);

    // The framework's default sans-serif face in the weight of the given style flags.
    static juce::Typeface::Ptr frameworkDefaultFace(int styleFlags);

private:
    struct Glyph
    {
        int number;
        float advance;
        juce::Path outline;
    };

    Glyph glyphOf(juce::Typeface& typeface, juce::juce_wchar character);
    juce::Typeface* fallback();
    bool allInFace(const juce::String& text);

    static constexpr int fallbackFlag = 0x40000000;

    juce::Typeface::Ptr face;
    std::function<juce::Typeface::Ptr()> findFallback;
    juce::CriticalSection lock; // guards the members below
    juce::Typeface::Ptr fallbackFace;
    bool fallbackSought = false;
    std::unordered_map<juce::juce_wchar, bool> inFace;
    std::optional<Glyph> missingGlyph;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(FallbackTypeface)
};
