#pragma once

// Mouse events made by a test, delivered straight to a component's handlers.

#include <juce_gui_basics/juce_gui_basics.h>

namespace synthetic_mouse
{
// An event of the main mouse at a position of the target, pressed at downPosition; the press and
// the event both happen at the given time. `dragged` says whether the mouse moved since the press.
inline juce::MouseEvent event(juce::Component& target, juce::Point<float> position, juce::ModifierKeys mods,
                              juce::Point<float> downPosition, int clicks = 1,
                              juce::Time time = juce::Time::getCurrentTime(), bool dragged = false)
{
    return {juce::Desktop::getInstance().getMainMouseSource(),
            position,
            mods,
            juce::MouseInputSource::defaultPressure,
            juce::MouseInputSource::defaultOrientation,
            juce::MouseInputSource::defaultRotation,
            juce::MouseInputSource::defaultTiltX,
            juce::MouseInputSource::defaultTiltY,
            &target,
            &target,
            time,
            downPosition,
            time,
            clicks,
            dragged};
}
} // namespace synthetic_mouse
