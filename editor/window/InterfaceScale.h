#pragma once

#include <juce_data_structures/juce_data_structures.h>
#include <juce_gui_basics/juce_gui_basics.h>

// The interface scale without a window: its limits and menu, the editor settings file that
// remembers the last choice for every instance (TamberloEditor::getSettingsFile names it), and
// the scale a new window opens at.
// Message thread.

namespace InterfaceScale
{
inline constexpr float minScale = 0.5f;
inline constexpr float maxScale = 1.5f;

// The sizes the scale menu offers, in percent; each is also its item id.
inline constexpr int menuPercents[] = {50, 75, 100, 125, 150};
} // namespace InterfaceScale

// The framework's default options for the settings file: XML, keys compared with case, no lock
// between processes.
juce::PropertiesFile::Options getSettingsFileOptions();

// The scale last chosen in any instance. A missing or unusable file, a missing key or a value that
// is not finite give 1.0; text that is not a number reads as 0. Not clamped. Only reads.
double readSettingsScale(const juce::File& settingsFile);

// Stores a chosen scale under "guiScale" at once, keeping the file's other keys; the file is
// rewritten only when the stored value changes. A file that is not a properties file this editor
// can read safely is replaced by one holding the choice. False when it could not be written.
bool storeSettingsScale(const juce::File& settingsFile, float scale);

// The scale a new window opens at: the state's "guiScale" when it is a finite number above 0,
// otherwise the settings file's; clamped to minScale..maxScale. Never writes anything.
float chooseInitialScale(const juce::var& stateScale, const juce::File& settingsFile);

// The scale button's caption: whole percent without a space ("125%").
juce::String scaleCaption(float scale);

// Whether a window showing an editor of baseSize at the scale, with the decoration the window
// draws around it (title bar, frame), fits inside the work area.
bool windowFits(juce::Point<int> baseSize, float scale, juce::BorderSize<int> decoration,
                juce::Rectangle<int> workArea);

// The scale a window of its own shows: the one wanted when the window fits, else the largest menu
// size below it that fits, else the smallest menu size.
float largestScaleThatFits(float wanted, juce::Point<int> baseSize, juce::BorderSize<int> decoration,
                           juce::Rectangle<int> workArea);

// The five sizes ("50 %" .. "150 %"), the one equal to the current scale in whole percent ticked;
// those above the largest that fits are disabled.
juce::PopupMenu makeScaleMenu(float currentScale, float largestFitting = InterfaceScale::maxScale);

// Where a window of this size and position goes so that it lies inside the area (a display's work
// area): moved as little as it takes; a window larger than the area keeps its top-left corner, with
// the title bar and the header, inside it.
juce::Rectangle<int> placeInsideArea(juce::Rectangle<int> window, juce::Rectangle<int> area);
