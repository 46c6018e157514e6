#pragma once

// Helpers for the tests of the preset and click menus and of showing folders.

#include "tests/TestEnvironment.h"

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
// The record file of the StandInOpener in use; none when there is none.
inline juce::File& windowsRevealRecord()
{
    static juce::File record;
    return record;
}
#endif

// While it exists, PATH holds only a stand-in xdg-open that records the number of its arguments
// and the first, so that showing a folder starts no real file browser. On Windows, where the shell
// shows folders, the test program's own revealFolderToUser (FolderRevealStandIn.cpp) writes the
// same record.
class StandInOpener
{
public:
    StandInOpener()
    {
        root = juce::File::getSpecialLocation(juce::File::tempDirectory)
                   .getChildFile("opener-" + juce::String(juce::Random::getSystemRandom().nextInt64()));
        bin = root.getChildFile("bin");
        bin.createDirectory();
        record = root.getChildFile("opened.txt");
        const auto path = record.getFullPathName();
        const auto opener = bin.getChildFile("xdg-open");
        opener.replaceWithText("#!/bin/sh\nprintf '%s\\n' \"$#\" \"$1\" > '" + path + ".part'\n/bin/mv '" +
                                   path + ".part' '" + path + "'\n",
                               false, false, "\n");
        opener.setExecutePermission(true);

        savedPath = juce::SystemStats::getEnvironmentVariable("PATH", {});
        test_environment::setVariable("PATH", bin.getFullPathName().toRawUTF8());
#if JUCE_WINDOWS
        windowsRevealRecord() = record;
#endif
    }

    ~StandInOpener()
    {
#if JUCE_WINDOWS
        windowsRevealRecord() = juce::File();
#endif
        test_environment::setVariable("PATH", savedPath.toRawUTF8());
        root.deleteRecursively();
    }

    // Leaves PATH without any xdg-open.
    void remove() { bin.getChildFile("xdg-open").deleteFile(); }

    // What the stand-in was started with, once it has run (empty when it did not within a
    // generous guard of three minutes).
    juce::String waitForRecord() const
    {
        for (int i = 0; i < 18000 && !record.existsAsFile(); ++i)
            juce::Thread::sleep(10);
        return record.loadFileAsString();
    }

    bool wasStarted() const { return record.existsAsFile(); }

    juce::File root, bin, record;

private:
    juce::String savedPath;
};
} // namespace menu_testing
