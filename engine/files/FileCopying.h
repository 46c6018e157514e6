#pragma once

#include <juce_core/juce_core.h>

// Copies source over target through a temporary sibling of target that replaces it only once the
// copy is complete, so a failed copy leaves whatever was at target as it was and no partial file
// behind. False when the source cannot be read, the target is a folder or any write fails.
// Message thread.
bool copyFileReplacingTarget(const juce::File& source, const juce::File& target);
