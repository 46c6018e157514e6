#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// The undo and redo buttons: a curved arrow turning anticlockwise (undo) or clockwise (redo).
class ArrowButton : public juce::Button
{
public:
    explicit ArrowButton(bool isRedoArrow);
    ~ArrowButton() override = default;

    const bool isRedo;

protected:
    void paintButton(juce::Graphics& g, bool highlighted, bool down) override;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(ArrowButton)
};
