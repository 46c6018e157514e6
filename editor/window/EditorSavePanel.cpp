// The SAVE button's panel: a name field and a second SAVE button in a call-out box.

#include "editor/window/TamberloEditor.h"

#include "editor/controls/SavePanel.h"
#include "engine/files/Presets.h"
#include "engine/processor/TamberloProcessor.h"

void TamberloEditor::showSavePanel()
{
    // The box is a child of this window, so it is drawn at the window's interface scale. The host
    // may close the window while it is open: the save reaches the editor only through a safe
    // pointer.
    juce::Component::SafePointer<TamberloEditor> editor(this);
    launchSavePanel(currentPresetName(), saveButton, this, lookAndFeel,
                    [editor](const juce::String& name, bool replace) -> SaveAnswer
                    {
                        if (editor == nullptr)
                            return { SaveAnswer::Kind::saved, {} };
                        return editor->savePresetFromPanel(name, replace);
                    });
}

SaveAnswer TamberloEditor::savePresetFromPanel(const juce::String& name, bool replace)
{
    if (const auto problem = presetNameProblem(name); problem.isNotEmpty())
        return { SaveAnswer::Kind::refused, problem };

    // A typo must not silently replace a preset the user made: the first press only asks.
    const auto cleanName = cleanPresetName(name);
    if (!replace && resolvePresetFile(cleanName).existsAsFile())
        return { SaveAnswer::Kind::askToReplace, "\"" + cleanName + "\" exists already. REPLACE overwrites it." };

    if (const auto saved = processor.savePreset(name); saved.failed())
        return { SaveAnswer::Kind::refused, saved.getErrorMessage() };

    rebuildPresetMenu();
    return { SaveAnswer::Kind::saved, {} };
}
