#pragma once

#include <juce_core/juce_core.h>

// Copies source over target through a temporary sibling of target that replaces it only once the
// copy is complete, so a failed copy leaves whatever was at target as it was and no partial file
// behind. A failure says why in words a user can act on: the source cannot be read, a folder is
// in the way, the folder is missing or not writable, the disk took less than the whole file.
// Message thread.
juce::Result copyFileReplacingTarget(const juce::File& source, const juce::File& target);
