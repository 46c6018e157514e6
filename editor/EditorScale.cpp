// The interface scale: the button in the header, its menu, and where the scale is remembered.

#include "editor/TamberloEditor.h"

#include "engine/files/StateXml.h"
#include "engine/processor/TamberloProcessor.h"

namespace
{
// Opens the settings file with default options on each call. The file stays open only while one
// value is read, or set and saved.
std::unique_ptr<juce::PropertiesFile> openSettings()
{
    return std::make_unique<juce::PropertiesFile>(TamberloEditor::getSettingsFile(), juce::PropertiesFile::Options());
}
} // namespace

// A single file under the user's application-data folder, shared by every editor window. Its
// folder is created only when a scale is saved.
juce::File TamberloEditor::getSettingsFile()
{
    return juce::File::getSpecialLocation(juce::File::userApplicationDataDirectory)
        .getChildFile("Quintelle Audio")
        .getChildFile("Vellmor.settings");
}

float TamberloEditor::readInitialGuiScale() const
{
    auto scale = (float) (double) processor.getStateProperty(StateIDs::guiScale);
    // The scale stored in the processor's state comes first. A value that is not above zero, NaN
    // included, falls back to the settings file, and then to 1.0 when the file has no entry.
    if (!(scale > 0.0f))
        scale = (float) openSettings()->getDoubleValue("guiScale", 1.0);
    return scale;
}

void TamberloEditor::applyGuiScale(float scale, bool persist)
{
    guiScale = scale;
    setScaleFactor(scale);
    setSize(editorWidth, editorHeight);
    // The caption is the scale as a rounded percentage: 1.5 shows as "150%".
    scaleButton.setButtonText(juce::String(juce::roundToInt(scale * 100.0f)) + "%");

    // Without persist only the window changes; with it the scale is also written to the
    // processor's state and to the settings file.
    if (!persist)
        return;
    processor.setStateProperty(StateIDs::guiScale, (double) scale);
    // The folder is made first so that saving into a fresh application-data folder can succeed.
    getSettingsFile().getParentDirectory().createDirectory();
    auto settings = openSettings();
    settings->setValue("guiScale", (double) scale);
    settings->saveIfNeeded();
}

void TamberloEditor::onScaleClicked() {}

void TamberloEditor::onScaleChosen(int) {}
