#include "editor/window/RootNote.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <cmath>

namespace
{
constexpr float minimumRootHz = 10.0f;
constexpr int firstOctaveNote = 24; // C0
constexpr int semitonesPerOctave = 12;

// No typed octave beyond this is a note anyone means; it also keeps the arithmetic exact.
constexpr int64_t largestOctave = 1000000;

const juce::StringArray& rootNoteNames()
{
    static const juce::StringArray names { "C", "C#", "D", "D#", "E", "F", "F#", "G", "G#", "A", "A#", "B" };
    return names;
}

bool containsExponent(const juce::String& text)
{
    for (int i = 1; i + 1 < text.length(); ++i)
    {
        const auto c = text[i];
        if ((c == 'e' || c == 'E') && juce::CharacterFunctions::isDigit(text[i - 1]))
        {
            const auto next = text[i + 1];
            const bool signedDigit = (next == '+' || next == '-') && i + 2 < text.length() &&
                                     juce::CharacterFunctions::isDigit(text[i + 2]);
            if (juce::CharacterFunctions::isDigit(next) || signedDigit)
                return true;
        }
    }
    return false;
}

// The frequency form reads the digits and points of the whole text joined, so "1e999" would turn
// into 1999 Hz; a number written with an exponent is refused instead.
std::optional<float> noteOfTypedFrequency(const juce::String& text, const juce::String& digits)
{
    if (containsExponent(text))
        return std::nullopt;
    const float hz = digits.getFloatValue();
    if (!std::isfinite(hz) || hz <= minimumRootHz)
        return std::nullopt;
    return 12.0f * std::log2(hz / 440.0f) + 69.0f;
}

// The integer at the start of the text: white space, an optional sign, decimal digits; 0 without
// digits. Saturates at largestOctave + 1 so that a long row of digits never overflows.
int64_t leadingOctave(const juce::String& text)
{
    auto p = text.getCharPointer().findEndOfWhitespace();
    bool negative = false;
    if (*p == '-' || *p == '+')
        negative = (p.getAndAdvance() == '-');
    int64_t value = 0;
    while (juce::CharacterFunctions::isDigit(*p))
        value = std::min(largestOctave + 1, value * 10 + (int64_t) (p.getAndAdvance() - '0'));
    return negative ? -value : value;
}

std::optional<float> noteOfTypedName(const juce::String& text)
{
    // The flats the table has no name for become their sharps; Cb and Fb are left as they are.
    const auto u = text.toUpperCase()
                       .replace("DB", "C#")
                       .replace("EB", "D#")
                       .replace("GB", "F#")
                       .replace("AB", "G#")
                       .replace("BB", "A#");
    const int nameLength = (u.length() > 1 && u[1] == '#') ? 2 : 1;
    const int index = rootNoteNames().indexOf(u.substring(0, nameLength));
    if (index < 0)
        return std::nullopt;
    const auto octave = leadingOctave(u.substring(nameLength));
    if (std::abs(octave) > largestOctave)
        return std::nullopt;
    return (float) (index + semitonesPerOctave * octave + firstOctaveNote);
}
} // namespace

std::optional<float> parseRootEntry(const juce::String& text)
{
    const auto s = text.trim();
    if (s.isEmpty())
        return std::nullopt;

    const auto digits = s.retainCharacters("0123456789.");
    const bool isFrequency =
        s.containsIgnoreCase("hz") || (digits.isNotEmpty() && !juce::CharacterFunctions::isLetter(s[0]));
    const auto note = isFrequency ? noteOfTypedFrequency(s, digits) : noteOfTypedName(s);
    if (!note || !std::isfinite(*note) || *note <= 0.0f)
        return std::nullopt;
    return note;
}

juce::String formatRootDisplay(float note)
{
    // Beyond this no note name exists and the rounding below would leave the int range.
    constexpr float displayableRange = 1.0e6f;
    if (!std::isfinite(note) || std::abs(note) > displayableRange)
        return {};

    const int n = juce::roundToInt(note);
    const int cents = juce::roundToInt((note - (float) n) * 100.0f);
    juce::String text;
    if (n >= 0 && n <= 127)
        text = juce::MidiMessage::getMidiNoteName(n, true, true, 3);
    if (cents != 0)
        text << "  " << (cents > 0 ? "+" : "") << cents << " ct";
    return text;
}
