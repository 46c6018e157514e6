/*
 * Tests the helpers that decide whether a drag onto the editor holds a kick file. Endings must be
 * wav, aif, aiff or flac in any letter case. The first existing regular file is picked from the
 * dropped paths. An area test counts the left and top edges as inside and the right and bottom
 * edges as outside.
 */
#include "editor/window/KickFileDrop.h"

#include <gtest/gtest.h>

namespace
{
// Deletes the folder before recreating it, so files left by an earlier run cannot make a path
// count as existing.
juce::File freshFolder(const juce::String& name)
{
    auto folder = juce::File::getSpecialLocation(juce::File::tempDirectory).getChildFile(name);
    folder.deleteRecursively();
    folder.createDirectory();
    return folder;
}
} // namespace

TEST(KickFileDrop, AcceptsTheAudioEndingsInAnyLetterCase)
{
    for (const char* path :
         { "/a/kick.wav", "/a/KICK.WAV", "/a/k.Aif", "/a/k.aiff", "/a/k.AIFF", "/a/k.FLAC", "k.wav" })
        EXPECT_TRUE(hasKickFileEnding(path)) << path;
    // Near misses must fail: an audio ending followed by another one, a bare name with no dot, the
    // empty path, and endings one letter too long or too short.
    for (const char* path : { "/a/k.mp3", "/a/k.wav.txt", "/a/wav", "", "/a/k.wave", "/a/k.af", "/a/k.fla" })
        EXPECT_FALSE(hasKickFileEnding(path)) << path;
}

TEST(KickFileDrop, ADragIsWantedWhenAnyPathHasAnAcceptedEnding)
{
    EXPECT_FALSE(anyKickFileEnding({}));
    EXPECT_FALSE(anyKickFileEnding({ "/a/k.mp3", "/a/notes.txt" }));
    EXPECT_TRUE(anyKickFileEnding({ "/a/notes.txt", "/a/k.WAV" }));
}

TEST(KickFileDrop, TakesTheFirstPathThatIsAnExistingFile)
{
    const auto folder = freshFolder("drop-paths");
    const auto sub = folder.getChildFile("Sub");
    sub.createDirectory();
    const auto text = folder.getChildFile("notes.txt");
    const auto kick = folder.getChildFile("kick.wav");
    text.replaceWithText("not audio");
    kick.replaceWithText("pretend");

    // The empty path, the missing file and the folder are skipped, and the text file wins over the
    // later WAV: existence decides, not the ending.
    EXPECT_EQ(firstExistingFile({ "", folder.getChildFile("missing.wav").getFullPathName(),
                                  sub.getFullPathName(), text.getFullPathName(), kick.getFullPathName() }),
              text);
    // With no existing file among the paths, including the relative "kick.wav", the result is a
    // default juce::File.
    EXPECT_EQ(firstExistingFile({ "", sub.getFullPathName(), "/no/such/kick.wav", "kick.wav" }),
              juce::File());
    EXPECT_EQ(firstExistingFile({}), juce::File());
    folder.deleteRecursively();
}

TEST(KickFileDrop, AreaHoldsItsLeftAndTopEdgesButNotItsRightAndBottom)
{
    // The area spans x 10 to 39 and y 20 to 59, so x 40 and y 60 are already outside, as are x 9
    // and y 19.
    const juce::Rectangle<int> area(10, 20, 30, 40);
    EXPECT_TRUE(isInsideArea(area, 10, 20));
    EXPECT_TRUE(isInsideArea(area, 39, 59));
    EXPECT_FALSE(isInsideArea(area, 40, 20));
    EXPECT_FALSE(isInsideArea(area, 10, 60));
    EXPECT_FALSE(isInsideArea(area, 9, 30));
    EXPECT_FALSE(isInsideArea(area, 20, 19));
    // An empty rectangle holds no point, not even its own origin.
    EXPECT_FALSE(isInsideArea({}, 0, 0));
}
