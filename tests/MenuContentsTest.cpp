#include "editor/window/MenuContents.h"
#include "MenuTestHelpers.h"
#include "engine/files/ClickLibrary.h"
#include "engine/files/Presets.h"

#include <gtest/gtest.h>

using namespace MenuContents;
using menu_testing::Entries;
using menu_testing::walk;

namespace
{
juce::StringArray names(std::initializer_list<const char*> list)
{
    juce::StringArray result;
    for (const auto* name : list)
        result.add(name);
    return result;
}

// An empty folder of its own in the scratch temporary folder, holding empty files of the given
// relative paths; removed afterwards.
class ScratchFolder
{
public:
    explicit ScratchFolder(const juce::StringArray& files)
    {
        folder = juce::File::getSpecialLocation(juce::File::tempDirectory)
                     .getChildFile("menus-" + juce::String(juce::Random::getSystemRandom().nextInt64()));
        for (const auto& path : files)
        {
            const auto file = folder.getChildFile(path);
            file.getParentDirectory().createDirectory();
            file.create();
        }
        folder.createDirectory();
    }
    ~ScratchFolder() { folder.deleteRecursively(); }

    juce::File folder;
};

// Counts the box's change callbacks, after giving any asynchronous one the chance to arrive.
struct ChangeCounter
{
    explicit ChangeCounter(juce::ComboBox& box)
    {
        box.onChange = [this] { ++changes; };
    }
    int settled()
    {
        juce::MessageManager::getInstance()->runDispatchLoopUntil(20);
        return changes;
    }
    int changes = 0;
};
} // namespace

TEST(PresetMenu, IsBuiltFromTheFolderWithRootPresetsFirstAndOneHeadingPerFolder)
{
    struct Case
    {
        const char* what;
        juce::StringArray files;
        juce::StringArray menuOrder;
        Entries entries;
        bool needsCaseSensitiveNames = false;
    };
    const Case cases[] = {
        { "root presets and a folder",
          names({ "Air.tbpreset", "Bass/Deep.tbpreset", "Bass/Warm.tbpreset", "Punchy.tbpreset" }),
          names({ "Air", "Punchy", "Bass/Deep", "Bass/Warm" }),
          { "1 Air", "2 Punchy", "# BASS", "3 Deep", "4 Warm", "---", "9000 Show presets folder..." } },
        { "no presets at all", {}, {}, { "9000 Show presets folder..." } },
        { "only presets in folders",
          names({ "Kit/One.tbpreset" }),
          names({ "Kit/One" }),
          { "# KIT", "1 One", "---", "9000 Show presets folder..." } },
        { "folders differing only in letter case",
          names({ "bass/X.tbpreset", "Bass/Y.tbpreset" }),
          names({ "bass/X", "Bass/Y" }),
          { "# BASS", "1 X", "# BASS", "2 Y", "---", "9000 Show presets folder..." },
          true },
        { "two folder levels",
          names({ "A/B/C.tbpreset", "A/D.tbpreset" }),
          names({ "A/B/C", "A/D" }),
          { "# A/B", "1 C", "# A", "2 D", "---", "9000 Show presets folder..." } },
        { "other files are not presets",
          names({ "Air.tbpreset", "notes.txt", "Clicks/Snap.wav" }),
          names({ "Air" }),
          { "1 Air", "---", "9000 Show presets folder..." } },
    };

    for (const auto& c : cases)
    {
#if JUCE_WINDOWS
        if (c.needsCaseSensitiveNames)
            continue; // one folder on Windows, whose names ignore letter case
#endif
        ScratchFolder presets(c.files);
        const auto menuOrder = orderPresetsForMenu(listPresetsIn(presets.folder, {}));
        EXPECT_EQ(menuOrder, c.menuOrder) << c.what;

        juce::ComboBox box;
        fillPresetMenu(box, menuOrder, {});
        EXPECT_EQ(walk(box), c.entries) << c.what;
    }
}

TEST(PresetMenu, GroupingKeepsIdsOnTheIndexEvenForEntriesWithoutText)
{
    struct Case
    {
        const char* what;
        juce::StringArray names;
        int firstId;
        Entries entries;
    };
    const Case cases[] = {
        { "a name ending in a slash", names({ "A", "Kit/", "Kit/Snap" }), 1, { "1 A", "# KIT", "3 Snap" } },
        { "a return to the root level",
          names({ "Kick A", "Sub/One", "Zap" }),
          1000,
          { "1000 Kick A", "# SUB", "1001 One", "---", "1002 Zap" } },
        { "an empty name", names({ "", "B" }), 1, { "2 B" } },
        { "an entry that would get id 0", names({ "Zero", "One" }), 0, { "1 One" } },
        { "a folder after a folder",
          names({ "A/x", "B/y", "B/z" }),
          1,
          { "# A", "1 x", "# B", "2 y", "3 z" } },
    };

    for (const auto& c : cases)
    {
        juce::ComboBox box;
        addGroupedItems(box, c.names, c.firstId);
        EXPECT_EQ(walk(box), c.entries) << c.what;
    }
}

TEST(PresetMenu, ShowsTheCurrentPresetWithoutNotifying)
{
    const auto presetNames = names({ "Air", "Punchy", "Bass/Deep", "Bass/Warm" });
    struct Case
    {
        const char* current;
        int itemId; // findPresetItemId
        int selectedId;
        const char* shownText;
    };
    const Case cases[] = {
        { "Bass/Deep", 3, 3, "Deep" },
        { "Air", 1, 1, "Air" },
        { "", 0, 0, "" },                  // after INIT: the box shows its empty-state text
        { "Old/Thing", 0, 0, "Thing" },    // no longer listed: its leaf name
        { "Gone/Punchy", 0, 2, "Punchy" }, // an entry with exactly that leaf name takes the selection
        { "bass/deep", 0, 0, "deep" },     // names compare with letter case
    };

    for (const auto& c : cases)
    {
        juce::ComboBox box;
        box.setTextWhenNothingSelected("Preset");
        box.addItem("stale", 77);
        box.setSelectedId(77, juce::dontSendNotification);
        ChangeCounter counter(box);

        fillPresetMenu(box, presetNames, c.current);
        EXPECT_EQ(findPresetItemId(presetNames, c.current), c.itemId) << c.current;
        EXPECT_EQ(box.getSelectedId(), c.selectedId) << c.current;
        EXPECT_EQ(box.getText(), c.shownText) << c.current;
        EXPECT_EQ(counter.settled(), 0) << c.current;
    }
}

TEST(ClickMenu, IsBuiltFromTheFactoryListAndTheClicksFolder)
{
    Entries factoryEntries{ "# FACTORY" };
    for (int i = 1; i <= 11; ++i)
        factoryEntries.push_back(std::to_string(99 + i) + " Click " + std::to_string(i));
    const Entries tail{ "---", "9001 Load file...", "9000 Show clicks folder..." };

    struct Case
    {
        const char* what;
        bool withFactory;
        juce::StringArray files;
        Entries userEntries;
    };
    const Case cases[] = {
        { "user clicks in the root and a folder",
          true,
          names({ "Kick A.wav", "Sub/One.aiff", "Zap.flac", "readme.txt" }),
          { "# USER", "1000 Kick A", "# SUB", "1001 One", "---", "1002 Zap" } },
        { "no user clicks", true, {}, {} },
        { "nothing but the fixed entries", false, {}, {} },
        { "a folder first, listed in case-blind order",
          false,
          names({ "kits/Dry/Snap.WAV", "Kits/Tick.wav", "Rim.aif" }),
          { "# USER", "# KITS/DRY", "1000 Snap", "# KITS", "1001 Tick", "---", "1002 Rim" } },
    };

    for (const auto& c : cases)
    {
        ScratchFolder clicks(c.files);
        const auto userNames = listFilesRecursive(clicks.folder, userClickPatterns);
        const auto factory = c.withFactory ? listFactoryClicks() : juce::StringArray();

        juce::ComboBox box;
        fillClickMenu(box, factory, userNames, "Built-in click");

        Entries expected{ "1 Built-in click" };
        if (c.withFactory)
            expected.insert(expected.end(), factoryEntries.begin(), factoryEntries.end());
        expected.insert(expected.end(), c.userEntries.begin(), c.userEntries.end());
        expected.insert(expected.end(), tail.begin(), tail.end());
        EXPECT_EQ(walk(box), expected) << c.what;
    }
}

TEST(ClickMenu, ShowsTheCurrentClickWithoutNotifying)
{
    const auto factory = names({ "Click 1", "Click 2" });
    const auto user = names({ "Click 1", "Kick A", "Sub/One" });
    struct Case
    {
        const char* current;
        int selectedId;
        const char* shownText;
    };
    const Case cases[] = {
        { "Built-in click", 1, "Built-in click" },
        { "Click 2", 101, "Click 2" },
        { "Click 1", 100, "Click 1" }, // a user click named like a factory click is the factory entry
        { "Sub/One", 1002, "One" },
        { "Kick (top)", 0, "Kick (top)" },
        { "Elsewhere", 0, "Elsewhere" },
    };

    for (const auto& c : cases)
    {
        juce::ComboBox box;
        box.setTextWhenNothingSelected("Built-in click");
        ChangeCounter counter(box);

        fillClickMenu(box, factory, user, c.current);
        EXPECT_EQ(box.getSelectedId(), c.selectedId) << c.current;
        EXPECT_EQ(box.getText(), c.shownText) << c.current;
        EXPECT_EQ(findClickItemId(factory, user, c.current), c.selectedId) << c.current;
        EXPECT_EQ(counter.settled(), 0) << c.current;
    }
}

TEST(MenuChoices, EveryIdMapsToItsEntryAndUnknownIdsToNothing)
{
    using Action = MenuChoice::Action;
    const auto presetNames = names({ "Air", "Bass/Deep" });
    const auto factory = names({ "Click 1", "Click 2" });
    const auto user = names({ "Kick A", "Sub/One" });

    const std::pair<int, MenuChoice> presetCases[] = {
        { 1, { Action::loadPreset, "Air" } },
        { 2, { Action::loadPreset, "Bass/Deep" } },
        { 9000, { Action::showFolder, {} } },
        { 3, {} },
        { 0, {} },
        { -1, {} },
        { 9001, {} },
    };
    for (const auto& [id, expected] : presetCases)
        EXPECT_TRUE(presetChoiceForId(id, presetNames) == expected) << "preset id " << id;

    const std::pair<int, MenuChoice> clickCases[] = {
        { 1, { Action::builtInClick, {} } },
        { 100, { Action::factoryClick, "Click 1" } },
        { 101, { Action::factoryClick, "Click 2" } },
        { 1000, { Action::userClick, "Kick A" } },
        { 1001, { Action::userClick, "Sub/One" } },
        { 9001, { Action::chooseClickFile, {} } },
        { 9000, { Action::showFolder, {} } },
        { 102, {} },
        { 1002, {} },
        { 0, {} },
        { 2, {} },
        { 99, {} },
        { 999, {} },
    };
    for (const auto& [id, expected] : clickCases)
        EXPECT_TRUE(clickChoiceForId(id, factory, user) == expected) << "click id " << id;
}

TEST(MenuSteps, PresetStepsWrapInMenuOrderAndStartAtAnEndFromAnUnlistedPreset)
{
    using Action = MenuChoice::Action;
    const auto presetNames = orderPresetsForMenu(names({ "Air", "Bass/Deep", "Punchy" }));
    struct Case
    {
        const char* current;
        int delta;
        const char* target;
    };
    const Case cases[] = {
        { "Air", +1, "Punchy" },       { "Punchy", +1, "Bass/Deep" }, // root-level presets come first
        { "Bass/Deep", +1, "Air" },                                   // the last wraps to the first
        { "Air", -1, "Bass/Deep" },                                   // and the first back to the last
        { "Bass/Deep", -1, "Punchy" }, { "Gone", +1, "Air" },
        { "Gone", -1, "Bass/Deep" },   { "", +1, "Air" },
        { "air", -1, "Bass/Deep" }, // letter case counts: not listed
    };
    for (const auto& c : cases)
    {
        const auto step = presetStep(presetNames, c.current, c.delta);
        EXPECT_TRUE(step == (MenuChoice{ Action::loadPreset, c.target })) << c.current << " " << c.delta;
    }

    EXPECT_TRUE(presetStep({}, "Air", +1) == MenuChoice{});
    EXPECT_TRUE(presetStep({}, "", -1) == MenuChoice{});
    EXPECT_TRUE(presetStep(names({ "Solo" }), "Solo", +1) == (MenuChoice{ Action::loadPreset, "Solo" }));
}

TEST(MenuSteps, ClickStepsRunOverBuiltInFactoryAndUserClicksWithWrapAround)
{
    using Action = MenuChoice::Action;
    const auto factory = names({ "Click 1", "Click 2" });
    const auto user = names({ "Kick A", "Sub/One", "Click 1" });
    const MenuChoice builtIn{ Action::builtInClick, {} };
    struct Case
    {
        const char* what;
        juce::StringArray userNames;
        const char* current;
        int delta;
        MenuChoice target;
    };
    const Case cases[] = {
        { "built-in forwards", user, "Built-in click", +1, { Action::factoryClick, "Click 1" } },
        { "built-in backwards wraps to the last",
          user,
          "Built-in click",
          -1,
          { Action::userClick, "Click 1" } },
        { "last factory to first user", user, "Click 2", +1, { Action::userClick, "Kick A" } },
        { "first user back to last factory", user, "Kick A", -1, { Action::factoryClick, "Click 2" } },
        { "user in a folder", user, "Kick A", +1, { Action::userClick, "Sub/One" } },
        { "last user wraps to built-in", names({ "Kick A" }), "Kick A", +1, builtIn },
        { "last factory wraps to built-in without user clicks", {}, "Click 2", +1, builtIn },
        { "a user click named like a factory one is the factory entry",
          user,
          "Click 1",
          +1,
          { Action::factoryClick, "Click 2" } },
        { "an imported top forwards", user, "Kick (top)", +1, builtIn },
        { "a file outside the folder backwards", user, "Elsewhere", -1, { Action::userClick, "Click 1" } },
    };
    for (const auto& c : cases)
        EXPECT_TRUE(clickStep(factory, c.userNames, c.current, c.delta) == c.target) << c.what;

    // With nothing but the built-in click every step stays on it.
    EXPECT_TRUE(clickStep({}, {}, "Built-in click", +1) == builtIn);
    EXPECT_TRUE(clickStep({}, {}, "Built-in click", -1) == builtIn);
    EXPECT_TRUE(clickStep({}, {}, "Kick (top)", -1) == builtIn);
}
