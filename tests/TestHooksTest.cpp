/*
 * Tests of the editor's test hooks: how tab and pitch values are parsed, how hook paths resolve,
 * where the state-test report goes and how it is written. Most tests call the hook functions
 * directly. The pitch test sets the hook variable with ScopedEnvironment before building a
 * processor and editor, then drives timerCallback until the hooks run. Report tests write into
 * fresh folders and remove them afterwards.
 */
#include "editor/window/TestHooks.h"
#include "engine/dsp/Envelope.h"
#include "engine/processor/TamberloProcessor.h"
#include "tests/EditorFixtures.h"

#include <gtest/gtest.h>

namespace
{
// A file that cannot be read leaves the block empty.
juce::MemoryBlock bytesOf(const juce::File& file)
{
    juce::MemoryBlock bytes;
    file.loadFileAsData(bytes);
    return bytes;
}

using editor_fixtures::freshFolder;
using editor_fixtures::ScopedEnvironment;
} // namespace

TEST(TestHooks, TabValuesNameTheFourOtherCurvesInAnyLetterCase)
{
    // Only exact names match, in any letter case: a leading space, a longer word and "pitch" all
    // name no curve.
    const struct
    {
        const char* value;
        std::optional<int> curve;
    } cases[] = {
        { "amp", ampCurve },   { "AMP", ampCurve },      { "Click", clickAmpCurve },
        { "dist", distCurve }, { "HARM", harmCurve },    { "pitch", std::nullopt },
        { "", std::nullopt },  { " amp", std::nullopt }, { "harmonics", std::nullopt },
    };
    for (const auto& c : cases)
        EXPECT_EQ(curveIndexForTabHook(c.value), c.curve) << c.value;
}

TEST(TestHooks, PitchValueIsItsLeadingNumberAndNothingWhenNotFinite)
{
    EXPECT_EQ(pitchOffsetFromHook("-3.3"), -3.3f);
    EXPECT_EQ(pitchOffsetFromHook("30"), 30.0f);
    EXPECT_EQ(pitchOffsetFromHook("2.5 st"), 2.5f);
    // Text with no leading number still yields a value, 0; only non-finite results such as
    // "1e300", which overflows a float, yield none.
    EXPECT_EQ(pitchOffsetFromHook("semitones"), 0.0f);
    for (const char* value : { "nan", "NaN", "inf", "-inf", "1e999", "-1e999", "1e300" })
        EXPECT_FALSE(pitchOffsetFromHook(value).has_value()) << value;
}

// The window's hook sets the pitch the way the editor does: beyond the range at its limit, and a
// value that names no finite number leaves the pitch as it was, never NaN.
TEST(TestHooks, APitchBeyondTheRangeEndsAtItsLimitAndNeverAsNaN)
{
    struct Case
    {
        const char* value;
        float pitchOffset;
    };
    // 0.5 is the pitch set before the editor is made, so the cases that expect it check that the
    // hook left the pitch unchanged.
    for (const auto& c : { Case { "30", 24.0f }, Case { "-100", -24.0f }, Case { "1e300", 0.5f }, Case { "-5.5", -5.5f },
                           Case { "nan", 0.5f }, Case { "inf", 0.5f }, Case { "-inf", 0.5f }, Case { "1e999", 0.5f } })
    {
        // A fresh processor for each case keeps one case's pitch from carrying into the next.
        TamberloProcessor processor;
        processor.setParameterValue(ParamIDs::pitchOffset, 0.5f);
        // The variable must be in place before the editor is constructed and ticks, since the
        // hooks read it on a tick.
        ScopedEnvironment pitch(TestHookVariables::pitch, c.value);
        TamberloEditor editor(processor);
        while (editor.hookTicks < 2) // the hooks run on the second tick
            editor.timerCallback();
        EXPECT_FLOAT_EQ(processor.readParameters().pitchOffset, c.pitchOffset) << c.value;
        // Checking the raw parameter as well as the snapshot shows that the hook goes through the
        // parameter tree, not only the snapshot.
        EXPECT_FLOAT_EQ(processor.parameters.getRawParameterValue(ParamIDs::pitchOffset)->load(), c.pitchOffset)
            << c.value;
    }
}

TEST(TestHooks, HookPathsCountFromTheWorkingFolder)
{
    // An empty value names no file and gives a default juce::File.
    EXPECT_EQ(fileFromHookValue(""), juce::File());
    EXPECT_EQ(fileFromHookValue("/tmp/kick.wav"), juce::File("/tmp/kick.wav"));
    EXPECT_EQ(fileFromHookValue("sub/kick.wav"),
              juce::File::getCurrentWorkingDirectory().getChildFile("sub").getChildFile("kick.wav"));
}

TEST(TestHooks, ReportPathComesFromItsVariableWithAFixedDefault)
{
    {
        // A null value removes the variable, so the default path is used.
        ScopedEnvironment unset(TestHookVariables::stateTestOut, nullptr);
        EXPECT_EQ(stateTestReportFile(), defaultStateTestReportFile());
#if JUCE_LINUX
        EXPECT_EQ(defaultStateTestReportFile(), juce::File("/tmp/vellmor-statetest.txt"));
#else
        EXPECT_EQ(defaultStateTestReportFile(),
                  juce::File::getSpecialLocation(juce::File::tempDirectory).getChildFile("vellmor-statetest.txt"));
#endif
    }
    {
        // An empty value differs from an unset one: it gives no file instead of the default.
        ScopedEnvironment empty(TestHookVariables::stateTestOut, "");
        EXPECT_EQ(stateTestReportFile(), juce::File());
    }
    {
        ScopedEnvironment set(TestHookVariables::stateTestOut, "/somewhere/report.txt");
        EXPECT_EQ(stateTestReportFile(), juce::File("/somewhere/report.txt"));
    }
}

TEST(TestHooks, ReportIsUtf8WithCrLfLineEndsAndReplacesTheOldFile)
{
    const auto folder = freshFolder("report-writing");
    const auto target = folder.getChildFile("report.txt");
    // The old content is longer than the new report, so the byte comparison below would catch
    // leftover bytes.
    target.replaceWithText(juce::String::repeatedString("an older and much longer report\n", 20));

    const auto report =
        juce::String::fromUTF8("  ok   import\n  ok   pitch hersteld \xc3\xa9\r\nSTATE TEST OK\n");
    ASSERT_TRUE(writeStateTestReport(report, target));

    const char expected[] = "  ok   import\r\n  ok   pitch hersteld \xc3\xa9\r\nSTATE TEST OK\r\n";
    // sizeof counts the terminating null, which the file does not contain.
    EXPECT_EQ(bytesOf(target), juce::MemoryBlock(expected, sizeof(expected) - 1));
    EXPECT_EQ(folder.getNumberOfChildFiles(
                  juce::File::findFilesAndDirectories | juce::File::ignoreHiddenFiles, "*"),
              1);
    // The first count skips hidden files and the second does not, so together they show that no
    // hidden temporary file is left beside the report.
    EXPECT_EQ(folder.getNumberOfChildFiles(juce::File::findFilesAndDirectories, "*"), 1)
        << "temporary file left";
    folder.deleteRecursively();
}

TEST(TestHooks, AReportThatCannotBeWrittenIsNotWritten)
{
    const auto folder = freshFolder("report-failing");
    // Fails for a default juce::File and for a path under a missing folder, which must not be
    // created.
    EXPECT_FALSE(writeStateTestReport("x\n", juce::File()));
    EXPECT_FALSE(writeStateTestReport("x\n", folder.getChildFile("missing").getChildFile("report.txt")));
    EXPECT_FALSE(folder.getChildFile("missing").exists());

    const auto aFolder = folder.getChildFile("report.txt");
    aFolder.createDirectory();
    // A folder in the report's place makes writing fail and stays a folder.
    EXPECT_FALSE(writeStateTestReport("x\n", aFolder));
    EXPECT_TRUE(aFolder.isDirectory());
    folder.deleteRecursively();
}
