#include "editor/FolderReveal.h"

#include <gtest/gtest.h>

#include <unistd.h>

namespace
{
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

// A PATH holding only a stand-in xdg-open that writes the number of its arguments and the first
// into a file, so no real file browser is started.
class FolderReveal : public ::testing::Test
{
protected:
    void SetUp() override
    {
        root = juce::File::getSpecialLocation(juce::File::tempDirectory)
                   .getChildFile("reveal-" + juce::String(juce::Random::getSystemRandom().nextInt64()));
        bin = root.getChildFile("bin");
        ASSERT_TRUE(bin.createDirectory());
        record = root.getChildFile("opened.txt");
        savedPath = juce::SystemStats::getEnvironmentVariable("PATH", {});
    }

    void TearDown() override
    {
        setenv("PATH", savedPath.toRawUTF8(), 1);
        root.deleteRecursively();
    }

    void installStandInOpener()
    {
        const auto opener = bin.getChildFile("xdg-open");
        ASSERT_TRUE(opener.replaceWithText("#!/bin/sh\nprintf '%s\\n' \"$#\" \"$1\" > '" + record.getFullPathName() +
                                           ".part'\n/bin/mv '" + record.getFullPathName() + ".part' '" +
                                           record.getFullPathName() + "'\n",
                                           false, false, "\n"));
        ASSERT_TRUE(opener.setExecutePermission(true));
    }

    void usePathOfStandIns() { setenv("PATH", bin.getFullPathName().toRawUTF8(), 1); }

    juce::String waitForRecord()
    {
        for (int i = 0; i < 200 && !record.existsAsFile(); ++i)
            juce::Thread::sleep(10);
        return record.loadFileAsString();
    }

    juce::File root, bin, record;
    juce::String savedPath;
};
} // namespace

TEST_F(FolderReveal, HandsTheFolderToXdgOpenAsItStandsAndLeavesNoZombie)
{
    installStandInOpener();
    usePathOfStandIns();
    // Characters a shell would act on stay part of the one argument.
    const auto folder = root.getChildFile("Odd \"name\" $(echo injected) 'x' `echo y`");
    ASSERT_TRUE(folder.createDirectory());
    const int zombiesBefore = zombieChildren();

    revealFolderToUser(folder);

    EXPECT_EQ(waitForRecord(), "1\n" + folder.getFullPathName() + "\n");
    juce::Thread::sleep(50);
    EXPECT_EQ(zombieChildren(), zombiesBefore);
}

TEST_F(FolderReveal, DoesNothingWithoutXdgOpenOrWithoutTheFolder)
{
    installStandInOpener();
    usePathOfStandIns();
    revealFolderToUser(root.getChildFile("missing"));
    revealFolderToUser(root.getChildFile("bin/xdg-open")); // a file, not a folder

    setenv("PATH", root.getChildFile("empty").getFullPathName().toRawUTF8(), 1);
    const int zombiesBefore = zombieChildren();
    revealFolderToUser(root);

    juce::Thread::sleep(100);
    EXPECT_FALSE(record.existsAsFile());
    EXPECT_EQ(zombieChildren(), zombiesBefore);
}
