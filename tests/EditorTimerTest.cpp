/*
 * Tests of the editor's timer, driven by calling its tick by hand on a fixture that pairs a
 * processor with an editor. Each tick compares the processor's state version, undo stacks, root
 * pitch, click and preset against what the window shows, and refreshes only what moved.
 * Environment hooks act on the second tick of each new editor. Every fortieth tick asks a listing
 * thread to walk the user folders, and a later tick takes the walk's results. Those results must
 * not undo a newer direct rebuild or a choice that is still on its way.
 */
#include "editor/window/TestHooks.h"
#include "engine/files/ClickLibrary.h"
#include "engine/files/Presets.h"
#include "tests/EditorFixtures.h"
#include "tests/ThreadCounters.h"

#include <gtest/gtest.h>

using namespace editor_fixtures;

namespace
{
using EditorTimer = EditorTest;

// A pitch curve that falls from 400 Hz at time 0 to the given frequency at 0.4, so the root
// display has a known ending pitch to name.
EnvelopeSet kickEndingAt(float hz)
{
    EnvelopeSet set;
    set.pitch.points = { { 0.0f, 400.0f, 0.0f }, { 0.4f, hz, 0.0f } };
    return set;
}

bool holdsItem(const juce::ComboBox& box, int id)
{
    // indexOfItemId gives -1 for an id the box does not hold.
    return box.indexOfItemId(id) >= 0;
}

// Starts a test on an empty user preset folder (and Clicks folder) in the scratch home.
void emptyUserFolder()
{
    const auto folder = getUserPresetFolder();
    // The folder is deleted next, so the path must point into the scratch home before anything is
    // removed.
    ASSERT_NE(folder.getFullPathName().indexOf("scratch"), -1) << "tests must only touch the scratch home";
    folder.deleteRecursively();
    folder.createDirectory();
}

// Samples of a preview at the offline engine's 44100 Hz: the kick length plus 50 ms.
int previewSamplesFor(float lengthMs)
{
    // For example, 300 ms gives (0.3 + 0.05) * 44100 = 15435 samples.
    return (int) (((double) lengthMs * 0.001 + 0.05) * 44100.0);
}
} // namespace

TEST_F(EditorTimer, RendersAPreviewAndRefreshesTheKnobsOnlyWhenTheStateVersionMoved)
{
    tick();
    finishPreview();
    // The preview is emptied and a label is made stale so that a later re-render or refresh would
    // show. With no state version change, three more ticks must leave both alone.
    editor->previewBuffer.setSize(0, 0);
    editor->distAmtKnob.valueLabel.setText("stale", juce::dontSendNotification);
    tick(3);
    finishPreview();
    EXPECT_EQ(editor->previewBuffer.getNumSamples(), 0);
    EXPECT_EQ(editor->distAmtKnob.valueLabel.getText(), "stale");

    // Changing a parameter moves the state version. The next tick then renders a new preview of
    // the new length and rewrites the knob labels.
    processor.setParameterValue(ParamIDs::length, 300.0f); // the editor's listener counts it
    tick();
    finishPreview();
    EXPECT_EQ(editor->lastStateVersion, (int) processor.stateVersion.load());
    EXPECT_EQ(editor->previewBuffer.getNumSamples(), previewSamplesFor(processor.readParameters().length));
    EXPECT_NE(editor->distAmtKnob.valueLabel.getText(), "stale");
}

TEST_F(EditorTimer, RootDisplayShowsTheNoteWithItsCents)
{
    const struct
    {
        float endHz;
        float pitchOffset;
        const char* text;
    } cases[] = {
        { 65.406f, 0.0f, "C1" },          // note 36
        { 50.0f, 0.0f, "G0  +35 ct" },    // note 31.35
        { 58.27f, -0.03f, "A#0  -3 ct" }, // note 34 less 3 cents
        { 1.0f, 0.0f, "  -38 ct" },       // below note 0: no name
    };
    // Each case sets the curve and the offset, then one tick must rewrite the label from both
    // together.
    for (const auto& c : cases)
    {
        processor.setEnvelopes(kickEndingAt(c.endHz));
        processor.setParameterValue(ParamIDs::pitchOffset, c.pitchOffset);
        tick();
        EXPECT_EQ(editor->rootValueLabel.getText(), juce::String(c.text)) << c.endHz;
    }
}

TEST_F(EditorTimer, RootDisplayLeavesTheTextAloneWhileTheUserTypes)
{
    processor.setEnvelopes(kickEndingAt(65.406f));
    tick();
    // With the label's text editor open, a tick must not overwrite what the user types. After
    // hideEditor the next tick shows the new pitch again.
    editor->rootValueLabel.showEditor();
    ASSERT_TRUE(editor->rootValueLabel.isBeingEdited());
    processor.setEnvelopes(kickEndingAt(50.0f));
    tick();
    EXPECT_EQ(editor->rootValueLabel.getText(), "C1");

    editor->rootValueLabel.hideEditor(true);
    tick();
    EXPECT_EQ(editor->rootValueLabel.getText(), "G0  +35 ct");
}

TEST_F(EditorTimer, UndoAndRedoArrowsFollowTheStacks)
{
    tick();
    EXPECT_FALSE(editor->undoButton.isEnabled());
    EXPECT_FALSE(editor->redoButton.isEnabled());

    // One snapshot enables undo only. Undoing it moves it to the redo stack, so the arrows swap.
    processor.pushUndoSnapshot();
    tick();
    EXPECT_TRUE(editor->undoButton.isEnabled());
    EXPECT_FALSE(editor->redoButton.isEnabled());

    processor.undo();
    tick();
    EXPECT_FALSE(editor->undoButton.isEnabled());
    EXPECT_TRUE(editor->redoButton.isEnabled());
}

TEST_F(EditorTimer, AClickFromOutsideTheClicksFolderIsShownByNameWithNoEntrySelected)
{
    const auto folder = freshFolder("outside-clicks");
    ASSERT_TRUE(processor.loadClickFile(writeClick(folder.getChildFile("Snappy.wav"))));
    tick();
    // Id 0 means no entry is selected. The box still shows the file's name without its extension.
    EXPECT_EQ(editor->clickBox.getSelectedId(), 0);
    EXPECT_EQ(editor->clickBox.getText(), "Snappy");
}

TEST_F(EditorTimer, HooksRunOnTheSecondTickOnlyAndAgainForASecondWindow)
{
    ScopedEnvironment tab(TestHookVariables::tab, "HARM");
    ScopedEnvironment pitch(TestHookVariables::pitch, "30");

    // The first tick runs no hook: the curve and the offset stay as they were.
    tick();
    EXPECT_EQ(editor->envelopeEditor.getCurveIndex(), pitchCurve);
    EXPECT_FLOAT_EQ(pitchOffset(), 0.0f);

    tick();
    EXPECT_EQ(editor->envelopeEditor.getCurveIndex(), harmCurve);
    EXPECT_TRUE(editor->harmTab.getToggleState());
    EXPECT_FALSE(editor->pitchTab.getToggleState());
    // The hook's "30" is expected to arrive as 24, not as given.
    EXPECT_FLOAT_EQ(pitchOffset(), 24.0f);
    EXPECT_TRUE(editor->pitchOffsetKnob.valueLabel.getText().startsWith("24.0"));

    editor->selectCurveTab(pitchCurve);
    processor.setParameterValue(ParamIDs::pitchOffset, 0.0f);
    // Thirty more ticks must not run the hooks again, so the tab and offset the test set by hand
    // stay.
    tick(30);
    EXPECT_EQ(editor->envelopeEditor.getCurveIndex(), pitchCurve);
    EXPECT_FLOAT_EQ(pitchOffset(), 0.0f);

    // A new editor runs the hooks once more on its own second tick.
    editor = std::make_unique<TamberloEditor>(processor);
    tick(2);
    EXPECT_EQ(editor->envelopeEditor.getCurveIndex(), harmCurve);
    EXPECT_FLOAT_EQ(pitchOffset(), 24.0f);
}

TEST_F(EditorTimer, HookValuesThatMeanNothingChangeNothing)
{
    processor.setParameterValue(ParamIDs::pitchOffset, 5.0f);
    // Each value holds no finite number. The new editor's tab and the processor's offset of 5 must
    // both stay as they were.
    for (const char* value : { "nan", "inf", "-inf", "1e999" })
    {
        ScopedEnvironment tab(TestHookVariables::tab, "pitch");
        ScopedEnvironment pitch(TestHookVariables::pitch, value);
        editor = std::make_unique<TamberloEditor>(processor);
        editor->selectCurveTab(ampCurve);
        tick(2);
        EXPECT_FLOAT_EQ(pitchOffset(), 5.0f) << value;
        EXPECT_EQ(editor->envelopeEditor.getCurveIndex(), ampCurve) << value;
    }

    // With no tab hook set here, text that holds no number is expected to set the offset to zero.
    ScopedEnvironment pitch(TestHookVariables::pitch, "no number");
    editor = std::make_unique<TamberloEditor>(processor);
    tick(2);
    EXPECT_FLOAT_EQ(pitchOffset(), 0.0f);
}

TEST_F(EditorTimer, ImportAndPresetHooksLoadWhatTheyName)
{
    ASSERT_TRUE(processor.savePreset("Hooked"));
    processor.setParameterValue(ParamIDs::distAmt, 0.9f);
    const auto kick = writeKick(freshFolder("hook-kick").getChildFile("Hook Kick.wav"));

    // The import hook loads the kick as the top click, named with " (top)", and leaves one undo
    // snapshot.
    ScopedEnvironment import(TestHookVariables::import, kick.getFullPathName().toRawUTF8());
    tick(2);
    EXPECT_EQ(processor.getClickName(), "Hook Kick (top)");
    EXPECT_EQ(processor.undoStack.size(), 1);

    ScopedEnvironment preset(TestHookVariables::preset, "Hooked");
    editor = std::make_unique<TamberloEditor>(processor);
    // A stale label shows whether loading the preset through its hook refreshes the knobs.
    editor->velocityKnob.valueLabel.setText("stale", juce::dontSendNotification);
    tick(2);
    EXPECT_EQ(processor.presetName, "Hooked");
    EXPECT_NE(editor->velocityKnob.valueLabel.getText(), "stale");
}

TEST_F(EditorTimer, AFailedImportHookChangesNothing)
{
    ScopedEnvironment import(TestHookVariables::import, "/no/such/kick.wav");
    const auto version = processor.stateVersion.load();
    // A missing file must leave no undo snapshot and must not move the state version.
    tick(2);
    EXPECT_TRUE(processor.undoStack.isEmpty());
    EXPECT_EQ(processor.stateVersion.load(), version);
}

TEST_F(EditorTimer, BoxesFollowTheClickAndThePresetInUse)
{
    ASSERT_TRUE(processor.savePreset("Alpha"));
    ASSERT_TRUE(processor.savePreset("Kits/Beta"));
    writeClick(getClicksFolder().getChildFile("Timer Snap.wav"));
    editor = std::make_unique<TamberloEditor>(processor);

    ASSERT_TRUE(processor.loadFactoryClick("Click 4"));
    tick();
    // The test expects factory clicks at ids from 100 in listing order, user clicks from 1000, and
    // id 1 once the imported top is cleared.
    EXPECT_EQ(editor->clickBox.getSelectedId(), 100 + listFactoryClicks().indexOf("Click 4"));
    ASSERT_TRUE(processor.loadUserClickByName("Timer Snap"));
    tick();
    EXPECT_EQ(editor->clickBox.getSelectedId(), 1000 + editor->userClicks.names.indexOf("Timer Snap"));
    processor.clearImportedTop();
    tick();
    EXPECT_EQ(editor->clickBox.getSelectedId(), 1);

    ASSERT_TRUE(processor.loadPreset("Kits/Beta"));
    tick();
    // Preset ids are the listing index plus one. The box shows only the leaf name of a preset in a
    // subfolder.
    EXPECT_EQ(editor->presetBox.getSelectedId(), editor->presetNames.indexOf("Kits/Beta") + 1);
    EXPECT_EQ(editor->presetBox.getText(), "Beta");
    processor.resetToInitPatch();
    tick();
    // After a reset no preset is in use, so nothing is selected and the text is empty.
    EXPECT_EQ(editor->presetBox.getSelectedId(), 0);
    EXPECT_EQ(editor->presetBox.getText(), "");
}

TEST_F(EditorTimer, MenusAreRebuiltEveryFortiethTickAndOnlyWhenTheirListingsChanged)
{
    ASSERT_TRUE(processor.savePreset("Alpha"));
    editor = std::make_unique<TamberloEditor>(processor);
    // A rebuild refills a box; these entries of no listing show whether one happened.
    editor->presetBox.addItem("marker", 4242);
    editor->clickBox.addItem("marker", 4242);

    // Thirty-nine ticks start no walk. The fortieth does, and because the listings match the
    // menus, the markers stay.
    tick(39);
    EXPECT_FALSE(editor->listingScanner.isScanning());
    tick();
    finishRescan();
    EXPECT_TRUE(holdsItem(editor->presetBox, 4242));
    EXPECT_TRUE(holdsItem(editor->clickBox, 4242));

    ASSERT_TRUE(processor.savePreset("Rescanned"));
    writeClick(getClicksFolder().getChildFile("Rescanned Snap.wav"));
    // The saved preset and the new click must stay unlisted until the eightieth tick starts the
    // next walk.
    tick(38); // up to the 79th tick
    EXPECT_FALSE(editor->listingScanner.isScanning());
    EXPECT_FALSE(editor->presetNames.contains("Rescanned"));
    EXPECT_FALSE(editor->userClicks.names.contains("Rescanned Snap"));

    tick();
    finishRescan();
    EXPECT_TRUE(editor->presetNames.contains("Rescanned"));
    EXPECT_TRUE(editor->userClicks.names.contains("Rescanned Snap"));
    // The changed listings refill both boxes, which drops the markers.
    EXPECT_FALSE(holdsItem(editor->presetBox, 4242));
    EXPECT_FALSE(holdsItem(editor->clickBox, 4242));
}

// While a legacy "Tamberlo" folder is there, every check for it walks the user folder, Clicks and
// all: the rescan tick leaves that to the listing thread and reads no folder itself.
TEST_F(EditorTimer, TheRescanTickLeavesTheLegacyFolderCheckToTheListingThread)
{
    struct Case
    {
        const char* what;
        bool userHasPresets;
        bool oldIsListed;
    };
    const Case cases[] = {
        { "legacy presets waiting to be brought over", false, true },
        { "a legacy folder left after a failed move", true, false },
    };
    for (const auto& c : cases)
    {
        emptyUserFolder();
        const auto user = getUserPresetFolder();
        const auto legacy = user.getSiblingFile("Tamberlo");
        legacy.deleteRecursively();
        ASSERT_TRUE(processor.savePreset("Old"));
        if (c.userHasPresets)
        {
            ASSERT_TRUE(processor.savePreset("Mine"));
        }
        ASSERT_TRUE(legacy.createDirectory());
        // The preset saved as "Old" is moved into the legacy folder. Whether the user folder still
        // holds "Mine" decides which case runs.
        ASSERT_TRUE(user.getChildFile("Old.tbpreset").moveFileTo(legacy.getChildFile("Old.tbpreset")));
        // Two hundred click files across ten kit folders make a walk costly, so a folder read on
        // the timer's own tick would be counted.
        for (int i = 0; i < 200; ++i)
        {
            ASSERT_TRUE(getClicksFolderIn(user).getChildFile("Kit " + juce::String(i % 10))
                            .getChildFile("Hit " + juce::String(i) + ".wav")
                            .create());
        }

        // Ticks until the next one is a rescan tick, so the counted tick below is the one that
        // starts the walk.
        while ((editor->rescanTicks + 1) % TamberloEditor::rescanIntervalTicks != 0)
            tick();
        {
            ScopedThreadCounts counter;
            tick();
            // Counted on Linux only, and not in sanitizer builds.
            if (ScopedThreadCounts::countsLocksAndFolders())
            {
                EXPECT_EQ(counter.folderReads(), 0) << c.what;
            }
        }
        finishRescan();
        // The test expects legacy presets to be brought into an empty user folder, and a legacy
        // folder to be left unlisted when the user folder already holds presets.
        EXPECT_EQ(editor->presetNames.contains("Old"), c.oldIsListed) << c.what;
        EXPECT_EQ(user.getChildFile("Old.tbpreset").existsAsFile(), c.oldIsListed) << c.what;
        EXPECT_EQ(editor->userClicks.names.size(), 200) << c.what;
        // The legacy folder is removed so the next case starts without it.
        legacy.deleteRecursively();
    }
}

TEST_F(EditorTimer, ARescanOlderThanADirectRebuildDoesNotUndoIt)
{
    emptyUserFolder();
    ASSERT_TRUE(processor.savePreset("Alpha"));
    editor = std::make_unique<TamberloEditor>(processor);

    tick(39);
    tick(); // asks for a walk, which finds Alpha alone
    // The walk has finished, but its listings, holding only Alpha, are not yet taken.
    ASSERT_TRUE(testing_helpers::sleepUntil([&] { return !editor->listingScanner.isScanning(); }));

    // Saved from the panel before the walk's listings are taken: the menu is rebuilt at once.
    ASSERT_TRUE(processor.savePreset("Beta"));
    editor->rebuildPresetMenu();
    // This tick takes the walk's older listings. They must not replace the rebuilt menu that
    // already holds Beta.
    tick();
    EXPECT_EQ(editor->presetNames, juce::StringArray("Alpha", "Beta"));

    rescan();
    EXPECT_EQ(editor->presetNames, juce::StringArray("Alpha", "Beta"));
}

TEST_F(EditorTimer, AChoiceReportedAfterARescanLoadsTheEntryTheUserClicked)
{
    emptyUserFolder();
    ASSERT_TRUE(processor.savePreset("Beta"));
    ASSERT_TRUE(processor.savePreset("Delta"));
    writeClick(getClicksFolder().getChildFile("Beta Snap.wav"));
    writeClick(getClicksFolder().getChildFile("Delta Snap.wav"));
    processor.resetToInitPatch();
    editor = std::make_unique<TamberloEditor>(processor);

    struct Case
    {
        const char* what;
        // Held by reference to the editor's own boxes, which stay valid because the editor is not
        // replaced in this loop.
        juce::ComboBox& box;
        int clickedId;
        std::function<void()> addEntryBefore; // another program adds an entry sorted first
        std::function<juce::String()> loaded;
        const char* expected;
        std::function<juce::StringArray()> list;
    };
    const Case cases[] = {
        { "preset", editor->presetBox, 1, [&] { TamberloProcessor other; ASSERT_TRUE(other.savePreset("Alpha")); },
          [&] { return processor.presetName; }, "Beta", [&] { return editor->presetNames; } },
        { "click", editor->clickBox, 1000, [&] { writeClick(getClicksFolder().getChildFile("Alpha Snap.wav")); },
          [&] { return processor.getClickName(); }, "Beta Snap", [&] { return editor->userClicks.names; } },
    };
    for (const auto& c : cases)
    {
        // The popup's choice reaches the box, whose report to the editor is still on its way...
        c.box.setSelectedId(c.clickedId, juce::sendNotificationAsync);
        // ... when a rescan finds the new entry, which would shift every id after it.
        c.addEntryBefore();
        rescan();
        tick();
        // The box keeps the clicked id, and the listing stays at two entries while the choice is
        // pending.
        EXPECT_EQ(c.box.getSelectedId(), c.clickedId) << c.what;
        EXPECT_EQ(c.list().size(), 2) << c.what;

        pumpMessages(50); // the report arrives
        // The pending id loads the entry it stood for when it was clicked, not the one the new
        // listing would put there.
        EXPECT_EQ(c.loaded(), c.expected) << c.what;

        tick(); // the listing waited for the choice; now the menu takes it
        EXPECT_EQ(c.list().size(), 3) << c.what;
        // The box now shows the loaded entry by its leaf name under its new id.
        EXPECT_EQ(c.box.getText(), MenuContents::leafName(c.expected)) << c.what;
    }
}
