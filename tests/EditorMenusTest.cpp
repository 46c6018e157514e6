#include "ClickFixtures.h"
#include "MenuTestHelpers.h"
#include "WindowTestSupport.h"
#include "tests/EditorFixtures.h"
#include "editor/controls/SavePanel.h"
#include "editor/window/TamberloEditor.h"
#include "engine/files/AudioFileWriting.h"
#include "engine/files/ClickLibrary.h"
#include "engine/files/Presets.h"
#include "engine/files/StateXml.h"
#include "engine/processor/TamberloProcessor.h"
#include "tests/ThreadCounters.h"

#include <gtest/gtest.h>

#include <functional>

using menu_testing::Entries;
using menu_testing::walk;

namespace
{
void pumpMessages(int milliseconds = 30)
{
    juce::MessageManager::getInstance()->runDispatchLoopUntil(milliseconds);
}

// A window on a processor whose user preset folder (with its Clicks folder) starts and ends empty.
// Showing a folder only reaches a stand-in opener.
class EditorMenus : public ::testing::Test
{
protected:
    void SetUp() override
    {
        wipeUserFolder();
        processor = std::make_unique<TamberloProcessor>();
    }

    void TearDown() override
    {
        editor.reset();
        processor.reset();
        pumpMessages();
        wipeUserFolder();
    }

    static void wipeUserFolder()
    {
        const auto folder = getUserPresetFolder();
        const auto home = juce::File::getSpecialLocation(juce::File::userHomeDirectory);
        ASSERT_TRUE(folder.isAChildOf(home) && home.getFullPathName().contains("scratch"))
            << "tests must only touch the scratch home";
        folder.deleteRecursively();
        folder.createDirectory();
    }

    // Presets that differ in their length, 100 ms, 110 ms and so on in the order given.
    void savePresets(std::initializer_list<const char*> names)
    {
        float length = 100.0f;
        for (const auto* name : names)
        {
            processor->setParameterValue(ParamIDs::length, length);
            ASSERT_TRUE(processor->savePreset(name)) << name;
            length += 10.0f;
        }
    }

    void writeUserClicks(std::initializer_list<const char*> relativePaths)
    {
        for (const auto* path : relativePaths)
            writeWav(getClicksFolder().getChildFile(path));
    }

    // A short click in the format its extension names.
    static void writeWav(const juce::File& file)
    {
        file.getParentDirectory().createDirectory();
        if (file.hasFileExtension(".aiff"))
        {
            juce::AiffAudioFormat aiff;
            EXPECT_TRUE(writeAudioFile(aiff, file, click_fixtures::decayingTone(1, 441, 0.5f), 44100.0, 16));
            return;
        }
        click_fixtures::RawWav wav;
        wav.data = click_fixtures::pcm16(441, 1);
        wav.writeTo(file);
    }

    void openEditor() { editor = std::make_unique<TamberloEditor>(*processor); }

    float length() const { return processor->readParameters().length; }

    // Picks a menu entry as the user does: the box reports the change.
    static void choose(juce::ComboBox& box, int id) { box.setSelectedId(id, juce::sendNotificationSync); }

    menu_testing::StandInOpener opener;
    std::unique_ptr<TamberloProcessor> processor;
    std::unique_ptr<TamberloEditor> editor;
};

const Entries presetEntries{
    "1 Air", "2 Punchy", "# BASS", "3 Deep", "4 Warm", "---", "9000 Show presets folder..."
};
} // namespace

TEST_F(EditorMenus, PresetBoxListsTheUserPresetsAndShowsTheCurrentOne)
{
    savePresets({ "Air", "Bass/Deep", "Bass/Warm", "Punchy" });
    openEditor();

    EXPECT_EQ(walk(editor->presetBox), presetEntries);
    EXPECT_EQ(editor->presetNames, juce::StringArray("Air", "Punchy", "Bass/Deep", "Bass/Warm"));
    EXPECT_EQ(editor->presetBox.getSelectedId(), 2);
    EXPECT_EQ(editor->findPresetItemId("Bass/Warm"), 4);
    EXPECT_EQ(editor->findPresetItemId("Warm"), 0);

    processor->resetToInitPatch();
    editor->rebuildPresetMenu();
    EXPECT_EQ(editor->presetBox.getSelectedId(), 0);
    EXPECT_EQ(editor->presetBox.getText(), "");
    EXPECT_EQ(editor->presetBox.getTextWhenNothingSelected(), "Preset");
}

TEST_F(EditorMenus, ChoosingAPresetLoadsItAndShowFolderComesBackToTheCurrentOne)
{
    savePresets({ "Air", "Bass/Deep", "Bass/Warm", "Punchy" });
    openEditor();

    choose(editor->presetBox, 3);
    EXPECT_EQ(processor->presetName, "Bass/Deep");
    EXPECT_NEAR(length(), 110.0f, 0.01f);

    // The entry already shown: the box reports no change, so nothing is loaded again.
    processor->setParameterValue(ParamIDs::length, 500.0f);
    choose(editor->presetBox, 3);
    EXPECT_NEAR(length(), 500.0f, 0.01f);

    choose(editor->presetBox, 9000);
    EXPECT_EQ(opener.waitForRecord(), "1\n" + getUserPresetFolder().getFullPathName() + "\n");
    EXPECT_EQ(editor->presetBox.getSelectedId(), 3);
    EXPECT_EQ(processor->presetName, "Bass/Deep");
}

TEST_F(EditorMenus, PresetArrowsStepInMenuOrderAndWrap)
{
    savePresets({ "Air", "Bass/Deep", "Bass/Warm", "Punchy" });
    openEditor();

    struct Step
    {
        juce::TextButton& button;
        const char* expected;
    };
    const Step steps[] = {
        { editor->nextPresetButton, "Bass/Deep" }, // from Punchy, the last saved
        { editor->nextPresetButton, "Bass/Warm" },
        { editor->nextPresetButton, "Air" }, // the last wraps to the first
        { editor->prevPresetButton, "Bass/Warm" },
    };
    for (const auto& step : steps)
    {
        step.button.onClick();
        EXPECT_EQ(processor->presetName, step.expected);
    }
    EXPECT_NEAR(length(), 120.0f, 0.01f);

    processor->resetToInitPatch(); // the current preset is no longer one of the list
    editor->prevPresetButton.onClick();
    EXPECT_EQ(processor->presetName, "Bass/Warm");
    processor->presetName = "Gone/Preset";
    editor->nextPresetButton.onClick();
    EXPECT_EQ(processor->presetName, "Air");
}

TEST_F(EditorMenus, WithoutPresetsTheBoxOffersTheFolderAndTheArrowsDoNothing)
{
    openEditor();
    EXPECT_EQ(walk(editor->presetBox), Entries{ "9000 Show presets folder..." });

    const auto undoDepth = processor->undoStack.size();
    editor->nextPresetButton.onClick();
    editor->prevPresetButton.onClick();
    EXPECT_EQ(processor->presetName, "");
    EXPECT_EQ(processor->undoStack.size(), undoDepth);
}

TEST_F(EditorMenus, ClickBoxListsBuiltInFactoryAndUserClicksAndLoadsTheChosenOne)
{
    writeUserClicks({ "Kick A.wav", "Sub/One.wav", "Zap.wav" });
    openEditor();

    Entries expected{ "1 Built-in click", "# FACTORY" };
    for (int i = 1; i <= 11; ++i)
        expected.push_back(std::to_string(99 + i) + " Click " + std::to_string(i));
    for (const auto* entry : { "# USER", "1000 Kick A", "1001 Zap", "# SUB", "1002 One", "---",
                               "9001 Load file...", "9000 Show clicks folder..." })
        expected.push_back(entry);
    EXPECT_EQ(walk(editor->clickBox), expected);
    EXPECT_EQ(editor->clickBox.getSelectedId(), 1);

    const std::pair<int, const char*> choices[] = {
        { 103, "Click 4" }, { 1002, "Sub/One" }, { 1, "Built-in click" },
        { 1001, "Zap" },    { 110, "Click 11" },
    };
    for (const auto& [id, name] : choices)
    {
        choose(editor->clickBox, id);
        EXPECT_EQ(processor->getClickName(), name) << id;
    }

    choose(editor->clickBox, 9000);
    EXPECT_EQ(opener.waitForRecord(), "1\n" + getClicksFolder().getFullPathName() + "\n");
    EXPECT_EQ(editor->clickBox.getSelectedId(), 110);
    EXPECT_EQ(processor->getClickName(), "Click 11");
}

TEST_F(EditorMenus, ClickArrowsRunOverAllClicksAndWrapThroughTheBuiltInOne)
{
    writeUserClicks({ "Kick A.wav", "Sub/One.wav" });
    openEditor();

    struct Step
    {
        juce::TextButton& button;
        const char* expected;
    };
    const Step steps[] = {
        { editor->prevClickButton, "Sub/One" }, // from the built-in click back to the last entry
        { editor->nextClickButton, "Built-in click" },
        { editor->nextClickButton, "Click 1" },
        { editor->prevClickButton, "Built-in click" },
    };
    for (const auto& step : steps)
    {
        step.button.onClick();
        EXPECT_EQ(processor->getClickName(), step.expected);
    }

    ASSERT_TRUE(processor->loadFactoryClick("Click 11"));
    editor->nextClickButton.onClick();
    EXPECT_EQ(processor->getClickName(), "Kick A");

    // A file from elsewhere is not in the menu: forwards is the built-in click, backwards the last.
    const auto elsewhere = click_fixtures::freshFolder("elsewhere").getChildFile("Snare.wav");
    writeWav(elsewhere);
    for (const auto& [button, expected] :
         { std::pair{ &editor->nextClickButton, "Built-in click" }, { &editor->prevClickButton, "Sub/One" } })
    {
        ASSERT_TRUE(processor->loadClickFile(elsewhere));
        button->onClick();
        EXPECT_EQ(processor->getClickName(), expected);
    }
}

TEST_F(EditorMenus, PresetArrowsPassOverPresetsThatDoNotLoadAndStopWhereTheyBegan)
{
    savePresets({ "A Good", "D Upper", "E Good" }); // 100, 110, 120 ms
    const auto folder = getUserPresetFolder();
    ASSERT_TRUE(folder.getChildFile("D Upper.tbpreset").moveFileTo(folder.getChildFile("D Upper.TBPRESET")));
    ASSERT_TRUE(folder.getChildFile("B Broken.tbpreset").replaceWithText("not a preset"));
    ASSERT_TRUE(folder.getChildFile("C Wrong.tbpreset").replaceWithText("<OtherRoot length=\"1\"/>"));
    const auto good = folder.getChildFile("E Good.tbpreset").loadFileAsString();
    ASSERT_TRUE(folder.getChildFile(".tbpreset").replaceWithText(good));
    ASSERT_TRUE(processor->loadPreset("A Good"));
    openEditor();
    ASSERT_EQ(editor->presetNames, juce::StringArray("", "A Good", "B Broken", "C Wrong", "D Upper", "E Good"));

    struct Step
    {
        juce::TextButton& button;
        const char* expected;
        float length;
    };
    const Step steps[] = {
        { editor->nextPresetButton, "D Upper", 110.0f }, // over a broken file and one of another kind
        { editor->nextPresetButton, "E Good", 120.0f },
        { editor->nextPresetButton, "A Good", 100.0f },  // round past the hidden file
        { editor->prevPresetButton, "E Good", 120.0f },
        { editor->prevPresetButton, "D Upper", 110.0f }, // the extension in capitals loads too
        { editor->prevPresetButton, "A Good", 100.0f },
    };
    for (const auto& step : steps)
    {
        step.button.onClick();
        EXPECT_EQ(processor->presetName, step.expected);
        EXPECT_NEAR(length(), step.length, 0.01f) << step.expected;
    }

    // With nothing else that loads, a step changes nothing at all: the preset is not reloaded.
    for (const auto* name : { "D Upper.TBPRESET", "E Good.tbpreset" })
        ASSERT_TRUE(folder.getChildFile(name).deleteFile());
    editor->rebuildPresetMenu();
    processor->setParameterValue(ParamIDs::length, 500.0f);
    const auto undoDepth = processor->undoStack.size();
    for (auto* button : { &editor->nextPresetButton, &editor->prevPresetButton })
    {
        button->onClick();
        EXPECT_EQ(processor->presetName, "A Good");
        EXPECT_NEAR(length(), 500.0f, 0.01f);
        EXPECT_EQ(processor->undoStack.size(), undoDepth);
    }
}

// Where file names ignore letter case (Windows), "old one" saved over "Old One" keeps the file's
// spelling and takes the name the listing shows, so the menu ticks it and the arrow moves on to
// the next preset rather than loading the same one; where case counts, "old one" is a preset of
// its own.
TEST_F(EditorMenus, APresetSavedInOtherLetterCaseIsSelectedAndSteppedPast)
{
    savePresets({ "Bass/Old One", "Bass/Zed" }); // 100, 110 ms
    const auto folder = getUserPresetFolder();
    // Spelled with capitals on disk; written anew, as a rename that changes only the letter case
    // changes nothing under Wine.
    const auto lower = folder.getChildFile("Bass/Old One.tbpreset");
    const auto text = lower.loadFileAsString();
    ASSERT_TRUE(lower.deleteFile());
    ASSERT_TRUE(folder.getChildFile("Bass/Old One.TBPRESET").replaceWithText(text, false, false, "\n"));
    openEditor();
    processor->setParameterValue(ParamIDs::length, 333.0f);

    const bool caseCounts = juce::File::areFileNamesCaseSensitive();
    auto answer = editor->savePresetFromPanel("bass/old one", false);
    if (!caseCounts)
    {
        EXPECT_EQ(answer.kind, SaveAnswer::Kind::askToReplace);
        answer = editor->savePresetFromPanel("bass/old one", true);
    }
    ASSERT_EQ(answer.kind, SaveAnswer::Kind::saved) << answer.message;

    const juce::String saved = caseCounts ? "bass/old one" : "Bass/Old One";
    EXPECT_EQ(processor->presetName, saved);
    EXPECT_EQ(processor->getStateProperty(StateIDs::presetName).toString(), saved);
    const auto savedFile = existingPresetFileIn(folder, saved);
    EXPECT_EQ(savedFile.getFileName(), caseCounts ? "old one.tbpreset" : "Old One.TBPRESET");
    const auto savedXml = juce::parseXML(savedFile);
    ASSERT_NE(savedXml, nullptr);
    EXPECT_EQ(savedXml->getStringAttribute("presetName"), saved);
    EXPECT_EQ(listFilesRecursive(folder, "*").size(), caseCounts ? 3 : 2);

    EXPECT_NE(editor->presetBox.getSelectedId(), 0);
    EXPECT_EQ(editor->presetBox.getSelectedId(), editor->findPresetItemId(saved));

    editor->nextPresetButton.onClick();
    EXPECT_NE(processor->presetName, saved);
    if (!caseCounts)
    {
        EXPECT_EQ(processor->presetName, "Bass/Zed");
        EXPECT_NEAR(length(), 110.0f, 0.01f);
    }
}

TEST_F(EditorMenus, ClickArrowsPassOverClicksThatDoNotLoadAndReachUserClicksNamedLikeFactoryOnes)
{
    writeUserClicks({ "Click 1.wav", "Dup.wav", "Dup.aiff", "Good.wav", ".wav", "Sub/.wav" });
    ASSERT_TRUE(getClicksFolder().getChildFile("Empty.wav").create());
    ASSERT_TRUE(getClicksFolder().getChildFile("Text.wav").replaceWithText("not audio"));
    ASSERT_TRUE(processor->loadFactoryClick("Click 11"));
    openEditor();
    ASSERT_EQ(editor->userClicks.names, juce::StringArray("", "Click 1", "Dup", "Dup", "Empty", "Good", "Text", "Sub/"));

    using Origin = MenuContents::ClickOrigin;
    struct Step
    {
        juce::TextButton& button;
        const char* expected;
        Origin origin;
        int shownId;
    };
    // Two files of one name are two entries, in the order of their paths, each loading its own.
    const Step steps[] = {
        { editor->nextClickButton, "Click 1", Origin::clicksFolder, 1001 }, // the user's, past the factory range
        { editor->nextClickButton, "Dup", Origin::clicksFolder, 1002 },
        { editor->nextClickButton, "Dup", Origin::clicksFolder, 1003 },
        { editor->nextClickButton, "Good", Origin::clicksFolder, 1005 }, // over an empty file
        { editor->nextClickButton, "Built-in click", Origin::unrecorded, 1 }, // over a text file and hidden ones
        { editor->prevClickButton, "Good", Origin::clicksFolder, 1005 },
        { editor->prevClickButton, "Dup", Origin::clicksFolder, 1003 },
        { editor->prevClickButton, "Dup", Origin::clicksFolder, 1002 },
        { editor->prevClickButton, "Click 1", Origin::clicksFolder, 1001 },
        { editor->prevClickButton, "Click 11", Origin::factory, 110 },
        { editor->nextClickButton, "Click 1", Origin::clicksFolder, 1001 },
    };
    EXPECT_TRUE(editor->userClicks.paths[2].endsWith("Dup.aiff") && editor->userClicks.paths[3].endsWith("Dup.wav"));
    for (const auto& step : steps)
    {
        step.button.onClick();
        editor->timerCallback();
        EXPECT_EQ(processor->getClickName(), step.expected);
        EXPECT_EQ(editor->currentClick().origin, step.origin) << step.expected;
        EXPECT_EQ(editor->clickBox.getSelectedId(), step.shownId) << step.expected;
        if (step.origin == Origin::clicksFolder)
        {
            EXPECT_EQ(editor->currentClick().source, editor->userClicks.paths[step.shownId - 1000]) << step.expected;
        }
    }
}

// A menu entry and an arrow step load the very file the listing recorded for the entry and search
// no folder for it, so a step over many clicks that do not load costs the window little.
TEST_F(EditorMenus, ClickChoicesAndStepsLoadTheListedFileWithoutSearchingAFolder)
{
    writeUserClicks({ "Dup.aiff", "Dup.wav" });
    for (int i = 0; i < 300; ++i)
        ASSERT_TRUE(getClicksFolder()
                        .getChildFile("Broken " + juce::String(i % 3))
                        .getChildFile("Hit " + juce::String(i) + ".wav")
                        .create());
    openEditor();
    ASSERT_EQ(editor->userClicks.names.size(), 302);
    const auto aiff = getClicksFolder().getChildFile("Dup.aiff").getFullPathName();
    const auto wav = getClicksFolder().getChildFile("Dup.wav").getFullPathName();

    struct Case
    {
        const char* what;
        std::function<void()> act;
        juce::String loaded;
        int shownId;
    };
    const Case cases[] = {
        { "the second Dup chosen", [&] { choose(editor->clickBox, 1001); }, wav, 1001 },
        { "the first Dup chosen", [&] { choose(editor->clickBox, 1000); }, aiff, 1000 },
        { "a step on from the first Dup", [&] { editor->nextClickButton.onClick(); }, wav, 1001 },
        { "a step back from the built-in click over 300 clicks that do not load",
          [&]
          {
              processor->clearImportedTop();
              editor->timerCallback();
              editor->prevClickButton.onClick();
          },
          wav, 1001 },
    };
    for (const auto& c : cases)
    {
        ScopedThreadCounts counter;
        c.act();
        editor->timerCallback();
        EXPECT_EQ(editor->currentClick().source, c.loaded) << c.what;
        EXPECT_EQ(processor->getClickName(), "Dup") << c.what;
        EXPECT_EQ(editor->clickBox.getSelectedId(), c.shownId) << c.what;
        if (ScopedThreadCounts::countsLocksAndFolders())
        {
            EXPECT_EQ(counter.folderReads(), 0) << c.what;
        }
    }
}

TEST_F(EditorMenus, ChosenClickFileIsLoadedAndTheMenuRebuiltEvenWhenCancelled)
{
    writeUserClicks({ "Kick A.wav" });
    openEditor();
    const auto userFolderFile = getClicksFolder().getChildFile("Kits/Snap.wav");
    writeWav(userFolderFile);
    const auto elsewhere = click_fixtures::freshFolder("elsewhere").getChildFile("Rim.wav");
    writeWav(elsewhere);

    struct Case
    {
        const char* what;
        juce::File file;
        const char* clickName;
        int selectedId;
        const char* shownText;
    };
    const Case cases[] = {
        { "a file in the Clicks folder", userFolderFile, "Kits/Snap", 1001, "Snap" },
        { "a file elsewhere", elsewhere, "Rim", 0, "Rim" },
        { "a cancelled chooser", juce::File(), "Rim", 0, "Rim" },
        { "a file that is gone", elsewhere.getSiblingFile("Gone.wav"), "Rim", 0, "Rim" },
    };
    for (const auto& c : cases)
    {
        editor->clickBox.setSelectedId(9001, juce::dontSendNotification); // "Load file..." was chosen
        editor->loadChosenClickFile(c.file);
        EXPECT_EQ(processor->getClickName(), c.clickName) << c.what;
        EXPECT_EQ(editor->clickBox.getSelectedId(), c.selectedId) << c.what;
        EXPECT_EQ(editor->clickBox.getText(), c.shownText) << c.what;
    }
    EXPECT_TRUE(editor->userClicks.names.contains("Kits/Snap"));
}

//==== The save panel and the file chooser: windows on the desktop
//===================================================

namespace
{
// The save panel's box is a child of the window, drawn at its scale.
juce::CallOutBox* findOpenCallOutBox(juce::Component& editor)
{
    for (auto* child : editor.getChildren())
        if (auto* box = dynamic_cast<juce::CallOutBox*>(child); box != nullptr && box->isVisible())
            return box;
    return nullptr;
}

SavePanel* panelOf(juce::CallOutBox* box)
{
    return box == nullptr ? nullptr : dynamic_cast<SavePanel*>(box->getChildComponent(0));
}

class EditorWithDisplay : public EditorMenus
{
protected:
    void SetUp() override
    {
        if (!windowTestsCanRun())
            GTEST_SKIP() << "needs a display";
        EditorMenus::SetUp();
    }

    void TearDown() override
    {
        window.reset();
        EditorMenus::TearDown();
    }

    // The editor in a window of the desktop that has the focus, as the user's window has: a
    // call-out box closes itself while its program is in the background.
    void openEditor()
    {
        EditorMenus::openEditor();
        window = std::make_unique<editor_fixtures::HostWindow>(*editor);
    }

    // Opens the panel from the editor's SAVE button, as a click does.
    SavePanel* openPanel()
    {
        editor->saveButton.onClick();
        box = findOpenCallOutBox(*editor);
        return panelOf(box);
    }

    // Presses the panel's button (or Return in its name field) as the user does; the field's
    // Return arrives as a message of its own.
    void press(SavePanel& panel, bool withReturnKey = false)
    {
        if (withReturnKey)
            ASSERT_TRUE(panel.nameEditor.keyPressed(juce::KeyPress(juce::KeyPress::returnKey)));
        else
            panel.panelSaveButton.onClick();
        pumpMessages(60);
    }

    // Types into the name field: the panel hears of the edit as the field reports it.
    static void type(SavePanel& panel, const juce::String& name)
    {
        panel.nameEditor.setText(name, true);
        pumpMessages(60);
    }

    // Whether the panel is still shut a moment after what should have left it open.
    bool boxClosed()
    {
        pumpMessages(60);
        return box == nullptr;
    }

    // Waits for the panel to go (it goes asynchronously); whether it did.
    bool boxCloses()
    {
        return editor_fixtures::pumpUntil([&] { return box == nullptr; });
    }

    juce::Component::SafePointer<juce::CallOutBox> box;
    std::unique_ptr<editor_fixtures::HostWindow> window;
};

float savedLength(const juce::String& name)
{
    const auto xml = juce::parseXML(getUserPresetFolder().getChildFile(name + ".tbpreset"));
    if (xml == nullptr)
        return -1.0f;
    for (auto* param : xml->getChildWithTagNameIterator("PARAM"))
        if (param->getStringAttribute("id") == "length")
            return (float) param->getDoubleAttribute("value");
    return -1.0f;
}
} // namespace

TEST_F(EditorWithDisplay, SavePanelOpensOnTheCurrentNameAndSavesIntoANewGroupOnReturn)
{
    savePresets({ "Air", "Bass/Deep", "Bass/Warm", "Punchy" });
    openEditor();

    auto* panel = openPanel();
    ASSERT_NE(panel, nullptr);
    EXPECT_EQ(&box->getLookAndFeel(), &editor->lookAndFeel);
    EXPECT_EQ(panel->nameEditor.getText(), "Punchy");

    processor->setParameterValue(ParamIDs::length, 222.0f);
    panel->nameEditor.setText("Kicks/Deep", false);
    press(*panel, true);
    EXPECT_TRUE(boxCloses());

    EXPECT_TRUE(getUserPresetFolder().getChildFile("Kicks/Deep.tbpreset").existsAsFile());
    EXPECT_EQ(walk(editor->presetBox), (Entries{ "1 Air", "2 Punchy", "# BASS", "3 Deep", "4 Warm", "# KICKS",
                                                 "5 Deep", "---", "9000 Show presets folder..." }));
    EXPECT_EQ(editor->presetBox.getSelectedId(), 5);

    // Right after INIT the field is empty: saving nothing is refused, with the reason in the
    // panel, which stays open for a name; Escape then closes it.
    processor->resetToInitPatch();
    panel = openPanel();
    ASSERT_NE(panel, nullptr);
    EXPECT_EQ(panel->nameEditor.getText(), "");
    press(*panel);
    ASSERT_FALSE(boxClosed());
    EXPECT_EQ(panel->message.getText(), "Type a name for the preset.");
    EXPECT_EQ(panel->panelSaveButton.getButtonText(), "SAVE");
    EXPECT_TRUE(panel->nameEditor.keyPressed(juce::KeyPress(juce::KeyPress::escapeKey)));
    EXPECT_TRUE(boxCloses());
    EXPECT_EQ(processor->listPresets().size(), 5);
}

TEST_F(EditorWithDisplay, SavePanelRefusesNamesItCannotSaveUnderAndStaysOpenSayingWhy)
{
    savePresets({ "Air", "Bass/Deep" });
    ASSERT_TRUE(getUserPresetFolder().getChildFile("Blocked").create()); // a file where a folder would go
    openEditor();
    const auto menuBefore = walk(editor->presetBox);
    const auto presetFolder = getUserPresetFolder();
    const auto outside = presetFolder.getParentDirectory();
    const auto absolute = outside.getChildFile("Escaped").getFullPathName();

    const std::pair<juce::String, const char*> cases[] = {
        { "../Escaped", "Use Name or Folder/Name" },
        { "..\\Escaped", "Use Name or Folder/Name" },
        { "Bass/../../Escaped", "Use Name or Folder/Name" },
        { absolute, absolute.containsChar(':') ? "Leave out \":\"" : "Use Name or Folder/Name" },
        { "~/Escaped", "Use Name or Folder/Name" },
        { "   ", "Type a name" },
        { "Bass/", "Add a name after the last" },
        { "Blocked/Deep", "Could not write the preset file" },
        // What Windows cannot store is refused on every platform, before it is taken for a
        // preset that exists already (a device name exists everywhere) or creates a folder.
        { "Bass / Sub?", "Leave out \"?\"" },
        { "CON", "\"CON\" is a device name" },
        { "Bass./Deep", "End \"Bass.\" without a dot" },
        { juce::String::repeatedString("k", 250), "The name is too long for the file system." },
    };
    auto* panel = openPanel();
    ASSERT_NE(panel, nullptr);
    for (const auto& [name, reason] : cases)
    {
        type(*panel, name);
        EXPECT_EQ(panel->message.getText(), "") << name;
        press(*panel);
        ASSERT_FALSE(boxClosed()) << name;
        EXPECT_TRUE(panel->message.getText().startsWith(reason)) << name << ": " << panel->message.getText();

        EXPECT_FALSE(outside.getChildFile("Escaped.tbpreset").exists()) << name;
        EXPECT_EQ(processor->presetName, "Bass/Deep") << name;
        EXPECT_EQ(walk(editor->presetBox), menuBefore) << name;
    }
    EXPECT_EQ(listFilesRecursive(outside, "*.tbpreset"),
              juce::StringArray("Vellmor/Air", "Vellmor/Bass/Deep"));

    // The user corrects the name: the message goes, and the save goes through.
    type(*panel, "Bass/Deeper");
    EXPECT_EQ(panel->message.getText(), "");
    press(*panel);
    EXPECT_TRUE(boxCloses());
    EXPECT_EQ(processor->presetName, "Bass/Deeper");
}

TEST_F(EditorWithDisplay, SavePanelAsksBeforeReplacingAPresetAndAnEditAsksAgain)
{
    savePresets({ "Air", "Punchy" }); // Air 100 ms, Punchy 110 ms
    openEditor();
    processor->setParameterValue(ParamIDs::length, 333.0f);

    auto* panel = openPanel();
    ASSERT_NE(panel, nullptr);
    ASSERT_EQ(panel->nameEditor.getText(), "Punchy");

    struct Step
    {
        const char* what;
        std::function<void()> act;
        bool open;
        const char* button;
        const char* message;
        float punchyLength;
    };
    const Step steps[] = {
        { "SAVE with a taken name only asks", [&] { press(*panel); }, true, "REPLACE",
          "\"Punchy\" exists already. REPLACE overwrites it.", 110.0f },
        { "an edit of the name goes back to SAVE", [&] { type(*panel, "Punch"); }, true, "SAVE", "", 110.0f },
        { "and the taken name typed again asks again", [&] { type(*panel, "Punchy"); }, true, "SAVE", "", 110.0f },
        { "Return asks as SAVE does", [&] { press(*panel, true); }, true, "REPLACE",
          "\"Punchy\" exists already. REPLACE overwrites it.", 110.0f },
        { "the second press replaces", [&] { press(*panel, true); }, false, nullptr, nullptr, 333.0f },
    };
    for (const auto& step : steps)
    {
        step.act();
        if (!step.open)
            boxCloses();
        ASSERT_EQ(box != nullptr, step.open) << step.what;
        if (step.open)
        {
            EXPECT_EQ(panel->panelSaveButton.getButtonText(), step.button) << step.what;
            EXPECT_EQ(panel->message.getText(), step.message) << step.what;
        }
        EXPECT_NEAR(savedLength("Punchy"), step.punchyLength, 0.01f) << step.what;
    }
    EXPECT_EQ(processor->listPresets(), juce::StringArray("Air", "Punchy"));
    EXPECT_NEAR(savedLength("Air"), 100.0f, 0.01f);
}

TEST_F(EditorWithDisplay, SavePanelEscapeClosesWithoutSavingEvenWhileAskingToReplace)
{
    savePresets({ "Punchy" });
    openEditor();
    processor->setParameterValue(ParamIDs::length, 444.0f);

    for (const bool askFirst : { false, true })
    {
        auto* panel = openPanel();
        ASSERT_NE(panel, nullptr);
        if (askFirst)
            press(*panel);
        else
            type(*panel, "Fresh");
        EXPECT_TRUE(panel->nameEditor.keyPressed(juce::KeyPress(juce::KeyPress::escapeKey)));
        EXPECT_TRUE(boxCloses()) << askFirst;
    }
    EXPECT_EQ(processor->listPresets(), juce::StringArray("Punchy"));
    EXPECT_NEAR(savedLength("Punchy"), 100.0f, 0.01f);
}

TEST_F(EditorWithDisplay, SavePanelIsDrawnAtTheWindowsInterfaceScale)
{
    openEditor();
    for (const float scale : { 0.5f, 1.0f, 1.5f })
    {
        editor->applyGuiScale(scale, false);
        auto* panel = openPanel();
        ASSERT_NE(panel, nullptr) << scale;
        EXPECT_EQ(box->getParentComponent(), editor.get()) << scale;
        EXPECT_EQ(panel->getScreenBounds().getWidth(), juce::roundToInt(280 * scale)) << scale;
        EXPECT_EQ(panel->getScreenBounds().getHeight(), juce::roundToInt(96 * scale)) << scale;
        // It points at SAVE: the box lies below the button, beside it on the screen.
        const auto save = editor->saveButton.getScreenBounds();
        EXPECT_GE(box->getScreenBounds().getY(), save.getBottom() - 2) << scale;
        EXPECT_TRUE(box->getScreenBounds().getHorizontalRange().intersects(save.getHorizontalRange())) << scale;
        EXPECT_TRUE(panel->nameEditor.keyPressed(juce::KeyPress(juce::KeyPress::escapeKey)));
        EXPECT_TRUE(boxCloses()) << scale;
    }
}

TEST_F(EditorWithDisplay, SavePanelPressedAfterTheWindowClosedSavesNothingAndCloses)
{
    openEditor();
    auto* panel = openPanel();
    ASSERT_NE(panel, nullptr);
    panel->nameEditor.setText("Late", false);

    editor.reset(); // the host closes the plug-in window
    panel->panelSaveButton.onClick();
    panel->nameEditor.keyPressed(juce::KeyPress(juce::KeyPress::returnKey));
    EXPECT_TRUE(boxCloses());

    EXPECT_FALSE(getUserPresetFolder().getChildFile("Late.tbpreset").exists());
    EXPECT_EQ(processor->presetName, "");
}

TEST_F(EditorWithDisplay, AnEntryPickedInAnOpenMenuLoadsThoughARescanFoundANewEntryMeanwhile)
{
    savePresets({ "Beta", "Delta" });
    writeUserClicks({ "Beta Snap.wav", "Delta Snap.wav" });
    processor->resetToInitPatch();
    openEditor();

    struct Case
    {
        const char* what;
        juce::ComboBox& box;
        int downKeys; // to the entry picked, from the one the menu opens on (the current entry, if any)
        std::function<void()> addEntryBefore; // another program adds an entry sorted first
        std::function<juce::String()> loaded;
        const char* expected;
        std::function<juce::StringArray()> list;
    };
    const Case cases[] = {
        { "preset", editor->presetBox, 2,
          [&]
          {
              TamberloProcessor other;
              ASSERT_TRUE(other.savePreset("Alpha"));
          },
          [&] { return processor->presetName; }, "Delta", [&] { return editor->presetNames; } },
        { "click", editor->clickBox, 13, [&] { writeUserClicks({ "Alpha Snap.wav" }); },
          [&] { return processor->getClickName(); }, "Delta Snap", [&] { return editor->userClicks.names; } },
    };
    for (const auto& c : cases)
    {
        c.box.showPopup();
        juce::Component* menu = nullptr;
        ASSERT_TRUE(editor_fixtures::pumpUntil([&] { return (menu = editor_fixtures::findMenuWindow(*editor)) != nullptr; }))
            << c.what;

        c.addEntryBefore();
        // The window's own timer rescans every 2 seconds; these ticks bring the next one sooner.
        const auto sizeBefore = c.list().size();
        const int firstTick = editor->rescanTicks;
        ASSERT_TRUE(editor_fixtures::pumpUntil(
            [&]
            {
                editor->timerCallback();
                return editor->rescanTicks >= firstTick + TamberloEditor::rescanIntervalTicks &&
                       !editor->listingScanner.isScanning();
            }))
            << c.what;
        editor->timerCallback(); // takes the walk's listings
        EXPECT_EQ(c.list().size(), sizeBefore) << c.what << ": no rebuild under the open menu";

        for (int i = 0; i < c.downKeys; ++i)
            menu->keyPressed(juce::KeyPress(juce::KeyPress::downKey));
        menu->keyPressed(juce::KeyPress(juce::KeyPress::returnKey));
        EXPECT_TRUE(editor_fixtures::pumpUntil([&] { return c.loaded() == c.expected; }))
            << c.what << ": " << c.loaded();

        // Once the choice is made, the menu takes the new listing and stays on the entry picked.
        EXPECT_TRUE(editor_fixtures::pumpUntil([&] { return c.list().size() == sizeBefore + 1; })) << c.what;
        EXPECT_EQ(c.box.getText(), MenuContents::leafName(c.expected)) << c.what;
    }
}

TEST_F(EditorWithDisplay, LoadFileEntryOpensTheEditorsOwnChooserAndLoadsNothingYet)
{
    openEditor();
    const auto clickBefore = processor->getClickName();

    choose(editor->clickBox, 9001);
    EXPECT_NE(editor->fileChooser, nullptr);
    EXPECT_EQ(processor->getClickName(), clickBefore);

    const auto click = editor_fixtures::writeClick(opener.root.getChildFile("Picked.wav"));
    auto clickNow = clickBefore;
    if (!juce::FileChooser::isPlatformDialogAvailable())
    {
        // The dialog loads the click a user picks in it.
        EXPECT_EQ(editor_fixtures::chooseInOpenFileDialogs(click), 1);
        EXPECT_TRUE(editor_fixtures::pumpUntil([&] { return processor->getClickName() != clickBefore; }));
        processor->loadFactoryClick("Click 2");
        clickNow = processor->getClickName();
        choose(editor->clickBox, 9001);
    }

    // The open chooser goes with the window: a click picked in any dialog still open never reaches it.
    editor.reset();
    EXPECT_EQ(editor_fixtures::chooseInOpenFileDialogs(click), 0) << "a dialog outlived its window";
    pumpMessages();
    EXPECT_EQ(processor->getClickName(), clickNow);
}
