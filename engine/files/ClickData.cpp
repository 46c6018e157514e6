/*
 * Turns a click into the stored text and back: the first channel, cleaned and scaled to a peak of
 * at most 1, becomes 24-bit mono FLAC bytes in memory, then Base64 text. Decoding runs those bytes
 * through CheckedAudioReader, so a bad header or a cut-off stream gives null, and the scale that
 * encoding reported multiplies the level back.
 */
#include "engine/files/ClickData.h"

#include "engine/files/AudioFileReading.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <cmath>

namespace
{
constexpr int storedBitsPerSample = 24;
constexpr int storedQualityOption = 5; // "5 (Default)": FLAC compression level 5
constexpr size_t initialDecodeBytes = 256;

bool fitsStoredLength(const CheckedAudioReader& reader)
{
    return (double) reader.getLengthInSamples() <= std::floor(reader.getSampleRate() * maxStoredClickSeconds);
}
} // namespace

juce::String encodeClickData(const ClickSample& click, float& scaleOut)
{
    // A buffer with no channels counts as zero samples, so getReadPointer(0) is never called on
    // it.
    const int numSamples = click.buffer.getNumChannels() > 0 ? click.buffer.getNumSamples() : 0;
    juce::AudioBuffer<float> copy(1, numSamples);
    copy.clear();
    if (numSamples > 0 && !click.buffer.hasBeenCleared())
    {
        const auto* source = click.buffer.getReadPointer(0);
        auto* dest = copy.getWritePointer(0);
        for (int i = 0; i < numSamples; ++i)
            dest[i] = std::isfinite(source[i]) ? source[i] : 0.0f;
    }

    // A hot click is stored normalised so that no sample clips in the 24-bit integers.
    const float scale = std::max(copy.getMagnitude(0, 0, numSamples), 1.0f);
    // The scale is never below 1: a peak of 0.5 is stored as it is and reports 1, while a peak of
    // 2 is halved and reports 2.
    scaleOut = scale;
    if (scale > 1.0f)
        copy.applyGain(1.0f / scale);

    juce::MemoryBlock bytes;
    auto stream = std::make_unique<juce::MemoryOutputStream>(bytes, false);
    juce::FlacAudioFormat flac;
    std::unique_ptr<juce::AudioFormatWriter> writer(flac.createWriterFor(
        stream.get(), click.sampleRate, 1, storedBitsPerSample, {}, storedQualityOption));
    if (writer == nullptr)
        return {};

    stream.release(); // the writer owns it now
    writer->writeFromFloatArrays(copy.getArrayOfReadPointers(), 1, numSamples);
    writer.reset(); // completes the stream
    return juce::Base64::toBase64(bytes.getData(), bytes.getSize());
}

std::shared_ptr<ClickSample> decodeClickData(const juce::String& base64Text, float scale,
                                             const juce::String& name)
{
    // A NaN or infinite scale is refused before anything is decoded.
    if (!std::isfinite(scale))
        return nullptr;

    juce::MemoryOutputStream decoded(initialDecodeBytes);
    if (!juce::Base64::convertFromBase64(decoded, base64Text) || decoded.getDataSize() == 0)
        return nullptr;

    const juce::MemoryBlock bytes = decoded.getMemoryBlock();
    juce::FlacAudioFormat flac;
    auto reader = CheckedAudioReader::open(flac, std::make_unique<juce::MemoryInputStream>(bytes, false));
    // The header is judged before the click's buffer is sized from it.
    if (reader == nullptr || !fitsStoredLength(*reader))
        return nullptr;

    auto click = std::make_shared<ClickSample>();
    // fitsStoredLength has already bounded the length: at most 768000 × 4 = 3,072,000 frames at
    // the highest accepted rate, so the cast to int holds it.
    if (!reader->readMono((int) reader->getLengthInSamples(), false, click->buffer))
        return nullptr;

    // This matches encodeClickData, which only divided when the peak exceeded 1, so a scale of 1
    // or less leaves the samples as read.
    if (scale > 1.0f)
        click->buffer.applyGain(scale);
    click->sampleRate = reader->getSampleRate();
    click->name = name;
    return click;
}
