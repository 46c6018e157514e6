#include "editor/window/MenuContents.h"

#include <gtest/gtest.h>

TEST(MenuOrder, PresetMenuListsRootNamesBeforeFolderNamesKeepingTheListingOrder)
{
    const juce::StringArray listing { "Bass/Deep", "default", "Bass/Boom", "Kicks/Tight", "Punchy" };
    EXPECT_EQ(MenuContents::orderPresetsForMenu(listing),
              (juce::StringArray { "default", "Punchy", "Bass/Deep", "Bass/Boom", "Kicks/Tight" }));
    EXPECT_TRUE(MenuContents::orderPresetsForMenu({}).isEmpty());
}

TEST(MenuOrder, ClickIdsComeFromTheFirstListThatHoldsTheExactName)
{
    const juce::StringArray factory { "Click 1", "Click 2", "Click 10" };
    const juce::StringArray user { "Snap", "Kits/Dry/Snap", "Click 2" };

    const struct
    {
        const char* name;
        int id;
    } cases[] = {
        { "Built-in click", 1 },   { "Click 2", 101 }, { "Click 10", 102 },    { "Snap", 1000 },
        { "Kits/Dry/Snap", 1001 }, { "snap", 0 },      { "Kick 01 (top)", 0 }, { "", 0 },
    };
    for (const auto& c : cases)
        EXPECT_EQ(MenuContents::findClickItemId(factory, user, c.name), c.id) << c.name;
}

TEST(MenuOrder, LeafNameIsThePartAfterTheLastSlash)
{
    EXPECT_EQ(MenuContents::leafName("Kits/Dry/Snap"), "Snap");
    EXPECT_EQ(MenuContents::leafName("Snap"), "Snap");
    EXPECT_EQ(MenuContents::leafName("Kits/"), "");
    EXPECT_EQ(MenuContents::leafName(""), "");
}
