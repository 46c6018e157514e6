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
    // A window of its own never grows beyond its display; the choice is still stored, for a
    // larger display.
    guiScale = largestFittingScale(scale);
    // The framework magnifies the drawing; layout and painting keep the logical size.
    juce::AudioProcessorEditor::setScaleFactor(hostScale * guiScale);
    setSize(editorWidth, editorHeight);
    scaleButton.setButtonText(scaleCaption(guiScale));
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

juce::ResizableWindow* TamberloEditor::ownWindow() const
{
    // Only a window of the editor's own on the desktop, as the standalone program's; a host's
    // window places and sizes the editor itself.
    auto* window = dynamic_cast<juce::ResizableWindow*>(getTopLevelComponent());
    return window != nullptr && window->isOnDesktop() && window->getPeer() != nullptr ? window : nullptr;
}

std::optional<TamberloEditor::WindowRoom> TamberloEditor::ownWindowRoom() const
{
    auto* window = ownWindow();
    if (window == nullptr)
        return std::nullopt;
    const auto knownFrame = window->getPeer()->getFrameSizeIfPresent();
    auto decoration =
        (knownFrame ? *knownFrame : juce::BorderSize<int>()).addedTo(window->getContentComponentBorder());
    // What the content shows beside the editor (the standalone program's notice of a muted input).
    auto* content = window->getContentComponent();
    if (content != nullptr && content != this && content->isParentOf(this))
    {
        const auto shown = content->getLocalArea(this, getLocalBounds());
        decoration =
            decoration.addedTo(juce::BorderSize<int>(juce::jmax(0, shown.getY()), juce::jmax(0, shown.getX()),
                                                     juce::jmax(0, content->getHeight() - shown.getBottom()),
                                                     juce::jmax(0, content->getWidth() - shown.getRight())));
    }
    const auto* display =
        juce::Desktop::getInstance().getDisplays().getDisplayForRect(decoration.addedTo(window->getBounds()));
    if (display == nullptr)
        return std::nullopt;
    return WindowRoom{display->userArea, decoration};
}

float TamberloEditor::largestFittingScale(float wanted) const
{
    const auto room = ownWindowRoom();
    if (!room)
        return wanted;
    return largestScaleThatFits(wanted, {editorWidth, editorHeight}, room->decoration, room->workArea);
}

void TamberloEditor::parentHierarchyChanged()
{
    // Placed in a window of its own: a scale too large for the display gives way to the largest
    // that fits, for this window only; the stored choice stays for a larger display.
    if (largestFittingScale(guiScale) != guiScale)
        applyGuiScale(guiScale, false);
}

void TamberloEditor::keepWindowInsideWorkArea()
{
    auto* window = ownWindow();
    if (window == nullptr)
        return;
    const auto knownFrame = window->getPeer()->getFrameSizeIfPresent();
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
    auto menu = buildScaleMenu();
    menu.setLookAndFeel(&lookAndFeel);
    menu.showMenuAsync(juce::PopupMenu::Options().withTargetComponent(&scaleButton),
                       juce::ModalCallbackFunction::create(makeScaleMenuCallback(*this)));
}

juce::PopupMenu TamberloEditor::buildScaleMenu() const
{
    return makeScaleMenu(guiScale, largestFittingScale(InterfaceScale::maxScale));
}

std::function<void(int)> TamberloEditor::makeScaleMenuCallback(TamberloEditor& editor)
{
    // The menu may close after the window did.
    return [safeEditor = juce::Component::SafePointer<TamberloEditor>(&editor)](int result)
    {
        if (auto* e = safeEditor.getComponent())
            e->onScaleChosen(result);
    };
}

void TamberloEditor::onScaleChosen(int result)
{
    if (result > 0)
        applyGuiScale((float) result / 100.0f, true);
}
