#pragma once

#include "engine/files/ClickLibrary.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <vector>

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
// empty leaf name gets no item but keeps its id slot; a group without any item gets no heading.
void addGroupedItems(juce::ComboBox& box, const juce::StringArray& names, int firstId);

// A listing in menu order: root-level names first, then each folder with all its names, a folder's
// sub-folders right after it, folders compared part by part ignoring letter case; within a folder
// the listing's order. Also the order the arrow buttons step in.
juce::StringArray orderForMenu(const juce::StringArray& listing);
// The same for the user clicks, each file staying with its name.
UserClickListing orderForMenu(const UserClickListing& listing);

// Refills the box with the presets (already in menu order) and "Show presets folder...", and puts
// it on the current preset, without notification.
void fillPresetMenu(juce::ComboBox& box, const juce::StringArray& presetNames,
                    const juce::String& currentPreset);

// Where the click in use comes from, as its recorded source tells: a factory click and a user
// click of the same name are different entries.
enum class ClickOrigin
{
    unrecorded,   // no source: the built-in click, an imported top, an older state
    factory,      // "factory:<name>"
    clicksFolder, // a file inside the Clicks folder
    elsewhere     // any other file
};

ClickOrigin clickOriginOf(const juce::String& recordedSource, const juce::File& clicksFolder);

struct CurrentClick
{
    CurrentClick() = default;
    CurrentClick(juce::String clickName, ClickOrigin clickOrigin = ClickOrigin::unrecorded, juce::String recorded = {})
        : name(std::move(clickName)), origin(clickOrigin), source(std::move(recorded))
    {
    }

    juce::String name;
    ClickOrigin origin = ClickOrigin::unrecorded;
    juce::String source; // as recorded: a user click's full path
};

// The user click functions below take the user clicks in menu order: the names, and at the same
// index the full path of the file each entry stands for.

// Refills the box with the built-in click, the factory clicks, the user's clicks, "Load file..."
// and "Show clicks folder...", and puts it on the current click, without notification.
void fillClickMenu(juce::ComboBox& box, const juce::StringArray& factoryNames, const UserClickListing& userClicks,
                   const CurrentClick& currentClick);

// The item id of the first preset of exactly this name; 0 when there is none.
int findPresetItemId(const juce::StringArray& presetNames, const juce::String& name);

// The item id of the click in use (exact names): its factory entry, or the user entry of its file
// (else the first of its name), by its origin; one without a recorded source is the built-in
// click, else the first factory, else the first user entry of its name. 0 for a file from
// elsewhere and for names no list holds.
int findClickItemId(const juce::StringArray& factoryNames, const UserClickListing& userClicks,
                    const CurrentClick& click);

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

    MenuChoice() = default;
    MenuChoice(Action whatToDo, juce::String nameToLoad = {}, juce::File fileToLoad = {})
        : action(whatToDo), name(std::move(nameToLoad)), file(std::move(fileToLoad))
    {
    }

    Action action = Action::nothing;
    juce::String name; // the preset, factory or user click name to load
    juce::File file;   // a user click's file, as its listing recorded it

    bool operator==(const MenuChoice& other) const
    {
        return action == other.action && name == other.name && file == other.file;
    }
};

MenuChoice presetChoiceForId(int id, const juce::StringArray& presetNames);
MenuChoice clickChoiceForId(int id, const juce::StringArray& factoryNames, const UserClickListing& userClicks);

// What an arrow step (delta -1 or +1) tries, in order, until one loads: the entries from the one
// next to the current preset round the menu order back to just before it; from an unlisted preset
// all of them, from the first forwards or from the last backwards. Entries without an item in the
// menu and repeats of an earlier name (which would load the earlier one) are left out.
std::vector<MenuChoice> presetSteps(const juce::StringArray& presetNames, const juce::String& currentPreset,
                                    int delta);

// The same over the built-in click, the factory clicks and the user's clicks; from an unlisted
// click (an imported top, a file outside the Clicks folder) forwards starts at the built-in click.
// User clicks of one name are each a step of their own: each has its own file.
std::vector<MenuChoice> clickSteps(const juce::StringArray& factoryNames, const UserClickListing& userClicks,
                                   const CurrentClick& currentClick, int delta);

// Where a box was last put by the code. The framework reports a choice made in the box's popup
// (or with its keys) only after the box shows it; until the report has been handled the box
// stands elsewhere, and refilling or moving it would read the choice against another list.
class ShownEntry
{
public:
    void remember(const juce::ComboBox& box);
    // The popup is open, or the box holds a choice whose report has not been handled yet.
    bool isUserBusyWith(const juce::ComboBox& box) const;

private:
    int id = 0;
    juce::String text;
};
} // namespace MenuContents
