#pragma once

#include <juce_core/juce_core.h>

#include <memory>

// States and presets arrive from hosts and from files that anyone may have edited, so their XML
// is checked before the framework's parser sees it: that parser recurses once per nesting level
// and expands entities that a document type declaration defines.

// Deepest element nesting that a state or preset may have (they use four levels).
inline constexpr int maxXmlNesting = 32;

// True when the text is plain XML of the shape this system writes: a declaration, comments,
// elements with quoted attributes, text with the five named and numeric character references,
// at most maxNesting levels deep. A DTD, CDATA, processing instructions inside the document,
// other entity names and malformed tags all give false. Every text accepted here is read by the
// framework's parser exactly as it is scanned, so the nesting counted is the parser's depth.
bool hasSafeXmlShape(const juce::String& text, int maxNesting);

// The document element of text, or nullptr when the text fails hasSafeXmlShape or does not parse.
std::unique_ptr<juce::XmlElement> parseXmlSafely(const juce::String& text);
