#pragma once

// Helpers for the tests of the preset and click menus and of showing folders.

#include "tests/TestEnvironment.h"
#include "tests/TestHelpers.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <string>
#include <vector>

namespace menu_testing
{
using Entries = std::vector<std::string>;

// A box's menu as lines: "3 Deep" for an item, "# BASS" for a heading, "---" for a separator.
inline Entries walk(juce::ComboBox& box)
{
    Entries entries;
    for (juce::PopupMenu::MenuItemIterator it(*box.getRootMenu()); it.next();)
    {
        const auto& item = it.getItem();
        if (item.isSeparator)
            entries.push_back("---");
        else if (item.isSectionHeader)
            entries.push_back("# " + item.text.toStdString());
        else
            entries.push_back(std::to_string(item.itemID) + " " + item.text.toStdString());
    }
    return entries;
}

#if JUCE_WINDOWS
// The folder of records of the StandInOpener in use; none when there is none.
inline juce::File& windowsRevealRecords()
{
    static juce::File records;
    return records;
}
#endif

// While it exists, PATH holds only a stand-in xdg-open that records the number of its arguments
// and the first, each start in a record of its own, so that showing a folder starts no real file
// browser. On Windows, where the shell shows folders, the test program's own revealFolderToUser
// (FolderRevealStandIn.cpp) writes the same records.
class StandInOpener
{
public:
    StandInOpener()
    {
        root = juce::File::getSpecialLocation(juce::File::tempDirectory)
                   .getChildFile("opener-" + juce::String(juce::Random::getSystemRandom().nextInt64()));
        bin = root.getChildFile("bin");
        bin.createDirectory();
        records = root.getChildFile("opened");
        records.createDirectory();
        install();

        savedPath = juce::SystemStats::getEnvironmentVariable("PATH", {});
        test_environment::setVariable("PATH", bin.getFullPathName().toRawUTF8());
#if JUCE_WINDOWS
        windowsRevealRecords() = records;
#endif
    }

    ~StandInOpener()
    {
#if JUCE_WINDOWS
        windowsRevealRecords() = juce::File();
#endif
        test_environment::setVariable("PATH", savedPath.toRawUTF8());
        root.deleteRecursively();
    }

    // Puts the stand-in on PATH (again).
    void install()
    {
        const auto folder = records.getFullPathName();
        const auto opener = bin.getChildFile("xdg-open");
        opener.replaceWithText("#!/bin/sh\nprintf '%s\\n' \"$#\" \"$1\" > '" + folder + "/.$$'\n/bin/mv '" + folder +
                                   "/.$$' '" + folder + "/$$.txt'\n",
                               false, false, "\n");
        opener.setExecutePermission(true);
    }

    // Leaves PATH without any xdg-open.
    void remove() { bin.getChildFile("xdg-open").deleteFile(); }

    // What the stand-in was started with, once it has run (empty when it did not before the last
    // guard); the first record where there are more.
    juce::String waitForRecord() const
    {
        testing_helpers::sleepUntil([&] { return !recordFiles().isEmpty(); });
        const auto files = recordFiles();
        return files.isEmpty() ? juce::String() : files.getFirst().loadFileAsString();
    }

    int recordCount() const { return recordFiles().size(); }
    bool wasStarted() const { return recordCount() > 0; }

    juce::File root, bin, records;

private:
    juce::Array<juce::File> recordFiles() const
    {
        return records.findChildFiles(juce::File::findFiles, false, "*.txt");
    }

    juce::String savedPath;
};
} // namespace menu_testing
