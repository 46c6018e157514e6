#pragma once

#include <juce_core/juce_core.h>

// Which entries the preset and click boxes show for the processor's current names, and the
// order the preset menu lists its names in. Pure: the editor's timer feeds them the lists.

// Item ids of the click box for the click in use.
constexpr int builtInClickItemId = 1;
constexpr int firstFactoryClickItemId = 100;
constexpr int firstUserClickItemId = 1000;

// The preset names in menu order: the names without "/" first, then those in folders, each group
// in the order of the listing.
juce::StringArray presetMenuOrder(const juce::StringArray& listing);

// The click box's id for a click name: the built-in click, else the first equal factory name,
// else the first equal user click name (exact comparisons); 0 when it is in no list.
int clickItemIdFor(const juce::String& clickName, const juce::StringArray& factoryNames,
                   const juce::StringArray& userClickNames);

// The part of a "Folder/Name" name after its last "/"; the whole name when it has none.
juce::String leafName(const juce::String& name);
