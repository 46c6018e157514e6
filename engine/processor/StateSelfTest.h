#pragma once

#include <juce_core/juce_core.h>

// Checks inside the running program that an imported kick, a click from a file and a factory click
// survive a save and restore without their source files. Builds its own processors; message
// thread. Returns the report: fifteen lines, the last "STATE TEST OK" or "STATE TEST FAILED".
juce::String runStateSelfTest(const juce::File& kickFile);
