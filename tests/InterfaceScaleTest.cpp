/*
 * Tests the interface-scale helpers: choosing the starting scale from the editor's saved state and
 * a settings file, reading and storing that file, the scale caption and menu, and fitting and
 * placing a window of its own in a display's work area. The settings tests use a fixture that
 * makes a fresh scratch folder before each test and deletes it afterwards, so every case starts
 * from a known file or none. The expected scales are exact menu sizes or clamp ends, so they are
 * compared with EXPECT_EQ rather than with a tolerance.
 */
#include "editor/window/InterfaceScale.h"
#include "editor/window/TamberloEditor.h"
#include "engine/files/SafeXml.h"
#include "tests/TestEnvironment.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <map>
#include <optional>

namespace
{
// Writes the framework's XML properties layout by hand, with one VALUE element per key, so the
// reader meets files it did not write itself. Keys and values go in exactly as given, with no
// escaping, so a caller wanting an ampersand in the file must pass it already escaped.
juce::String settingsText(const juce::StringPairArray& values)
{
    juce::String text = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n\n<PROPERTIES>\n";
    for (const auto& key : values.getAllKeys())
        text << "  <VALUE name=\"" << key << "\" val=\"" << values[key] << "\"/>\n";
    return text + "</PROPERTIES>\n";
}

// The value stays text, so invalid numbers such as "nan", "large" or "-1e999" can be put into the
// file.
juce::String settingsWithScale(const juce::String& scale)
{
    juce::StringPairArray values;
    values.set("guiScale", scale);
    return settingsText(values);
}

// A settings file of its own in a scratch folder, removed afterwards.
class ScaleSettings : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // A random 64-bit suffix keeps the folders of repeated or parallel runs apart. The ASSERT
        // stops the test if the folder cannot be made.
        folder = juce::File::getSpecialLocation(juce::File::tempDirectory)
                     .getChildFile("scale-" + juce::String(juce::Random::getSystemRandom().nextInt64()));
        ASSERT_TRUE(folder.createDirectory());
        // The file lies one folder below the scratch folder, and SetUp does not create that
        // folder, so the tests can check whether reading or storing makes it.
        file = folder.getChildFile("Quintelle Audio").getChildFile("Vellmor.settings");
    }
    void TearDown() override { folder.deleteRecursively(); }

    void write(const juce::String& text)
    {
        // The parent folder is made first because SetUp leaves it missing. The text is written as
        // plain text, without a byte order mark and with newline line endings.
        file.getParentDirectory().createDirectory();
        ASSERT_TRUE(file.replaceWithText(text, false, false, "\n"));
    }

    // Uses the framework's own parser, which returns null when the text is not XML.
    std::unique_ptr<juce::XmlElement> readBack() const { return juce::parseXML(file); }

    juce::File folder, file;
};
} // namespace

TEST(InterfaceScale, SettingsFileLiesInTheUserApplicationDataFolderAndIsNotCreatedByAsking)
{
    const auto home = juce::File::getSpecialLocation(juce::File::userHomeDirectory);
    // This test uses the real settings location, so it refuses to run unless the home folder is
    // the test environment's scratch home.
    ASSERT_NE(home.getFullPathName().indexOf("scratch"), -1) << "tests must only touch the scratch home";
    const auto file = TamberloEditor::getSettingsFile();
    EXPECT_EQ(file,
              test_environment::userApplicationDataIn(home).getChildFile("Quintelle Audio/Vellmor.settings"));
    // Asking for the path must not create its folder.
    EXPECT_FALSE(file.getParentDirectory().exists());
    // The key case-sensitivity checked here is what lets GUISCALE and guiScale stay separate keys
    // in StoringAChoiceMakesTheFolderAndKeepsTheOtherKeys.
    EXPECT_TRUE(getSettingsFileOptions().storageFormat == juce::PropertiesFile::storeAsXML);
    EXPECT_FALSE(getSettingsFileOptions().ignoreCaseOfKeyNames);
}

// The state's value first, then the settings file, then 1.0; clamped; a value that is not finite
// counts as missing. Opening never writes the file.
TEST_F(ScaleSettings, InitialScaleTakesTheStateBeforeTheSettingsFile)
{
    const auto nan = std::numeric_limits<double>::quiet_NaN();
    const auto inf = std::numeric_limits<double>::infinity();
    struct Case
    {
        const char* name;
        juce::var state;
        std::optional<juce::String> settings; // the file's whole text; none: no file
        float expected;
    };
    // Traced examples: a state of 2.0 clamps to 1.5 and a state of 0.2 clamps to 0.5. A state of 0
    // or below, or one that is not finite, falls through to the file. File text "large" parses as
    // 0 and clamps to 0.5, while "nan", "inf" and an overflowing "-1e999" count as missing and
    // give 1.0.
    const Case cases[] = {
        {"state wins over the file", 1.25, settingsWithScale("0.75"), 1.25f},
        {"state between the menu sizes", 0.9, settingsWithScale("0.75"), 0.9f},
        {"state above the range", 2.0, std::nullopt, 1.5f},
        {"state far above the range", 3, std::nullopt, 1.5f},
        {"state below the range", 0.2, std::nullopt, 0.5f},
        {"huge but finite state", 1.0e300, settingsWithScale("0.75"), 1.5f},
        {"state restored as text", "1.25", std::nullopt, 1.25f},
        {"no state: the file decides", juce::var(), settingsWithScale("0.75"), 0.75f},
        {"state 0: the file decides", 0.0, settingsWithScale("0.75"), 0.75f},
        {"negative state: the file decides", -1.0, settingsWithScale("1.25"), 1.25f},
        {"state NaN: the file decides", nan, settingsWithScale("0.75"), 0.75f},
        {"state infinite: the file decides", inf, settingsWithScale("0.75"), 0.75f},
        {"state text nan: the file decides", "nan", settingsWithScale("1.5"), 1.5f},
        {"no state, no file", juce::var(), std::nullopt, 1.0f},
        {"file below the range", juce::var(), settingsWithScale("0.3"), 0.5f},
        {"file above the range", juce::var(), settingsWithScale("7"), 1.5f},
        {"file text that is not a number reads as 0", juce::var(), settingsWithScale("large"), 0.5f},
        {"file NaN counts as missing", juce::var(), settingsWithScale("nan"), 1.0f},
        {"file infinite counts as missing", juce::var(), settingsWithScale("inf"), 1.0f},
        {"file overflowing counts as missing", juce::var(), settingsWithScale("-1e999"), 1.0f},
        {"file without the key", juce::var(), settingsText({}), 1.0f},
        {"file that is not XML", juce::var(), juce::String("guiScale=0.75"), 1.0f},
        {"file of another root", juce::var(),
         juce::String("<OTHER><VALUE name=\"guiScale\" val=\"0.75\"/></OTHER>"), 1.0f},
    };
    for (const auto& c : cases)
    {
        // Each case starts without a file. The folder made by an earlier write stays in place.
        file.deleteFile();
        if (c.settings)
            write(*c.settings);
        // The text is taken before reading, to show that reading does not rewrite the file.
        const auto before = file.exists() ? file.loadFileAsString() : juce::String();

        const auto scale = chooseInitialScale(c.state, file);
        EXPECT_EQ(scale, c.expected) << c.name;
        // Reading must neither create a missing file nor remove an existing one.
        EXPECT_EQ(file.exists(), c.settings.has_value()) << c.name;
        if (c.settings)
        {
            EXPECT_EQ(file.loadFileAsString(), before) << c.name;
        }
    }
    EXPECT_FALSE(folder.getChildFile("Quintelle Audio").exists() && !file.exists())
        << "reading made the settings folder";
}

// The framework's reader recurses per nesting level: a file it would overflow on, or any other it
// cannot read safely, reads as missing and is left alone; a choice then replaces it, so the choice
// is kept for the next window. A folder in the file's place stays.
TEST_F(ScaleSettings, UnreadableFileReadsAsMissingAndAChoiceReplacesIt)
{
    // Two hundred thousand unclosed elements follow a valid key. The reader is expected to ignore
    // the key and read the whole file as missing.
    juce::MemoryOutputStream nested;
    nested << "<PROPERTIES><VALUE name=\"guiScale\" val=\"0.75\"/>";
    for (int i = 0; i < 200000; ++i)
        nested << "<a>";
    // 2 << 20 is 2 MiB of comment padding after a valid key. The test expects the file to read as
    // missing even though the key comes first.
    juce::MemoryOutputStream oversized;
    oversized << "<PROPERTIES><VALUE name=\"guiScale\" val=\"0.75\"/>";
    while (oversized.getDataSize() < (2 << 20))
        oversized << "<!-- padding padding padding padding padding padding padding padding -->";
    oversized << "</PROPERTIES>";

    struct Case
    {
        const char* name;
        juce::String text;
    };
    // The document type declares an entity that would expand to 0.75. An expected result of 1.0
    // means documents with a document type are not read. The last case ends in the middle of an
    // attribute.
    const Case cases[] = {
        {"nested past any limit", nested.toString()},
        {"larger than any settings file", oversized.toString()},
        {"with a document type", "<!DOCTYPE x [<!ENTITY e \"0.75\">]><PROPERTIES><VALUE name=\"guiScale\" "
                                 "val=\"&e;\"/></PROPERTIES>"},
        {"cut short", "<PROPERTIES><VALUE name=\"guiScale\" val=\"0.7"},
    };
    for (const auto& c : cases)
    {
        write(c.text);
        EXPECT_EQ(chooseInitialScale({}, file), 1.0f) << c.name;
        // An unreadable file is left exactly as it was found.
        EXPECT_EQ(file.loadFileAsString(), c.text) << c.name;

        // Storing replaces the unreadable text with a PROPERTIES document that parseXmlSafely
        // accepts, and the next read returns the stored choice.
        EXPECT_TRUE(storeSettingsScale(file, 1.25f)) << c.name;
        EXPECT_EQ(chooseInitialScale({}, file), 1.25f) << c.name;
        const auto xml = parseXmlSafely(file.loadFileAsString());
        ASSERT_NE(xml, nullptr) << c.name;
        EXPECT_TRUE(xml->hasTagName("PROPERTIES")) << c.name;
    }

    file.deleteFile();
    // A folder at the file's own path reads as missing, makes storing return false, and is not
    // removed.
    ASSERT_TRUE(file.createDirectory());
    EXPECT_EQ(chooseInitialScale({}, file), 1.0f);
    EXPECT_FALSE(storeSettingsScale(file, 1.25f));
    EXPECT_TRUE(file.isDirectory());
}

TEST_F(ScaleSettings, StoringAChoiceMakesTheFolderAndKeepsTheOtherKeys)
{
    // The first store has to create the missing folder as well as the file. 0.75 is exact in
    // binary, so comparing the double that readSettingsScale returns with == is exact.
    EXPECT_TRUE(storeSettingsScale(file, 0.75f));
    EXPECT_EQ(readSettingsScale(file), 0.75);

    // Passing false makes the keys case-sensitive, so GUISCALE and guiScale are two separate
    // entries. The note value is already escaped, so the file holds a literal ampersand entity
    // that parses to "a & b".
    juce::StringPairArray values(false);
    values.set("windowX", "120");
    values.set("GUISCALE", "0.5");
    values.set("guiScale", "0.75");
    values.set("note", "a &amp; b");
    write(settingsText(values));

    EXPECT_TRUE(storeSettingsScale(file, 1.25f));
    const auto xml = readBack();
    ASSERT_NE(xml, nullptr);
    EXPECT_TRUE(xml->hasTagName("PROPERTIES"));
    std::map<juce::String, juce::String> stored;
    // Collects every VALUE element's name and val attributes. The expected map shows that only
    // guiScale changed and that the other keys were written back with their decoded values.
    for (const auto* value : xml->getChildWithTagNameIterator("VALUE"))
        stored[value->getStringAttribute("name")] = value->getStringAttribute("val");
    const std::map<juce::String, juce::String> expected{
        {"windowX", "120"}, {"GUISCALE", "0.5"}, {"guiScale", "1.25"}, {"note", "a & b"}};
    EXPECT_EQ(stored, expected);
    EXPECT_EQ(chooseInitialScale({}, file), 1.25f);
}

// The choice already stored leaves the file as it is, down to its modification time.
TEST_F(ScaleSettings, StoringTheScaleAlreadyStoredLeavesTheFileUntouched)
{
    ASSERT_TRUE(storeSettingsScale(file, 1.25f));
    const auto text = file.loadFileAsString();
    // The file's time is set one hour into the past, so any rewrite shows as a different second.
    const auto past = juce::Time::getCurrentTime() - juce::RelativeTime::hours(1);
    ASSERT_TRUE(file.setLastModificationTime(past));

    EXPECT_TRUE(storeSettingsScale(file, 1.25f));
    EXPECT_EQ(file.loadFileAsString(), text);
    // Times are compared in whole seconds, because a file system can store modification times more
    // coarsely than milliseconds.
    EXPECT_EQ(file.getLastModificationTime().toMilliseconds() / 1000, past.toMilliseconds() / 1000);

    // A different value does write, which updates the time and the stored scale.
    EXPECT_TRUE(storeSettingsScale(file, 0.5f));
    EXPECT_NE(file.getLastModificationTime().toMilliseconds() / 1000, past.toMilliseconds() / 1000);
    EXPECT_EQ(readSettingsScale(file), 0.5);
}

TEST(InterfaceScale, CaptionAndMenuShowTheScaleInWholePercent)
{
    // The caption rounds to whole percent with no space, for example 0.9 gives "90%". The menu
    // text checked below puts a space before the sign.
    EXPECT_EQ(scaleCaption(1.25f), "125%");
    EXPECT_EQ(scaleCaption(0.9f), "90%");
    EXPECT_EQ(scaleCaption(0.5f), "50%");
    EXPECT_EQ(scaleCaption(1.0f), "100%");

    struct Case
    {
        float scale;
        int ticked; // 0: none
        float largestFitting;
    };
    // Each menu lists 50, 75, 100, 125 and 150 in that order. An item is enabled only up to the
    // rounded largestFitting × 100, so with 0.75, the items 100, 125 and 150 are disabled. An item
    // is ticked only when the scale equals its size, so 0.9 ticks nothing.
    for (const auto& c :
         {Case{1.25f, 125, 1.5f}, Case{0.5f, 50, 1.5f}, Case{1.5f, 150, 1.5f}, Case{0.9f, 0, 1.5f},
          Case{1.0f, 100, 1.0f}, Case{0.75f, 75, 0.75f}, Case{0.9f, 0, 0.9f}})
    {
        const auto menu = makeScaleMenu(c.scale, c.largestFitting);
        juce::PopupMenu::MenuItemIterator items(menu);
        std::vector<int> ids;
        while (items.next())
        {
            const auto& item = items.getItem();
            ids.push_back(item.itemID);
            EXPECT_EQ(item.text, juce::String(item.itemID) + " %");
            EXPECT_EQ(item.isEnabled, item.itemID <= juce::roundToInt(c.largestFitting * 100.0f))
                << c.scale << " item " << item.itemID;
            EXPECT_EQ(item.isTicked, item.itemID == c.ticked) << c.scale << " item " << item.itemID;
        }
        EXPECT_EQ(ids, (std::vector<int>{50, 75, 100, 125, 150}));
    }
}

// A window of its own, with the standalone program's title bar and border around the editor,
// shows the scale wanted when it fits the display's work area, else the largest menu size below
// it that fits, else the smallest.
TEST(InterfaceScale, AWindowOfItsOwnTakesTheLargestScaleThatFitsTheWorkArea)
{
    // At scale s the window needs 980·s + 2 by 724·s + 28 pixels. At 1.5 that is exactly 1472 by
    // 1114, so one pixel less height drops the result to 1.25, which needs 1227 by 933.
    const juce::Point<int> editor(980, 724);
    const juce::BorderSize<int> titleBarAndBorder(27, 1, 1, 1);
    struct Case
    {
        const char* display;
        juce::Rectangle<int> workArea;
        float wanted, shown;
    };
    // Traced: on 1366 × 768, 1.25 needs a height of 933, so the result is 1.0, which needs 752. A
    // wanted 0.9 is kept as it is when it fits, even though it is not a menu size. On 800 × 600,
    // 1.0 needs a width of 982, so the result is 0.75, which needs 737 by 571. When even 0.5 does
    // not fit, 0.5 is still returned.
    const Case cases[] = {
        {"1366 x 768", {0, 0, 1366, 768}, 1.5f, 1.0f},
        {"1366 x 768", {0, 0, 1366, 768}, 1.25f, 1.0f},
        {"1366 x 768", {0, 0, 1366, 768}, 1.0f, 1.0f},
        {"1366 x 768", {0, 0, 1366, 768}, 0.9f, 0.9f},
        {"1366 x 768, a panel of 32 px", {0, 32, 1366, 736}, 1.0f, 0.75f},
        {"1920 x 1080, a panel of 32 px", {0, 32, 1920, 1048}, 1.5f, 1.25f},
        {"exactly 150 %", {0, 0, 1472, 1114}, 1.5f, 1.5f},
        {"a pixel short of 150 %", {0, 0, 1472, 1113}, 1.5f, 1.25f},
        {"2560 x 1440", {0, 0, 2560, 1440}, 1.5f, 1.5f},
        {"800 x 600", {0, 0, 800, 600}, 1.5f, 0.75f},
        {"640 x 480", {0, 0, 640, 480}, 0.9f, 0.5f},
        {"320 x 240: nothing fits", {0, 0, 320, 240}, 1.0f, 0.5f},
    };
    for (const auto& c : cases)
    {
        EXPECT_EQ(largestScaleThatFits(c.wanted, editor, titleBarAndBorder, c.workArea), c.shown)
            << c.display << ", wanted " << c.wanted;
        // windowFits must agree with the choice: it is true exactly when the wanted scale was
        // kept.
        EXPECT_EQ(windowFits(editor, c.wanted, titleBarAndBorder, c.workArea), c.wanted == c.shown)
            << c.display << ", wanted " << c.wanted;
    }
}

// A window that grew past the work area's edge moves back in as far as it must; one larger than
// the area keeps its top-left corner inside.
TEST(InterfaceScale, WindowIsPlacedInsideTheWorkArea)
{
    // The area covers x from 0 to 1920 and y from 32 to 1080. Past the right edge, 1920 − 982
    // gives x = 938. Past the bottom, 1080 − 752 gives y = 328. A window taller than the area gets
    // the area's top, 32, and keeps its x.
    const juce::Rectangle<int> area(0, 32, 1920, 1048); // a panel along the top
    struct Case
    {
        const char* name;
        juce::Rectangle<int> window, placed;
    };
    const Case cases[] = {
        {"inside already", {100, 100, 982, 752}, {100, 100, 982, 752}},
        {"past the right edge", {1200, 100, 982, 752}, {938, 100, 982, 752}},
        {"past the bottom edge", {100, 500, 982, 752}, {100, 328, 982, 752}},
        {"past both", {1500, 900, 1472, 1000}, {448, 80, 1472, 1000}},
        {"above and left of the area", {-50, 0, 982, 752}, {0, 32, 982, 752}},
        {"taller than the area", {300, 200, 1472, 1114}, {300, 32, 1472, 1114}},
        {"wider and taller", {50, 50, 2000, 1200}, {0, 32, 2000, 1200}},
        {"exactly the area", {0, 32, 1920, 1048}, {0, 32, 1920, 1048}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(placeInsideArea(c.window, area).toString(), c.placed.toString()) << c.name;
}
