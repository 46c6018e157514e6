#include "ClickFixtures.h"
#include "MenuTestHelpers.h"
#include "WindowTestSupport.h"
#include "editor/controls/SavePanel.h"
#include "editor/window/TamberloEditor.h"
#include "engine/files/ClickLibrary.h"
#include "engine/files/Presets.h"
#include "engine/processor/TamberloProcessor.h"

#include <gtest/gtest.h>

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

    static void writeWav(const juce::File& file)
    {
        click_fixtures::RawWav wav;
        wav.data = click_fixtures::pcm16(441, 1);
        file.getParentDirectory().createDirectory();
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
    for (const auto* entry : { "# USER", "1000 Kick A", "# SUB", "1001 One", "---", "1002 Zap", "---",
                               "9001 Load file...", "9000 Show clicks folder..." })
        expected.push_back(entry);
    EXPECT_EQ(walk(editor->clickBox), expected);
    EXPECT_EQ(editor->clickBox.getSelectedId(), 1);

    const std::pair<int, const char*> choices[] = {
        { 103, "Click 4" }, { 1001, "Sub/One" }, { 1, "Built-in click" },
        { 1002, "Zap" },    { 110, "Click 11" },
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
    EXPECT_TRUE(editor->userClickNames.contains("Kits/Snap"));
}

//==== The save panel and the file chooser: windows on the desktop
//===================================================

namespace
{
juce::CallOutBox* findOpenCallOutBox()
{
    auto& desktop = juce::Desktop::getInstance();
    for (int i = 0; i < desktop.getNumComponents(); ++i)
        if (auto* box = dynamic_cast<juce::CallOutBox*>(desktop.getComponent(i));
            box != nullptr && box->isVisible())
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

    // Opens the panel from the editor's SAVE button, as a click does.
    SavePanel* openPanel()
    {
        editor->saveButton.onClick();
        box = findOpenCallOutBox();
        return panelOf(box);
    }

    bool boxClosed()
    {
        pumpMessages(60);
        return box == nullptr;
    }

    juce::Component::SafePointer<juce::CallOutBox> box;
};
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
    ASSERT_TRUE(panel->nameEditor.keyPressed(juce::KeyPress(juce::KeyPress::returnKey)));
    EXPECT_TRUE(boxClosed());

    EXPECT_TRUE(getUserPresetFolder().getChildFile("Kicks/Deep.tbpreset").existsAsFile());
    EXPECT_EQ(walk(editor->presetBox), (Entries{ "1 Air", "2 Punchy", "# BASS", "3 Deep", "4 Warm", "# KICKS",
                                                 "5 Deep", "---", "9000 Show presets folder..." }));
    EXPECT_EQ(editor->presetBox.getSelectedId(), 5);

    // Right after INIT the field is empty, and saving nothing changes nothing.
    processor->resetToInitPatch();
    panel = openPanel();
    ASSERT_NE(panel, nullptr);
    EXPECT_EQ(panel->nameEditor.getText(), "");
    panel->panelSaveButton.onClick();
    EXPECT_TRUE(boxClosed());
    EXPECT_EQ(processor->listPresets().size(), 5);
}

TEST_F(EditorWithDisplay, SavePanelNameReachingOutsideThePresetFolderIsRefusedAndTheMenuStays)
{
    savePresets({ "Air", "Bass/Deep" });
    openEditor();
    const auto menuBefore = walk(editor->presetBox);
    const auto presetFolder = getUserPresetFolder();
    const auto outside = presetFolder.getParentDirectory();
    const auto absolute = outside.getChildFile("Escaped").getFullPathName();

    for (const auto& name : { juce::String("../Escaped"), juce::String("..\\Escaped"),
                              juce::String("Bass/../../Escaped"), absolute, juce::String("~/Escaped") })
    {
        auto* panel = openPanel();
        ASSERT_NE(panel, nullptr) << name;
        panel->nameEditor.setText(name, false);
        panel->panelSaveButton.onClick();
        EXPECT_TRUE(boxClosed()) << name;

        EXPECT_FALSE(outside.getChildFile("Escaped.tbpreset").exists()) << name;
        EXPECT_EQ(processor->presetName, "Bass/Deep") << name;
        EXPECT_EQ(walk(editor->presetBox), menuBefore) << name;
    }
    EXPECT_EQ(listFilesRecursive(outside, "*.tbpreset"),
              juce::StringArray("Vellmor/Air", "Vellmor/Bass/Deep"));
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
    EXPECT_TRUE(boxClosed());

    EXPECT_FALSE(getUserPresetFolder().getChildFile("Late.tbpreset").exists());
    EXPECT_EQ(processor->presetName, "");
}

TEST_F(EditorWithDisplay, LoadFileEntryOpensTheEditorsOwnChooserAndLoadsNothingYet)
{
    openEditor();
    const auto clickBefore = processor->getClickName();

    choose(editor->clickBox, 9001);
    EXPECT_NE(editor->fileChooser, nullptr);
    EXPECT_EQ(processor->getClickName(), clickBefore);

    editor.reset(); // the open chooser goes with the window
    pumpMessages();
}
