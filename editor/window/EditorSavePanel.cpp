// The SAVE button's panel: a name field and a second SAVE button in a call-out box.

#include "editor/window/TamberloEditor.h"

#include "editor/controls/SavePanel.h"
#include "engine/processor/TamberloProcessor.h"

void TamberloEditor::showSavePanel()
{
    // The box is a window of its own: the host may close this editor while it is open, so the
    // save reaches the editor only through a safe pointer.
    juce::Component::SafePointer<TamberloEditor> editor(this);
    launchSavePanel(processor.presetName, saveButton, lookAndFeel,
                    [editor](const juce::String& name)
                    {
                        if (editor != nullptr && editor->processor.savePreset(name))
                            editor->rebuildPresetMenu();
                    });
}
