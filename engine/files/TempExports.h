#pragma once

#include <juce_core/juce_core.h>

// The temporary WAV files that exports render into: the kick handed to a drag or copied to the
// file a user chose. A host may play a dropped file from where it lies, so nothing here ever
// replaces or removes one. Message thread.

// The "Vellmor" folder of the system's temporary folder; not created here.
juce::File getTempExportFolder();

// Numbers in export file names count modulo this.
inline constexpr int exportNumberModulo = 100000;

// Creates a new, empty file "<prefix><n>.wav" in the folder, with n the first number from
// firstNumber on (counting modulo exportNumberModulo) whose name nothing in the folder has. The
// file is created only when no file or folder of that name exists, checked by the file system
// itself, so two exports at once never get the same one. An empty File when the folder takes no
// new file or every number is taken.
juce::File createNewExportFile(const juce::File& folder, const juce::String& prefix, int firstNumber);
