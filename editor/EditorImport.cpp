// A kick sample by the IMPORT button's chooser or dropped on the window; a file dropped on the
// CLICK column becomes the click.

#include "editor/TamberloEditor.h"

#include "engine/processor/TamberloProcessor.h"

void TamberloEditor::onImportClicked() {}

void TamberloEditor::onImportFileChosen(const juce::FileChooser&) {}

bool TamberloEditor::isInterestedInFileDrag(const juce::StringArray&)
{
    return false;
}

void TamberloEditor::filesDropped(const juce::StringArray&, int, int) {}
