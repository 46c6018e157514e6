#pragma once

// Small audio fixtures for the click tests, written into the process's scratch folder.

#include "engine/files/AudioFileWriting.h"
#include "engine/dsp/ClickSample.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <cmath>
#include <functional>
#include <memory>

namespace click_fixtures
{
// An empty folder of this name in the scratch temporary folder.
inline juce::File freshFolder(const juce::String& name)
{
    auto folder = juce::File::getSpecialLocation(juce::File::tempDirectory).getChildFile(name);
    folder.deleteRecursively();
    folder.createDirectory();
    return folder;
}

// Decaying sines, a different pitch per channel, scaled to the given peak.
inline juce::AudioBuffer<float> decayingTone(int channels, int numSamples, float peak, double rate = 44100.0)
{
    juce::AudioBuffer<float> buffer(channels, numSamples);
    for (int c = 0; c < channels; ++c)
    {
        auto* data = buffer.getWritePointer(c);
        for (int i = 0; i < numSamples; ++i)
            data[i] =
                (float) (std::sin(2.0 * juce::MathConstants<double>::pi * (700.0 + 300.0 * c) * i / rate) *
                         std::exp(-i / (0.05 * rate)));
    }
    const float top = buffer.getMagnitude(0, numSamples);
    buffer.applyGain(peak / top);
    return buffer;
}

inline std::shared_ptr<ClickSample> makeClick(int numSamples, float peak, double rate = 44100.0,
                                              const juce::String& name = "Test click")
{
    auto click = std::make_shared<ClickSample>();
    click->buffer = decayingTone(1, numSamples, peak, rate);
    click->sampleRate = rate;
    click->name = name;
    return click;
}

inline juce::MemoryBlock fileBytes(const juce::File& file)
{
    juce::MemoryBlock bytes;
    file.loadFileAsData(bytes);
    return bytes;
}

inline void writeBytes(const juce::File& file, const void* data, size_t size)
{
    file.deleteFile();
    file.replaceWithData(data, size);
}

// A canonical WAV file built byte by byte, so that tests can lie in its header.
struct RawWav
{
    int formatTag = 1; // 1 PCM, 3 float
    int channels = 1;
    juce::int64 sampleRate = 44100;
    int bits = 16;
    juce::MemoryBlock data;
    juce::int64 claimedDataBytes = -1; // -1: the real size

    juce::MemoryBlock bytes() const
    {
        juce::MemoryOutputStream out;
        const auto dataBytes = claimedDataBytes >= 0 ? claimedDataBytes : (juce::int64) data.getSize();
        const int blockAlign = channels * bits / 8;
        out.write("RIFF", 4);
        out.writeInt((int) (36 + data.getSize()));
        out.write("WAVE", 4);
        out.write("fmt ", 4);
        out.writeInt(16);
        out.writeShort((short) formatTag);
        out.writeShort((short) channels);
        out.writeInt((int) sampleRate);
        out.writeInt((int) (sampleRate * blockAlign));
        out.writeShort((short) blockAlign);
        out.writeShort((short) bits);
        out.write("data", 4);
        out.writeInt((int) dataBytes);
        out.write(data.getData(), data.getSize());
        return out.getMemoryBlock();
    }

    void writeTo(const juce::File& file) const
    {
        const auto block = bytes();
        writeBytes(file, block.getData(), block.getSize());
    }
};

// 16-bit PCM bytes of a quiet ramp, frames x channels.
inline juce::MemoryBlock pcm16(int frames, int channels)
{
    juce::MemoryOutputStream out;
    for (int i = 0; i < frames * channels; ++i)
        out.writeShort((short) ((i % 200) * 50));
    return out.getMemoryBlock();
}

// MPEG-1 Layer III frames at 128 kbit/s, 44100 Hz, mono, whose empty side information decodes
// to silence: a valid MP3 stream without an encoder.
inline juce::MemoryBlock silentMp3(int frames)
{
    constexpr int frameBytes = 417; // 144 x 128000 / 44100, no padding
    juce::MemoryBlock block((size_t) (frames * frameBytes), true);
    auto* bytes = static_cast<juce::uint8*>(block.getData());
    for (int f = 0; f < frames; ++f)
    {
        auto* frame = bytes + f * frameBytes;
        frame[0] = 0xff;
        frame[1] = 0xfb; // MPEG-1, layer III, no CRC
        frame[2] = 0x90; // 128 kbit/s, 44100 Hz, no padding
        frame[3] = 0xc4; // mono, original
    }
    return block;
}
} // namespace click_fixtures
