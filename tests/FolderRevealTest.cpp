#include "editor/window/FolderReveal.h"
#include "tests/MenuTestHelpers.h"
#include "tests/TestEnvironment.h"

#include <gtest/gtest.h>

#include <unistd.h>

namespace
{
[[maybe_unused]] constexpr const char* windowsHasNoOpener =
    "xdg-open and child processes; Windows shows folders in the shell's own window (the framework's call)";

// Child processes of this test process that have ended but were never reaped.
int zombieChildren()
{
    int zombies = 0;
    for (const auto& entry : juce::File("/proc").findChildFiles(juce::File::findDirectories, false, "*"))
    {
        juce::StringArray lines;
        lines.addLines(entry.getChildFile("status").loadFileAsString());
        const auto field = [&](const char* name)
        {
            for (const auto& line : lines)
                if (line.startsWith(name))
                    return line.fromFirstOccurrenceOf(":", false, false).trim();
            return juce::String();
        };
        if (field("PPid:").getIntValue() == (int) getpid() && field("State:").startsWithChar('Z'))
            ++zombies;
    }
    return zombies;
}
} // namespace

TEST(FolderReveal, HandsTheFolderToXdgOpenAsItStandsAndLeavesNoZombie)
{
    SKIP_ON_WINDOWS(windowsHasNoOpener);
    menu_testing::StandInOpener opener;
    // Characters a shell would act on stay part of the one argument.
    const auto folder = opener.root.getChildFile("Odd \"name\" $(echo injected) 'x' `echo y`");
    ASSERT_TRUE(folder.createDirectory());
    const int zombiesBefore = zombieChildren();

    revealFolderToUser(folder);

    EXPECT_EQ(opener.waitForRecord(), "1\n" + folder.getFullPathName() + "\n");
    juce::Thread::sleep(50);
    EXPECT_EQ(zombieChildren(), zombiesBefore);
}

TEST(FolderReveal, DoesNothingWithoutXdgOpenOrWithoutTheFolder)
{
    SKIP_ON_WINDOWS(windowsHasNoOpener);
    menu_testing::StandInOpener opener;
    revealFolderToUser(opener.root.getChildFile("missing"));
    revealFolderToUser(opener.bin.getChildFile("xdg-open")); // a file, not a folder

    opener.remove();
    const int zombiesBefore = zombieChildren();
    revealFolderToUser(opener.root);

    // Each of those would have started the opener at once: with the opener back, a folder shown
    // afterwards is the only one it hears of.
    opener.install();
    const auto shown = opener.root.getChildFile("shown");
    ASSERT_TRUE(shown.createDirectory());
    revealFolderToUser(shown);
    EXPECT_EQ(opener.waitForRecord(), "1\n" + shown.getFullPathName() + "\n");
    EXPECT_EQ(opener.recordCount(), 1);
    EXPECT_EQ(zombieChildren(), zombiesBefore);
}
