// The header buttons and the top panel's controls: INIT, PLAY and the space key, undo and redo,
// the curve tabs, the length readout, the root entry and "0 CT".

#include "editor/window/TamberloEditor.h"

#include "editor/window/RootNote.h"
#include "engine/processor/TamberloProcessor.h"

void TamberloEditor::selectCurveTab(int curveIndex)
{
    envelopeEditor.setCurveIndex(curveIndex);
    // The tabs never toggle themselves: this is the one place that marks the tab in use.
    for (const auto& tab : curveTabs)
        tab.button->setToggleState(tab.curve == curveIndex, juce::dontSendNotification);
    refreshFromProcessor();
    repaint();
}

void TamberloEditor::onTabClicked(int curveIndex)
{
    selectCurveTab(curveIndex);
}

void TamberloEditor::onLengthChanged()
{
    // Rounded: a stored length comes back from its normalised value a hair off, often below.
    lengthValueLabel.setText(juce::String(juce::roundToInt(lengthSlider.getValue())) + " ms",
                             juce::dontSendNotification);

    // A new length rescales the curves: what they were before must be one undo away.
    if (lengthGestureActive && lengthGestureStart)
    {
        processor.pushUndoSnapshot(std::move(*lengthGestureStart));
        lengthGestureStart.reset();
    }
}

void TamberloEditor::onLengthGestureStarted()
{
    const auto now = juce::Time::getMillisecondCounter();
    const bool continuesTheLast =
        now - lengthGestureEndMs <= (juce::uint32) juce::MouseEvent::getDoubleClickTimeout();
    lengthGestureActive = true;
    // A double-click's presses and a wheel's steps each start a gesture of the slider's own.
    if (!continuesTheLast)
        lengthGestureStart = processor.takeSnapshot();
}

void TamberloEditor::onLengthGestureEnded()
{
    lengthGestureActive = false;
    lengthGestureEndMs = juce::Time::getMillisecondCounter();
}

bool TamberloEditor::keyPressed(const juce::KeyPress& key)
{
    // The curve keys work wherever in the window the focus is; with the focus in the curve
    // editor, it has already passed on this key.
    if (!envelopeEditor.hasKeyboardFocus(true) && envelopeEditor.keyPressed(key))
        return true;

    const auto modifiers = key.getModifiers();
    if (key.getKeyCode() == juce::KeyPress::spaceKey && !modifiers.isShiftDown() &&
        !modifiers.isCommandDown() && !modifiers.isAltDown())
    {
        processor.queuePreviewNote(1.0f);
        return true;
    }
    return false;
}

void TamberloEditor::keepKeyboardAcrossMenus()
{
    auto* peer = getPeer();
    if (peer == nullptr)
        return;
    // Menus, dialogs and the save panel are modal while they are open; the window keeps the
    // keyboard until the user clicks into one.
    const bool menuOpen = juce::ModalComponentManager::getInstance()->getNumModalComponents() > 0;
    const bool focused = peer->isFocused();
    if (menuOpen)
    {
        hadKeyboardBeforeMenu = hadKeyboardBeforeMenu || focused;
    }
    else
    {
        // Not when the user has gone on to another application meanwhile. A dialog that closed
        // may also leave the window with no focused component at all.
        const bool keysGoNowhere = !focused || juce::Component::getCurrentlyFocusedComponent() == nullptr;
        if (menuWasOpen && hadKeyboardBeforeMenu && keysGoNowhere && juce::Process::isForegroundProcess() &&
            isShowing())
            grabKeyboardFocus();
        hadKeyboardBeforeMenu = focused;
    }
    menuWasOpen = menuOpen;
}

void TamberloEditor::globalFocusChanged(juce::Component* focusedComponent)
{
    // A window of its own (the standalone program's) takes the keyboard itself when the window
    // system hands it back: the editor's keys would go nowhere.
    if (focusedComponent != nullptr && focusedComponent != this &&
        focusedComponent == getTopLevelComponent() && isShowing())
        grabKeyboardFocus();
}

void TamberloEditor::onInitClicked()
{
    processor.resetToInitPatch();
    envelopeEditor.syncFromProcessor();
    rebuildPresetMenu();
}

void TamberloEditor::onPlayClicked()
{
    processor.queuePreviewNote(1.0f);
    // So that the space key plays the next one.
    grabKeyboardFocus();
}

void TamberloEditor::onUndoClicked()
{
    processor.undo();
    envelopeEditor.syncFromProcessor();
}

void TamberloEditor::onRedoClicked()
{
    processor.redo();
    envelopeEditor.syncFromProcessor();
}

// The typed text stays until the next tick shows the resulting root, or the old one.
void TamberloEditor::onRootTextEntered()
{
    if (const auto note = parseRootEntry(rootValueLabel.getText()))
        processor.setPitchOffsetForNote(*note);
}

void TamberloEditor::onSnapCentsClicked()
{
    processor.snapPitchToNote();
}
