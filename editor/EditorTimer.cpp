// The editor's 50 ms timer: it keeps the window in step with the processor and runs the
// environment-variable test hooks once per window.

#include "editor/TamberloEditor.h"

#include "engine/processor/TamberloProcessor.h"

void TamberloEditor::timerCallback()
{
    if (hookTicks++ == 1)
        runTestHooks();
    if (hookTicks == screenshotTick)
        writeScreenshot(juce::SystemStats::getEnvironmentVariable("VELLMOR_SCREENSHOT", {}));
}

void TamberloEditor::refreshFromProcessor() {}

void TamberloEditor::runTestHooks() {}

void TamberloEditor::writeScreenshot(const juce::String& path)
{
    if (path.isEmpty())
        return;

    const auto image = createComponentSnapshot(getLocalBounds(), false, screenshotScale);

    // A file or an empty folder in the way is removed; what cannot be written is silently not written.
    const juce::File file(path);
    if (file.exists())
        file.deleteFile();

    juce::FileOutputStream out(file, 16384);
    if (out.openedOk())
        juce::PNGImageFormat().writeImageToStream(image, out);
}
