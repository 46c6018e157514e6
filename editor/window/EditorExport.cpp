// What the EXPORT button cannot do by itself: tell the user, in this window, when a chosen file
// could not be written. The kicks that drags left in the temporary folder stay: a host may play a
// dropped file from where it lies.

#include "editor/window/TamberloEditor.h"

void TamberloEditor::showExportFailure(const juce::File& target, const juce::String& reason)
{
    // A child of the window rather than a window of its own: a host keeps it in front of the
    // plug-in, and it is drawn at the interface scale like everything else here.
    exportAlert.reset(lookAndFeel.createAlertWindow(
        "Export failed", "The kick could not be written to\n" + target.getFullPathName() + "\n\n" + reason,
        "OK", {}, {}, juce::MessageBoxIconType::NoIcon, 1, this));
    exportAlert->setColour(juce::AlertWindow::backgroundColourId, juce::Colour(Palette::panelColour));
    exportAlert->setColour(juce::AlertWindow::textColourId, juce::Colour(Palette::textColour));
    exportAlert->setColour(juce::AlertWindow::outlineColourId, juce::Colour(Palette::outlineColour));
    // The button needs a face that stands out from the panel it sits on.
    for (auto* child : exportAlert->getChildren())
        if (auto* button = dynamic_cast<juce::TextButton*>(child))
            button->setColour(juce::TextButton::buttonColourId, juce::Colour(Palette::outlineColour));
    addAndMakeVisible(*exportAlert);
    // Laid out for the desktop: a very long path could make it wider than the window.
    exportAlert->setBounds(exportAlert->getBounds()
                               .withCentre(getLocalBounds().getCentre())
                               .constrainedWithin(getLocalBounds()));

    juce::Component::SafePointer<TamberloEditor> editor(this);
    exportAlert->enterModalState(true,
                                 juce::ModalCallbackFunction::create(
                                     [editor](int)
                                     {
                                         if (editor == nullptr)
                                             return;
                                         // The alert had the focus: the window's keys work again.
                                         editor->exportAlert.reset();
                                         editor->grabKeyboardFocus();
                                     }),
                                 false);
}
