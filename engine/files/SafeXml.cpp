/*
 * Checks that a text has only the restricted shape hasSafeXmlShape accepts, and parses it only
 * then. ShapeScanner keeps one cursor into the UTF-8 bytes that only moves forward. scanDocument
 * skips the prolog, then alternates start tags, character data, end tags and comments while it
 * counts open elements. Each helper either moves the cursor past what it accepts or returns false,
 * and a false ends the whole scan.
 */
#include "engine/files/SafeXml.h"

#include <cstring>

namespace
{
constexpr juce::juce_wchar maxCodePoint = 0x10ffff;

// Only ASCII letters, digits and _ - : . count here, so a name containing a non-ASCII byte fails
// at the next check in scanStartTag or scanAttribute.
bool isNameChar(char c)
{
    const auto u = (unsigned char) c;
    return (u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z') || (u >= '0' && u <= '9') || c == '_' ||
           c == '-' || c == ':' || c == '.';
}

bool isSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

int hexValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// Walks the UTF-8 text once. Structure is all ASCII, and the framework's UTF-8 reader never
// swallows an ASCII byte, so scanning bytes sees the same tags the parser sees.
class ShapeScanner
{
public:
    explicit ShapeScanner(const char* utf8) : p(utf8) {}

    // depth counts open elements and is 1 while only the root is open. With maxNesting 1,
    // <a><b/></a> passes because a self-closing tag adds nothing, but <a><b></b></a> fails when
    // <b> makes depth 2.
    bool scanDocument(int maxNesting)
    {
        if (!skipProlog() || !atElementStart())
            return false;

        int depth = 0;
        for (;;)
        {
            bool selfClosing = false;
            if (!scanStartTag(selfClosing))
                return false;
            if (!selfClosing && ++depth > maxNesting)
                return false;
            if (depth == 0)
                return true; // the root element closed itself

            // Text, end tags and comments are consumed until something else starts. That must be
            // another start tag, so CDATA, a DTD or a processing instruction inside the document
            // fails at atElementStart below.
            for (;;)
            {
                if (!scanText())
                    return false;
                if (at("</"))
                {
                    // The parser skips to the next '>' without reading the name; so does this.
                    if (!skipPast(">"))
                        return false;
                    if (--depth == 0)
                        return true; // whatever follows the root is never parsed
                    continue;
                }
                if (at("<!--"))
                {
                    p += 4;
                    if (!skipPast("-->"))
                        return false;
                    continue;
                }
                break;
            }

            if (!atElementStart())
                return false;
        }
    }

private:
    bool at(const char* s) const { return std::strncmp(p, s, std::strlen(s)) == 0; }
    bool atElementStart() const { return p[0] == '<' && isNameChar(p[1]); }

    // Used for comments, processing instructions and end tags, whose contents go unchecked. It
    // fails when s never occurs.
    bool skipPast(const char* s)
    {
        const char* found = std::strstr(p, s);
        if (found == nullptr)
            return false;
        p = found + std::strlen(s);
        return true;
    }

    // Reports whether anything was skipped, so that scanStartTag can require white space before
    // each attribute.
    bool skipSpace()
    {
        const char* start = p;
        while (isSpace(*p))
            ++p;
        return p != start;
    }

    // White space, the declaration and other processing instructions, and comments before the root.
    bool skipProlog()
    {
        for (;;)
        {
            skipSpace();
            if (at("<?"))
            {
                p += 2;
                if (!skipPast("?>"))
                    return false;
            }
            else if (at("<!--"))
            {
                p += 4;
                if (!skipPast("-->"))
                    return false;
            }
            else
                return true;
        }
    }

    // The cursor arrives on a '<' that is followed by a name character. For example, <pt
    // t="1"v="2"> fails because no space comes before v.
    bool scanStartTag(bool& selfClosing)
    {
        ++p; // '<'
        while (isNameChar(*p))
            ++p;

        for (;;)
        {
            const bool spaced = skipSpace();
            if (p[0] == '/' && p[1] == '>')
            {
                p += 2;
                selfClosing = true;
                return true;
            }
            if (*p == '>')
            {
                ++p;
                selfClosing = false;
                return true;
            }
            if (!spaced || !isNameChar(*p) || !scanAttribute())
                return false;
        }
    }

    // Takes the name, then optional space, '=', optional space and a single- or double-quoted
    // value. It ends after the closing quote.
    bool scanAttribute()
    {
        while (isNameChar(*p))
            ++p;
        skipSpace();
        if (*p != '=')
            return false;
        ++p;
        skipSpace();

        const char quote = *p;
        if (quote != '"' && quote != '\'')
            return false;
        ++p;
        if (!scanCharactersUntil(quote))
            return false;
        ++p;
        return true;
    }

    // Character data up to the next '<'.
    bool scanText() { return scanCharactersUntil('<'); }

    // Characters and references up to `end`, which is left unread; a '<' inside a value or the
    // end of the text fails.
    bool scanCharactersUntil(char end)
    {
        for (;;)
        {
            const char c = *p;
            if (c == end)
                return true;
            if (c == 0 || c == '<')
                return false;
            // A bare '&' fails, because only the references scanReference knows may follow it.
            if (c == '&')
            {
                if (!scanReference())
                    return false;
                continue;
            }
            ++p;
        }
    }

    // "&amp;", "&quot;", "&apos;", "&lt;", "&gt;", "&#NNN;" or "&#xHHH;" naming a Unicode character.
    bool scanReference()
    {
        ++p; // '&'
        for (const char* named : { "amp;", "quot;", "apos;", "lt;", "gt;" })
        {
            if (at(named))
            {
                p += std::strlen(named);
                return true;
            }
        }
        if (*p++ != '#')
            return false;

        const bool hex = (*p == 'x' || *p == 'X');
        if (hex)
            ++p;
        juce::int64 code = 0;
        int digits = 0;
        // &#x41; gives 65 and passes, while &#0; fails. The limits are checked after every digit,
        // so code stays small: more than seven digits, or a value above the top Unicode code
        // point, fails at once.
        for (;; ++p)
        {
            const int d = hex ? hexValue(*p) : (*p >= '0' && *p <= '9' ? *p - '0' : -1);
            if (d < 0)
                break;
            code = code * (hex ? 16 : 10) + d;
            if (++digits > 7 || code > maxCodePoint)
                return false;
        }
        if (digits == 0 || code == 0 || *p != ';')
            return false;
        ++p;
        return true;
    }

    const char* p;
};
} // namespace

bool hasSafeXmlShape(const juce::String& text, int maxNesting)
{
    return ShapeScanner(text.toRawUTF8()).scanDocument(maxNesting);
}

// Text that the scan refuses never reaches the parser, and maxXmlNesting bounds the parser's
// recursion.
std::unique_ptr<juce::XmlElement> parseXmlSafely(const juce::String& text)
{
    if (!hasSafeXmlShape(text, maxXmlNesting))
        return nullptr;
    return juce::parseXML(text);
}
