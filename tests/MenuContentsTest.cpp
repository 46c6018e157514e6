/*
 * Checks the MenuContents functions that turn preset and click listings into combo box menus, pick
 * the entry to show, map chosen ids back to actions and work out the order for stepping through
 * entries. Menus are read back with walk as Entries lines, where "id text" is an item, "# NAME" a
 * heading and "---" a separator. Names are first sorted with orderForMenu, then passed to the fill
 * functions, and the same arrays are passed to the id lookups, since ids are positions in those
 * arrays. Folders on disk come from ScratchFolder, and click files from pathsFor only as path
 * strings.
 */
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
// Uses add, so empty strings and repeated names are kept, which the hidden-entry and duplicate
// cases need.
juce::StringArray names(std::initializer_list<const char*> list)
{
    juce::StringArray result;
    for (const auto* name : list)
        result.add(name);
    return result;
}

// A file of its own for each listed user click, entries of one name included.
juce::StringArray pathsFor(const juce::StringArray& userNames)
{
    // Only path strings are made; nothing is written to disk. The index goes into the file name so
    // that stepLines can read it back from a step's file.
    const auto clicks = juce::File::getSpecialLocation(juce::File::tempDirectory).getChildFile("Clicks");
    juce::StringArray paths;
    for (int i = 0; i < userNames.size(); ++i)
        paths.add(clicks.getChildFile("entry " + juce::String(i) + ".wav").getFullPathName());
    // An empty name list gives an empty path list, so the user names and paths stay the same
    // length.
    return paths;
}

// An empty folder of its own in the scratch temporary folder, holding empty files of the given
// relative paths; removed afterwards.
class ScratchFolder
{
public:
    // Files in sub-folders get their folders made first, since File::create is asked for one file
    // only.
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
        // The folder is also made when no files are given, so an empty listing reads an existing,
        // empty folder.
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
        // Replaces any onChange the box had; the counter must outlive the box's last change.
        box.onChange = [this] { ++changes; };
    }
    int settled()
    {
        // Runs the message loop for 20 ms so that a change notification posted asynchronously is
        // delivered before the count is read.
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
    // Root presets come before any heading; each folder gets one heading of its path in capitals;
    // a separator and the show-folder entry 9000 close the list, and with no presets only 9000
    // remains, without a separator.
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
          names({ "Bass/Y", "bass/X" }),
          { "# BASS", "1 Y", "# BASS", "2 X", "---", "9000 Show presets folder..." },
          true },
        { "two folder levels",
          names({ "A/B/C.tbpreset", "A/D.tbpreset" }),
          names({ "A/D", "A/B/C" }),
          { "# A", "1 D", "# A/B", "2 C", "---", "9000 Show presets folder..." } },
        { "a sub-folder whose name sorts between its parent's presets",
          names({ "Bass/Deep.tbpreset", "Bass/Sub/Nested.tbpreset", "Bass/Warm.tbpreset" }),
          names({ "Bass/Deep", "Bass/Warm", "Bass/Sub/Nested" }),
          { "# BASS", "1 Deep", "2 Warm", "# BASS/SUB", "3 Nested", "---", "9000 Show presets folder..." } },
        { "a folder holding only a hidden preset",
          names({ "Air.tbpreset", "Empty/.tbpreset", "Zed/Z.tbpreset" }),
          names({ "Air", "Empty/", "Zed/Z" }),
          { "1 Air", "# ZED", "3 Z", "---", "9000 Show presets folder..." } },
        { "an extension in capitals",
          names({ "Upper.TBPRESET" }),
          names({ "Upper" }),
          { "1 Upper", "---", "9000 Show presets folder..." } },
        { "other files are not presets",
          names({ "Air.tbpreset", "notes.txt", "Clicks/Snap.wav" }),
          names({ "Air" }),
          { "1 Air", "---", "9000 Show presets folder..." } },
    };

    // Each case builds its own folder and box so nothing is carried between cases.
    for (const auto& c : cases)
    {
#if JUCE_WINDOWS
        if (c.needsCaseSensitiveNames)
            continue; // one folder on Windows, whose names ignore letter case
#endif
        ScratchFolder presets(c.files);
        // The second folder is left empty, so only presets of the one folder are listed.
        const auto menuOrder = orderForMenu(listPresetsIn(presets.folder, {}));
        EXPECT_EQ(menuOrder, c.menuOrder) << c.what;

        juce::ComboBox box;
        // No current preset is given, so the walk compares entries only.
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
    // Ids are firstId plus the name's index, so a skipped entry still uses up its id: "Kit/" takes
    // 2 and "Snap" gets 3. A separator goes in only on a return to root names, and a heading or
    // separator is only added for a group that has items.
    const Case cases[] = {
        { "a name ending in a slash", names({ "A", "Kit/", "Kit/Snap" }), 1, { "1 A", "# KIT", "3 Snap" } },
        { "a return to the root level",
          names({ "Kick A", "Sub/One", "Zap" }),
          1000,
          { "1000 Kick A", "# SUB", "1001 One", "---", "1002 Zap" } },
        { "an empty name", names({ "", "B" }), 1, { "2 B" } },
        { "groups without items get neither heading nor separator",
          names({ "Kit/", "A", "Hidden/", "", "B/x" }),
          1,
          { "2 A", "# B", "5 x" } },
        { "an entry that would get id 0", names({ "Zero", "One" }), 0, { "1 One" } },
        { "a folder after a folder",
          names({ "A/x", "B/y", "B/z" }),
          1,
          { "# A", "1 x", "# B", "2 y", "3 z" } },
    };

    for (const auto& c : cases)
    {
        juce::ComboBox box;
        // The box is filled straight from the names, with no sorting.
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
    // The first id column is the listed match; the second is what the box selects after filling,
    // which may find an entry by its shown leaf text alone, as the Gone/Punchy case shows.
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
        // A stale item is selected first so the test shows that filling replaces the old items and
        // selection.
        box.addItem("stale", 77);
        box.setSelectedId(77, juce::dontSendNotification);
        ChangeCounter counter(box);

        // Filling must neither select nor clear the box with a notification.
        fillPresetMenu(box, presetNames, c.current);
        EXPECT_EQ(findPresetItemId(presetNames, c.current), c.itemId) << c.current;
        EXPECT_EQ(box.getSelectedId(), c.selectedId) << c.current;
        EXPECT_EQ(box.getText(), c.shownText) << c.current;
        // No change callback may fire, including an asynchronous one.
        EXPECT_EQ(counter.settled(), 0) << c.current;
    }
}

TEST(ClickMenu, IsBuiltFromTheFactoryListAndTheClicksFolder)
{
    // Eleven factory clicks take ids 100 to 110 under one heading.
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
    // Root-level user clicks go under "# USER" from id 1000, then one heading per folder; other
    // file types and names that are only an extension do not appear, and folders sort regardless
    // of letter case.
    const Case cases[] = {
        { "user clicks in the root and a folder",
          true,
          names({ "Kick A.wav", "Sub/One.aiff", "Zap.flac", "readme.txt" }),
          { "# USER", "1000 Kick A", "1001 Zap", "# SUB", "1002 One" } },
        { "no user clicks", true, {}, {} },
        { "nothing but the fixed entries", false, {}, {} },
        { "a folder first, listed in case-blind order",
          false,
          names({ "kits/Dry/Snap.WAV", "Kits/Tick.wav", "Rim.aif" }),
          { "# USER", "1000 Rim", "# KITS", "1001 Tick", "# KITS/DRY", "1002 Snap" } },
        { "a folder holding only a hidden click", true, names({ "A.wav", "Hidden/.wav" }), { "# USER", "1000 A" } },
        { "nothing but hidden clicks", true, names({ ".wav", "Sub/.flac" }), {} },
    };

    for (const auto& c : cases)
    {
        ScratchFolder clicks(c.files);
        // The user clicks are put in menu order before filling.
        const auto user = orderForMenu(listUserClicksIn(clicks.folder, [] { return false; }));
        const auto factory = c.withFactory ? listFactoryClicks() : juce::StringArray();

        juce::ComboBox box;
        // The current click is the built-in one, so the menu is only being built here.
        fillClickMenu(box, factory, user, { "Built-in click" });

        // The built-in click is always the first entry, at id 1, and the fixed tail always comes
        // last.
        Entries expected{ "1 Built-in click" };
        if (c.withFactory)
            expected.insert(expected.end(), factoryEntries.begin(), factoryEntries.end());
        expected.insert(expected.end(), c.userEntries.begin(), c.userEntries.end());
        expected.insert(expected.end(), tail.begin(), tail.end());
        EXPECT_EQ(walk(box), expected) << c.what;
    }
}

TEST(ClickMenu, ShowsTheCurrentClickByItsOriginWithoutNotifying)
{
    using Origin = ClickOrigin;
    const auto factory = names({ "Click 1", "Click 2" });
    const auto user = names({ "Click 1", "Kick A", "Sub/One", "Sub/One" });
    const auto paths = pathsFor(user);
    struct Case
    {
        const char* current;
        Origin origin;
        int itemId; // findClickItemId
        int selectedId;
        const char* shownText;
        juce::String source = {};
    };
    // The origin decides which list is searched: a factory click matches factory entries, a Clicks
    // folder click matches user entries, and an unrecorded one tries factory first. A click from
    // elsewhere never matches by id.
    const Case cases[] = {
        { "Built-in click", Origin::unrecorded, 1, 1, "Built-in click" },
        { "Click 2", Origin::factory, 101, 101, "Click 2" },
        { "Click 1", Origin::factory, 100, 100, "Click 1" },
        { "Click 1", Origin::clicksFolder, 1000, 1000, "Click 1" }, // a user click named like a factory one
        { "Click 1", Origin::unrecorded, 100, 100, "Click 1" },     // a state from before sources counted
        { "Sub/One", Origin::clicksFolder, 1002, 1002, "One" },
        { "Gone", Origin::clicksFolder, 0, 0, "Gone" },
        { "Kick (top)", Origin::unrecorded, 0, 0, "Kick (top)" },
        { "Elsewhere", Origin::elsewhere, 0, 0, "Elsewhere" },
        // A file from outside named like a user click is not that entry, though the box, shown
        // its name, stands on the entry of that text.
        { "Kick A", Origin::elsewhere, 0, 1001, "Kick A" },
        // Two user clicks of one name: the file tells which; a file the listing lacks, the name.
        { "Sub/One", Origin::clicksFolder, 1003, 1003, "One", paths[3] },
        { "Sub/One", Origin::clicksFolder, 1002, 1002, "One", paths[2] },
        { "Sub/One", Origin::clicksFolder, 1002, 1002, "One", paths[3] + ".gone" },
    };

    for (const auto& c : cases)
    {
        juce::ComboBox box;
        box.setTextWhenNothingSelected("Built-in click");
        ChangeCounter counter(box);

        // The source is empty except in the last three cases, where it picks one of two user
        // entries of the same name.
        const CurrentClick click{ c.current, c.origin, c.source };
        fillClickMenu(box, factory, UserClickListing { user, paths }, click);
        // The selected id can differ from the found id when the box matches its shown text to an
        // entry.
        EXPECT_EQ(box.getSelectedId(), c.selectedId) << c.current << " " << (int) c.origin << " " << c.source;
        EXPECT_EQ(box.getText(), c.shownText) << c.current << " " << (int) c.origin;
        EXPECT_EQ(findClickItemId(factory, UserClickListing { user, paths }, click), c.itemId) << c.current << " " << (int) c.origin;
        // Showing the current click must not fire a change callback.
        EXPECT_EQ(counter.settled(), 0) << c.current;
    }
}

TEST(ClickMenu, OriginComesFromTheRecordedSource)
{
    // The path is never created; clickOriginOf is checked on path strings only.
    const auto clicks = juce::File::getSpecialLocation(juce::File::tempDirectory).getChildFile("Vellmor/Clicks");
    struct Case
    {
        juce::String source;
        ClickOrigin origin;
    };
    // Empty gives unrecorded, a "factory:" prefix gives factory, and a path anywhere below the
    // Clicks folder gives clicksFolder; a sibling, a folder whose name only begins alike, or a
    // bare file name give elsewhere.
    const Case cases[] = {
        { "", ClickOrigin::unrecorded },
        { "factory:Click 4", ClickOrigin::factory },
        { clicks.getChildFile("Snap.wav").getFullPathName(), ClickOrigin::clicksFolder },
        { clicks.getChildFile("Kits/Dry/Snap.wav").getFullPathName(), ClickOrigin::clicksFolder },
        { clicks.getSiblingFile("Snap.wav").getFullPathName(), ClickOrigin::elsewhere },
        { clicks.getFullPathName() + " 2/Snap.wav", ClickOrigin::elsewhere }, // a folder named alike
        { "Snap.wav", ClickOrigin::elsewhere },                                // not a path at all
    };
    for (const auto& c : cases)
        EXPECT_EQ(clickOriginOf(c.source, clicks), c.origin) << c.source;
    // With no Clicks folder given, even a path inside it counts as elsewhere.
    EXPECT_EQ(clickOriginOf(clicks.getChildFile("Snap.wav").getFullPathName(), {}), ClickOrigin::elsewhere);
}

TEST(MenuChoices, EveryIdMapsToItsEntryAndUnknownIdsToNothing)
{
    using Action = MenuChoice::Action;
    const auto presetNames = names({ "Air", "Bass/Deep" });
    const auto factory = names({ "Click 1", "Click 2" });
    const auto user = names({ "Kick A", "Sub/One" });
    const auto paths = pathsFor(user);

    // Preset ids run from 1 over the names in order; 3 is past the two names, and 9001 belongs
    // only to the click menu, so both map to an empty choice.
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

    // A user id carries the file at the same index in the listing's paths; ids past either list
    // and ids in the gaps between the blocks map to nothing.
    const std::pair<int, MenuChoice> clickCases[] = {
        { 1, { Action::builtInClick, {} } },
        { 100, { Action::factoryClick, "Click 1" } },
        { 101, { Action::factoryClick, "Click 2" } },
        { 1000, { Action::userClick, "Kick A", juce::File(paths[0]) } }, // the file its listing recorded
        { 1001, { Action::userClick, "Sub/One", juce::File(paths[1]) } },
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
        EXPECT_TRUE(clickChoiceForId(id, factory, UserClickListing { user, paths }) == expected) << "click id " << id;
}

namespace
{
// A step order as lines: "Air" for a preset, "F Click 1", "U Kick A #0" (with the index of its
// file in pathsFor) and "built-in" for clicks.
std::vector<std::string> stepLines(const std::vector<MenuChoice>& steps)
{
    std::vector<std::string> lines;
    for (const auto& step : steps)
    {
        // Actions that are not steps become "?", so an unexpected step shows up in the failure
        // output.
        switch (step.action)
        {
            case MenuChoice::Action::loadPreset: lines.push_back(step.name.toStdString()); break;
            case MenuChoice::Action::factoryClick: lines.push_back("F " + step.name.toStdString()); break;
            case MenuChoice::Action::userClick:
                lines.push_back("U " + step.name.toStdString() + " #"
                                + step.file.getFileNameWithoutExtension().fromLastOccurrenceOf(" ", false, false).toStdString());
                break;
            case MenuChoice::Action::builtInClick: lines.push_back("built-in"); break;
            default: lines.push_back("?"); break;
        }
    }
    return lines;
}
} // namespace

TEST(MenuSteps, PresetStepsGoRoundTheMenuOrderFromTheNextEntryBackToTheCurrentOne)
{
    using Lines = std::vector<std::string>;
    // Menu order puts root presets first, giving Air, Punchy, Bass/Deep.
    const auto presetNames = orderForMenu(names({ "Air", "Bass/Deep", "Punchy" }));
    const auto withGaps = names({ "A", "Kit/", "Dup", "Dup", "B" });
    struct Case
    {
        juce::StringArray list;
        const char* current;
        int delta;
        Lines order;
    };
    // A step list holds every other shown entry once, starting next to the current one in the
    // given direction and wrapping round, never the current one itself. For an unlisted current it
    // is the whole list from the start going forwards or from the end going backwards.
    const Case cases[] = {
        { presetNames, "Air", +1, { "Punchy", "Bass/Deep" } }, // root-level presets come first
        { presetNames, "Punchy", +1, { "Bass/Deep", "Air" } },
        { presetNames, "Bass/Deep", +1, { "Air", "Punchy" } }, // the last wraps to the first
        { presetNames, "Air", -1, { "Bass/Deep", "Punchy" } }, // and the first back to the last
        { presetNames, "Bass/Deep", -1, { "Punchy", "Air" } },
        { presetNames, "Gone", +1, { "Air", "Punchy", "Bass/Deep" } }, // unlisted: every entry from an end
        { presetNames, "Gone", -1, { "Bass/Deep", "Punchy", "Air" } },
        { presetNames, "", +1, { "Air", "Punchy", "Bass/Deep" } },
        { presetNames, "air", -1, { "Bass/Deep", "Punchy", "Air" } }, // letter case counts: not listed
        // An entry the menu does not show, and a second entry of one name, are never stepped to.
        { withGaps, "A", +1, { "Dup", "B" } },
        { withGaps, "Dup", -1, { "A", "B" } },
        { withGaps, "B", +1, { "A", "Dup" } },
        { names({ "Solo" }), "Solo", +1, {} }, // nothing else to go to: the preset is not reloaded
        { {}, "Air", +1, {} },
        { {}, "", -1, {} },
    };
    // The names go in as given; the function itself sorts nothing.
    for (const auto& c : cases)
        EXPECT_EQ(stepLines(presetSteps(c.list, c.current, c.delta)), c.order) << c.current << " " << c.delta;
}

TEST(MenuSteps, ClickStepsGoRoundBuiltInFactoryAndUserClicksAsTheMenuShowsThem)
{
    using Lines = std::vector<std::string>;
    using Origin = ClickOrigin;
    const auto factory = names({ "Click 1", "Click 2" });
    const auto user = names({ "Kick A", "Sub/One", "Click 1" });
    const auto dups = names({ "Dup", "Dup", "Zap" });
    struct Case
    {
        const char* what;
        juce::StringArray factoryNames, userNames;
        CurrentClick current;
        int delta;
        Lines order;
    };
    // The cycle runs built-in, factory, then user clicks in their listed order. A current click
    // the menu cannot show, such as an imported top or a file from elsewhere, puts the built-in
    // click in the list too. Which of two clicks of one name is current is decided by its file.
    const Case cases[] = {
        { "built-in forwards", factory, user, { "Built-in click" }, +1,
          { "F Click 1", "F Click 2", "U Kick A #0", "U Sub/One #1", "U Click 1 #2" } },
        { "built-in backwards begins at the last", factory, user, { "Built-in click" }, -1,
          { "U Click 1 #2", "U Sub/One #1", "U Kick A #0", "F Click 2", "F Click 1" } },
        { "last factory to first user", factory, user, { "Click 2", Origin::factory }, +1,
          { "U Kick A #0", "U Sub/One #1", "U Click 1 #2", "built-in", "F Click 1" } },
        { "first user back to last factory", factory, user, { "Kick A", Origin::clicksFolder }, -1,
          { "F Click 2", "F Click 1", "built-in", "U Click 1 #2", "U Sub/One #1" } },
        { "the factory Click 1", factory, user, { "Click 1", Origin::factory }, +1,
          { "F Click 2", "U Kick A #0", "U Sub/One #1", "U Click 1 #2", "built-in" } },
        { "the user's Click 1 is the last user entry", factory, user, { "Click 1", Origin::clicksFolder }, +1,
          { "built-in", "F Click 1", "F Click 2", "U Kick A #0", "U Sub/One #1" } },
        { "last factory wraps to built-in without user clicks", factory, {}, { "Click 2", Origin::factory }, +1,
          { "built-in", "F Click 1" } },
        { "an imported top forwards", factory, user, { "Kick (top)" }, +1,
          { "built-in", "F Click 1", "F Click 2", "U Kick A #0", "U Sub/One #1", "U Click 1 #2" } },
        { "a file outside the folder backwards", factory, user, { "Kick A", Origin::elsewhere }, -1,
          { "U Click 1 #2", "U Sub/One #1", "U Kick A #0", "F Click 2", "F Click 1", "built-in" } },
        // Two clicks of one name are two files: each is a step, and the current one is told by its file.
        { "the first of two clicks of one name", factory, dups, { "Dup", Origin::clicksFolder, pathsFor(dups)[0] },
          +1, { "U Dup #1", "U Zap #2", "built-in", "F Click 1", "F Click 2" } },
        { "the second of two clicks of one name", factory, dups, { "Dup", Origin::clicksFolder, pathsFor(dups)[1] },
          +1, { "U Zap #2", "built-in", "F Click 1", "F Click 2", "U Dup #0" } },
        { "hidden clicks are passed over", {}, names({ "", "Sub/", "Zap" }), { "Built-in click" }, -1,
          { "U Zap #2" } },
        { "nothing but the built-in click", {}, {}, { "Built-in click" }, +1, {} },
        { "an imported top with nothing else", {}, {}, { "Kick (top)" }, -1, { "built-in" } },
    };
    // Paths are made for the user names so each step can be traced back to its index.
    for (const auto& c : cases)
        EXPECT_EQ(stepLines(clickSteps(c.factoryNames, UserClickListing { c.userNames, pathsFor(c.userNames) }, c.current, c.delta)),
                  c.order)
            << c.what;
}
