/*
 * Tests preset saving, loading, listing, name checking and the carrying over of a legacy preset
 * folder into the user folder. The Presets fixture drives a TamberloProcessor against the real
 * user preset folder and empties that folder before and after each test. The PresetFolders fixture
 * instead gives each test a random temporary root, and calls the free functions with user and
 * factory folders passed in explicitly. Most tests check the success path and also that a refused
 * or failed call leaves the preset name, state tree, stateVersion, undo stack and folder contents
 * exactly as they were. Platform guards split the cases where Windows and other systems differ in
 * locking, read-only marks and letter case.
 */
#include "engine/files/Presets.h"
#include "engine/files/StateXml.h"
#include "engine/processor/TamberloProcessor.h"
#include "tests/TestEnvironment.h"

#include <gtest/gtest.h>

#include <optional>

namespace
{
// Returns the home folder, which is the only place the tests may write to. The wipe below refuses
// to run unless this path contains "scratch".
juce::File scratchHome()
{
    return juce::File::getSpecialLocation(juce::File::userHomeDirectory);
}

// Creates the parent folder first, so that a nested path such as "Kits/Deep/C.tbpreset" can be
// written in one call. The ASSERT here only ends this helper, not the calling test.
void writeText(const juce::File& file, const juce::String& text)
{
    file.getParentDirectory().createDirectory();
    ASSERT_TRUE(file.replaceWithText(text, false, false, "\n"));
}

// Every test starts and ends with an empty user preset folder, so that no preset it writes is
// loaded as the default by a processor of another test in the same process.
class Presets : public ::testing::Test
{
protected:
    void SetUp() override { wipe(); }
    void TearDown() override { wipe(); }

    // Two guards run before the recursive delete: the folder must lie under the home folder, and
    // the home path must contain "scratch". A failed ASSERT returns before deleteRecursively is
    // reached. The folder is then recreated, so each test starts with an empty folder that exists.
    static void wipe()
    {
        const auto folder = getUserPresetFolder();
        ASSERT_TRUE(folder.isAChildOf(scratchHome())) << "tests must only touch the scratch home";
        ASSERT_NE(scratchHome().getFullPathName().indexOf("scratch"), -1);
        folder.deleteRecursively();
        folder.createDirectory();
    }

    static juce::File userFolder() { return getUserPresetFolder(); }
};

// Every file and folder below a folder, by relative path.
juce::StringArray everythingIn(const juce::File& folder)
{
    // The paths are sorted, case-sensitively, so that two listings of the same folder compare
    // equal whatever order the iterator yields. Symlinks are not followed, so a dangling link is
    // still listed as an entry.
    juce::StringArray paths;
    for (const auto& entry : juce::RangedDirectoryIterator(folder, true, "*", juce::File::findFilesAndDirectories,
                                                           juce::File::FollowSymlinks::no))
        paths.add(entry.getFile().getRelativePathFrom(folder));
    paths.sort(false);
    return paths;
}

// A folder of its own below the scratch temporary folder, removed afterwards.
class PresetFolders : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // A random 64-bit suffix gives each run its own folder. If createDirectory fails, the
        // fatal assertion in SetUp stops the test body from running.
        root = juce::File::getSpecialLocation(juce::File::tempDirectory)
                   .getChildFile("presets-" + juce::String(juce::Random::getSystemRandom().nextInt64()));
        ASSERT_TRUE(root.createDirectory());
    }
    void TearDown() override { root.deleteRecursively(); }

    juce::File root;
};
} // namespace

TEST_F(Presets, UserFolderAndItsClicksFolderExistAfterConstruction)
{
    // Removes the folder that SetUp created, so the processor's constructor must create both the
    // folder and its Clicks subfolder itself.
    userFolder().deleteRecursively();
    TamberloProcessor processor;
    const auto expected = juce::File::getSpecialLocation(juce::File::userDocumentsDirectory)
                              .getChildFile("Quintelle Audio/Vellmor");
    EXPECT_EQ(getUserPresetFolder(), expected);
    EXPECT_TRUE(expected.getChildFile("Clicks").isDirectory());
}

TEST_F(Presets, SaveWritesTheStateWithoutGuiScaleIntoItsCategoryFolder)
{
    TamberloProcessor processor;
    // Sets a non-default length and a GUI scale. The scale must stay in the live state but must
    // not be written into the file.
    processor.setParameterValue(ParamIDs::length, 321.0f);
    processor.setStateProperty(StateIDs::guiScale, 1.25);

    // The name is trimmed and its backslash becomes "/", so "  Bass\\Deep  " is stored as folder
    // "Bass" holding "Deep.tbpreset".
    ASSERT_TRUE(processor.savePreset("  Bass\\Deep  "));
    EXPECT_EQ(processor.presetName, "Bass/Deep");

    const auto file = userFolder().getChildFile("Bass").getChildFile("Deep.tbpreset");
    ASSERT_TRUE(file.existsAsFile());
    const auto text = file.loadFileAsString();
    // Checks the raw text rather than the parsed XML, which pins the exact header and the CRLF
    // line endings the writer uses.
    EXPECT_TRUE(text.startsWith("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n\r\n<TamberloState"));
    EXPECT_TRUE(text.endsWith("</TamberloState>\r\n"));

    const auto xml = juce::parseXML(text);
    ASSERT_NE(xml, nullptr);
    EXPECT_FALSE(xml->hasAttribute("guiScale"));
    EXPECT_EQ(xml->getStringAttribute("presetName"), "Bass/Deep");
    EXPECT_NE(xml->getChildByName("envelopes"), nullptr);
    // The scale was left out of the file only; the live state still holds 1.25.
    EXPECT_EQ((double) processor.getStateProperty(StateIDs::guiScale), 1.25);
    EXPECT_EQ(processor.getStateProperty(StateIDs::presetName).toString(), "Bass/Deep");

    EXPECT_TRUE(processor.listPresets().contains("Bass/Deep"));
}

TEST_F(Presets, LoadIsOneUndoStepUnderTheRequestedNameAndKeepsTheLiveGuiScale)
{
    TamberloProcessor processor;
    processor.setParameterValue(ParamIDs::length, 321.0f);
    // Moves the last pitch point to 44, so the load can be checked on envelopes as well as
    // parameters. The undo further down expects 50 back.
    processor.setEnvelopes(
        []
        {
            EnvelopeSet set;
            set.pitch.points.back().v = 44.0f;
            return set;
        }());
    ASSERT_TRUE(processor.savePreset("Kit/Short"));

    // The file says another name and carries a scale of its own.
    const auto file = userFolder().getChildFile("Kit/Short.tbpreset");
    // Overwrites the saved file with a different presetName and a scale of its own. This shows
    // that a load takes the requested name and ignores the file's scale.
    auto xml = juce::parseXML(file);
    xml->setAttribute("presetName", "Somebody else");
    xml->setAttribute("guiScale", 0.75);
    ASSERT_TRUE(xml->writeTo(file));

    struct Case
    {
        const char* name;
        std::optional<double> liveScale;
    };
    // Runs once with a live scale on the loading processor and once without one. In both runs the
    // live scale must survive the load unchanged.
    for (const auto& c : { Case { "with a live scale", 1.5 }, Case { "without one", std::nullopt } })
    {
        TamberloProcessor other;
        if (c.liveScale)
            other.setStateProperty(StateIDs::guiScale, *c.liveScale);
        else
            other.removeStateProperty(StateIDs::guiScale);
        // Records the version, so the test can see that a successful load changes it.
        const auto version = other.stateVersion.load();

        ASSERT_TRUE(other.loadPreset("Kit/Short")) << c.name;
        EXPECT_EQ(other.presetName, "Kit/Short") << c.name;
        EXPECT_NEAR(other.readParameters().length, 321.0f, 0.01f) << c.name;
        EXPECT_EQ(other.getEnvelopes()->pitch.points.back().v, 44.0f) << c.name;
        EXPECT_NE(other.stateVersion.load(), version) << c.name;
        // The scale property exists after the load only if it existed before. The file's 0.75 is
        // never adopted.
        EXPECT_EQ(other.parameters.state.hasProperty(StateIDs::guiScale), c.liveScale.has_value()) << c.name;
        if (c.liveScale)
        {
            EXPECT_EQ((double) other.getStateProperty(StateIDs::guiScale), *c.liveScale) << c.name;
        }

        // The whole load is a single undo step. Undoing it brings back the defaults, 600 for
        // length and 50 for the pitch point.
        ASSERT_EQ(other.undoStack.size(), 1) << c.name;
        other.undo();
        EXPECT_NEAR(other.readParameters().length, 600.0f, 0.01f) << c.name;
        EXPECT_EQ(other.getEnvelopes()->pitch.points.back().v, 50.0f) << c.name;
    }
}

TEST_F(Presets, NamesThatAreBlankOrReachOutsideTheFolderAreRefused)
{
    // Bait outside the user folder, which a careless lookup would find.
    const auto maker = userFolder().getParentDirectory();
    TamberloProcessor writer;
    writer.setParameterValue(ParamIDs::length, 2000.0f);
    ASSERT_TRUE(writer.savePreset("Bait"));
    ASSERT_TRUE(
        userFolder().getChildFile("Bait.tbpreset").copyFileTo(maker.getChildFile("Outside.tbpreset")));

    TamberloProcessor processor;
    processor.presetName = "Kept";
    const auto tree = processor.parameters.state.createCopy();
    const auto version = processor.stateVersion.load();

    // The names cover blanks, parent references with either separator, absolute and home paths, a
    // drive prefix, a trailing separator, a "." part, and ".. " (which trims to ".."). Save and
    // load must both refuse every one of them without touching the name, tree, version or undo
    // stack.
    for (const char* name : { "", "   ", "../Outside", "Bass/../../Outside", "..\\Outside", "/tmp/Outside",
                              "~/Outside", "C:Outside", "...", "Bass/.. /Outside", "Bass/", "./Outside" })
    {
        EXPECT_FALSE(processor.savePreset(name)) << name;
        EXPECT_FALSE(processor.loadPreset(name)) << name;
        EXPECT_EQ(processor.presetName, "Kept") << name;
        EXPECT_TRUE(processor.parameters.state.isEquivalentTo(tree)) << name;
        EXPECT_EQ(processor.stateVersion.load(), version) << name;
        EXPECT_TRUE(processor.undoStack.isEmpty()) << name;
    }
    // Only the single copy made above sits in the parent folder, so no refused save wrote there.
    EXPECT_EQ(maker.findChildFiles(juce::File::findFiles, false, "*.tbpreset").size(), 1);
    EXPECT_FALSE(juce::File("/tmp/Outside.tbpreset").exists());
}

TEST_F(Presets, FailedSaveLeavesTheNameAndTheTreeAsTheyWere)
{
    TamberloProcessor processor;
    processor.presetName = "Before";
    // A folder, with something in it, where the file would go.
    writeText(userFolder().getChildFile("Blocked.tbpreset/inside.txt"), "in the way");
    const auto tree = processor.parameters.state.createCopy();

    EXPECT_FALSE(processor.savePreset("Blocked"));
    EXPECT_EQ(processor.presetName, "Before");
    EXPECT_TRUE(processor.parameters.state.isEquivalentTo(tree));
    // The failed attempt leaves no envelopes child in the live tree.
    EXPECT_FALSE(processor.parameters.state.getChildWithName(StateIDs::envelopes).isValid());
}

TEST_F(Presets, FilesThatHoldNoStateOfThisProcessorLoadNothing)
{
    // Builds 50000 nested open tags that are never closed. Load must simply return false on input
    // this deep.
    std::string deep;
    for (int i = 0; i < 50000; ++i)
        deep += "<TamberloState>";
    // Malformed is truncated mid-tag, Foreign has a different root element, Empty has no content,
    // and Folder is a directory with the preset extension. "Missing" has no file at all.
    writeText(userFolder().getChildFile("Malformed.tbpreset"), "<TamberloState presetName=\"x\"><PARAM");
    writeText(userFolder().getChildFile("Foreign.tbpreset"), "<OtherSynth presetName=\"x\"/>");
    writeText(userFolder().getChildFile("Empty.tbpreset"), "");
    writeText(userFolder().getChildFile("Deep.tbpreset"), juce::String(deep));
    userFolder().getChildFile("Folder.tbpreset").createDirectory();

    TamberloProcessor processor;
    processor.presetName = "Kept";
    const auto version = processor.stateVersion.load();
    for (const char* name : { "Missing", "Malformed", "Foreign", "Empty", "Deep", "Folder" })
    {
        // Every failure leaves no undo step, the name "Kept", and the version unchanged.
        EXPECT_FALSE(processor.loadPreset(name)) << name;
        EXPECT_TRUE(processor.undoStack.isEmpty()) << name;
        EXPECT_EQ(processor.presetName, "Kept") << name;
        EXPECT_EQ(processor.stateVersion.load(), version) << name;
    }
}

TEST_F(Presets, DefaultPresetInAnyFolderAndLetterCaseLoadsAtConstruction)
{
    TamberloProcessor writer;
    // Only "Sub/DEFAULT" and "Zed/default" have a last part equal to "default" when case is
    // ignored. "defaults" and "mydefault" merely contain the word. The test expects "Sub/DEFAULT",
    // which sorts before "Zed/default", and its length of 1234.
    const std::pair<const char*, float> presets[] = {
        { "defaults", 100.0f }, { "mydefault", 200.0f }, { "Sub/DEFAULT", 1234.0f }, { "Zed/default", 300.0f }
    };
    for (const auto& [name, length] : presets)
    {
        writer.setParameterValue(ParamIDs::length, length);
        ASSERT_TRUE(writer.savePreset(name));
    }

    TamberloProcessor processor;
    EXPECT_EQ(processor.presetName, "Sub/DEFAULT");
    EXPECT_NEAR(processor.readParameters().length, 1234.0f, 0.05f);
    // A default preset loaded during construction creates no undo step.
    EXPECT_TRUE(processor.undoStack.isEmpty());
}

TEST_F(PresetFolders, ListingSortsIgnoringCaseAndAddsFactoryNamesTheUserLacks)
{
    const auto user = root.getChildFile("user");
    const auto factory = root.getChildFile("factory");
    // The user folder holds beta, Bass/Deep, Loud (with a capitalised extension) and a .txt file
    // that is not a preset. The factory folder holds alpha, beta and BETA.
    for (const char* path :
         { "user/beta.tbpreset", "user/Bass/Deep.tbpreset", "user/Loud.TBPRESET", "user/notes.txt",
           "factory/alpha.tbpreset", "factory/beta.tbpreset", "factory/BETA.tbpreset" })
        writeText(root.getChildFile(path), "<TamberloState/>");

    const auto names = listPresetsIn(user, factory);
    // The five names are alpha (factory only), Bass/Deep, beta, BETA and Loud. The factory's
    // "beta" is not listed twice because the user already has it. beta and BETA are equal when
    // case is ignored, so either order is accepted.
    ASSERT_EQ(names.size(), 5);
    EXPECT_EQ(names[0], "alpha");
    EXPECT_EQ(names[1], "Bass/Deep");
    EXPECT_TRUE((names[2] == "beta" && names[3] == "BETA") || (names[2] == "BETA" && names[3] == "beta"));
    EXPECT_EQ(names[4], "Loud");

    // With no factory folder, the user's three presets remain; the .txt file is never listed. A
    // missing user folder plus an empty factory File gives an empty list.
    EXPECT_EQ(listPresetsIn(user, root.getChildFile("missing")).size(), 3);
    EXPECT_TRUE(listPresetsIn(root.getChildFile("missing"), juce::File()).isEmpty());
    // The ";" separated patterns match regardless of case, so "*.TBPRESET" also takes the two
    // lower-case presets. That gives 4: beta, Bass/Deep, Loud and notes.txt.
    EXPECT_EQ(listFilesRecursive(user, "*.txt;*.TBPRESET").size(), 4);
}

TEST_F(PresetFolders, UserFileWinsOverTheFactoryFile)
{
    const auto user = root.getChildFile("user");
    const auto factory = root.getChildFile("factory");
    writeText(user.getChildFile("Both.tbpreset"), "<TamberloState/>");
    writeText(factory.getChildFile("Both.tbpreset"), "<TamberloState/>");
    writeText(factory.getChildFile("Kits/Factory.tbpreset"), "<TamberloState/>");

    // A name present in both folders resolves to the user's file.
    EXPECT_EQ(resolvePresetFileIn("Both", user, factory), user.getChildFile("Both.tbpreset"));
    EXPECT_EQ(resolvePresetFileIn("Kits/Factory", user, factory),
              factory.getChildFile("Kits/Factory.tbpreset"));
    // A name found in neither folder resolves to the user-folder path, where a save would put it.
    EXPECT_EQ(resolvePresetFileIn("Nowhere", user, factory), user.getChildFile("Nowhere.tbpreset"));
    // Here the factory folder is passed as the user folder. "../user/Both" is refused with an
    // empty File, even though root/user/Both.tbpreset exists.
    EXPECT_EQ(resolvePresetFileIn("../user/Both", root.getChildFile("factory"), factory), juce::File());
}

TEST_F(PresetFolders, LegacyFolderIsMovedInWhenTheUserFolderIsMissing)
{
    writeText(root.getChildFile("Tamberlo/Old.tbpreset"), "<TamberloState/>");
    // No user folder exists yet, so the legacy folder is moved whole and takes the user folder's
    // name.
    const auto user = prepareUserPresetFolder(root);

    EXPECT_EQ(user, root.getChildFile("Vellmor"));
    EXPECT_FALSE(root.getChildFile("Tamberlo").exists());
    EXPECT_EQ(listPresetsIn(user, juce::File()), juce::StringArray("Old"));
}

TEST_F(PresetFolders, LegacyFolderBroughtOverKeepsEveryUserFile)
{
    writeText(root.getChildFile("Tamberlo/Old.tbpreset"), "<TamberloState/>");
    writeText(root.getChildFile("Tamberlo/Clicks/theirs.wav"), "legacy click");
    writeText(root.getChildFile("Tamberlo/Clicks/same.wav"), "legacy version");
    writeText(root.getChildFile("Vellmor/Clicks/mine.wav"), "user click");
    writeText(root.getChildFile("Vellmor/Clicks/same.wav"), "user version");
    writeText(root.getChildFile("Vellmor/notes.txt"), "user notes");

    // The user folder exists but holds no preset, so the legacy content is carried over item by
    // item. Where a name clashes, the user's file is kept.
    const auto user = prepareUserPresetFolder(root);

    EXPECT_EQ(listPresetsIn(user, juce::File()), juce::StringArray("Old"));
    EXPECT_EQ(user.getChildFile("Clicks/mine.wav").loadFileAsString(), "user click");
    EXPECT_EQ(user.getChildFile("Clicks/same.wav").loadFileAsString(), "user version");
    EXPECT_EQ(user.getChildFile("Clicks/theirs.wav").loadFileAsString(), "legacy click");
    EXPECT_EQ(user.getChildFile("notes.txt").loadFileAsString(), "user notes");

    // The one legacy file whose name was taken stays where it was, so nothing is lost.
    EXPECT_EQ(root.getChildFile("Tamberlo/Clicks/same.wav").loadFileAsString(), "legacy version");
    // A carried file is moved, not copied, so it no longer remains in the legacy folder.
    EXPECT_FALSE(root.getChildFile("Tamberlo/Old.tbpreset").exists());
}

TEST_F(PresetFolders, LegacyFolderIsLeftAloneOnceTheUserHasPresets)
{
    writeText(root.getChildFile("Tamberlo/Old.tbpreset"), "<TamberloState/>");
    writeText(root.getChildFile("Vellmor/New.tbpreset"), "<TamberloState/>");

    // The user folder already holds a preset, so nothing is carried over and the legacy file
    // stays.
    const auto user = prepareUserPresetFolder(root);
    EXPECT_EQ(listPresetsIn(user, juce::File()), juce::StringArray("New"));
    EXPECT_TRUE(root.getChildFile("Tamberlo/Old.tbpreset").existsAsFile());
}

TEST(PresetNames, SafeNamesStayInsideTheirFolder)
{
    // Dots are allowed inside a part ("a..b", ".hidden", "Kick 1.5"), and a backslash counts as a
    // separator.
    for (const char* name : { "Deep", "Bass/Deep", "Bass\\Deep", "a..b", ".hidden", "Kick 1.5" })
        EXPECT_TRUE(isSafePresetName(name)) << name;
    // Refused names include a part that is exactly "..", or "." once trimmed, an empty last part,
    // a leading separator, a bare "~" and a drive prefix.
    for (const char* name : { "", "..", "a/../b", "/abs", "\\abs", "~", "D:x", "x/", "a/./b", "a/ . /b" })
        EXPECT_FALSE(isSafePresetName(name)) << name;
    // With no folder, the result is an empty File rather than a path relative to the working
    // directory.
    EXPECT_EQ(presetFileIn(juce::File(), "Deep"), juce::File());
}

TEST(PresetNames, ProblemsAreSaidInWordsAndUsableNamesHaveNone)
{
    // An empty problem string means the name can be used. Each refused name maps to one message
    // naming the rule it breaks.
    const std::pair<const char*, const char*> cases[] = {
        { "Deep", "" },
        { "  Bass\\Deep ", "" },
        { "", "Type a name for the preset." },
        { "   ", "Type a name for the preset." },
        { "Bass/", "Add a name after the last \"/\"." },
        { "../Out", "Use Name or Folder/Name, without \"..\", \"~\" or a leading \"/\"." },
        { "/abs", "Use Name or Folder/Name, without \"..\", \"~\" or a leading \"/\"." },
        { "~/x", "Use Name or Folder/Name, without \"..\", \"~\" or a leading \"/\"." },
        { "C:x", "Leave out \":\": file names on Windows cannot hold < > : \" | ? *" },
    };
    for (const auto& [name, problem] : cases)
        EXPECT_EQ(presetNameProblem(name), problem) << name;
    EXPECT_EQ(cleanPresetName("  Bass\\Deep "), "Bass/Deep");
}

TEST_F(PresetFolders, EveryListedNameResolvesToAFileThatExistsWhateverTheExtensionsLetterCase)
{
    const auto user = root.getChildFile("user");
    const auto factory = root.getChildFile("factory");
    // Covers extensions in three letter cases, two spellings of "Both", and a ".bak" file that
    // must not count as a preset.
    for (const auto* path : { "Upper.TBPRESET", "Mixed.TbPreset", "Kits/Low.tbpreset", "Both.TBPRESET",
                              "Both.tbpreset", "Upper.tbpreset.bak" })
        writeText(user.getChildFile(path), "<TamberloState/>");
    writeText(factory.getChildFile("Kits/Factory.TBPRESET"), "<TamberloState/>");

    const auto names = listPresetsIn(user, factory);
    // Where names ignore letter case (Windows), the two "Both" files are one.
    auto expected = juce::StringArray("Both", "Both", "Kits/Factory", "Kits/Low", "Mixed", "Upper");
    if (!juce::File::areFileNamesCaseSensitive())
        expected.remove(0);
    EXPECT_EQ(names, expected);
    // Each listed name, whatever its extension's case, must resolve to a file that exists.
    for (const auto& name : names)
        EXPECT_TRUE(resolvePresetFileIn(name, user, factory).existsAsFile()) << name;

    // The exact spelling first; then the one listed.
    EXPECT_EQ(resolvePresetFileIn("Both", user, factory), user.getChildFile("Both.tbpreset"));
    // Only "Upper.TBPRESET" exists, so the lookup falls back to that spelling.
    EXPECT_EQ(resolvePresetFileIn("Upper", user, factory), user.getChildFile("Upper.TBPRESET"));
    EXPECT_EQ(resolvePresetFileIn("Kits/Factory", user, factory), factory.getChildFile("Kits/Factory.TBPRESET"));
    // Only the extension's letter case is free: the name itself counts exactly.
    EXPECT_EQ(existingPresetFileIn(user, "upper").existsAsFile(), !juce::File::areFileNamesCaseSensitive());
    EXPECT_EQ(existingPresetFileIn(user, "Nowhere"), juce::File());
    // A ".." part is refused even when it would lead back to the same folder.
    EXPECT_EQ(existingPresetFileIn(user, "../user/Upper"), juce::File());
}

TEST_F(Presets, APresetListedWithItsExtensionInCapitalsLoadsAndIsReplacedInPlace)
{
    TamberloProcessor processor;
    processor.setParameterValue(ParamIDs::length, 210.0f);
    ASSERT_TRUE(processor.savePreset("Upper"));
    // Written anew under the new name: Wine takes a rename that changes only the letter case as a
    // rename onto the file itself, which changes nothing.
    const auto lower = userFolder().getChildFile("Upper.tbpreset");
    const auto text = lower.loadFileAsString();
    ASSERT_TRUE(lower.deleteFile());
    // Leaves the preset only under the capitalised extension, with the same content.
    ASSERT_TRUE(userFolder().getChildFile("Upper.TBPRESET").replaceWithText(text, false, false, "\n"));

    processor.setParameterValue(ParamIDs::length, 640.0f);
    // The load finds the capitalised file and restores length 210.
    ASSERT_TRUE(processor.loadPreset("Upper"));
    EXPECT_NEAR(processor.readParameters().length, 210.0f, 0.01f);

    processor.setParameterValue(ParamIDs::length, 333.0f);
    // The save must overwrite "Upper.TBPRESET" in place rather than add "Upper.tbpreset" beside
    // it. The file list below proves that only the capitalised file remains.
    ASSERT_TRUE(processor.savePreset("Upper"));
    EXPECT_EQ(processor.listPresets(), juce::StringArray("Upper"));
    juce::StringArray fileNames;
    for (const auto& file : userFolder().findChildFiles(juce::File::findFiles, false))
        fileNames.add(file.getFileName());
    EXPECT_EQ(fileNames, juce::StringArray("Upper.TBPRESET"));
    processor.setParameterValue(ParamIDs::length, 640.0f);
    ASSERT_TRUE(processor.loadPreset("Upper"));
    EXPECT_NEAR(processor.readParameters().length, 333.0f, 0.01f);
}

// A name is saved with the white space around each part trimmed, or refused, before anything is
// created, for the rule it breaks. Windows' rules hold on every platform, so that a preset folder
// made on one machine can be read on any other.
TEST_F(Presets, NamesAreSavedWithTrimmedPartsOrRefusedForTheRuleTheyBreak)
{
    struct Case
    {
        const char* typed; // UTF-8
        const char* savedAs;
        const char* problem;
    };
    // Empty parts between separators are dropped ("Kits / / Round" becomes "Kits/Round"). COM10
    // and Console are accepted, while "con.old" and "Lpt9 .x" are refused, so a device name counts
    // before a dot even with spaces in between. Problem strings are prefixes, matched with
    // startsWith further down.
    const Case cases[] = {
        { "Kick 01", "Kick 01", nullptr },
        { "Bass/Deep", "Bass/Deep", nullptr },
        { "  Bass / Sub ", "Bass/Sub", nullptr },
        { "Kits \\  Low", "Kits/Low", nullptr },
        { "Kits / / Round", "Kits/Round", nullptr },
        { "Sub.2", "Sub.2", nullptr },
        { "Größe/Pauke für Café", "Größe/Pauke für Café", nullptr },
        { "Бочка/Низ", "Бочка/Низ", nullptr },
        { "太鼓 1", "太鼓 1", nullptr },
        { "COM10", "COM10", nullptr },
        { "Console/Nullify", "Console/Nullify", nullptr },
        { "Kick?", nullptr, "Leave out \"?\": file names on Windows cannot hold < > : \" | ? *" },
        { "Bass<Deep", nullptr, "Leave out \"<\"" },
        { "Bass>Deep", nullptr, "Leave out \">\"" },
        { "Bass:Deep", nullptr, "Leave out \":\"" },
        { "Say \"Hi\"", nullptr, "Leave out \"\"\"" },
        { "Bass|Deep", nullptr, "Leave out \"|\"" },
        { "Kits*/Deep", nullptr, "Leave out \"*\"" },
        { "Kick\x01One", nullptr, "Leave out control characters" },
        { "Bass\x1fOne/Deep", nullptr, "Leave out control characters" },
        { "Sub.", nullptr, "End \"Sub.\" without a dot or a space: Windows drops them." },
        { "Bass./Deep", nullptr, "End \"Bass.\" without" },
        { "Bass/Deep. . .", nullptr, "End \"Deep. . .\" without" },
        { "CON", nullptr, "\"CON\" is a device name on Windows and cannot name a file." },
        { "con.old", nullptr, "\"con.old\" is a device name" },
        { "PRN", nullptr, "\"PRN\" is a device name" },
        { "Bass/aux", nullptr, "\"aux\" is a device name" },
        { "NUL/Deep", nullptr, "\"NUL\" is a device name" },
        { "COM1", nullptr, "\"COM1\" is a device name" },
        { "Lpt9 .x", nullptr, "\"Lpt9 .x\" is a device name" },
        { "COM\xc2\xb9", nullptr, "\"COM\xc2\xb9\" is a device name" },
        { "../Deep", nullptr, "Use Name or Folder/Name" },
        { "Bass/ ", nullptr, "Add a name after the last \"/\"." },
    };

    TamberloProcessor processor;
    processor.presetName = "Before";
    for (const auto& c : cases)
    {
        const auto typed = juce::String::fromUTF8(c.typed);
        // Takes a snapshot of the folder before each attempt, to show that a refused name creates
        // nothing, not even its category folder.
        const auto before = everythingIn(userFolder());
        const auto saved = processor.savePreset(typed);
        if (c.savedAs != nullptr)
        {
            const auto expected = juce::String::fromUTF8(c.savedAs);
            ASSERT_TRUE(saved.wasOk()) << c.typed << ": " << saved.getErrorMessage();
            EXPECT_EQ(processor.presetName, expected) << c.typed;
            EXPECT_TRUE(processor.listPresets().contains(expected)) << c.typed;
            EXPECT_TRUE(processor.loadPreset(expected)) << c.typed;
            // Resets the name so that later refused cases can check it stays "Before".
            processor.presetName = "Before";
        }
        else
        {
            EXPECT_TRUE(saved.getErrorMessage().startsWith(juce::String::fromUTF8(c.problem)))
                << c.typed << ": " << saved.getErrorMessage();
            // The save's error message is exactly what presetNameProblem reports for the same
            // typed text.
            EXPECT_EQ(presetNameProblem(typed), saved.getErrorMessage()) << c.typed;
            EXPECT_EQ(processor.presetName, "Before") << c.typed;
            EXPECT_EQ(everythingIn(userFolder()), before) << c.typed;
        }
    }
}

TEST_F(Presets, ANameTooLongForTheFileSystemIsRefusedBeforeAnythingIsCreated)
{
    const auto letters = [](int count) { return juce::String::repeatedString("k", count); };
    // The longest name the file system takes, with the temporary name it is first written under.
    int longest = 0;
    // Grows the name one letter at a time until it no longer fits. The cap of 300 stops the loop
    // on a file system with no limit.
    while (longest < 300 && presetFileNameFits(userFolder(), letters(longest + 1)))
        ++longest;
#if !JUCE_WINDOWS
    // 255 minus 5 for "_temp", 8 hex digits and 9 for ".tbpreset" leaves 255 - 22 = 233.
    EXPECT_EQ(longest, 233) << "255 bytes less \"_temp\", 8 hex digits and \".tbpreset\"";
#endif
    TamberloProcessor processor;
    ASSERT_TRUE(processor.savePreset(letters(longest)).wasOk());

    // Tries 250 letters, one letter past the limit, and a 256-letter folder part followed by a
    // short name. Each must be refused with the same message.
    for (const auto& name : { letters(250), letters(longest + 1), juce::String::repeatedString("f", 256) + "/Deep" })
    {
        const auto before = everythingIn(userFolder());
        const auto saved = processor.savePreset(name);
        EXPECT_EQ(saved.getErrorMessage(), "The name is too long for the file system. Use a shorter one.")
            << name.length();
        // The name is still the one from the last successful save.
        EXPECT_EQ(processor.presetName, letters(longest)) << name.length();
        EXPECT_EQ(everythingIn(userFolder()), before) << name.length();
    }
}

// A preset that cannot be replaced is kept, and the reason names it rather than the folder; a
// folder that takes no file is named as the reason. Made so for the superuser too, who may write
// any file that is merely marked read-only.
TEST_F(Presets, AFailedSaveSaysWhetherThePresetFileOrItsFolderStoodInTheWay)
{
    TamberloProcessor processor;
    processor.setParameterValue(ParamIDs::length, 150.0f);
    ASSERT_TRUE(processor.savePreset("Locked/Old"));
    ASSERT_TRUE(processor.savePreset("Held"));
    const auto held = userFolder().getChildFile("Held.tbpreset");
    // The file's text is kept to show that each failed save leaves it untouched. The length is
    // changed so that the final successful save is seen to change the file.
    const auto heldText = held.loadFileAsString();
    processor.setParameterValue(ParamIDs::length, 450.0f);

    const juce::String fileReason = "Could not replace the preset file. It may be read-only or in use.";
    const juce::String folderReason = "Could not write the preset file. Can the preset folder be written?";
    struct Case
    {
        const char* what;
        const char* name;
        // Returns a guard whose destruction removes the blocking condition, or nullptr when that
        // condition cannot be set up on this machine.
        std::function<std::shared_ptr<void>()> hold; // nullptr where it cannot be made here
        juce::String reason;
    };
    const Case cases[] = {
#if JUCE_WINDOWS
        { "a read-only preset", "Held",
          [&]() -> std::shared_ptr<void>
          {
              // The read-only mark is undone by the shared_ptr's deleter. It runs the stored
              // function and then frees it when the guard goes out of scope at the end of the loop
              // pass.
              if (!held.setReadOnly(true))
                  return nullptr;
              // Undone when the case lets go of it.
              return std::shared_ptr<void>(new std::function<void()>([&] { held.setReadOnly(false); }),
                                           [](std::function<void()>* undo)
                                           {
                                               (*undo)();
                                               delete undo;
                                           });
          },
          fileReason },
        { "a preset another program holds open", "Held",
          [&]() -> std::shared_ptr<void>
          {
              auto inUse = std::make_shared<test_environment::ScopedFileInUse>(held);
              return inUse->isOpen() ? inUse : nullptr;
          },
          fileReason },
#else
        { "a preset nobody may change", "Held",
          [&]() -> std::shared_ptr<void>
          {
              // isSet is false when the immutable mark could not be applied. The case is then
              // reported as not made instead of being tried.
              auto mark = std::make_shared<test_environment::ScopedImmutable>(held);
              return mark->isSet() ? mark : nullptr;
          },
          fileReason },
        { "a folder nobody may add to", "Locked/New",
          [&]() -> std::shared_ptr<void>
          {
              // Making the Locked folder immutable stops "New" being added to it. The reason must
              // then name the folder, not the file.
              auto mark = std::make_shared<test_environment::ScopedImmutable>(userFolder().getChildFile("Locked"));
              return mark->isSet() ? mark : nullptr;
          },
          folderReason },
#endif
    };

    juce::StringArray tried, notMade;
    for (const auto& c : cases)
    {
        // The guard is held until the end of this pass, so the condition stays in place during the
        // save.
        const auto guard = c.hold();
        (guard != nullptr ? tried : notMade).add(c.what);
        if (guard == nullptr)
            continue;
        const auto saved = processor.savePreset(c.name);
        EXPECT_EQ(saved.getErrorMessage(), c.reason) << c.what;
        // The name stays "Held", from the last successful save.
        EXPECT_EQ(processor.presetName, "Held") << c.what;
        EXPECT_EQ(held.loadFileAsString(), heldText) << c.what;
        // Wine's own replace call leaves empty files of its own ("rf*.tmp") when it fails.
        EXPECT_EQ(userFolder().findChildFiles(juce::File::findFiles, true, "*.tbpreset").size(), 2) << c.what;
    }
    // Skips the test when no case could be set up at all. If only some could, the next check fails
    // and names the ones that were not made.
    if (tried.isEmpty())
        GTEST_SKIP() << "marking a file immutable takes the superuser on a file system that keeps the mark";
    EXPECT_TRUE(notMade.isEmpty()) << "not made: " << notMade.joinIntoString(", ");

    // Once the guards are gone, the same save succeeds and changes the file.
    ASSERT_TRUE(processor.savePreset("Held").wasOk());
    EXPECT_NE(held.loadFileAsString(), heldText);
}

// A legacy folder whose content is carried over item by item (its move failed, or the user folder
// was in the way) carries every item it can: one that can be neither moved nor copied stays
// behind on its own and hides nothing else.
TEST_F(PresetFolders, LegacyContentGoesOverPastAnItemThatCannotBeCarried)
{
    const auto legacy = root.getChildFile("Tamberlo");
    const auto user = root.getChildFile("Vellmor");
    const auto held = legacy.getChildFile("Held.tbpreset");

    struct Case
    {
        const char* what;
        bool userFolderInTheWay;
    };
    // In one case a user folder already exists, so the legacy folder cannot simply take its name.
    // In the other, the legacy folder itself is kept from moving.
    for (const auto& c : { Case { "the user folder is in the way", true }, Case { "the whole move failed", false } })
    {
        // Both folders are rebuilt for each case, so the first case leaves nothing behind for the
        // second.
        legacy.deleteRecursively();
        user.deleteRecursively();
        for (const char* path : { "A.tbpreset", "Kits/B.tbpreset", "Kits/Deep/C.tbpreset" })
            writeText(legacy.getChildFile(path), "<TamberloState/>");
        writeText(legacy.getChildFile("Clicks/theirs.wav"), "legacy click");
        if (c.userFolderInTheWay)
            writeText(user.getChildFile("Clicks/mine.wav"), "user click");

        // Files go over before folders, so the held file comes before most of the rest.
#if JUCE_WINDOWS
        // A file another program holds open can be neither moved nor copied, and keeps its folder
        // from moving. Wine moves the folder all the same, so there the folder is held open too.
        writeText(held, "<TamberloState/>");
        // Holds Held open for the whole case.
        test_environment::ScopedFileInUse inUse(held, true);
        ASSERT_TRUE(inUse.isOpen()) << c.what;
        std::optional<test_environment::ScopedFileInUse> folderInUse;
        if (!c.userFolderInTheWay)
            ASSERT_TRUE(folderInUse.emplace(legacy).isOpen()) << c.what;
#else
        // A link to nowhere can be neither moved nor copied; an immutable folder cannot be moved.
        ASSERT_TRUE(juce::File("nowhere").createSymbolicLink(held, true)) << c.what;
        std::optional<test_environment::ScopedImmutable> immovable;
        if (!c.userFolderInTheWay)
        {
            // Marks the legacy folder immutable, so it cannot be moved and no entry can be removed
            // from it.
            immovable.emplace(legacy);
            if (!immovable->isSet())
                GTEST_SKIP() << c.what << ": marking a folder immutable takes the superuser on a file system "
                                          "that keeps the mark";
        }
#endif
        const auto legacyBefore = everythingIn(legacy);

        // Both cases still return the user folder, holding every preset that could be carried.
        EXPECT_EQ(prepareUserPresetFolder(root), user) << c.what;
        EXPECT_EQ(listPresetsIn(user, juce::File()), juce::StringArray("A", "Kits/B", "Kits/Deep/C")) << c.what;
        EXPECT_EQ(user.getChildFile("Clicks/theirs.wav").loadFileAsString(), "legacy click") << c.what;
        if (c.userFolderInTheWay)
        {
            EXPECT_EQ(user.getChildFile("Clicks/mine.wav").loadFileAsString(), "user click") << c.what;
            // Everything except the held file left the legacy folder, including the folders that
            // were emptied along the way.
            EXPECT_EQ(everythingIn(legacy), juce::StringArray("Held.tbpreset")) << c.what;
        }
        else
        {
            // Because entries of the legacy folder cannot be removed, its items arrive in the user
            // folder as copies and the legacy folder keeps all of them.
            EXPECT_EQ(everythingIn(legacy), legacyBefore) << c.what << ": the legacy folder stays as it was";
        }
    }
}
