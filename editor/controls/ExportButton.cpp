#include "editor/controls/ExportButton.h"

#include "engine/files/FileCopying.h"
#include "engine/processor/TamberloProcessor.h"

namespace
{
constexpr float exportVelocity = 1.0f;

// The files of the drags now under way from any window of this program (message thread).
juce::StringArray& dragsUnderWay()
{
    static juce::StringArray files;
    return files;
}
} // namespace

const juce::String ExportButton::saveDialogTitle{"Export kick as WAV"};
const juce::String ExportButton::saveDialogPattern{"*.wav"};

ExportButton::ExportButton(TamberloProcessor& p) : juce::TextButton("EXPORT"), processor(p)
{
    setTooltip("Click: save as WAV.  Drag: drop straight into your DAW.");
}

ExportButton::~ExportButton()
{
    dragOutEnded(fileBeingDragged);
}

juce::File ExportButton::getDefaultExportFile()
{
    // A dialog proposing a folder that does not exist would write nothing.
    auto folder = juce::File::getSpecialLocation(juce::File::userDesktopDirectory);
    if (!folder.isDirectory())
        folder = juce::File::getSpecialLocation(juce::File::userHomeDirectory);
    return folder.getChildFile("Vellmor.wav");
}

void ExportButton::mouseDrag(const juce::MouseEvent& e)
{
    if (dragStarted || !isDragDistance(e.getDistanceFromDragStart()))
        return;

    // Set before rendering, so a failed render is not tried again during the same press.
    dragStarted = true;
    const auto file = renderKickToTemp();
    if (file == juce::File())
        return;
    // Marked before the platform takes over: a drop on this window may arrive while it still runs.
    dragOutEnded(fileBeingDragged);
    fileBeingDragged = file;
    dragsUnderWay().add(file.getFullPathName());
    if (!dragFileOut(file))
        dragOutEnded(file);
}

// The end of an earlier drag, reported late, leaves a newer one marked.
void ExportButton::dragOutEnded(const juce::File& file)
{
    if (fileBeingDragged == juce::File() || file != fileBeingDragged)
        return;
    dragsUnderWay().removeString(fileBeingDragged.getFullPathName());
    fileBeingDragged = juce::File();
}

bool ExportButton::isDraggingOut(const juce::StringArray& files) const
{
    return fileBeingDragged != juce::File() && files.contains(fileBeingDragged.getFullPathName());
}

juce::StringArray ExportButton::getFilesBeingDragged()
{
    return dragsUnderWay();
}

void ExportButton::mouseUp(const juce::MouseEvent& e)
{
    const bool wasDragging = dragStarted;
    dragStarted = false;
    if (wasDragging)
    {
        // The press was a drag, not a click: the button's own release handling is skipped.
        setState(juce::Button::buttonNormal);
        return;
    }

    juce::TextButton::mouseUp(e);
    // The button's own area, not Component::contains, which also asks the window and so says no
    // for a button that is not on screen.
    if (!getLocalBounds().contains(e.getPosition()))
        return;

    saveChooser =
        std::make_unique<juce::FileChooser>(saveDialogTitle, getDefaultExportFile(), saveDialogPattern, true);
    launchSaveChooser(*saveChooser);
}

void ExportButton::onExportFileChosen(const juce::FileChooser& chooser)
{
    exportChosenFile(chooser.getResult());
}

void ExportButton::exportChosenFile(const juce::File& target)
{
    if (target == juce::File())
        return;
    if (const auto written = exportToFile(target); written.failed() && onExportFailed)
        onExportFailed(target, written.getErrorMessage());
}

juce::Result ExportButton::exportToFile(const juce::File& target)
{
    if (target == juce::File())
        return juce::Result::fail("No file was chosen.");
    const auto rendered = renderKickToTemp();
    if (rendered == juce::File())
        return juce::Result::fail("The kick could not be rendered into the temporary folder.");
    return copyFileReplacingTarget(rendered, target);
}

juce::File ExportButton::renderKickToTemp()
{
    const auto file = processor.exportWavToTemp(exportVelocity);
    return file.getFullPathName().isNotEmpty() && file.existsAsFile() ? file : juce::File();
}

bool ExportButton::dragFileOut(const juce::File& file)
{
    // The drop target gets a copy; the temporary file stays where it is.
    if (juce::DragAndDropContainer::findParentDragContainerFor(this) == nullptr)
        return false;
    juce::Component::SafePointer<ExportButton> button(this);
    return juce::DragAndDropContainer::performExternalDragDropOfFiles({file.getFullPathName()}, false, this,
                                                                      [button, file]
                                                                      {
                                                                          if (button != nullptr)
                                                                              button->dragOutEnded(file);
                                                                      });
}

void ExportButton::launchSaveChooser(juce::FileChooser& chooser)
{
    chooser.launchAsync(saveDialogFlags,
                        [this](const juce::FileChooser& closed) { onExportFileChosen(closed); });
}
