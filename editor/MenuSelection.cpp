/*
 * Pure helpers for the preset and click boxes. One orders the preset names with top-level names
 * before foldered ones, one maps a click name to its box item id, and one strips a folder prefix.
 */
#include "editor/MenuSelection.h"

juce::StringArray presetMenuOrder(const juce::StringArray& listing)
{
    juce::StringArray ordered;
    for (const auto& name : listing)
        if (!name.containsChar('/'))
            ordered.add(name);
    for (const auto& name : listing)
        if (name.containsChar('/'))
            ordered.add(name);
    return ordered;
}

int clickItemIdFor(const juce::String& clickName, const juce::StringArray& factoryNames,
                   const juce::StringArray& userClickNames)
{
    if (clickName == "Built-in click")
        return builtInClickItemId;
    // The third factory name gives 100 + 2 = 102. A name that is also a user click still gets its
    // factory id.
    if (const int i = factoryNames.indexOf(clickName); i >= 0)
        return firstFactoryClickItemId + i;
    if (const int i = userClickNames.indexOf(clickName); i >= 0)
        return firstUserClickItemId + i;
    return 0;
}

juce::String leafName(const juce::String& name)
{
    return name.fromLastOccurrenceOf("/", false, false);
}
