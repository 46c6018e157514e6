// The interface scale: the button in the header, its menu, and where the scale is remembered.

#include "editor/window/TamberloEditor.h"

#include "editor/window/InterfaceScale.h"
#include "engine/files/StateXml.h"
#include "engine/processor/TamberloProcessor.h"

#include <cmath>

juce::File TamberloEditor::getSettingsFile()
{
    return juce::File::getSpecialLocation(juce::File::userApplicationDataDirectory)
        .getChildFile("Quintelle Audio")
        .getChildFile("Vellmor.settings");
}

float TamberloEditor::readInitialGuiScale() const
{
    return chooseInitialScale(processor.getStateProperty(StateIDs::guiScale), getSettingsFile());
}

void TamberloEditor::applyGuiScale(float scale, bool persist)
{
    guiScale = scale;
    // The framework magnifies the drawing; layout and painting keep the logical size.
    juce::AudioProcessorEditor::setScaleFactor(hostScale * scale);
    setSize(editorWidth, editorHeight);
    scaleButton.setButtonText(scaleCaption(scale));
    // The framework's own repaint came before the window around the editor grew, so it reached
    // only the old area.
    repaint();
    keepWindowInsideWorkArea();

    if (!persist)
        return;
    if (processor.parameters.state.isValid())
        processor.setStateProperty(StateIDs::guiScale, (double) scale);
    // A settings file that cannot be written leaves the choice to this window and its state.
    storeSettingsScale(getSettingsFile(), scale);
}

void TamberloEditor::keepWindowInsideWorkArea()
{
    // Only a window of the editor's own on the desktop, as the standalone program's; a host's
    // window places the editor itself.
    auto* window = dynamic_cast<juce::ResizableWindow*>(getTopLevelComponent());
    if (window == nullptr || !window->isOnDesktop())
        return;
    auto* peer = window->getPeer();
    if (peer == nullptr)
        return;
    const auto knownFrame = peer->getFrameSizeIfPresent();
    const auto frame = knownFrame ? *knownFrame : juce::BorderSize<int>();
    const auto outer = frame.addedTo(window->getBounds());
    const auto* display = juce::Desktop::getInstance().getDisplays().getDisplayForRect(outer);
    if (display == nullptr)
        return;
    const auto placed = placeInsideArea(outer, display->userArea);
    if (placed != outer)
        window->setTopLeftPosition(frame.subtractedFrom(placed).getPosition());
}

void TamberloEditor::setScaleFactor(float newHostScale)
{
    // A host that reports a new display keeps the user's choice.
    hostScale = newHostScale > 0.0f && std::isfinite(newHostScale) ? newHostScale : 1.0f;
    juce::AudioProcessorEditor::setScaleFactor(hostScale * guiScale);
}

void TamberloEditor::onScaleClicked()
{
    auto menu = makeScaleMenu(guiScale);
    menu.setLookAndFeel(&lookAndFeel);
    // The menu may close after the window did.
    juce::Component::SafePointer<TamberloEditor> editor(this);
    menu.showMenuAsync(juce::PopupMenu::Options().withTargetComponent(&scaleButton),
                       juce::ModalCallbackFunction::create(
                           [editor](int result)
                           {
                               if (editor != nullptr)
                                   editor->onScaleChosen(result);
                           }));
}

void TamberloEditor::onScaleChosen(int result)
{
    if (result > 0)
        applyGuiScale((float) result / 100.0f, true);
}
