#pragma once

#include "engine/dsp/ClickSample.h"

#include <juce_core/juce_core.h>

#include <functional>
#include <memory>

// The click libraries besides the built-in click: the user's Clicks folder and the eleven factory
// clicks compiled into the program. Message thread.

// The file types the Clicks folder offers, matched in any letter case.
constexpr const char* userClickPatterns = "*.wav;*.aif;*.aiff;*.flac";

// The "Clicks" folder in the user preset folder, created when missing (a failure is ignored).
juce::File getClicksFolder();
// The same for a user preset folder already found; an empty File for an empty one.
juce::File getClicksFolderIn(const juce::File& userPresetFolder);

// The "Clicks" folder of a user preset folder, as a path: nothing is looked at or created.
juce::File clicksFolderPathIn(const juce::File& userPresetFolder);
// The user's Clicks folder, as a path: no folder is looked at, moved or created.
juce::File clicksFolderPath();

// Listed names of all user clicks: paths relative to the Clicks folder without their extension,
// "/" between folder levels ("Kits/Dry/Snap"), sorted ignoring letter case.
juce::StringArray listUserClicks();

// User clicks as a listing found them: each listed name with the full path of the file it stands
// for, at the same index. Two files of one name are two entries, each with its own file.
struct UserClickListing
{
    juce::StringArray names;
    juce::StringArray paths;

    bool operator==(const UserClickListing& other) const { return names == other.names && paths == other.paths; }
    bool operator!=(const UserClickListing& other) const { return !operator==(other); }
};

// The user clicks of a Clicks folder in listUserClicks order, giving up as soon as shouldStop
// answers true. Any thread.
UserClickListing listUserClicksIn(const juce::File& clicksFolder, const std::function<bool()>& shouldStop);
// The same for the user's Clicks folder. Message thread.
UserClickListing listUserClickFiles();

// A file's listed name relative to the Clicks folder.
juce::String userClickNameFor(const juce::File& file, const juce::File& clicksFolder);

// The file of the first entry of the listing whose name equals name exactly; a non-existent File
// when there is none.
juce::File findUserClick(const juce::String& name);

// "Click 1" to "Click 11", in naturalLess order.
juce::StringArray listFactoryClicks();

// Factory-name order: by the number formed by all digits of the name (none counts as 0), then by
// code points, letter case counting.
bool naturalLess(const juce::String& a, const juce::String& b);

// The factory click of exactly this name read in full, all channels averaged, named name; null
// when there is none.
std::shared_ptr<ClickSample> readFactoryClick(const juce::String& name);
