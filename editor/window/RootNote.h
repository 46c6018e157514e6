#pragma once

#include <juce_core/juce_core.h>

#include <optional>

// The ROOT entry and display: typed text to a MIDI note, and a note to its name with cents.
// Octaves count from C-2 = note 0, so note 24 is C0 and note 36 is C1.

// The note a typed root text asks for: a note name with an optional octave ("F1", "G#0", "Db1",
// "bb0", "C-1") or a frequency ("55", "60 Hz", "100hz"). Nothing for text that names no note, a
// frequency of 10 Hz or less, a note at or below 0, or a number too large to mean anything.
std::optional<float> parseRootEntry(const juce::String& text);

// The root display: a sharp note name with its octave, then two spaces and the signed cents when
// they are not 0 ("C1", "A#0  -3 ct"). A note outside 0..127 shows only its cents.
juce::String formatRootDisplay(float note);
