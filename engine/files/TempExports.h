#pragma once

#include <juce_core/juce_core.h>

// The temporary WAV files that exports render into: the kick handed to a drag or copied to the
// file a user chose. Message thread.

// The "Vellmor" folder of the system's temporary folder; not created here.
juce::File getTempExportFolder();

// Deletes the rendered kicks ("Vellmor_*.wav" files directly in the folder) last written before
// the cutoff, except those named in keep (the files of drags still under way). Nothing else in the
// folder is touched. Returns how many were deleted.
int removeTempExportsOlderThan(const juce::File& folder, juce::Time cutoff, const juce::StringArray& keep);
