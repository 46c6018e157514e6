/*
 * Tests how the editor imports a kick, either picked through importChosenKick or dropped onto the
 * window, and how the import button's file chooser behaves. Each test writes a kick and a click
 * into a fresh folder and deletes that folder afterwards. A drop inside the click column loads a
 * plain click and adds no undo step. A drop anywhere else imports a kick, which adds one undo step
 * and names the click after the file with "(top)".
 */
#include "engine/files/Presets.h"
#include "tests/EditorFixtures.h"

#include <gtest/gtest.h>

using namespace editor_fixtures;

namespace
{
class EditorImport : public EditorTest
{
protected:
    void SetUp() override
    {
        EditorTest::SetUp();
        folder = freshFolder("editor-import");
        kick = writeKick(folder.getChildFile("Deep Kick.wav"));
        click = writeClick(folder.getChildFile("Snap.wav"));
        // The editor gets its full size so that clickColumn has real bounds; the drop tests read
        // it and assert that it is not empty.
        editor->setSize(TamberloEditor::editorWidth, TamberloEditor::editorHeight);
    }

    void TearDown() override { folder.deleteRecursively(); }

    juce::File folder, kick, click;
};
} // namespace

TEST_F(EditorImport, AChosenKickIsImportedAndTheKnobsShowItAtOnce)
{
    // The import leaves the velocity alone, so only a refresh of every knob rewrites its text.
    editor->velocityKnob.valueLabel.setText("stale", juce::dontSendNotification);
    editor->importChosenKick(kick);
    EXPECT_EQ(processor.getClickName(), "Deep Kick (top)");
    EXPECT_EQ(processor.undoStack.size(), 1);
    EXPECT_NE(editor->velocityKnob.valueLabel.getText(), "stale");
}

TEST_F(EditorImport, ACancelledChooserOrAFileThatIsNoKickChangesNothing)
{
    const auto text = folder.getChildFile("notes.txt");
    text.replaceWithText("not audio");
    const auto version = processor.stateVersion.load();
    // These stand for a cancelled chooser (an empty File), a path that does not exist, a folder,
    // and a text file that is not audio.
    for (const auto& file : { juce::File(), folder.getChildFile("missing.wav"), folder, text })
        editor->importChosenKick(file);
    EXPECT_TRUE(processor.undoStack.isEmpty());
    EXPECT_EQ(processor.stateVersion.load(), version);
    EXPECT_EQ(processor.getClickName(), "Built-in click");
}

TEST_F(EditorImport, DragsAreWantedForAudioEndingsOnly)
{
    EXPECT_TRUE(editor->isInterestedInFileDrag({ "/a/notes.txt", "/a/KICK.WAV" }));
    EXPECT_FALSE(editor->isInterestedInFileDrag({ "/a/kick.mp3" }));
    EXPECT_FALSE(editor->isInterestedInFileDrag({}));
}

TEST_F(EditorImport, ADropOnTheClickColumnLoadsAClickIncludingItsLeftAndTopEdges)
{
    const auto column = editor->clickColumn;
    ASSERT_FALSE(column.isEmpty());
    // The top-left corner counts as inside because juce::Rectangle::contains includes its left and
    // top edges.
    for (const auto& at : { column.getTopLeft(), column.getCentre() })
    {
        processor.clearImportedTop();
        editor->filesDropped({ click.getFullPathName() }, at.x, at.y);
        EXPECT_EQ(processor.getClickName(), "Snap") << at.toString();
        EXPECT_TRUE(processor.undoStack.isEmpty());
    }
}

TEST_F(EditorImport, ADropOnTheRightOrBottomEdgeOfTheClickColumnImportsAKick)
{
    const auto column = editor->clickColumn;
    // getRight and getBottom are one pixel past the column, so both points lie outside it, as does
    // (5, 5).
    for (const auto& at : { juce::Point<int>(column.getRight(), column.getY()),
                            juce::Point<int>(column.getX(), column.getBottom()), juce::Point<int>(5, 5) })
    {
        processor.clearImportedTop();
        editor->filesDropped({ kick.getFullPathName() }, at.x, at.y);
        EXPECT_EQ(processor.getClickName(), "Deep Kick (top)") << at.toString();
    }
    // There are three imports and each adds its own step; clearImportedTop between drops leaves
    // the undo stack untouched.
    EXPECT_EQ(processor.undoStack.size(), 3);
}

TEST_F(EditorImport, TheFirstExistingFileOfADropIsTheOneUsed)
{
    const auto text = folder.getChildFile("notes.txt");
    text.replaceWithText("not audio");
    const auto version = processor.stateVersion.load();

    // The folder exists but is no file and gone.wav does not exist, so this drop has nothing to
    // import.
    editor->filesDropped({ folder.getFullPathName(), folder.getChildFile("gone.wav").getFullPathName() }, 5,
                         5);
    // The empty path is skipped and the text file is the first existing file, so it is the one
    // tried; it is rejected and the kick after it is never reached.
    editor->filesDropped({ "", text.getFullPathName(), kick.getFullPathName() }, 5, 5);
    EXPECT_TRUE(processor.undoStack.isEmpty());
    EXPECT_EQ(processor.stateVersion.load(), version);

    // The folder is passed over, so the kick is the first existing file and one import follows.
    editor->filesDropped({ folder.getFullPathName(), kick.getFullPathName() }, 5, 5);
    EXPECT_EQ(processor.undoStack.size(), 1);
}

TEST_F(EditorImport, TheTimerShowsADroppedClickInTheClickBox)
{
    const auto column = editor->clickColumn;
    editor->filesDropped({ click.getFullPathName() }, column.getX(), column.getY());
    // The click box only shows the new click once the editor's timer has run.
    tick();
    EXPECT_EQ(editor->clickBox.getText(), "Snap");
}

// After an import by either road the preset box no longer names the preset that was loaded, so
// SAVE offers no name that one Return would overwrite with the import.
TEST_F(EditorImport, AnImportLeavesNoPresetNameInTheBox)
{
    ASSERT_TRUE(processor.savePreset("Editor import test"));
    editor->rebuildPresetMenu();
    for (const auto& road : {"chosen", "dropped"})
    {
        ASSERT_TRUE(processor.loadPreset("Editor import test"));
        tick();
        // The box must name the loaded preset first, or the later empty checks would prove
        // nothing.
        ASSERT_EQ(editor->presetBox.getText(), "Editor import test");

        if (juce::String(road) == "chosen")
            editor->importChosenKick(kick);
        else
            editor->filesDropped({kick.getFullPathName()}, 5, 5);
        tick();
        EXPECT_EQ(processor.presetName, "") << road;
        EXPECT_EQ(editor->presetBox.getSelectedId(), 0) << road;
        EXPECT_EQ(editor->presetBox.getText(), "") << road;
    }
    getUserPresetFolder().getChildFile("Editor import test.tbpreset").deleteFile();
}

TEST_F(EditorImport, ImportButtonOpensTheWindowsOneChooserAndANewOneReplacesIt)
{
    if (!hasDisplay())
        GTEST_SKIP() << "needs a display (xvfb-run)";
    editor->importButton.onClick();
    const auto* first = editor->fileChooser.get();
    ASSERT_NE(first, nullptr);
    editor->importButton.onClick();
    EXPECT_NE(editor->fileChooser.get(), nullptr);
    // A second press replaces the first chooser with a new one instead of keeping it.
    EXPECT_NE(editor->fileChooser.get(), first);
    EXPECT_TRUE(processor.undoStack.isEmpty());

    // Without a native dialog the chooser is one that runs in-process, so the test can pick a file
    // in it.
    if (!juce::FileChooser::isPlatformDialogAvailable())
    {
        // The one dialog left open imports the kick a user picks in it.
        EXPECT_EQ(chooseInOpenFileDialogs(kick), 1);
        EXPECT_TRUE(pumpUntil([&] { return processor.undoStack.size() == 1; }));
        editor->importButton.onClick();
    }
    const auto stepsBefore = processor.undoStack.size();

    // The open chooser goes with the window: a kick picked in any dialog still open never reaches it.
    editor.reset();
    EXPECT_EQ(chooseInOpenFileDialogs(kick), 0) << "a dialog outlived its window";
    pumpMessages(100);
    EXPECT_EQ(processor.undoStack.size(), stepsBefore);
}
