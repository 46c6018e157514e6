/*
 * Builds the save panel and the call-out box that shows it. launchSavePanel makes the panel, ties
 * it to the anchor through closeWith, launches the box and installs one save action for the button
 * and Return. An answer other than saved comes back through showAnswer and sets askingToReplace,
 * the only state carried from one press to the next; any edit of the name clears it again through
 * nameEdited. The panel listens to its anchor, and once the anchor is deleted
 * componentBeingDeleted marks the panel orphaned and closes the box, so a late press only
 * dismisses.
 */
#include "editor/controls/SavePanel.h"

#include "editor/controls/KickLookAndFeel.h"

namespace
{
constexpr int panelWidth = 280;
constexpr int panelHeight = 96;
constexpr int messageGap = 4;
constexpr const char* saveCaption = "SAVE";
constexpr const char* replaceCaption = "REPLACE";
} // namespace

SavePanel::SavePanel()
{
    caption.setText("PRESET NAME   (Folder/Name makes a category)", juce::dontSendNotification);
    caption.setFont(makeSmallFont());
    caption.setColour(juce::Label::textColourId, juce::Colour(Palette::mutedTextColour));

    nameEditor.setFont(makeUiFont(13.0f, juce::Font::plain));
    nameEditor.setColour(juce::TextEditor::backgroundColourId, juce::Colour(Palette::wellColour));
    nameEditor.setColour(juce::TextEditor::textColourId, juce::Colour(Palette::textColour));
    nameEditor.setColour(juce::TextEditor::outlineColourId, juce::Colour(Palette::outlineColour));
    nameEditor.setColour(juce::TextEditor::focusedOutlineColourId, juce::Colour(Palette::accentColour));

    panelSaveButton.setButtonText(saveCaption);
    panelSaveButton.setColour(juce::TextButton::buttonColourId, juce::Colour(Palette::accentColour));
    panelSaveButton.setColour(juce::TextButton::textColourOffId, juce::Colour(Palette::accentTextColour));

    message.setFont(makeUiFont(11.0f, juce::Font::plain));
    message.setColour(juce::Label::textColourId, juce::Colour(Palette::textColour));
    message.setJustificationType(juce::Justification::topLeft);
    // A long message may be squeezed to 80 % width before it is cut short.
    message.setMinimumHorizontalScale(0.8f);
    nameEditor.onTextChange = [this] { nameEdited(); };

    addAndMakeVisible(caption);
    addAndMakeVisible(nameEditor);
    addAndMakeVisible(panelSaveButton);
    addAndMakeVisible(message);
    setSize(panelWidth, panelHeight);
}

SavePanel::~SavePanel()
{
    // The safe pointer is null if the anchor went first, so only a still living anchor is
    // unregistered.
    if (anchor != nullptr)
        anchor->removeComponentListener(this);
}

void SavePanel::resized()
{
    // 14 px margins left and right, 12 top and bottom, with jmax keeping sizes from going
    // negative; at 280 by 96 the area is 252 by 72: caption 16, row 28, gap 4, message 24.
    auto area = juce::Rectangle<int>(14, 12, juce::jmax(getWidth() - 28, 0), juce::jmax(getHeight() - 24, 0));
    caption.setBounds(area.removeFromTop(16));
    auto row = area.removeFromTop(28);
    // The button takes 70 px on the right and 8 px are left as a gap, so the name field gets 174
    // px.
    panelSaveButton.setBounds(row.removeFromRight(70));
    row.removeFromRight(8);
    nameEditor.setBounds(row);
    area.removeFromTop(messageGap);
    message.setBounds(area);
}

void SavePanel::paint(juce::Graphics& g)
{
    g.fillAll(juce::Colour(Palette::panelColour));
}

void SavePanel::setSaveAction(std::function<void()> action)
{
    // Copied to the button and moved to the field, so both hold the same callable.
    panelSaveButton.onClick = action;
    nameEditor.onReturnKey = std::move(action);
}

void SavePanel::showAnswer(const SaveAnswer& answer)
{
    // A refusal or a save leaves askingToReplace false and the button reading SAVE.
    askingToReplace = answer.kind == SaveAnswer::Kind::askToReplace;
    panelSaveButton.setButtonText(askingToReplace ? replaceCaption : saveCaption);
    message.setText(answer.message, juce::dontSendNotification);
}

void SavePanel::nameEdited()
{
    // After an edit the next press saves without replacing, so a name that is taken is asked about
    // again.
    askingToReplace = false;
    panelSaveButton.setButtonText(saveCaption);
    message.setText({}, juce::dontSendNotification);
}

void SavePanel::closeWith(juce::Component& newAnchor)
{
    // Only one anchor is listened to at a time; a second call moves the listener.
    if (anchor != nullptr)
        anchor->removeComponentListener(this);
    anchor = &newAnchor;
    newAnchor.addComponentListener(this);
}

void SavePanel::componentBeingDeleted(juce::Component& component)
{
    // The panel stops listening to a component that is going, and orphaned makes any later save
    // action skip the save.
    component.removeComponentListener(this);
    orphaned = true;

    // The look and feel may belong to the window being deleted; the box lets go of it first.
    if (auto* box = findParentComponentOfClass<juce::CallOutBox>())
    {
        box->setLookAndFeel(nullptr);
        box->setVisible(false);
        // Hidden first so the window vanishes at once, then the modal state ends, which lets the
        // modal manager delete the box and the panel.
        box->exitModalState(0);
    }
}

juce::CallOutBox& launchSavePanel(const juce::String& initialName, juce::Component& anchor,
                                  juce::Component* parent, juce::LookAndFeel& lookAndFeel,
                                  std::function<SaveAnswer(const juce::String& name, bool replace)> save)
{
    // The reference is taken before ownership moves into the box.
    auto panel = std::make_unique<SavePanel>();
    auto& panelRef = *panel;
    // false sends no change message, so setting the proposed name does not run nameEdited.
    panelRef.nameEditor.setText(initialName, false);
    panelRef.closeWith(anchor);

    // With a parent the box is placed in the parent's coordinates; without one it is a desktop
    // window and needs screen bounds.
    const auto area = parent != nullptr ? parent->getLocalArea(&anchor, anchor.getLocalBounds())
                                        : anchor.getScreenBounds();
    auto& box = juce::CallOutBox::launchAsynchronously(std::move(panel), area, parent);
    // Set only when the look and feel the box resolves to, possibly through its parent, is a
    // different one.
    if (&box.getLookAndFeel() != &lookAndFeel)
        box.setLookAndFeel(&lookAndFeel);

    // The panel lives as long as the box, so it may be captured as it stands; the box is asked for
    // through a safe pointer, as a second press may come after it has gone.
    juce::Component::SafePointer<juce::CallOutBox> safeBox(&box);
    panelRef.setSaveAction(
        [&panelRef, safeBox, save = std::move(save)]
        {
            // An orphaned panel skips save and goes straight to dismissing.
            if (!panelRef.isOrphaned())
            {
                const auto answer = save(panelRef.nameEditor.getText(), panelRef.isAskingToReplace());
                // askToReplace or refused keeps the box open; the return comes before the dismiss.
                if (answer.kind != SaveAnswer::Kind::saved)
                {
                    panelRef.showAnswer(answer);
                    return;
                }
            }
            // A second press after the box has closed finds the pointer null and does nothing.
            if (safeBox != nullptr)
                safeBox->dismiss();
        });
    // Escape closes without saving.
    panelRef.nameEditor.onEscapeKey = [safeBox]
    {
        if (safeBox != nullptr)
            safeBox->dismiss();
    };

    // The proposed name is selected, so typing a new one replaces it instead of adding to it.
    panelRef.nameEditor.grabKeyboardFocus();
    // Done after focus is grabbed.
    panelRef.nameEditor.selectAll();
    return box;
}
