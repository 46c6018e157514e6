#include "editor/window/ListingScanner.h"
#include "tests/TestHelpers.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
// Empty files of the given relative paths in a folder of their own, removed afterwards.
struct ScratchTree
{
    explicit ScratchTree(std::initializer_list<const char*> paths)
    {
        root = juce::File::getSpecialLocation(juce::File::tempDirectory)
                   .getChildFile("listings-" + juce::String(juce::Random::getSystemRandom().nextInt64()));
        for (const auto* path : paths)
        {
            root.getChildFile(path).getParentDirectory().createDirectory();
            root.getChildFile(path).create();
        }
    }
    ~ScratchTree() { root.deleteRecursively(); }

    juce::File root;
};

// The listings of the walk asked for, once it has finished.
std::optional<MenuListings> waitForListings(ListingScanner& scanner)
{
    std::optional<MenuListings> listings;
    testing_helpers::sleepUntil([&] { return (listings = scanner.takeListings()).has_value(); });
    return listings;
}
} // namespace

TEST(ListingScanner, HandsBackBothListingsInMenuOrderWithTheirTicketOnce)
{
    ScratchTree tree({ "user/Bass/Deep.tbpreset", "user/Bass/Sub/Nested.tbpreset", "user/Bass/Warm.tbpreset",
                       "user/Air.tbpreset", "user/Clicks/Zap.wav", "user/Clicks/Kits/Snap.AIFF",
                       "user/Clicks/Kick.wav", "user/Clicks/notes.txt", "factory/Air.tbpreset",
                       "factory/Factory.tbpreset" });
    ListingScanner scanner;
    EXPECT_FALSE(scanner.takeListings().has_value());

    scanner.requestScan(tree.root.getChildFile("user"), tree.root.getChildFile("factory"),
                        tree.root.getChildFile("user/Clicks"), 7);
    const auto listings = waitForListings(scanner);
    ASSERT_TRUE(listings.has_value());
    EXPECT_EQ(listings->presets, juce::StringArray("Air", "Factory", "Bass/Deep", "Bass/Warm", "Bass/Sub/Nested"));
    EXPECT_EQ(listings->userClicks.value_or(UserClickListing {}).names, juce::StringArray("Kick", "Zap", "Kits/Snap"));
    EXPECT_EQ(listings->ticket, 7);

    EXPECT_FALSE(scanner.takeListings().has_value());
    EXPECT_FALSE(scanner.isScanning());
}

TEST(ListingScanner, HandsBackOnlyWhatChangedSinceTheLastListingsUnderTheSameTicket)
{
    ScratchTree tree({ "user/Air.tbpreset", "user/Clicks/One.wav" });
    const auto user = tree.root.getChildFile("user");
    const auto clicks = user.getChildFile("Clicks");
    ListingScanner scanner;

    // Waits for the walk of one request; what it handed back, as lines.
    const auto walk = [&](int ticket)
    {
        scanner.requestScan(user, {}, clicks, ticket);
        EXPECT_TRUE(testing_helpers::sleepUntil([&] { return !scanner.isScanning(); })) << "walk " << ticket;
        const auto listings = scanner.takeListings();
        std::vector<std::string> lines;
        if (listings.has_value())
        {
            if (listings->presets.has_value())
                lines.push_back("presets " + listings->presets->joinIntoString(",").toStdString());
            if (listings->userClicks.has_value())
                lines.push_back("clicks " + listings->userClicks->names.joinIntoString(",").toStdString());
        }
        return lines;
    };
    using Lines = std::vector<std::string>;

    EXPECT_EQ(walk(1), (Lines{ "presets Air", "clicks One" }));
    EXPECT_EQ(walk(1), Lines{});
    clicks.getChildFile("Two.wav").create();
    EXPECT_EQ(walk(1), (Lines{ "clicks One,Two" }));
    user.getChildFile("Bass.tbpreset").create();
    EXPECT_EQ(walk(1), (Lines{ "presets Air,Bass" }));
    // A new ticket: the asker rebuilt on its own and holds who knows what, so everything comes.
    EXPECT_EQ(walk(2), (Lines{ "presets Air,Bass", "clicks One,Two" }));

    // Two walks without a take in between: the first one's change is not lost.
    clicks.getChildFile("Three.wav").create();
    scanner.requestScan(user, {}, clicks, 2);
    ASSERT_TRUE(testing_helpers::sleepUntil([&] { return !scanner.isScanning(); }));
    user.getChildFile("Cat.tbpreset").create();
    EXPECT_EQ(walk(2), (Lines{ "presets Air,Bass,Cat", "clicks One,Three,Two" }));
}

TEST(ListingScanner, MissingFoldersGiveEmptyListingsAndAnotherWalkSeesChanges)
{
    ScratchTree tree({ "user/Clicks/One.wav" });
    ListingScanner scanner;
    const auto user = tree.root.getChildFile("user");

    scanner.requestScan(user, tree.root.getChildFile("missing"), user.getChildFile("Clicks"), 1);
    auto listings = waitForListings(scanner);
    ASSERT_TRUE(listings.has_value());
    EXPECT_EQ(listings->presets, juce::StringArray());
    EXPECT_EQ(listings->userClicks.value_or(UserClickListing {}).names, juce::StringArray("One"));

    user.getChildFile("Clicks/Two.flac").create();
    scanner.requestScan(user, {}, user.getChildFile("Clicks"), 2);
    listings = waitForListings(scanner);
    ASSERT_TRUE(listings.has_value());
    EXPECT_EQ(listings->userClicks.value_or(UserClickListing {}).names, juce::StringArray("One", "Two"));
    EXPECT_EQ(listings->ticket, 2);
}

// A walk of a maker folder's user folders makes them ready first, on the scanner's thread: the
// presets of a legacy folder are brought over and the Clicks folder is made; each click comes back
// with the file it was listed from.
TEST(ListingScanner, MakesTheUserFoldersReadyItselfAndListsEachClickWithItsFile)
{
    ScratchTree tree({ "maker/Tamberlo/Old.tbpreset", "maker/Tamberlo/Clicks/Snap.wav",
                       "maker/Tamberlo/Clicks/Kits/Dup.wav", "maker/Tamberlo/Clicks/Kits/Dup.aiff" });
    const auto maker = tree.root.getChildFile("maker");
    ListingScanner scanner;

    scanner.requestScanOfUserFolders(maker, {}, 3);
    const auto listings = waitForListings(scanner);
    ASSERT_TRUE(listings.has_value());
    EXPECT_EQ(listings->presets, juce::StringArray("Old"));
    EXPECT_EQ(listings->userClicks.value_or(UserClickListing {}).names, juce::StringArray("Snap", "Kits/Dup", "Kits/Dup"));
    const auto clicks = maker.getChildFile("Vellmor/Clicks");
    EXPECT_EQ(listings->userClicks.value_or(UserClickListing {}).paths,
              juce::StringArray(clicks.getChildFile("Snap.wav").getFullPathName(),
                                clicks.getChildFile("Kits/Dup.aiff").getFullPathName(),
                                clicks.getChildFile("Kits/Dup.wav").getFullPathName()));
    EXPECT_TRUE(maker.getChildFile("Vellmor/Old.tbpreset").existsAsFile());

    // A maker folder without any user folder yet: both are made.
    const auto fresh = tree.root.getChildFile("fresh");
    scanner.requestScanOfUserFolders(fresh, {}, 4);
    ASSERT_TRUE(waitForListings(scanner).has_value());
    EXPECT_TRUE(fresh.getChildFile("Vellmor/Clicks").isDirectory());
}
