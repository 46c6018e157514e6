#include "editor/window/MenuContents.h"

#include <optional>

namespace MenuContents
{
namespace
{
juce::String folderOf(const juce::String& name)
{
    return name.containsChar('/') ? name.upToLastOccurrenceOf("/", false, false) : juce::String();
}

// Whatever the box showed before, it now stands on the entry with this id, or on no entry and
// the leaf of the given name. setText picks an entry whose text is exactly that leaf.
void selectWithoutNotification(juce::ComboBox& box, int id, const juce::String& unlistedName)
{
    box.setSelectedId(id, juce::dontSendNotification);
    if (id == 0)
        box.setText(leafName(unlistedName), juce::dontSendNotification);
}

// (i + delta) mod n for any delta, never negative.
int wrapIndex(int i, int delta, int n)
{
    return ((i + delta) % n + n) % n;
}
} // namespace

juce::String leafName(const juce::String& name)
{
    return name.fromLastOccurrenceOf("/", false, false);
}

void addGroupedItems(juce::ComboBox& box, const juce::StringArray& names, int firstId)
{
    std::optional<juce::String> currentFolder; // matches no folder, the root level included

    for (int i = 0; i < names.size(); ++i)
    {
        const auto folder = folderOf(names[i]);
        if (!currentFolder.has_value() || folder != *currentFolder)
        {
            currentFolder = folder;
            if (folder.isNotEmpty())
                box.addSectionHeading(folder.toUpperCase());
            else if (i > 0)
                box.addSeparator();
        }

        const auto text = leafName(names[i]);
        if (text.isNotEmpty() && firstId + i != 0)
            box.addItem(text, firstId + i);
    }
}

juce::StringArray orderPresetsForMenu(const juce::StringArray& listing)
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

void fillPresetMenu(juce::ComboBox& box, const juce::StringArray& presetNames,
                    const juce::String& currentPreset)
{
    box.clear(juce::dontSendNotification);
    addGroupedItems(box, presetNames, firstPresetId);
    box.addSeparator();
    box.addItem("Show presets folder...", showFolderId);
    selectWithoutNotification(box, findPresetItemId(presetNames, currentPreset), currentPreset);
}

void fillClickMenu(juce::ComboBox& box, const juce::StringArray& factoryNames,
                   const juce::StringArray& userClickNames, const juce::String& currentClick)
{
    box.clear(juce::dontSendNotification);
    box.addItem(builtInClickName, builtInClickId);

    if (!factoryNames.isEmpty())
    {
        box.addSectionHeading("FACTORY");
        for (int i = 0; i < factoryNames.size(); ++i)
            box.addItem(factoryNames[i], firstFactoryClickId + i);
    }

    if (!userClickNames.isEmpty())
    {
        box.addSectionHeading("USER");
        addGroupedItems(box, userClickNames, firstUserClickId);
    }

    box.addSeparator();
    box.addItem("Load file...", loadClickFileId);
    box.addItem("Show clicks folder...", showFolderId);
    selectWithoutNotification(box, findClickItemId(factoryNames, userClickNames, currentClick), currentClick);
}

int findPresetItemId(const juce::StringArray& presetNames, const juce::String& name)
{
    const int index = presetNames.indexOf(name);
    return index < 0 ? 0 : firstPresetId + index;
}

int findClickItemId(const juce::StringArray& factoryNames, const juce::StringArray& userClickNames,
                    const juce::String& clickName)
{
    if (clickName == builtInClickName)
        return builtInClickId;
    if (const int factory = factoryNames.indexOf(clickName); factory >= 0)
        return firstFactoryClickId + factory;
    if (const int user = userClickNames.indexOf(clickName); user >= 0)
        return firstUserClickId + user;
    return 0;
}

MenuChoice presetChoiceForId(int id, const juce::StringArray& presetNames)
{
    if (id == showFolderId)
        return { MenuChoice::Action::showFolder, {} };
    if (id >= firstPresetId && id - firstPresetId < presetNames.size())
        return { MenuChoice::Action::loadPreset, presetNames[id - firstPresetId] };
    return {};
}

MenuChoice clickChoiceForId(int id, const juce::StringArray& factoryNames,
                            const juce::StringArray& userClickNames)
{
    if (id == builtInClickId)
        return { MenuChoice::Action::builtInClick, {} };
    if (id == showFolderId)
        return { MenuChoice::Action::showFolder, {} };
    if (id == loadClickFileId)
        return { MenuChoice::Action::chooseClickFile, {} };
    if (id >= firstFactoryClickId && id - firstFactoryClickId < factoryNames.size())
        return { MenuChoice::Action::factoryClick, factoryNames[id - firstFactoryClickId] };
    if (id >= firstUserClickId && id - firstUserClickId < userClickNames.size())
        return { MenuChoice::Action::userClick, userClickNames[id - firstUserClickId] };
    return {};
}

MenuChoice presetStep(const juce::StringArray& presetNames, const juce::String& currentPreset, int delta)
{
    const int n = presetNames.size();
    if (n == 0)
        return {};

    const int current = presetNames.indexOf(currentPreset);
    const int target = current >= 0 ? wrapIndex(current, delta, n) : (delta > 0 ? 0 : n - 1);
    return { MenuChoice::Action::loadPreset, presetNames[target] };
}

MenuChoice clickStep(const juce::StringArray& factoryNames, const juce::StringArray& userClickNames,
                     const juce::String& currentClick, int delta)
{
    juce::StringArray all;
    all.add(builtInClickName);
    all.addArray(factoryNames);
    all.addArray(userClickNames);
    const int n = all.size();
    const int f = factoryNames.size();

    const int current = all.indexOf(currentClick);
    if (current < 0 && delta > 0)
        return { MenuChoice::Action::builtInClick, {} };

    const int target = current >= 0 ? wrapIndex(current, delta, n) : n - 1;
    if (target == 0)
        return { MenuChoice::Action::builtInClick, {} };
    if (target <= f)
        return { MenuChoice::Action::factoryClick, all[target] };
    return { MenuChoice::Action::userClick, all[target] };
}
} // namespace MenuContents
