// A kick sample by the IMPORT button's chooser or dropped on the window; a file dropped on the
// CLICK column becomes the click.

#include "editor/window/TamberloEditor.h"

#include "editor/window/KickFileDrop.h"
#include "engine/processor/TamberloProcessor.h"

void TamberloEditor::onImportClicked()
{
    // Owned by the editor, so its completion never outlives the window; it replaces any earlier one.
    fileChooser =
        std::make_unique<juce::FileChooser>("Import kick sample", juce::File(), kickFilePatterns, true);
    fileChooser->launchAsync(juce::FileBrowserComponent::openMode |
                                 juce::FileBrowserComponent::canSelectFiles,
                             [this](const juce::FileChooser& chooser) { onImportFileChosen(chooser); });
}

void TamberloEditor::onImportFileChosen(const juce::FileChooser& chooser)
{
    importChosenKick(chooser.getResult());
}

// A failed import changes nothing and shows nothing; the views then show the unchanged kick.
void TamberloEditor::importChosenKick(const juce::File& file)
{
    if (!file.existsAsFile())
        return;
    processor.importKickFile(file, editorImportOptions());
    envelopeEditor.syncFromProcessor();
    refreshKnobTexts();
}

// A kick dragged out of EXPORT and let go over this same window is a slip of the hand: it would
// replace the sound it was rendered from.
bool TamberloEditor::isInterestedInFileDrag(const juce::StringArray& files)
{
    return anyKickFileEnding(files) && !exportButton.isDraggingOut(files);
}

// Both roads move the processor's stateVersion: the timer shows the result on its next tick.
void TamberloEditor::filesDropped(const juce::StringArray& files, int x, int y)
{
    if (exportButton.isDraggingOut(files))
        return;
    const auto file = firstExistingFile(files);
    if (file == juce::File())
        return;
    if (isInsideArea(clickColumn, x, y))
        processor.loadClickFile(file);
    else
        processor.importKickFile(file, editorImportOptions());
}
