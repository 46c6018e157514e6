#include "engine/files/AudioFileWriting.h"

namespace
{
constexpr int streamBufferBytes = 16384;
}

bool writeAudioFile(juce::AudioFormat& format, const juce::File& file, const juce::AudioBuffer<float>& buffer,
                    double sampleRate, int bitsPerSample)
{
    juce::TemporaryFile temp(file);
    {
        auto stream = std::make_unique<juce::FileOutputStream>(temp.getFile(), streamBufferBytes);
        if (!stream->openedOk())
            return false;
        std::unique_ptr<juce::AudioFormatWriter> writer(format.createWriterFor(
            stream.get(), sampleRate, (unsigned int) buffer.getNumChannels(), bitsPerSample, {}, 0));
        if (writer == nullptr)
            return false;
        stream.release(); // the writer owns the stream now
        if (!writer->writeFromAudioSampleBuffer(buffer, 0, buffer.getNumSamples()))
            return false;
    }
    // The stream's last flush reports nothing: an uncompressed file too short for its samples
    // shows that the disk did not take them all.
    const auto dataBytes = (juce::int64) buffer.getNumSamples() * buffer.getNumChannels() * (bitsPerSample / 8);
    if (!format.isCompressed() && temp.getFile().getSize() < dataBytes)
        return false;
    return temp.overwriteTargetFileWithTemporary();
}
