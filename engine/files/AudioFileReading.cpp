#include "engine/files/AudioFileReading.h"

#include <cmath>

// Passes everything through to the source and records when the decoder ran out of data. How that
// shows depends on the format: PCM readers ask for exactly the bytes they need, so any short read
// means the file was cut; the FLAC decoder reads ahead in large requests (short reads are normal)
// and only asks whether the stream is exhausted when it needs more for a frame it is decoding.
class CheckedAudioReader::WatchingStream : public juce::InputStream
{
public:
    enum class Sign
    {
        none,
        shortRead,
        exhaustedQuery
    };

    WatchingStream(std::unique_ptr<juce::InputStream> sourceToUse, Sign signToWatch)
        : source(std::move(sourceToUse)), sign(signToWatch)
    {
    }

    void startWatching() { watching = true; }
    bool ranOut() const { return ranOutOfData; }

    juce::int64 getTotalLength() override { return source->getTotalLength(); }
    juce::int64 getPosition() override { return source->getPosition(); }
    bool setPosition(juce::int64 newPosition) override { return source->setPosition(newPosition); }

    bool isExhausted() override
    {
        const bool exhausted = source->isExhausted();
        if (exhausted && watching && sign == Sign::exhaustedQuery)
            ranOutOfData = true;
        return exhausted;
    }

    int read(void* destBuffer, int maxBytesToRead) override
    {
        const int got = source->read(destBuffer, maxBytesToRead);
        if (got < maxBytesToRead && watching && sign == Sign::shortRead)
            ranOutOfData = true;
        return got;
    }

private:
    std::unique_ptr<juce::InputStream> source;
    const Sign sign;
    bool watching = false;
    bool ranOutOfData = false;
};

namespace
{
constexpr int readChunkFrames = 4096;

bool isPlausibleRate(double rate)
{
    return std::isfinite(rate) && rate >= AudioReadLimits::minSampleRate &&
           rate <= AudioReadLimits::maxSampleRate;
}

bool isPlausibleHeader(const juce::AudioFormatReader& reader, bool uncompressed, juce::int64 streamBytes)
{
    const auto channels = (juce::int64) reader.numChannels;
    if (!isPlausibleRate(reader.sampleRate) || channels < 1 || channels > AudioReadLimits::maxChannels ||
        reader.lengthInSamples <= 0)
        return false;

    if (!uncompressed)
        return true;

    const auto bits = reader.bitsPerSample;
    if (bits != 8 && bits != 16 && bits != 24 && bits != 32)
        return false;

    // The samples the header claims must fit in the bytes there are.
    const auto bytesPerFrame = channels * (juce::int64)(bits / 8);
    return streamBytes <= 0 || reader.lengthInSamples <= streamBytes / bytesPerFrame;
}

CheckedAudioReader::WatchingStream::Sign signOfTruncation(juce::AudioFormat& format)
{
    using Sign = CheckedAudioReader::WatchingStream::Sign;
    if (!format.isCompressed())
        return Sign::shortRead;
    if (dynamic_cast<juce::FlacAudioFormat*>(&format) != nullptr)
        return Sign::exhaustedQuery;
    return Sign::none; // the MP3 and Ogg readers find their length by scanning what is there
}
} // namespace

CheckedAudioReader::CheckedAudioReader(std::unique_ptr<juce::AudioFormatReader> readerToUse,
                                       WatchingStream& watchedStream)
    : reader(std::move(readerToUse)), stream(watchedStream)
{
}

std::unique_ptr<CheckedAudioReader> CheckedAudioReader::open(juce::AudioFormat& format,
                                                             std::unique_ptr<juce::InputStream> source)
{
    if (source == nullptr)
        return nullptr;

    const auto streamBytes = source->getTotalLength();
    auto* watched = new WatchingStream(std::move(source), signOfTruncation(format));
    std::unique_ptr<juce::AudioFormatReader> reader(format.createReaderFor(watched, true));
    if (reader == nullptr || !isPlausibleHeader(*reader, !format.isCompressed(), streamBytes))
        return nullptr;

    watched->startWatching();
    return std::unique_ptr<CheckedAudioReader>(new CheckedAudioReader(std::move(reader), *watched));
}

bool CheckedAudioReader::readMono(int numSamples, bool averageChannels, juce::AudioBuffer<float>& out)
{
    numSamples = (int) juce::jlimit((juce::int64) 0, reader->lengthInSamples, (juce::int64) numSamples);
    out.setSize(1, numSamples);
    out.clear();

    const int channels = averageChannels ? getNumChannels() : 1;
    const float gain = 1.0f / (float) channels;
    // One chunk of all channels at a time: memory stays small whatever the file's length.
    juce::AudioBuffer<float> chunk(channels, readChunkFrames);
    auto* mono = out.getWritePointer(0);

    for (int start = 0; start < numSamples; start += readChunkFrames)
    {
        const int count = std::min(readChunkFrames, numSamples - start);
        chunk.clear(); // a reader that skips a bit depth it cannot convert leaves zeros, not garbage
        if (!reader->read(chunk.getArrayOfWritePointers(), channels, start, count))
            return false;

        // Each channel is scaled before it is added, so the sum of finite samples stays finite.
        for (int c = 0; c < channels; ++c)
        {
            const auto* source = chunk.getReadPointer(c);
            for (int i = 0; i < count; ++i)
                if (std::isfinite(source[i]))
                    mono[start + i] += source[i] * gain;
        }
    }

    return !stream.ranOut();
}

std::unique_ptr<CheckedAudioReader> openAudioFile(const juce::File& file, juce::AudioFormatManager& formats)
{
    if (!file.existsAsFile() || file.getSize() <= 0)
        return nullptr;

    const auto extension = file.getFileExtension();
    for (int i = 0; i < formats.getNumKnownFormats(); ++i)
    {
        auto* format = formats.getKnownFormat(i);
        if (!format->getFileExtensions().contains(extension, true))
            continue;

        if (auto reader = CheckedAudioReader::open(*format, file.createInputStream()))
            return reader;
    }
    return nullptr;
}
