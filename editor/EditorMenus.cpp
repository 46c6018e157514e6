// The preset and click menus and their step buttons.

#include "editor/TamberloEditor.h"

#include "engine/processor/TamberloProcessor.h"

// The body is empty: the box and the names passed in are left as they are.
void TamberloEditor::addGroupedItems(juce::ComboBox&, const juce::StringArray&, int) {}

void TamberloEditor::rebuildPresetMenu() {}

void TamberloEditor::rebuildClickMenu() {}

// Returns 0 for every name, whatever the preset menu holds.
int TamberloEditor::findPresetItemId(const juce::String&) const
{
    return 0;
}

void TamberloEditor::stepPreset(int) {}

void TamberloEditor::stepClick(int) {}

void TamberloEditor::onPresetChosen() {}

void TamberloEditor::onClickChosen() {}

void TamberloEditor::onClickFileChosen(const juce::FileChooser&) {}
