// The editor's 50 ms timer: it keeps the window in step with the processor and runs the
// environment-variable test hooks once per window.

#include "editor/window/TamberloEditor.h"

#include "editor/window/KickFileDrop.h"
#include "editor/window/MenuContents.h"
#include "editor/window/RootNote.h"
#include "editor/window/TestHooks.h"
#include "engine/files/ClickLibrary.h"
#include "engine/files/Presets.h"
#include "engine/processor/StateSelfTest.h"
#include "engine/processor/TamberloProcessor.h"

namespace
{
// hookTicks as the 2nd tick reads it, before its increment.
constexpr int testHookTick = 1;

// Keeps a box on the entry of the name in use, or shows the name as text when no entry has it.
void showInBox(juce::ComboBox& box, int itemId, const juce::String& text)
{
    if (itemId >= 1)
    {
        if (box.getSelectedId() != itemId)
            box.setSelectedId(itemId, juce::dontSendNotification);
    }
    else if (box.getText() != text)
    {
        box.setSelectedId(0, juce::dontSendNotification);
        box.setText(text, juce::dontSendNotification);
    }
}

// Neither box is moved while the user is choosing in it (see MenuContents::ShownEntry).
void showCurrentClick(TamberloEditor& editor)
{
    if (editor.clickBoxShown.isUserBusyWith(editor.clickBox))
        return;
    const auto click = editor.currentClick();
    showInBox(editor.clickBox,
              MenuContents::findClickItemId(listFactoryClicks(), editor.userClicks, click),
              MenuContents::leafName(click.name));
    editor.clickBoxShown.remember(editor.clickBox);
}

void showCurrentPreset(TamberloEditor& editor)
{
    if (editor.presetBoxShown.isUserBusyWith(editor.presetBox))
        return;
    const auto name = editor.currentPresetName();
    showInBox(editor.presetBox, editor.findPresetItemId(name), MenuContents::leafName(name));
    editor.presetBoxShown.remember(editor.presetBox);
}

void showRootNote(TamberloEditor& editor)
{
    const auto envelopes = editor.processor.getEnvelopes();
    const auto text = formatRootDisplay(envelopes->getBaseNote(editor.processor.readParameters()));
    if (!editor.rootValueLabel.isBeingEdited())
        editor.rootValueLabel.setText(text, juce::dontSendNotification);
}

void showUndoAndRedo(TamberloEditor& editor)
{
    editor.undoButton.setEnabled(!editor.processor.undoStack.isEmpty());
    editor.redoButton.setEnabled(!editor.processor.redoStack.isEmpty());
    editor.undoButton.repaint();
    editor.redoButton.repaint();
}

juce::String environmentValue(const char* name)
{
    return juce::SystemStats::getEnvironmentVariable(name, {});
}
} // namespace

void TamberloEditor::timerCallback()
{
    if ((int) processor.stateVersion.load() != lastStateVersion)
    {
        refreshFromProcessor();
        refreshKnobTexts();
    }
    showCurrentClick(*this);
    if (++rescanTicks % rescanIntervalTicks == 0)
        requestRescan();
    takeRescannedListings();
    showRootNote(*this);
    showUndoAndRedo(*this);
    showCurrentPreset(*this);
    keepKeyboardAcrossMenus();

    if (hookTicks++ == testHookTick)
        runTestHooks();
    if (hookTicks == screenshotTick)
        writeScreenshot(environmentValue(TestHookVariables::screenshot));
}

void TamberloEditor::requestRescan()
{
    // Only the folders' paths are found here. Making the user folder ready (its legacy check walks
    // it, Clicks and all) and the walk run on the listing thread.
    const auto makerFolder = getUserMakerFolder();
    clicksFolder = clicksFolderPathIn(userPresetFolderIn(makerFolder));
    listingScanner.requestScanOfUserFolders(makerFolder, getFactoryPresetFolder(), menuRebuilds);
}

void TamberloEditor::takeRescannedListings()
{
    if (auto fresh = listingScanner.takeListings())
    {
        // A menu rebuilt since the walk was asked for may already hold a newer listing.
        if (fresh->ticket == menuRebuilds)
        {
            if (fresh->presets.has_value())
                rescannedPresets = std::move(fresh->presets);
            if (fresh->userClicks.has_value())
                rescannedClicks = std::move(fresh->userClicks);
        }
    }

    // A menu is rebuilt only when its listing changed, so an unchanged folder never resets a menu,
    // and never while the user is choosing in it: the listing waits for a later tick.
    if (rescannedPresets.has_value() && !presetBoxShown.isUserBusyWith(presetBox))
    {
        if (*rescannedPresets != presetNames)
            showPresets(*rescannedPresets);
        rescannedPresets.reset();
    }
    if (rescannedClicks.has_value() && !clickBoxShown.isUserBusyWith(clickBox))
    {
        if (*rescannedClicks != userClicks)
            showUserClicks(*rescannedClicks);
        rescannedClicks.reset();
    }
}

void TamberloEditor::refreshFromProcessor()
{
    // Read before the kick is taken: a change made meanwhile is picked up on the next tick.
    lastStateVersion = (int) processor.stateVersion.load();
    previewRenderer.request(PreviewRenderer::requestFor(processor));
    envelopeEditor.syncFromProcessor();
}

void TamberloEditor::showFinishedPreview()
{
    auto preview = previewRenderer.takeFinished();
    if (!preview)
        return;
    previewBuffer = std::move(preview->buffer);
    envelopeEditor.setWaveform(previewBuffer, preview->lengthSeconds, preview->sampleRate);
}

void TamberloEditor::refreshKnobTexts()
{
    for (auto* knob : knobs)
        knob->refreshValueText();
}

// Each hook reads its variable when it runs and ignores the result of what it calls.
void TamberloEditor::runTestHooks()
{
    if (const auto kick = environmentValue(TestHookVariables::stateTest); kick.isNotEmpty())
        writeStateTestReport(runStateSelfTest(fileFromHookValue(kick)), stateTestReportFile());

    if (const auto kick = environmentValue(TestHookVariables::import); kick.isNotEmpty())
        processor.importKickFile(fileFromHookValue(kick), editorImportOptions());

    if (const auto curve = curveIndexForTabHook(environmentValue(TestHookVariables::tab)))
        selectCurveTab(*curve);

    if (const auto preset = environmentValue(TestHookVariables::preset); preset.isNotEmpty())
    {
        processor.loadPreset(preset);
        envelopeEditor.syncFromProcessor();
        refreshKnobTexts();
    }

    if (const auto pitch = environmentValue(TestHookVariables::pitch); pitch.isNotEmpty())
    {
        if (const auto semitones = pitchOffsetFromHook(pitch))
            if (auto* parameter = processor.parameters.getParameter(ParamIDs::pitchOffset))
                parameter->setValueNotifyingHost(parameter->convertTo0to1(*semitones));
        refreshKnobTexts();
    }
}

void TamberloEditor::writeScreenshot(const juce::String& path)
{
    if (path.isEmpty())
        return;

    const auto image = createComponentSnapshot(getLocalBounds(), false, screenshotScale);

    // A file or an empty folder in the way is removed; what cannot be written is silently not written.
    const auto file = fileFromHookValue(path);
    if (file.exists())
        file.deleteFile();

    juce::FileOutputStream out(file, 16384);
    if (out.openedOk())
        juce::PNGImageFormat().writeImageToStream(image, out);
}
