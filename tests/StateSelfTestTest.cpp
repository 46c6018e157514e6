/*
 * Runs the processor's state self-test on a synthetic kick written as WAV, FLAC and AIFF, and once
 * on a file that does not exist. writeKickFile renders a 0.8 s kick at 44100 Hz and writes it as
 * 24-bit audio through the given format. The parameterised test hands that file to
 * runStateSelfTest and checks the returned report line by line. Both the passing and the failing
 * run must produce exactly fifteen non-empty lines. After a pass, the test also checks that the
 * temporary folder and the test preset are gone and that the kick file is still there.
 */
#include "engine/files/AudioFileWriting.h"
#include "engine/processor/StateSelfTest.h"
#include "tests/SyntheticKick.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <gtest/gtest.h>

#include <functional>

namespace
{
// A failed write is only an EXPECT, so the test goes on and the self-test's import line reports
// the failure.
juce::File writeKickFile(juce::AudioFormat& format, const juce::File& file)
{
    synthetic_kick::Recipe recipe;
    recipe.sampleRate = 44100.0;
    recipe.seconds = 0.8;
    const auto samples = synthetic_kick::toBuffer(synthetic_kick::render(recipe));
    EXPECT_TRUE(writeAudioFile(format, file, samples, recipe.sampleRate, 24));
    return file;
}

// Splits on LF alone and drops empty tokens, such as the one a trailing newline leaves, so only
// lines with text are counted.
juce::StringArray linesOf(const juce::String& report)
{
    juce::StringArray lines;
    lines.addTokens(report, "\n", "");
    lines.removeEmptyStrings(false);
    return lines;
}

juce::File home() { return juce::File::getSpecialLocation(juce::File::userHomeDirectory); }

// Every format the import reads must pass: the test's copy of the kick keeps the file's type.
struct KickFormat
{
    const char* name;
    const char* extension;
    std::function<std::unique_ptr<juce::AudioFormat>()> make;
};

// Lets gtest print a parameter by its name, not as raw bytes, in failure messages.
void PrintTo(const KickFormat& format, std::ostream* os) { *os << format.name; }

class StateSelfTestWithKick : public ::testing::TestWithParam<KickFormat>
{
};

const KickFormat kickFormats[] = {
    { "Wav", ".wav", [] { return std::make_unique<juce::WavAudioFormat>(); } },
    { "Flac", ".flac", [] { return std::make_unique<juce::FlacAudioFormat>(); } },
    { "Aiff", ".aiff", [] { return std::make_unique<juce::AiffAudioFormat>(); } },
};
} // namespace

// The name generator makes test names end in Wav, Flac or Aiff, so a failure shows which format
// broke.
INSTANTIATE_TEST_SUITE_P(StateSelfTest, StateSelfTestWithKick, ::testing::ValuesIn(kickFormats),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_P(StateSelfTestWithKick, PassesEveryCheck)
{
    const auto format = GetParam().make();
    const auto kick
        = writeKickFile(*format, home().getChildFile(juce::String("selftest-kick") + GetParam().extension));
    const auto report = runStateSelfTest(kick);
    const auto lines = linesOf(report);

    ASSERT_EQ(lines.size(), 15) << report;
    EXPECT_EQ(lines[0], "  ok   import");
    EXPECT_EQ(lines[1], "  ok   keytrack hersteld");
    EXPECT_EQ(lines[2], "  ok   pitch hersteld");
    // Only the start is fixed, so anything after the named top is not checked here.
    EXPECT_TRUE(lines[3].startsWith("  ok   geimporteerde top hersteld zonder bronbestand: kick (top)"))
        << lines[3];
    EXPECT_EQ(lines[4], "  ok   pitch-punten hersteld");
    // The prefix requires a printed maximum difference that begins with "0.".
    EXPECT_TRUE(lines[5].startsWith("  ok   render na herstel identiek (max verschil 0.")) << lines[5];
    EXPECT_TRUE(lines[6].startsWith("  state: ") && lines[6].endsWith(" kB")) << lines[6];
    EXPECT_EQ(lines[7], "  ok   click-file laden");
    EXPECT_EQ(lines[8], "  ok   preset opslaan");
    EXPECT_EQ(lines[9], "  ok   preset laden");
    EXPECT_EQ(lines[10], "  ok   click-file hersteld uit preset zonder bronbestand: myclick");
    EXPECT_TRUE(lines[11].startsWith("  ok   render na preset identiek (max verschil 0.")) << lines[11];
    EXPECT_TRUE(lines[12].startsWith("  ok   factory click: geen audio in de state (")) << lines[12];
    EXPECT_EQ(lines[13], "  ok   factory click hersteld");
    EXPECT_EQ(lines[14], "STATE TEST OK");
    EXPECT_TRUE(report.endsWith("\n"));

    // It cleans up after itself: no working folder, no test preset left behind.
    EXPECT_FALSE(juce::File::getSpecialLocation(juce::File::tempDirectory).getChildFile("vellmor-statetest").exists());
    EXPECT_FALSE(juce::File::getSpecialLocation(juce::File::userDocumentsDirectory)
                     .getChildFile("Quintelle Audio/Vellmor/__statetest.tbpreset")
                     .exists());
    // The self-test must work on a copy and leave the file it was given in place.
    EXPECT_TRUE(kick.existsAsFile()) << "the user's kick file is only copied";
}

// With no file, both the import line and the imported-top line fail, yet the report still has all
// fifteen lines and ends with the failed verdict.
TEST(StateSelfTest, MissingKickFileFailsImportButWritesEveryLine)
{
    const auto report = runStateSelfTest(home().getChildFile("no-such-kick.wav"));
    const auto lines = linesOf(report);

    ASSERT_EQ(lines.size(), 15) << report;
    EXPECT_EQ(lines[0], "  FAIL import");
    EXPECT_TRUE(lines[3].startsWith("  FAIL geimporteerde top hersteld zonder bronbestand: ")) << lines[3];
    EXPECT_EQ(lines[14], "STATE TEST FAILED");
}
