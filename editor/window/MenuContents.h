#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// What the preset and click menus hold, built from name lists: filling the boxes, mapping an item
// id to what it stands for, and the step targets of the arrow buttons. No processor and no window
// take part, so all of it runs on a box that is never shown. Message thread.
namespace MenuContents
{
// Item ids. An entry of a list gets its first id plus its index in that list.
inline constexpr int firstPresetId = 1;
inline constexpr int builtInClickId = 1;
inline constexpr int firstFactoryClickId = 100;
inline constexpr int firstUserClickId = 1000;
inline constexpr int showFolderId = 9000; // "Show presets folder..." and "Show clicks folder..."
inline constexpr int loadClickFileId = 9001;

inline constexpr const char* builtInClickName = "Built-in click";

// The part of a "Folder/Name" name after its last "/"; all of it when there is none.
juce::String leafName(const juce::String& name);

// Appends the names as items with ids firstId + index, each folder opening a group under its
// upper-cased heading and a return to the root level marked by a separator. An entry with an
// empty leaf name gets no item but keeps its id slot.
void addGroupedItems(juce::ComboBox& box, const juce::StringArray& names, int firstId);

// The preset listing in menu order: root-level names first, then those in folders, each group in
// the listing's order. Also the order the arrow buttons step in.
juce::StringArray orderPresetsForMenu(const juce::StringArray& listing);

// Refills the box with the presets (already in menu order) and "Show presets folder...", and puts
// it on the current preset, without notification.
void fillPresetMenu(juce::ComboBox& box, const juce::StringArray& presetNames,
                    const juce::String& currentPreset);

// Refills the box with the built-in click, the factory clicks, the user's clicks, "Load file..."
// and "Show clicks folder...", and puts it on the current click, without notification.
void fillClickMenu(juce::ComboBox& box, const juce::StringArray& factoryNames,
                   const juce::StringArray& userClickNames, const juce::String& currentClick);

// The item id of the first preset of exactly this name; 0 when there is none.
int findPresetItemId(const juce::StringArray& presetNames, const juce::String& name);

// The item id of a click by its display name (the built-in click, then the factory clicks, then
// the user's, exact comparisons); 0 when it is none of them.
int findClickItemId(const juce::StringArray& factoryNames, const juce::StringArray& userClickNames,
                    const juce::String& clickName);

// What a menu entry or an arrow step stands for.
struct MenuChoice
{
    enum class Action
    {
        nothing,
        loadPreset,
        builtInClick,
        factoryClick,
        userClick,
        chooseClickFile,
        showFolder
    };

    Action action = Action::nothing;
    juce::String name; // the preset, factory or user click name to load

    bool operator==(const MenuChoice& other) const { return action == other.action && name == other.name; }
};

MenuChoice presetChoiceForId(int id, const juce::StringArray& presetNames);
MenuChoice clickChoiceForId(int id, const juce::StringArray& factoryNames,
                            const juce::StringArray& userClickNames);

// The preset one step (delta -1 or +1) from the current one in menu order, wrapping at both ends;
// from an unlisted preset the first (forwards) or the last (backwards); nothing without presets.
MenuChoice presetStep(const juce::StringArray& presetNames, const juce::String& currentPreset, int delta);

// The click one step from the current one over the built-in click, the factory clicks and the
// user's clicks, wrapping at both ends; from an unlisted click (an imported top, a file outside
// the Clicks folder) forwards is the built-in click and backwards the last entry.
MenuChoice clickStep(const juce::StringArray& factoryNames, const juce::StringArray& userClickNames,
                     const juce::String& currentClick, int delta);
} // namespace MenuContents
