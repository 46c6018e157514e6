// The test hooks of the built standalone program, driven from outside as an automated test run
// drives them: the state self-test's report, and screenshots after an import, a tab and a preset.
// They need a display (the test program runs under xvfb-run) and skip without one.

#include "tests/EditorFixtures.h"

#include <gtest/gtest.h>


using namespace editor_fixtures;

namespace
{
// A screenshot of the standalone program's window, taken by its hook on the 20th tick with the
// given further variables; an invalid image when none came.
juce::Image standaloneScreenshot(const juce::File& home, juce::StringArray variables)
{
    const auto shotFile = home.getChildFile("shot.png");
    shotFile.deleteFile();
    variables.add("VELLMOR_SCREENSHOT=" + shotFile.getFullPathName());
    juce::Image shot;
    EXPECT_TRUE(runStandaloneUntil(home, variables, [&] { return (shot = loadPng(shotFile)).isValid(); }));
    return shot;
}

// Pixels that differ between two screenshots (scale 2) within a rectangle of logical pixels.
int differingPixels(const juce::Image& a, const juce::Image& b, juce::Rectangle<int> logical)
{
    int count = 0;
    const auto area = (logical * 2).getIntersection(a.getBounds());
    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
            if (a.getPixelAt(x, y) != b.getPixelAt(x, y))
                ++count;
    return count;
}

// The colour under the middle of a tab, where the tab in use has its underline.
juce::uint32 underlineArgb(const juce::Image& shot, const juce::Component& tab)
{
    return argbAt(shot, 2 * tab.getBounds().getCentreX(), 2 * tab.getBottom());
}

juce::StringArray crlfLines(const juce::String& text)
{
    juce::StringArray lines;
    lines.addTokens(text, "\r\n", "");
    lines.removeEmptyStrings(false);
    return lines;
}
} // namespace

TEST(StandaloneHooks, StateSelfTestWritesItsReportAsCrLfText)
{
    if (!hasDisplay())
        GTEST_SKIP() << "needs a display (xvfb-run)";
    const auto home = test_environment::homeForStartedProgram("standalone-statetest");
    const auto kick = writeKick(home.getChildFile("kick.wav"));
    const auto report = home.getChildFile("reports/statetest.txt");
    report.getParentDirectory().createDirectory();

    ASSERT_TRUE(runStandaloneUntil(home,
                                   { "VELLMOR_STATETEST=" + kick.getFullPathName(),
                                     "VELLMOR_STATETEST_OUT=" + report.getFullPathName() },
                                   [&] { return report.existsAsFile(); }));

    juce::MemoryBlock bytes;
    ASSERT_TRUE(report.loadFileAsData(bytes));
    const auto text =
        juce::String::fromUTF8(static_cast<const char*>(bytes.getData()), (int) bytes.getSize());
    EXPECT_NE((unsigned char) text[0], 0xef) << "no byte-order mark";
    EXPECT_TRUE(text.endsWith("\r\n"));
    EXPECT_FALSE(text.replace("\r\n", "").containsAnyOf("\r\n")) << "every line ends in CR LF";

    const auto lines = crlfLines(text);
    ASSERT_EQ(lines.size(), 15) << text;
    const char* const exactLines[] = {
        "  ok   import",
        "  ok   keytrack hersteld",
        "  ok   pitch hersteld",
        "  ok   geimporteerde top hersteld zonder bronbestand: kick (top)",
        "  ok   pitch-punten hersteld",
        nullptr, // render difference
        nullptr, // state size
        "  ok   click-file laden",
        "  ok   preset opslaan",
        "  ok   preset laden",
        "  ok   click-file hersteld uit preset zonder bronbestand: myclick",
        nullptr, // render difference
        nullptr, // factory click size
        "  ok   factory click hersteld",
        "STATE TEST OK",
    };
    for (int i = 0; i < 15; ++i)
    {
        if (exactLines[i] != nullptr)
        {
            EXPECT_EQ(lines[i], exactLines[i]) << "line " << i + 1;
        }
    }
    EXPECT_TRUE(lines[5].startsWith("  ok   render na herstel identiek (max verschil 0.")) << lines[5];
    EXPECT_TRUE(lines[6].startsWith("  state: ") && lines[6].endsWith(" kB")) << lines[6];
    EXPECT_TRUE(lines[11].startsWith("  ok   render na preset identiek (max verschil 0.")) << lines[11];
    EXPECT_TRUE(lines[12].startsWith("  ok   factory click: geen audio in de state (")) << lines[12];

    EXPECT_EQ(report.getParentDirectory().getNumberOfChildFiles(juce::File::findFiles), 1)
        << "no temporary file left beside the report";
}

TEST(StandaloneHooks, ImportedKickShowsInTheScreenshot)
{
    if (!hasDisplay())
        GTEST_SKIP() << "needs a display (xvfb-run)";
    const auto home = test_environment::homeForStartedProgram("standalone-import");
    const auto kick = writeKick(home.getChildFile("Hook Kick.wav"));

    const auto before = standaloneScreenshot(home, {});
    const auto after = standaloneScreenshot(home, { "VELLMOR_IMPORT=" + kick.getFullPathName() });
    ASSERT_TRUE(before.isValid() && after.isValid());

    TamberloProcessor processor;
    TamberloEditor layout(processor);
    EXPECT_GT(differingPixels(before, after, layout.curveArea), 1000) << "the curve area shows the new kick";
    EXPECT_GT(differingPixels(before, after, layout.clickBox.getBounds()), 0)
        << "the click box names its top";
    EXPECT_GT(differingPixels(before, after, layout.lengthValueLabel.getBounds()), 0) << "the length follows";
}

TEST(StandaloneHooks, TabAndPresetShowInTheScreenshot)
{
    if (!hasDisplay())
        GTEST_SKIP() << "needs a display (xvfb-run)";
    const auto home = test_environment::homeForStartedProgram("standalone-tab-preset");

    // A preset that differs from the initial patch in what the top panel and the FX column show.
    {
        TamberloProcessor author;
        author.setParameterValue(ParamIDs::length, 250.0f);
        author.setParameterValue(ParamIDs::distType, (float) DistortionType::Hard);
        ASSERT_TRUE(author.savePreset("Punchy"));
    }
    const auto ownPreset = juce::File::getSpecialLocation(juce::File::userDocumentsDirectory)
                               .getChildFile("Quintelle Audio/Vellmor/Punchy.tbpreset");
    const auto childPreset = home.getChildFile("Documents/Quintelle Audio/Vellmor/Punchy.tbpreset");
    ASSERT_TRUE(childPreset.getParentDirectory().createDirectory());
    ASSERT_TRUE(ownPreset.copyFileTo(childPreset));

    const auto before = standaloneScreenshot(home, {});
    const auto after = standaloneScreenshot(home, { "VELLMOR_TAB=harm", "VELLMOR_PRESET=Punchy" });
    ASSERT_TRUE(before.isValid() && after.isValid());

    TamberloProcessor processor;
    TamberloEditor layout(processor);
    EXPECT_EQ(underlineArgb(before, layout.pitchTab), Palette::accentColour);
    EXPECT_NE(underlineArgb(before, layout.harmTab), Palette::accentColour);
    EXPECT_EQ(underlineArgb(after, layout.harmTab), Palette::accentColour);
    EXPECT_NE(underlineArgb(after, layout.pitchTab), Palette::accentColour);

    EXPECT_GT(differingPixels(before, after, layout.presetBox.getBounds()), 0) << "the preset box names it";
    EXPECT_GT(differingPixels(before, after, layout.lengthValueLabel.getBounds()), 0) << "250 ms";
    EXPECT_GT(differingPixels(before, after, layout.distTypeBox.getBounds()), 0) << "Hard";
}
