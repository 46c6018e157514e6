#include "editor/window/MenuContents.h"

#include <algorithm>
#include <optional>

namespace MenuContents
{
namespace
{
constexpr const char* factoryPrefix = "factory:";

juce::String folderOf(const juce::String& name)
{
    return name.containsChar('/') ? name.upToLastOccurrenceOf("/", false, false) : juce::String();
}

// A folder as the menu orders it: part by part ignoring letter case, a folder before its
// sub-folders; folders that differ only in letter case stay apart, next to each other.
struct FolderKey
{
    explicit FolderKey(const juce::String& folderName) : folder(folderName)
    {
        if (folder.isNotEmpty())
            parts.addTokens(folder, "/", "");
    }

    bool operator<(const FolderKey& other) const
    {
        for (int i = 0; i < std::min(parts.size(), other.parts.size()); ++i)
            if (const int order = parts[i].compareIgnoreCase(other.parts[i]); order != 0)
                return order < 0;
        if (parts.size() != other.parts.size())
            return parts.size() < other.parts.size();
        return folder.compare(other.folder) < 0;
    }

    juce::String folder;
    juce::StringArray parts;
};

// Whatever the box showed before, it now stands on the entry with this id, or on no entry and
// the leaf of the given name. setText picks an entry whose text is exactly that leaf.
void selectWithoutNotification(juce::ComboBox& box, int id, const juce::String& unlistedName)
{
    box.setSelectedId(id, juce::dontSendNotification);
    if (id == 0)
        box.setText(leafName(unlistedName), juce::dontSendNotification);
}

// An entry a step may land on: it has an item, and no earlier entry of its list has its name.
bool isStepTarget(const juce::StringArray& list, int index)
{
    return leafName(list[index]).isNotEmpty() && list.indexOf(list[index]) == index;
}

// The indices of a listing in menu order.
std::vector<int> menuOrderOf(const juce::StringArray& listing)
{
    // Each name's folder is taken apart once; a click library has thousands of names.
    std::vector<std::pair<FolderKey, int>> keyed;
    keyed.reserve((size_t) listing.size());
    for (int i = 0; i < listing.size(); ++i)
        keyed.emplace_back(FolderKey(folderOf(listing[i])), i);
    std::stable_sort(keyed.begin(), keyed.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });

    std::vector<int> order;
    order.reserve(keyed.size());
    for (const auto& entry : keyed)
        order.push_back(entry.second);
    return order;
}

MenuChoice userClickChoice(const UserClickListing& userClicks, int index)
{
    const auto& path = userClicks.paths[index];
    return { MenuChoice::Action::userClick, userClicks.names[index], path.isEmpty() ? juce::File() : juce::File(path) };
}

juce::StringArray picked(const juce::StringArray& list, const std::vector<int>& indices)
{
    juce::StringArray result;
    result.ensureStorageAllocated((int) indices.size());
    for (const int i : indices)
        result.add(list[i]);
    return result;
}

// The indices 0 .. n - 1 in the order a step tries them: round from the one next to current
// back to just before it, or all of them from the first or the last end when current is -1.
std::vector<int> ringFrom(int current, int delta, int n)
{
    std::vector<int> order;
    const int step = delta < 0 ? -1 : 1;
    const int start = current >= 0 ? current + step : (step > 0 ? 0 : n - 1);
    const int count = current >= 0 ? n - 1 : n;
    for (int k = 0; k < count; ++k)
        order.push_back(((start + k * step) % n + n) % n);
    return order;
}
} // namespace

juce::String leafName(const juce::String& name)
{
    return name.fromLastOccurrenceOf("/", false, false);
}

void addGroupedItems(juce::ComboBox& box, const juce::StringArray& names, int firstId)
{
    std::optional<juce::String> currentFolder; // matches no folder, the root level included
    bool groupMarkPending = false;             // the group's heading or separator, once it has an item
    bool anyItem = false;

    for (int i = 0; i < names.size(); ++i)
    {
        const auto folder = folderOf(names[i]);
        if (!currentFolder.has_value() || folder != *currentFolder)
        {
            currentFolder = folder;
            groupMarkPending = true;
        }

        const auto text = leafName(names[i]);
        if (text.isEmpty() || firstId + i == 0)
            continue;

        if (groupMarkPending)
        {
            if (folder.isNotEmpty())
                box.addSectionHeading(folder.toUpperCase());
            else if (anyItem)
                box.addSeparator();
            groupMarkPending = false;
        }
        box.addItem(text, firstId + i);
        anyItem = true;
    }
}

juce::StringArray orderForMenu(const juce::StringArray& listing)
{
    return picked(listing, menuOrderOf(listing));
}

UserClickListing orderForMenu(const UserClickListing& listing)
{
    const auto order = menuOrderOf(listing.names);
    return { picked(listing.names, order), picked(listing.paths, order) };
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

ClickOrigin clickOriginOf(const juce::String& recordedSource, const juce::File& clicksFolder)
{
    if (recordedSource.isEmpty())
        return ClickOrigin::unrecorded;
    if (recordedSource.startsWith(factoryPrefix))
        return ClickOrigin::factory;
    if (clicksFolder != juce::File() && juce::File::isAbsolutePath(recordedSource) &&
        juce::File(recordedSource).isAChildOf(clicksFolder))
        return ClickOrigin::clicksFolder;
    return ClickOrigin::elsewhere;
}

void fillClickMenu(juce::ComboBox& box, const juce::StringArray& factoryNames, const UserClickListing& userClicks,
                   const CurrentClick& currentClick)
{
    box.clear(juce::dontSendNotification);
    box.addItem(builtInClickName, builtInClickId);

    if (!factoryNames.isEmpty())
    {
        box.addSectionHeading("FACTORY");
        for (int i = 0; i < factoryNames.size(); ++i)
            box.addItem(factoryNames[i], firstFactoryClickId + i);
    }

    if (std::any_of(userClicks.names.begin(), userClicks.names.end(),
                    [](const juce::String& name) { return leafName(name).isNotEmpty(); }))
    {
        box.addSectionHeading("USER");
        addGroupedItems(box, userClicks.names, firstUserClickId);
    }

    box.addSeparator();
    box.addItem("Load file...", loadClickFileId);
    box.addItem("Show clicks folder...", showFolderId);
    selectWithoutNotification(box, findClickItemId(factoryNames, userClicks, currentClick), currentClick.name);
}

int findPresetItemId(const juce::StringArray& presetNames, const juce::String& name)
{
    const int index = presetNames.indexOf(name);
    return index < 0 ? 0 : firstPresetId + index;
}

int findClickItemId(const juce::StringArray& factoryNames, const UserClickListing& userClicks,
                    const CurrentClick& click)
{
    // The timer asks on every tick: a library of thousands of user clicks is searched only when
    // the click can be one of them.
    const auto factoryId = [&]
    {
        const int index = factoryNames.indexOf(click.name);
        return index < 0 ? 0 : firstFactoryClickId + index;
    };
    const auto userId = [&]
    {
        const int index = userClicks.names.indexOf(click.name);
        return index < 0 ? 0 : firstUserClickId + index;
    };

    // Two user clicks of one name are told apart by their files.
    const auto userFileId = [&]
    {
        const int index = userClicks.paths.indexOf(click.source);
        return index < 0 ? userId() : firstUserClickId + index;
    };

    switch (click.origin)
    {
        case ClickOrigin::factory:
            return factoryId();
        case ClickOrigin::clicksFolder:
            return userFileId();
        case ClickOrigin::elsewhere:
            return 0;
        case ClickOrigin::unrecorded:
            break;
    }

    if (click.name == builtInClickName)
        return builtInClickId;
    if (const int id = factoryId(); id != 0)
        return id;
    return userId();
}

MenuChoice presetChoiceForId(int id, const juce::StringArray& presetNames)
{
    if (id == showFolderId)
        return { MenuChoice::Action::showFolder, {} };
    if (id >= firstPresetId && id - firstPresetId < presetNames.size())
        return { MenuChoice::Action::loadPreset, presetNames[id - firstPresetId] };
    return {};
}

MenuChoice clickChoiceForId(int id, const juce::StringArray& factoryNames, const UserClickListing& userClicks)
{
    if (id == builtInClickId)
        return { MenuChoice::Action::builtInClick, {} };
    if (id == showFolderId)
        return { MenuChoice::Action::showFolder, {} };
    if (id == loadClickFileId)
        return { MenuChoice::Action::chooseClickFile, {} };
    if (id >= firstFactoryClickId && id - firstFactoryClickId < factoryNames.size())
        return { MenuChoice::Action::factoryClick, factoryNames[id - firstFactoryClickId] };
    if (id >= firstUserClickId && id - firstUserClickId < userClicks.names.size())
        return userClickChoice(userClicks, id - firstUserClickId);
    return {};
}

std::vector<MenuChoice> presetSteps(const juce::StringArray& presetNames, const juce::String& currentPreset,
                                    int delta)
{
    std::vector<MenuChoice> steps;
    if (presetNames.isEmpty())
        return steps;

    for (const int i : ringFrom(presetNames.indexOf(currentPreset), delta, presetNames.size()))
        if (isStepTarget(presetNames, i))
            steps.push_back({ MenuChoice::Action::loadPreset, presetNames[i] });
    return steps;
}

std::vector<MenuChoice> clickSteps(const juce::StringArray& factoryNames, const UserClickListing& userClicks,
                                   const CurrentClick& currentClick, int delta)
{
    // One ring: the built-in click, then the factory clicks, then the user's, as the menu has them.
    const int f = factoryNames.size();
    const int n = 1 + f + userClicks.names.size();
    const int id = findClickItemId(factoryNames, userClicks, currentClick);
    const int current = id == builtInClickId                                    ? 0
                        : id >= firstUserClickId                                ? 1 + f + id - firstUserClickId
                        : id >= firstFactoryClickId                             ? 1 + id - firstFactoryClickId
                                                                                : -1;

    std::vector<MenuChoice> steps;
    for (const int i : ringFrom(current, delta, n))
    {
        if (i == 0)
            steps.push_back({ MenuChoice::Action::builtInClick, {} });
        else if (i <= f)
        {
            if (isStepTarget(factoryNames, i - 1))
                steps.push_back({ MenuChoice::Action::factoryClick, factoryNames[i - 1] });
        }
        else if (leafName(userClicks.names[i - 1 - f]).isNotEmpty())
            steps.push_back(userClickChoice(userClicks, i - 1 - f));
    }
    return steps;
}

void ShownEntry::remember(const juce::ComboBox& box)
{
    id = box.getSelectedId();
    text = box.getText();
}

bool ShownEntry::isUserBusyWith(const juce::ComboBox& box) const
{
    return box.isPopupActive() || box.getSelectedId() != id || box.getText() != text;
}
} // namespace MenuContents
