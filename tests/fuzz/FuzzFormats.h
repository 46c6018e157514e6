#pragma once

#include <cstddef>
#include <cstdint>

// How the audio-file and analysis fuzz inputs are laid out, shared by the targets and the seed
// writer: the first byte picks the file type or the rate, the rest is the content.
namespace fuzz_formats
{
inline constexpr const char* audioExtensions[] = { ".wav", ".aiff", ".flac", ".mp3", ".ogg" };
inline constexpr size_t numAudioExtensions = sizeof(audioExtensions) / sizeof(audioExtensions[0]);

inline constexpr double analysisRates[] = { 8000.0, 22050.0, 44100.0, 48000.0, 96000.0, 192000.0 };
inline constexpr size_t numAnalysisRates = sizeof(analysisRates) / sizeof(analysisRates[0]);
} // namespace fuzz_formats
