#pragma once

#include "engine/analysis/KickAnalysis.h"

#include <juce_graphics/juce_graphics.h>

// What the IMPORT chooser and a drop on the window accept, and where a drop lands.

// The analysis every kick import of the editor asks for: split at 600 Hz, the residual as the
// top, at most 3 seconds.
AnalysisOptions editorImportOptions();

// The chooser's patterns; a drop accepts the same endings in any letter case (no MP3).
constexpr const char* kickFilePatterns = "*.wav;*.aif;*.aiff;*.flac";

// True when the path ends in ".wav", ".aif", ".aiff" or ".flac", ignoring letter case.
bool hasKickFileEnding(const juce::String& path);

// True when at least one path has an accepted ending.
bool anyKickFileEnding(const juce::StringArray& paths);

// The first path that names an existing file (empty paths, missing paths and folders are
// skipped); a File without a path when there is none.
juce::File firstExistingFile(const juce::StringArray& paths);

// True when the point lies in the rectangle: left and top edges inside, right and bottom outside.
bool isInsideArea(const juce::Rectangle<int>& area, int x, int y);
