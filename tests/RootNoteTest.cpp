/*
 * Checks the root-note text helpers in both directions. parseRootEntry turns typed note names or
 * frequencies into a fractional note number, or into nothing. formatRootDisplay turns a note
 * number back into a name with signed cents. Each case passes its input to the failure message, so
 * a broken row names itself.
 */
#include "editor/window/RootNote.h"
#include "engine/dsp/Envelope.h"
#include "engine/dsp/Parameters.h"

#include <gtest/gtest.h>

namespace
{
struct TypedRoot
{
    const char* text;
    float note;
};

// Note names count C0 as 24, so A4 is 81. Frequencies follow 440 Hz = 69, so 55 Hz is 69 - 36 = 33
// and 60 Hz is about 34.506.
const TypedRoot notesFromTypedText[] = {
    { "F1", 41.0f },     { "G#0", 32.0f },  { "Db1", 37.0f },     { "bb0", 34.0f },     { "C", 24.0f },
    { "C-1", 12.0f },    { "A4", 81.0f },   { "E1", 40.0f },      { "C#-2", 1.0f },     { "Cb1", 24.0f },
    { "  f1  ", 41.0f }, { "55", 33.0f },   { "60 Hz", 34.506f }, { "100hz", 43.349f }, { "10.5", 4.331f },
    { "Eb2", 51.0f },    { "gb-1", 18.0f }, { "ab0", 32.0f },     { "A+1", 45.0f },     { "440 HZ", 69.0f },
};

// clang-format off
const char* const textsThatNameNoNote[] = {
    "", "   ", "H1", "C-2", "10", "10 Hz", "hz", "#", "xyz", "nan", "inf", "-inf", "1e999",
    "1E5 Hz", "2e-3", "nan hz", ".", "C-3", "C99999999999999999999",
    "100000000000000000000000000000000000000000000000000 Hz",
};
// clang-format on
} // namespace

TEST(RootEntry, ReadsNoteNamesAndFrequencies)
{
    for (const auto& c : notesFromTypedText)
    {
        const auto note = parseRootEntry(c.text);
        ASSERT_TRUE(note.has_value()) << c.text;
        // A tolerance of 0.001 covers the rounding of the logarithm used for frequency entries.
        EXPECT_NEAR(*note, c.note, 0.001f) << c.text;
    }
}

TEST(RootEntry, TextThatNamesNoNoteOrAnAbsurdNumberGivesNothing)
{
    for (const char* text : textsThatNameNoNote)
        EXPECT_FALSE(parseRootEntry(text).has_value()) << text;
}

TEST(RootEntry, AFrequencyNoteKeepsItsFraction)
{
    const auto note = parseRootEntry("60 Hz");
    ASSERT_TRUE(note.has_value());
    // 60 Hz reads as about 34.506, so a fraction of 0.506 must survive instead of being rounded to
    // a whole note.
    EXPECT_GT(*note - std::floor(*note), 0.4f);
}

TEST(RootDisplay, NamesTheNoteAndAddsSignedCents)
{
    const struct
    {
        float note;
        const char* text;
    } cases[] = {
        { 36.0f, "C1" },          { 24.0f, "C0" },         { 0.0f, "C-2" },         { 127.0f, "G8" },
        { 33.97f, "A#0  -3 ct" }, { 41.2f, "F1  +20 ct" }, { 60.5f, "C3  +50 ct" }, { 61.5f, "D3  -50 ct" },
        { -5.2f, "  -20 ct" },    { -1.0f, "" },           { 128.0f, "" },
    };
    // Ties round to the even note: 60.5 shows C3 +50, but 61.5 rounds up to D3 and shows -50.
    // Outside 0 to 127 the name is dropped, so -1 gives nothing and -5.2 keeps only its -20 cents.
    for (const auto& c : cases)
        EXPECT_EQ(formatRootDisplay(c.note), juce::String(c.text)) << c.note;
}

TEST(RootDisplay, AnEmptyPitchCurveReadsAsFiftyHertz)
{
    EnvelopeSet set;
    set.pitch.points.clear();
    // 50 Hz is 69 + 12·log2(50/440) ≈ 31.35, which is G0 (31) plus 35 cents.
    EXPECT_EQ(formatRootDisplay(set.getBaseNote(ParameterSnapshot {})), "G0  +35 ct");
}

TEST(RootDisplay, NonFiniteOrHugeNotesShowNothing)
{
    for (float note : { std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(),
                        -std::numeric_limits<float>::infinity(), 3.0e9f })
        EXPECT_EQ(formatRootDisplay(note), "") << note;
}
