#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>

class TamberloProcessor;

// The header's EXPORT button: a click saves the rendered kick through a save dialog, a drag of
// more than dragThresholdPixels drops it as a WAV file into another application. Both render the
// kick at full velocity into a temporary WAV file. Message thread.
class ExportButton : public juce::TextButton
{
public:
    explicit ExportButton(TamberloProcessor& processor);
    ~ExportButton() override;

    // Starts the drag-out once per press; replaces the button's own drag handling.
    void mouseDrag(const juce::MouseEvent& e) override;
    // Ends a press: after a drag it only resets the look, after a click inside it opens the dialog.
    void mouseUp(const juce::MouseEvent& e) override;

    // The save dialog's completion: a cancelled dialog does nothing; a file that could not be
    // written is reported through onExportFailed.
    void onExportFileChosen(const juce::FileChooser& chooser);
    void exportChosenFile(const juce::File& target);
    // Writes the kick as it is now to the chosen file. An existing file is replaced only by a
    // complete copy. A failure says why.
    juce::Result exportToFile(const juce::File& target);

    // Told when a chosen file could not be written: the file and why.
    std::function<void(const juce::File& target, const juce::String& reason)> onExportFailed;

    // A press whose pointer stays within this many pixels of where it went down is a click.
    static constexpr int dragThresholdPixels = 7;
    static bool isDragDistance(int pixelsFromPress) { return pixelsFromPress > dragThresholdPixels; }

    static const juce::String saveDialogTitle;
    static const juce::String saveDialogPattern;
    static constexpr int saveDialogFlags = juce::FileBrowserComponent::saveMode |
                                           juce::FileBrowserComponent::canSelectFiles |
                                           juce::FileBrowserComponent::warnAboutOverwriting;
    // "Vellmor.wav" in a folder that exists: the user's desktop, or the home folder without one.
    static juce::File getDefaultExportFile();

    const juce::FileChooser* getSaveChooser() const { return saveChooser.get(); }

    // True while a drag out of this button carries one of these files: the window that started
    // the drag must not take it back as a drop (another window may).
    bool isDraggingOut(const juce::StringArray& files) const;
    // The files that drags out of every window of this program carry now.
    static juce::StringArray getFilesBeingDragged();

protected:
    // The kick rendered into a temporary WAV file, or an empty file when none was written.
    virtual juce::File renderKickToTemp();
    // Hands the file to the platform's drag and drop, which needs a window on a display; false
    // when no drag started. A drag that started ends with dragOutEnded(file).
    virtual bool dragFileOut(const juce::File& file);
    void dragOutEnded(const juce::File& file);
    // Shows the save dialog; it calls onExportFileChosen when it closes.
    virtual void launchSaveChooser(juce::FileChooser& chooser);

private:
    TamberloProcessor& processor;
    bool dragStarted = false;
    juce::File fileBeingDragged;
    std::unique_ptr<juce::FileChooser> saveChooser;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(ExportButton)
};
