#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

// The small panel that SAVE opens: a caption, the preset name field and a second SAVE button.
class SavePanel : public juce::Component
{
public:
    SavePanel();
    ~SavePanel() override = default;

    void resized() override;
    void paint(juce::Graphics& g) override;

    // One action for both ways of confirming: the panel's SAVE button and Return in the name field.
    void setSaveAction(std::function<void()> action);

    juce::Label caption;
    juce::TextEditor nameEditor;
    juce::TextButton panelSaveButton;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(SavePanel)
};

// Shows a fresh panel, its name field holding initialName and focused, in a call-out box that
// points at screenArea and is drawn with lookAndFeel. SAVE or Return hands the typed name to save,
// then closes the box whatever save did; a click outside closes it without saving. The box owns
// the panel, and it is the framework's modal manager that deletes both once the box is dismissed.
juce::CallOutBox& launchSavePanel(const juce::String& initialName, juce::Rectangle<int> screenArea,
                                  juce::LookAndFeel& lookAndFeel, std::function<void(const juce::String&)> save);
