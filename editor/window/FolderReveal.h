#pragma once

#include <juce_core/juce_core.h>

// Shows a folder in the desktop's file browser. On Linux the folder is handed as it stands to
// xdg-open (found on PATH), without a shell and without leaving a finished child process behind;
// where xdg-open is not installed nothing happens. Elsewhere the framework's revealToUser.
void revealFolderToUser(const juce::File& folder);
