#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

// What became of a press of the panel's SAVE (or REPLACE) button.
struct SaveAnswer
{
    enum class Kind
    {
        saved,        // the panel closes
        askToReplace, // the name is taken: the panel says so and the next press replaces
        refused       // the panel stays open and shows why
    };

    Kind kind = Kind::saved;
    juce::String message;
};

// The small panel that SAVE opens: a caption, the preset name field, a second SAVE button and a
// line for what the panel has to say (a name that is taken, a save that failed).
class SavePanel : public juce::Component, private juce::ComponentListener
{
public:
    SavePanel();
    ~SavePanel() override;

    void resized() override;
    void paint(juce::Graphics& g) override;

    // One action for both ways of confirming: the panel's SAVE button and Return in the name field.
    void setSaveAction(std::function<void()> action);

    // Shows the answer of a press that left the panel open: a taken name turns the button into
    // REPLACE until the name is edited; a refusal shows its reason.
    void showAnswer(const SaveAnswer& answer);
    bool isAskingToReplace() const { return askingToReplace; }

    // Ties the panel to the component it was opened from. The panel's box may be a window of its
    // own that a host does not know of: when that component is deleted (the host closed the
    // plug-in window), the box is hidden and closed at once, and from then on the panel is orphaned.
    void closeWith(juce::Component& anchor);
    bool isOrphaned() const { return orphaned; }

    juce::Label caption;
    juce::TextEditor nameEditor;
    juce::TextButton panelSaveButton;
    juce::Label message;

private:
    void componentBeingDeleted(juce::Component& component) override;
    // Any edit of the name: back to a plain SAVE with nothing to say.
    void nameEdited();

    juce::Component::SafePointer<juce::Component> anchor;
    bool orphaned = false;
    bool askingToReplace = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(SavePanel)
};

// Shows a fresh panel, its name field holding initialName and focused, in a call-out box that
// points at the anchor. With a parent the box is a child of it, drawn at the parent's scale and
// in its look and feel; without one it is a desktop window drawn with lookAndFeel. SAVE or Return
// hands the typed name to save, with whether the user has confirmed replacing a preset of that
// name, unless the anchor has been deleted meanwhile; the box closes when save answers saved (or
// the anchor is gone) and stays open otherwise. Escape or a click outside closes it without
// saving. The box owns the panel, and it is the framework's modal manager that deletes both once
// the box is closed.
juce::CallOutBox& launchSavePanel(const juce::String& initialName, juce::Component& anchor,
                                  juce::Component* parent, juce::LookAndFeel& lookAndFeel,
                                  std::function<SaveAnswer(const juce::String& name, bool replace)> save);
