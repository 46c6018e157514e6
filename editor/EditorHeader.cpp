// The header buttons and the top panel's controls: INIT, PLAY and the space key, undo and redo,
// the curve tabs, the length readout, the root entry and "0 CT".

#include "editor/TamberloEditor.h"

#include "engine/processor/TamberloProcessor.h"

void TamberloEditor::selectCurveTab(int curveIndex)
{
    envelopeEditor.setCurveIndex(curveIndex);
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
    lengthValueLabel.setText(juce::String((int) lengthSlider.getValue()) + " ms", juce::dontSendNotification);
}

bool TamberloEditor::keyPressed(const juce::KeyPress&)
{
    return false;
}

void TamberloEditor::onInitClicked() {}

void TamberloEditor::onPlayClicked() {}

void TamberloEditor::onUndoClicked() {}

void TamberloEditor::onRedoClicked() {}

void TamberloEditor::onRootTextEntered() {}

void TamberloEditor::onSnapCentsClicked() {}
