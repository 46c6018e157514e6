#pragma once

#include <juce_graphics/juce_graphics.h>

#include <initializer_list>

// A user's hands on the display: pointer moves, button presses and key strokes sent through the X
// server itself (its XTEST extension), so the window system decides which window gets them, with
// its pointer grabs, keyboard focus and drag and drop, as it does for a person. Screen positions
// are in the display's pixels. Without a display or the extension, isAvailable() is false.
class RealInput
{
public:
    RealInput();
    ~RealInput();
    RealInput(const RealInput&) = delete;
    RealInput& operator=(const RealInput&) = delete;

    bool isAvailable() const { return display != nullptr; }

    void moveTo(juce::Point<int> screen);
    void pressButton();
    void releaseButton();
    void click(juce::Point<int> screen);
    // A key by its X name ("a", "space", "Escape", "Delete"), with modifier keys held
    // ("Control_L", "Shift_L").
    void stroke(const char* key, std::initializer_list<const char*> held = {});

private:
    void sendKey(const char* name, bool down);
    void flush();

    void* display = nullptr;
    struct Functions;
    const Functions* x = nullptr;
};
