#pragma once

// The user's Clicks folder of the benchmark program's scratch home, as a large click library.

#include "engine/files/ClickLibrary.h"

// The Clicks folder emptied and then filled with this many empty ".wav" files, which no reader
// takes, spread over 50 folders.
inline juce::File freshClicksFolderWithEmptyFiles(int files)
{
    constexpr int clickFolders = 50;
    getClicksFolder().deleteRecursively();
    const auto clicks = getClicksFolder();
    for (int i = 0; i < files; ++i)
        clicks.getChildFile("Kit " + juce::String(i % clickFolders))
            .getChildFile("Hit " + juce::String(i) + ".wav")
            .create();
    return clicks;
}
