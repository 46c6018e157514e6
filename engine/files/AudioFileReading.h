#pragma once

#include <juce_audio_formats/juce_audio_formats.h>

#include <memory>

// Guarded reading of audio data from users' files and stored state: a damaged or hostile header
// must not size a buffer, drive a loop or pass off missing data as silence. Message thread.

namespace AudioReadLimits
{
// Rates outside this range are no audio a click or kick can come from.
constexpr double minSampleRate = 1000.0;
constexpr double maxSampleRate = 768000.0;
// More channels than any real recording; also keeps the framework's PCM readers within their
// fixed-size scratch buffers.
constexpr int maxChannels = 64;
} // namespace AudioReadLimits

// An audio reader whose stream notes when the decoder wanted data past the end of what was there,
// the sign of a file cut short.
class CheckedAudioReader
{
public:
    // A reader of this format on the stream; null when the format refuses the data or the header
    // is implausible (rate, channel count, no samples, or uncompressed data longer than the stream).
    static std::unique_ptr<CheckedAudioReader> open(juce::AudioFormat& format,
                                                    std::unique_ptr<juce::InputStream> source);

    double getSampleRate() const { return reader->sampleRate; }
    int getNumChannels() const { return (int) reader->numChannels; }
    juce::int64 getLengthInSamples() const { return reader->lengthInSamples; }

    // Reads the first numSamples frames into out (resized to one channel): every channel added with
    // gain 1/channels, or only the first channel. Non-finite samples read as silence. False when
    // the data ended before them; out is then unspecified.
    bool readMono(int numSamples, bool averageChannels, juce::AudioBuffer<float>& out);

    class WatchingStream;

private:
    CheckedAudioReader(std::unique_ptr<juce::AudioFormatReader> reader, WatchingStream& stream);

    std::unique_ptr<juce::AudioFormatReader> reader;
    WatchingStream& stream; // owned by the reader
};

// A checked reader for the file from the first format that takes its extension (any letter case);
// null for directories, empty or missing files, unknown types and the failures of open.
std::unique_ptr<CheckedAudioReader> openAudioFile(const juce::File& file, juce::AudioFormatManager& formats);
