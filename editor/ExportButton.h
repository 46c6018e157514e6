#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

class TamberloProcessor;

// The header's EXPORT button: a click saves the rendered kick as a WAV file, a drag hands the file
// to another application. Message thread only.
class ExportButton : public juce::TextButton
{
public:
    explicit ExportButton(TamberloProcessor& processor);
    ~ExportButton() override;

private:
    TamberloProcessor& processor;
    bool dragStarted = false;
    std::unique_ptr<juce::FileChooser> saveChooser;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(ExportButton)
};
