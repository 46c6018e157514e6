/*
 * Builds the EXPORT button with its caption and a tooltip that names its click and drag actions.
 */
#include "editor/ExportButton.h"

#include "engine/processor/TamberloProcessor.h"

ExportButton::ExportButton(TamberloProcessor& p) : juce::TextButton("EXPORT"), processor(p)
{
    setTooltip("Click: save as WAV.  Drag: drop straight into your DAW.");
}

ExportButton::~ExportButton() = default;
