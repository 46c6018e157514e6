#pragma once

#include <juce_events/juce_events.h>

namespace fuzz_support
{
// Points HOME, the XDG folders and the temporary folder at a scratch folder of this process and
// starts JUCE's message manager, once per process.
void initialiseOnce();

// The scratch folder chosen by initialiseOnce.
juce::File scratchFolder();
} // namespace fuzz_support
