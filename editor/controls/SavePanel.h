#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

// The small panel that SAVE opens: a caption, the preset name field and a second SAVE button.
class SavePanel : public juce::Component, private juce::ComponentListener
{
public:
    SavePanel();
    ~SavePanel() override;

    void resized() override;
    void paint(juce::Graphics& g) override;

    // One action for both ways of confirming: the panel's SAVE button and Return in the name field.
    void setSaveAction(std::function<void()> action);

    // Ties the panel to the component it was opened from. The panel's box is a window of its own
    // that a host does not know of: when that component is deleted (the host closed the plug-in
    // window), the box is hidden and closed at once, and from then on the panel is orphaned.
    void closeWith(juce::Component& anchor);
    bool isOrphaned() const { return orphaned; }

    juce::Label caption;
    juce::TextEditor nameEditor;
    juce::TextButton panelSaveButton;

private:
    void componentBeingDeleted(juce::Component& component) override;

    juce::Component::SafePointer<juce::Component> anchor;
    bool orphaned = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(SavePanel)
};

// Shows a fresh panel, its name field holding initialName and focused, in a call-out box that
// points at the anchor and is drawn with lookAndFeel. SAVE or Return hands the typed name to save,
// unless the anchor has been deleted meanwhile, then closes the box whatever save did; a click
// outside closes it without saving. The box owns the panel, and it is the framework's modal
// manager that deletes both once the box is closed.
juce::CallOutBox& launchSavePanel(const juce::String& initialName, juce::Component& anchor,
                                  juce::LookAndFeel& lookAndFeel,
                                  std::function<void(const juce::String&)> save);
