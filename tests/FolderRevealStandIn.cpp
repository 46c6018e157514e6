// On Windows the editor shows a folder in the shell's own folder window (the framework's
// revealToUser), for which a test cannot put a stand-in on PATH as it does for xdg-open on Linux.
// There this definition takes the place of the library's in the test program: it writes what a
// menu_testing::StandInOpener reads, and opens no window.

#include "editor/window/FolderReveal.h"

#if JUCE_WINDOWS
#include "tests/MenuTestHelpers.h"

void revealFolderToUser(const juce::File& folder)
{
    const auto records = menu_testing::windowsRevealRecords();
    if (records != juce::File())
        records.getNonexistentChildFile("reveal", ".txt")
            .replaceWithText("1\n" + folder.getFullPathName() + "\n", false, false, "\n");
}
#endif
