#pragma once

#include <juce_audio_formats/juce_audio_formats.h>

// Writes every channel of the buffer as a file of the given format and bit depth, no metadata.
// The samples go to a temporary sibling that replaces the target only once complete, so an
// existing file of that name is replaced, never appended to, and a failed write leaves no partial
// file. False when any step fails. Message thread.
bool writeAudioFile(juce::AudioFormat& format, const juce::File& file, const juce::AudioBuffer<float>& buffer,
                    double sampleRate, int bitsPerSample);
