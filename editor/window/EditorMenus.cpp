// The preset and click menus and their step buttons. What the menus hold, and where a choice or a
// step leads, comes from MenuContents; this file carries it out on the processor.

#include "editor/window/TamberloEditor.h"

#include "editor/window/FolderReveal.h"
#include "editor/window/MenuContents.h"
#include "engine/files/ClickLibrary.h"
#include "engine/files/Presets.h"
#include "engine/processor/TamberloProcessor.h"

namespace
{
using Action = MenuContents::MenuChoice::Action;

constexpr const char* clickFilePatterns = "*.wav;*.aif;*.aiff;*.flac;*.mp3";

// A preset replaces the curves and the knobs' values, so those are refreshed at once; the preset
// box follows on the next timer tick. A failed load changes nothing.
void loadPresetAndRefresh(TamberloEditor& editor, const juce::String& name)
{
    editor.processor.loadPreset(name);
    editor.envelopeEditor.syncFromProcessor();
    for (auto* knob : editor.knobs)
        knob->refreshValueText();
}

// Nothing is refreshed here: a new click counts in stateVersion, and the timer follows it.
void loadClick(TamberloProcessor& processor, const MenuContents::MenuChoice& choice)
{
    if (choice.action == Action::builtInClick)
        processor.clearImportedTop();
    else if (choice.action == Action::factoryClick)
        processor.loadFactoryClick(choice.name);
    else if (choice.action == Action::userClick)
        processor.loadUserClickByName(choice.name);
}
} // namespace

void TamberloEditor::addGroupedItems(juce::ComboBox& box, const juce::StringArray& names, int firstId)
{
    MenuContents::addGroupedItems(box, names, firstId);
}

void TamberloEditor::rebuildPresetMenu()
{
    presetNames = MenuContents::orderPresetsForMenu(processor.listPresets());
    MenuContents::fillPresetMenu(presetBox, presetNames, processor.presetName);
}

void TamberloEditor::rebuildClickMenu()
{
    userClickNames = listUserClicks();
    MenuContents::fillClickMenu(clickBox, listFactoryClicks(), userClickNames, processor.getClickName());
}

int TamberloEditor::findPresetItemId(const juce::String& name) const
{
    return MenuContents::findPresetItemId(presetNames, name);
}

void TamberloEditor::stepPreset(int delta)
{
    const auto step = MenuContents::presetStep(presetNames, processor.presetName, delta);
    if (step.action == Action::loadPreset)
        loadPresetAndRefresh(*this, step.name);
}

void TamberloEditor::stepClick(int delta)
{
    loadClick(processor,
              MenuContents::clickStep(listFactoryClicks(), userClickNames, processor.getClickName(), delta));
}

void TamberloEditor::onPresetChosen()
{
    const auto choice = MenuContents::presetChoiceForId(presetBox.getSelectedId(), presetNames);
    if (choice.action == Action::showFolder)
    {
        revealFolderToUser(getUserPresetFolder());
        rebuildPresetMenu();
    }
    else if (choice.action == Action::loadPreset)
    {
        loadPresetAndRefresh(*this, choice.name);
    }
}

void TamberloEditor::onClickChosen()
{
    const auto choice =
        MenuContents::clickChoiceForId(clickBox.getSelectedId(), listFactoryClicks(), userClickNames);
    if (choice.action == Action::showFolder)
    {
        revealFolderToUser(getClicksFolder());
        rebuildClickMenu();
    }
    else if (choice.action == Action::chooseClickFile)
    {
        // The editor owns the chooser, so its completion never outlives the editor.
        fileChooser =
            std::make_unique<juce::FileChooser>("Load click sample", juce::File(), clickFilePatterns, true);
        fileChooser->launchAsync(juce::FileBrowserComponent::openMode |
                                     juce::FileBrowserComponent::canSelectFiles,
                                 [this](const juce::FileChooser& chooser) { onClickFileChosen(chooser); });
    }
    else
    {
        loadClick(processor, choice);
    }
}

void TamberloEditor::onClickFileChosen(const juce::FileChooser& chooser)
{
    loadChosenClickFile(chooser.getResult());
}

void TamberloEditor::loadChosenClickFile(const juce::File& file)
{
    // A cancelled chooser gives no file; the menu is rebuilt all the same, which takes the box off
    // "Load file...".
    if (file.existsAsFile())
        processor.loadClickFile(file);
    rebuildClickMenu();
}
