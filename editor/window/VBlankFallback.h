#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// On Windows the framework puts off every repaint until the display reports a vertical blank.
// Where none ever comes (a display adapter without outputs, as in some remote sessions and virtual
// machines, or Wine on a virtual X display) nothing asked for would be painted again: a changed
// control stays as it was and a popup menu stays black. While the window it watches hears no
// blank, this paints what waits in every window of the program (menus, tooltips, dialogs) about
// sixty times a second; once blanks come it only looks in now and then. Elsewhere it does nothing.
class VBlankFallback : private juce::Timer
{
public:
    explicit VBlankFallback(juce::Component& watched);
    ~VBlankFallback() override;

    // Whether the last look found the display silent and repaints are being painted here.
    bool isPainting() const { return painting; }

    // How long without a blank counts as silent.
    static constexpr juce::uint32 silenceMs = 250;

private:
    void timerCallback() override;

    juce::VBlankAttachment attachment;
    juce::uint32 lastBlankMs = 0;
    bool painting = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(VBlankFallback)
};
