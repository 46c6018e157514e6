#pragma once

#include <juce_core/juce_core.h>

// Preset folders and listings: no processor state, message thread.

// Documents/Quintelle Audio/Vellmor, created (after bringing a legacy folder over) when missing.
juce::File getUserPresetFolder();
