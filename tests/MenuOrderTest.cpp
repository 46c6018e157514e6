/*
 * Checks how MenuContents orders names for a menu, both as plain lists and as user-click listings,
 * how it finds click item ids, and how it splits off a leaf name. Each order case also runs
 * through a UserClickListing whose paths are built from the names, so a path that drifts from its
 * name fails the test.
 */
#include "editor/window/MenuContents.h"

#include <gtest/gtest.h>

TEST(MenuOrder, RootNamesFirstThenEachFolderWholeWithItsSubFoldersRightAfterIt)
{
    struct Case
    {
        const char* what;
        juce::StringArray listing, menuOrder;
    };
    // The third case catches a plain string sort: '-' sorts before '/', so "Bass-X/One" would fall
    // between "Bass/Three" and "Bass/Sub/Two" and split the Bass folder, while the expected order
    // keeps that folder whole.
    const Case cases[] = {
        { "root names before folder names, the listing's order kept within each",
          { "Bass/Deep", "default", "Bass/Boom", "Kicks/Tight", "Punchy" },
          { "default", "Punchy", "Bass/Deep", "Bass/Boom", "Kicks/Tight" } },
        { "a sub-folder sorted between its parent's names",
          { "Bass/Deep", "Bass/Sub/Nested", "Bass/Warm" },
          { "Bass/Deep", "Bass/Warm", "Bass/Sub/Nested" } },
        { "a sibling whose name sorts between a folder and its sub-folder",
          { "Bass-X/One", "Bass/Sub/Two", "Bass/Three" },
          { "Bass/Three", "Bass/Sub/Two", "Bass-X/One" } },
        { "folders compared ignoring letter case, part by part",
          { "kits/Dry/Snap", "Kits/Tick", "Rim", "A/B/C", "A/D" },
          { "Rim", "A/D", "A/B/C", "Kits/Tick", "kits/Dry/Snap" } },
        { "folders differing only in letter case stay apart, side by side",
          { "bass/X", "Bass/Y", "bass/Z" },
          { "Bass/Y", "bass/X", "bass/Z" } },
        { "nothing", {}, {} },
    };
    for (const auto& c : cases)
    {
        EXPECT_EQ(MenuContents::orderForMenu(c.listing), c.menuOrder) << c.what;

        // A user-click listing moves each file with its name.
        UserClickListing clicks { c.listing, {} };
        for (const auto& name : c.listing)
            clicks.paths.add("file of " + name);
        const auto ordered = MenuContents::orderForMenu(clicks);
        EXPECT_EQ(ordered.names, c.menuOrder) << c.what;
        // Each path was made as "file of " plus its name, so position i of the paths must still
        // match position i of the reordered names.
        for (int i = 0; i < ordered.names.size(); ++i)
            EXPECT_EQ(ordered.paths[i], "file of " + ordered.names[i]) << c.what;
    }
}

TEST(MenuOrder, ClickIdsWithoutARecordedSourceComeFromTheFirstListThatHoldsTheExactName)
{
    const juce::StringArray factory { "Click 1", "Click 2", "Click 10" };
    const juce::StringArray user { "Snap", "Kits/Dry/Snap", "Click 2" };

    // Factory names expect 100 plus their index and user names 1000 plus theirs. "Click 2" is in
    // both lists and takes the factory id 101. "snap" differs only in case and gets 0, like any
    // unknown name. "Built-in click" gets 1 though neither list holds it.
    const struct
    {
        const char* name;
        int id;
    } cases[] = {
        { "Built-in click", 1 },   { "Click 2", 101 }, { "Click 10", 102 },    { "Snap", 1000 },
        { "Kits/Dry/Snap", 1001 }, { "snap", 0 },      { "Kick 01 (top)", 0 }, { "", 0 },
    };
    for (const auto& c : cases)
        EXPECT_EQ(MenuContents::findClickItemId(factory, UserClickListing { user, {} }, { c.name }), c.id) << c.name;
}

TEST(MenuOrder, LeafNameIsThePartAfterTheLastSlash)
{
    EXPECT_EQ(MenuContents::leafName("Kits/Dry/Snap"), "Snap");
    EXPECT_EQ(MenuContents::leafName("Snap"), "Snap");
    // A trailing slash leaves an empty leaf rather than the folder name.
    EXPECT_EQ(MenuContents::leafName("Kits/"), "");
    EXPECT_EQ(MenuContents::leafName(""), "");
}
