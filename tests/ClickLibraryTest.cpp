/*
 * Checks the embedded resource table, the list and loading of factory clicks, and the user's
 * Clicks folder. resourceTable holds the expected name, byte size, rate and frame count of each
 * resource, and the tests index it by position: entry 0 is the wordmark and entries 1 to 11 are
 * the clicks. clicksFolderWith rebuilds the folder that getClicksFolder returns, so each
 * user-click test sees only its own files. The processor tests check the click name, the buffer
 * length, the state properties clickSamplePath, clickData and importedTop, and how far
 * stateVersion moves.
 */
#include "engine/files/ClickLibrary.h"
#include "engine/files/Presets.h"
#include "engine/processor/TamberloProcessor.h"
#include "resources/ResourceTable.h"
#include "tests/ClickFixtures.h"

#include <gtest/gtest.h>

#include <juce_graphics/juce_graphics.h>

using namespace click_fixtures;

namespace
{
// The expected facts for one embedded resource. bytes is its embedded size and length is its
// number of sample frames.
struct FactoryFile
{
    const char* resourceName;
    const char* fileName;
    int bytes;
    int sampleRate; // 0 for the wordmark
    int length;
};

// Entries follow BinaryData::namedResourceList position for position, so "Click_10" and "Click_11"
// come before "Click_2". Tests use index 0 as the wordmark and skip it, so it has to stay first.
const FactoryFile resourceTable[] = {
    {"ruvurodorididevev_ave", "quintelle-wordmark.png", 18660, 0, 0},
    {"Click_1_wav", "Click 1.wav", 61586, 44100, 20494},
    {"Click_10_wav", "Click 10.wav", 44930, 44100, 14942},
    {"Click_11_wav", "Click 11.wav", 210422, 48000, 70106},
    {"Click_2_wav", "Click 2.wav", 53262, 44100, 17719},
    {"Click_3_wav", "Click 3.wav", 28416, 44100, 9437},
    {"Click_4_wav", "Click 4.wav", 37320, 44100, 12405},
    {"Click_5_wav", "Click 5.wav", 43412, 48000, 14436},
    {"Click_6_wav", "Click 6.wav", 57080, 44100, 18992},
    {"Click_7_wav", "Click 7.wav", 34926, 48000, 11607},
    {"Click_8_wav", "Click 8.wav", 22170, 48000, 7355},
    {"Click_9_wav", "Click 9.wav", 48444, 44100, 16113},
};

// WAV header fields are little-endian whatever the host's byte order, so both readers go through
// juce::ByteOrder.
juce::uint32 le32(const juce::uint8* p)
{
    return (juce::uint32) juce::ByteOrder::littleEndianInt(p);
}
juce::uint16 le16(const juce::uint8* p)
{
    return juce::ByteOrder::littleEndianShort(p);
}

// A Clicks folder holding just the given files (relative paths), each a short readable audio file.
juce::File clicksFolderWith(std::initializer_list<const char*> relativePaths)
{
    auto folder = getClicksFolder();
    folder.deleteRecursively();
    // getClicksFolder is called again after the delete because it makes the folder when it is
    // missing (see TheFolderIsMadeWhenAskedForAndStartsEmpty).
    folder = getClicksFolder();
    juce::AudioFormatManager formats;
    formats.registerBasicFormats();
    // The files get 100, 200, 300… frames in the order given. The Twin test relies on this to tell
    // which file was loaded.
    int length = 100;
    for (const auto* path : relativePaths)
    {
        const auto file = folder.getChildFile(path);
        file.getParentDirectory().createDirectory();
        auto* format = formats.findFormatForFileExtension(file.getFileExtension());
        EXPECT_TRUE(format != nullptr &&
                    writeAudioFile(*format, file, decayingTone(1, length, 0.5f), 44100.0, 16))
            << path;
        length += 100; // tells the files apart once loaded
    }
    return folder;
}
} // namespace

//==== The resource table ==============================================================================

TEST(Resources, TableHoldsTheTwelveFilesUnderTheirNames)
{
    // 12 resources: the 11 factory clicks and the wordmark.
    ASSERT_EQ(BinaryData::namedResourceListSize, 12);
    for (int i = 0; i < 12; ++i)
    {
        const auto& expected = resourceTable[i];
        EXPECT_STREQ(BinaryData::namedResourceList[i], expected.resourceName);
        EXPECT_STREQ(BinaryData::originalFilenames[i], expected.fileName);
        EXPECT_STREQ(BinaryData::getNamedResourceOriginalFilename(expected.resourceName), expected.fileName);
        // The size starts at -1, so the check below proves that the lookup wrote it.
        int size = -1;
        EXPECT_NE(BinaryData::getNamedResource(expected.resourceName, size), nullptr)
            << expected.resourceName;
        EXPECT_EQ(size, expected.bytes) << expected.resourceName;
    }
    EXPECT_EQ(BinaryData::ruvurodorididevev_aveSize, 18660);
    EXPECT_EQ(BinaryData::Click_11_wavSize, 210422);
}

TEST(Resources, TheNameHashAloneDecidesTheLookup)
{
    // The size is reset to -1 before each call, so each check for 0 shows that this call wrote 0
    // on failure and not an earlier one.
    int size = -1;
    EXPECT_EQ(BinaryData::getNamedResource(nullptr, size), nullptr);
    EXPECT_EQ(size, 0);
    size = -1;
    EXPECT_EQ(BinaryData::getNamedResource("", size), nullptr);
    EXPECT_EQ(size, 0);
    size = -1;
    EXPECT_EQ(BinaryData::getNamedResource("Click_12_wav", size), nullptr);
    EXPECT_EQ(size, 0);

    // "DM" hashes like "Cl" (68 x 31 + 77 = 67 x 31 + 108): the same resource, but no file name.
    EXPECT_EQ(BinaryData::getNamedResource("DMick_1_wav", size), BinaryData::Click_1_wav);
    EXPECT_EQ(size, BinaryData::Click_1_wavSize);
    // The filename lookup matches the exact name, unlike getNamedResource: a colliding name and a
    // name that differs only in letter case both give null.
    EXPECT_EQ(BinaryData::getNamedResourceOriginalFilename("DMick_1_wav"), nullptr);
    EXPECT_EQ(BinaryData::getNamedResourceOriginalFilename("click_1_wav"), nullptr);
    EXPECT_EQ(BinaryData::getNamedResourceOriginalFilename(nullptr), nullptr);
}

TEST(Resources, FactoryClicksAre24BitMonoWavsWithTheFixedLayout)
{
    // Starts at 1 to skip the wordmark, which is no WAV.
    for (int i = 1; i < 12; ++i)
    {
        const auto& expected = resourceTable[i];
        int size = 0;
        const auto* b =
            reinterpret_cast<const juce::uint8*>(BinaryData::getNamedResource(expected.resourceName, size));
        ASSERT_NE(b, nullptr);
        SCOPED_TRACE(expected.fileName);
        // 3 bytes per frame of 24-bit mono. For Click 3, 9437 frames give 28311 data bytes.
        const int dataBytes = expected.length * 3;

        EXPECT_EQ(juce::String((const char*) b, 4), "RIFF");
        // The RIFF size counts every byte after its own 8-byte header.
        EXPECT_EQ(le32(b + 4), (juce::uint32) size - 8);
        EXPECT_EQ(juce::String((const char*) b + 8, 4), "WAVE");
        // The layout is fixed. A 12-byte RIFF header comes first, then a JUNK chunk with a 52-byte
        // body, so "fmt " starts at 12 + 8 + 52 = 72. Its 16-byte body puts "data" at 72 + 8 + 16
        // = 96, and the samples start at 104.
        EXPECT_EQ(juce::String((const char*) b + 12, 4), "JUNK");
        EXPECT_EQ(le32(b + 16), 52u);
        EXPECT_EQ(juce::String((const char*) b + 72, 4), "fmt ");
        EXPECT_EQ(le32(b + 76), 16u);
        EXPECT_EQ(le16(b + 80), 1); // PCM
        EXPECT_EQ(le16(b + 82), 1);
        EXPECT_EQ(le32(b + 84), (juce::uint32) expected.sampleRate);
        // The byte rate is the rate times the block align of 3.
        EXPECT_EQ(le32(b + 88), (juce::uint32) expected.sampleRate * 3);
        EXPECT_EQ(le16(b + 92), 3);
        EXPECT_EQ(le16(b + 94), 24);
        EXPECT_EQ(juce::String((const char*) b + 96, 4), "data");
        EXPECT_EQ(le32(b + 100), (juce::uint32) dataBytes);
        // An odd data chunk carries one pad byte. For Click 3, 104 + 28311 + 1 = 28416, the size
        // in the table.
        EXPECT_EQ(size, 104 + dataBytes + (dataBytes & 1));
    }
}

TEST(Resources, WordmarkIsA2269By196PngWithAlpha)
{
    // false: the stream reads the embedded bytes in place without copying them.
    juce::MemoryInputStream stream(BinaryData::ruvurodorididevev_ave, BinaryData::ruvurodorididevev_aveSize,
                                   false);
    juce::PNGImageFormat png;
    ASSERT_TRUE(png.canUnderstand(stream));
    // canUnderstand reads from the stream, so it is rewound before decoding.
    stream.setPosition(0);
    const auto image = png.decodeImage(stream);
    ASSERT_TRUE(image.isValid());
    EXPECT_EQ(image.getWidth(), 2269);
    EXPECT_EQ(image.getHeight(), 196);
    EXPECT_TRUE(image.hasAlphaChannel());
    // Ink on a transparent ground: corners clear, some pixels drawn.
    EXPECT_EQ(image.getPixelAt(0, 0).getAlpha(), 0);
    int inked = 0;
    // Every third column along row 98, the middle of the 196 rows.
    for (int x = 0; x < 2269; x += 3)
        inked += image.getPixelAt(x, 98).getAlpha() > 200 ? 1 : 0;
    EXPECT_GT(inked, 20);
}

//==== Factory clicks ==================================================================================

TEST(FactoryClicks, ListsElevenNamesInNumericOrder)
{
    // Numeric order puts "Click 10" and "Click 11" last, unlike the resource table's order.
    const juce::StringArray expected{"Click 1", "Click 2", "Click 3", "Click 4",  "Click 5", "Click 6",
                                     "Click 7", "Click 8", "Click 9", "Click 10", "Click 11"};
    EXPECT_EQ(listFactoryClicks(), expected);
}

// Each row gives a pair and whether a should sort first. Rows appear in both directions, and one
// pair is equal, to check that the order is strict.
TEST(FactoryClicks, NaturalOrderComparesDigitsThenCodePoints)
{
    const struct
    {
        const char* a;
        const char* b;
        bool aFirst;
    } cases[] = {
        {"Click 2", "Click 10", true}, {"Click 10", "Click 2", false}, {"A1", "a1", true},
        {"a1", "A1", false},           {"Click 3", "Click 3", false},  {"Zebra", "Click 1", true},
        {"1 2", "11", false},          {"x12y", "11", false},          {"Snap", "Kick", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(naturalLess(c.a, c.b), c.aFirst) << c.a << " / " << c.b;
}

TEST(FactoryClicks, EveryClickLoadsInFullAndSounds)
{
    // One processor is reused, so each load has to replace the click the previous loop left.
    TamberloProcessor processor;
    for (int i = 1; i < 12; ++i)
    {
        const auto& expected = resourceTable[i];
        // Dropping ".wav" gives the name the list shows.
        const juce::String name = juce::String(expected.fileName).dropLastCharacters(4);
        SCOPED_TRACE(name);
        ASSERT_TRUE(processor.loadFactoryClick(name));
        const auto click = processor.getCurrentClick();
        EXPECT_EQ(click->name, name);
        EXPECT_EQ(processor.getClickName(), name);
        EXPECT_EQ(click->buffer.getNumSamples(), expected.length);
        EXPECT_DOUBLE_EQ(click->sampleRate, expected.sampleRate);

        const float peak = click->buffer.getMagnitude(0, 0, expected.length);
        EXPECT_GT(peak, 0.5f);
        EXPECT_LT(peak, 1.0f);
        // The last sample is near zero, so the click does not end on a jump.
        EXPECT_LT(std::abs(click->buffer.getSample(0, expected.length - 1)), 1e-3f) << "ends without a step";
    }
}

TEST(FactoryClicks, LoadingNeedsTheExactNameAndRecordsAReference)
{
    TamberloProcessor processor;
    auto& state = processor.parameters.state;
    // Set first, so the test can show that failed loads keep importedTop and a successful load
    // removes it.
    state.setProperty("importedTop", "/kicks/Kick.wav", nullptr);

    // Failed loads must leave stateVersion alone; the successful one raises it by exactly one.
    const auto version = processor.stateVersion.load();
    // A name differing only in letter case, a name with its extension and the empty name are all
    // refused: only the exact listed name loads.
    EXPECT_FALSE(processor.loadFactoryClick("click 4"));
    EXPECT_FALSE(processor.loadFactoryClick("Click 4.wav"));
    EXPECT_FALSE(processor.loadFactoryClick(""));
    EXPECT_EQ(state["importedTop"].toString(), "/kicks/Kick.wav");
    EXPECT_EQ(processor.getClickName(), "Built-in click");
    EXPECT_EQ(processor.stateVersion.load(), version);

    ASSERT_TRUE(processor.loadFactoryClick("Click 4"));
    EXPECT_EQ(processor.getCurrentClick()->buffer.getNumSamples(), 12405);
    // A factory click is stored as a "factory:" reference with no clickData.
    EXPECT_EQ(state["clickSamplePath"].toString(), "factory:Click 4");
    EXPECT_FALSE(state.hasProperty("importedTop"));
    EXPECT_FALSE(state.hasProperty("clickData"));
    EXPECT_EQ(processor.stateVersion.load(), version + 1);
}

//==== The user's Clicks folder ========================================================================

TEST(UserClicks, TheFolderIsMadeWhenAskedForAndStartsEmpty)
{
    auto folder = getClicksFolder();
    folder.deleteRecursively();
    EXPECT_FALSE(folder.exists());
    folder = getClicksFolder();
    EXPECT_TRUE(folder.isDirectory());
    // The Clicks folder lives inside the user preset folder.
    EXPECT_EQ(folder, getUserPresetFolder().getChildFile("Clicks"));
    EXPECT_TRUE(listUserClicks().isEmpty());
}

TEST(UserClicks, ListsAudioFilesAtAnyDepthByRelativeNameInAnyLetterCase)
{
    // Files sit at several depths, and the letter case of their extensions is mixed.
    const auto folder =
        clicksFolderWith({"Kits/Dry/Snap.wav", "beater.AIFF", "Tick.aif", "Zap.Flac", "a/Low.WAV"});
    folder.getChildFile("readme.txt").replaceWithText("not a click");
    // Broken.wav, a text file, is listed in AnUnreadableUserClickLeavesTheClick, so listing does
    // not read file contents. This .mp3 is left out for its extension, not for its contents.
    folder.getChildFile("Kits/Dry/loop.mp3").replaceWithText("not listed");

    // Names are relative paths with "/" kept and the extension dropped.
    const juce::StringArray expected{"a/Low", "beater", "Kits/Dry/Snap", "Tick", "Zap"};
    EXPECT_EQ(listUserClicks(), expected);
}

TEST(UserClicks, ALoadedUserClickIsNamedAsTheListShowsIt)
{
    // "Snap.v2.wav" is listed as "Snap.v2": only the last extension goes.
    const auto folder = clicksFolderWith({ "Kits/Dry/Snap.wav", "Snap.v2.wav" });
    TamberloProcessor processor;

    // Lookup is case-sensitive, and "Snap" matches neither "Snap.v2" nor "Kits/Dry/Snap".
    EXPECT_FALSE(processor.loadUserClickByName("Kits/Dry/snap"));
    EXPECT_FALSE(processor.loadUserClickByName("Snap"));
    EXPECT_EQ(processor.getClickName(), "Built-in click");

    for (const auto& listed : listUserClicks())
    {
        ASSERT_TRUE(processor.loadUserClickByName(listed)) << listed;
        EXPECT_EQ(processor.getClickName(), listed);
    }

    ASSERT_TRUE(processor.loadUserClickByName("Kits/Dry/Snap"));
    EXPECT_EQ(processor.getClickName(), "Kits/Dry/Snap");
    const auto& state = processor.parameters.state;
    // A user click records the file's absolute path and also embeds its audio in clickData, unlike
    // a factory reference.
    EXPECT_EQ(state["clickSamplePath"].toString(), folder.getChildFile("Kits/Dry/Snap.wav").getFullPathName());
    EXPECT_EQ(state["clickName"].toString(), "Kits/Dry/Snap");
    EXPECT_TRUE(state["clickData"].toString().isNotEmpty());
}

TEST(UserClicks, TwoFilesDifferingOnlyInExtensionShareOneNameAndTheSameOneLoadsWhateverTheFolderOrder)
{
    // Made in both orders: the folder search returns them in the file system's order, which must
    // not decide which file plays.
    const std::vector<std::vector<const char*>> orders = {{"Twin.wav", "Twin.aiff"}, {"Twin.aiff", "Twin.wav"}};
    for (const auto& order : orders)
    {
        const auto folder = clicksFolderWith({order[0], order[1]});
        EXPECT_EQ(listUserClicks(), juce::StringArray({"Twin", "Twin"}));

        // The first file made has 100 frames and the second 200. So aiffLength is the length of
        // the .aiff, and in both orders the .aiff is the one that loads.
        const int aiffLength = juce::String(order[0]).endsWith(".aiff") ? 100 : 200;
        TamberloProcessor processor;
        ASSERT_TRUE(processor.loadUserClickByName("Twin"));
        EXPECT_EQ(processor.getCurrentClick()->buffer.getNumSamples(), aiffLength) << order[0];
        EXPECT_EQ(processor.parameters.state["clickSamplePath"].toString(),
                  folder.getChildFile("Twin.aiff").getFullPathName());
    }
}

TEST(UserClicks, AnUnreadableUserClickLeavesTheClick)
{
    const auto folder = clicksFolderWith({});
    folder.getChildFile("Broken.wav").replaceWithText("no audio here");
    TamberloProcessor processor;
    // Click 7 is loaded first, so the failed load can be seen keeping Click 7 and not merely the
    // built-in click.
    ASSERT_TRUE(processor.loadFactoryClick("Click 7"));
    EXPECT_EQ(listUserClicks(), juce::StringArray({"Broken"}));
    EXPECT_FALSE(processor.loadUserClickByName("Broken"));
    EXPECT_EQ(processor.getClickName(), "Click 7");
}
