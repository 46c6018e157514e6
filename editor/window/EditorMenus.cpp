// The preset and click menus and their step buttons. What the menus hold, and where a choice or a
// step leads, comes from MenuContents; this file carries it out on the processor.

#include "editor/window/TamberloEditor.h"

#include "editor/window/FolderReveal.h"
#include "editor/window/MenuContents.h"
#include "engine/files/ClickLibrary.h"
#include "engine/files/Presets.h"
#include "engine/files/StateXml.h"
#include "engine/processor/TamberloProcessor.h"

namespace
{
using Action = MenuContents::MenuChoice::Action;

constexpr const char* clickFilePatterns = "*.wav;*.aif;*.aiff;*.flac;*.mp3";

// A preset replaces the curves and the knobs' values, so those are refreshed at once; the preset
// box follows on the next timer tick.
void refreshAfterPreset(TamberloEditor& editor)
{
    editor.envelopeEditor.syncFromProcessor();
    for (auto* knob : editor.knobs)
        knob->refreshValueText();
}

// Nothing is refreshed here: a new click counts in stateVersion, and the timer follows it.
// Whether a click was installed. A user click is the file its entry was listed from: no folder is
// searched, and a file that is gone or unreadable fails at once.
bool loadClick(TamberloProcessor& processor, const MenuContents::MenuChoice& choice)
{
    switch (choice.action)
    {
        case Action::builtInClick:
            processor.clearImportedTop();
            return true;
        case Action::factoryClick:
            return processor.loadFactoryClick(choice.name);
        case Action::userClick:
            return choice.file != juce::File() && processor.loadClickFile(choice.file);
        default:
            return false;
    }
}
} // namespace

void TamberloEditor::addGroupedItems(juce::ComboBox& box, const juce::StringArray& names, int firstId)
{
    MenuContents::addGroupedItems(box, names, firstId);
}

void TamberloEditor::rebuildPresetMenu()
{
    ++menuRebuilds;
    showPresets(MenuContents::orderForMenu(processor.listPresets()));
}

void TamberloEditor::rebuildClickMenu()
{
    ++menuRebuilds;
    clicksFolder = getClicksFolder();
    showUserClicks(MenuContents::orderForMenu(listUserClicksIn(clicksFolder, [] { return false; })));
}

void TamberloEditor::showPresets(const juce::StringArray& menuOrderedNames)
{
    presetNames = menuOrderedNames;
    MenuContents::fillPresetMenu(presetBox, presetNames, currentPresetName());
    presetBoxShown.remember(presetBox);
}

void TamberloEditor::showUserClicks(const UserClickListing& menuOrderedClicks)
{
    userClicks = menuOrderedClicks;
    MenuContents::fillClickMenu(clickBox, listFactoryClicks(), userClicks, currentClick());
    clickBoxShown.remember(clickBox);
}

juce::String TamberloEditor::currentPresetName() const
{
    const juce::ScopedLock lock(processor.stateTreeLock);
    return processor.presetName;
}

MenuContents::CurrentClick TamberloEditor::currentClick() const
{
    const auto source = processor.getStateProperty(StateIDs::clickSamplePath).toString();
    return { processor.getClickName(), MenuContents::clickOriginOf(source, clicksFolder), source };
}

int TamberloEditor::findPresetItemId(const juce::String& name) const
{
    return MenuContents::findPresetItemId(presetNames, name);
}

void TamberloEditor::stepPreset(int delta)
{
    // An entry that does not load (a broken file, say) is passed over; when none loads, nothing
    // changes.
    for (const auto& step : MenuContents::presetSteps(presetNames, currentPresetName(), delta))
    {
        if (processor.loadPreset(step.name))
        {
            refreshAfterPreset(*this);
            return;
        }
    }
}

void TamberloEditor::stepClick(int delta)
{
    for (const auto& step :
         MenuContents::clickSteps(listFactoryClicks(), userClicks, currentClick(), delta))
        if (loadClick(processor, step))
            return;
}

void TamberloEditor::onPresetChosen()
{
    // The box's report of the choice has arrived: from now on the timer may move the box again.
    presetBoxShown.remember(presetBox);
    const auto choice = MenuContents::presetChoiceForId(presetBox.getSelectedId(), presetNames);
    if (choice.action == Action::showFolder)
    {
        revealFolderToUser(getUserPresetFolder());
        rebuildPresetMenu();
    }
    else if (choice.action == Action::loadPreset)
    {
        // A failed load changes nothing; the timer then puts the box back on the current preset.
        if (processor.loadPreset(choice.name))
            refreshAfterPreset(*this);
    }
}

void TamberloEditor::onClickChosen()
{
    clickBoxShown.remember(clickBox);
    const auto choice =
        MenuContents::clickChoiceForId(clickBox.getSelectedId(), listFactoryClicks(), userClicks);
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
