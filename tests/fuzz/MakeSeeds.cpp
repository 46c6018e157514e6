// Writes the seed corpus of every fuzz target into the folder given as the only argument, one
// sub-folder per target: real state blocks and a real preset of the processor, stored click data,
// tiny audio files of each type and a synthetic kick.

#include "engine/files/ClickData.h"
#include "engine/files/Presets.h"
#include "engine/processor/TamberloProcessor.h"
#include "tests/fuzz/FuzzFormats.h"
#include "tests/fuzz/FuzzSupport.h"

#include <cmath>
#include <cstdio>

namespace
{
// A sine whose frequency falls from 300 Hz (50 + 250) toward 50 Hz with a 30 ms time constant, at
// amplitude 0.9 decaying with a 250 ms one; phase is summed in cycles per sample so the sweep has
// no jumps. For example 22050 Hz × 0.1 s gives 2205 samples.
juce::AudioBuffer<float> makeKick(double rate, double seconds)
{
    juce::AudioBuffer<float> kick(1, (int) (rate * seconds));
    double phase = 0.0;
    for (int i = 0; i < kick.getNumSamples(); ++i)
    {
        const double t = i / rate;
        phase += (50.0 + 250.0 * std::exp(-t / 0.03)) / rate;
        kick.setSample(0, i, (float) (0.9 * std::sin(2.0 * juce::MathConstants<double>::pi * phase) * std::exp(-t / 0.25)));
    }
    return kick;
}

juce::MemoryBlock encodeWith(juce::AudioFormat& format, const juce::AudioBuffer<float>& audio, double rate, int bits)
{
    juce::MemoryBlock block;
    // On success the writer takes ownership of the stream; on failure it is deleted here and an
    // empty block is returned.
    auto* stream = new juce::MemoryOutputStream(block, false);
    std::unique_ptr<juce::AudioFormatWriter> writer(format.createWriterFor(stream, rate, 1, bits, {}, 0));
    if (writer == nullptr)
    {
        delete stream;
        return {};
    }
    writer->writeFromAudioSampleBuffer(audio, 0, audio.getNumSamples());
    // Destroying the writer finishes the file before the block is handed back.
    writer.reset();
    return block;
}

// A few silent MPEG-1 layer III frames (128 kbit/s, 44100 Hz, mono): all-zero side information
// decodes to silence.
juce::MemoryBlock makeSilentMp3()
{
    // Eight frames of 417 zero bytes, each with the four header bytes written over its start,
    // joined one after another.
    juce::MemoryBlock block;
    for (int frame = 0; frame < 8; ++frame)
    {
        juce::MemoryBlock one(417, true);
        auto* bytes = static_cast<uint8_t*>(one.getData());
        bytes[0] = 0xff;
        bytes[1] = 0xfb;
        bytes[2] = 0x90;
        bytes[3] = 0xc0;
        block.append(one.getData(), one.getSize());
    }
    return block;
}

void write(const juce::File& folder, const juce::String& target, const juce::String& name, const void* data,
           size_t size)
{
    // Each target gets its own sub-folder, made on first use; an existing file of the same name is
    // replaced.
    auto dir = folder.getChildFile(target);
    dir.createDirectory();
    dir.getChildFile(name).replaceWithData(data, size);
}

void write(const juce::File& folder, const juce::String& target, const juce::String& name,
           const juce::MemoryBlock& block)
{
    write(folder, target, name, block.getData(), block.getSize());
}

juce::MemoryBlock withPrefix(uint8_t prefix, const juce::MemoryBlock& content)
{
    // One leading byte picks the variant for the target, e.g. index 2 selects ".flac" in
    // audioExtensions, then the content follows unchanged.
    juce::MemoryBlock block(&prefix, 1);
    block.append(content.getData(), content.getSize());
    return block;
}

// A state block around any XML text, as a host would hand it back.
juce::MemoryBlock stateBlockOf(const juce::String& text)
{
    juce::MemoryBlock block;
    juce::MemoryOutputStream out(block, false);
    // Layout: the four-character tag, the UTF-8 byte length of the text as an int, the text, then
    // one zero byte that the length does not count.
    out.write("VC2!", 4);
    out.writeInt((int) text.getNumBytesAsUTF8());
    out.write(text.toRawUTF8(), text.getNumBytesAsUTF8());
    out.writeByte(0);
    out.flush();
    return block;
}

// States that reach the framework's number reader by the ways a guard may miss: a parameter node
// under another tag, repeated attributes, and a look-alike of the curves' element before the real
// one. The exponent overflows an int.
void writeHostileStateSeeds(const juce::File& seeds, const juce::String& state)
{
    const juce::String huge = "1e4294967297";
    // The first length PARAM node from its opening through its "/>", and below it the whole amp
    // element, so both can be swapped out whole.
    const auto lengthNode = state.fromFirstOccurrenceOf("<PARAM id=\"length\"", true, false)
                                .upToFirstOccurrenceOf("/>", true, false);
    const auto amp =
        state.fromFirstOccurrenceOf("<amp ", true, false).upToFirstOccurrenceOf("</amp>", true, false);

    const auto otherTag = state.replace(lengthNode, "<knob id=\"length\" value=\"" + huge + "\"/>");
    const auto repeats =
        state.replace(lengthNode, "<PARAM id=\"length\" value=\"" + huge + "\" value=\"" + huge + "\"/>")
            .replace("<TamberloState ", "<TamberloState clickScale=\"" + huge + "\" clickScale=\"" + huge
                                            + "\" guiScale=\"2\" guiScale=\"" + huge + "\" ");
    const auto hostileAmp = "<amp kind=\"amp\"><pt t=\"0\" v=\"0.5\" c=\"0\"/><pt t=\"" + huge + "\" v=\""
                            + huge + "\" c=\"0\" lp=\"" + huge + "\"/></amp>";
    // An empty ENVELOPES element goes in before the real envelopes, and the amp curve is replaced
    // by one with overflowing time, value and lp attributes.
    const auto lookAlike = state.replace("<envelopes>", "<ENVELOPES/><envelopes>").replace(amp, hostileAmp);

    const std::pair<const char*, juce::String> hostile[] = { { "hostile-parameter-tag", otherTag },
                                                             { "hostile-repeats", repeats },
                                                             { "hostile-envelopes-case", lookAlike } };
    // Each hostile text becomes two seeds: wrapped as a state block and as a bare preset file.
    for (const auto& [name, text] : hostile)
    {
        // A preset file is the same XML, so the preset loader meets the same ways in.
        const juce::String fileName(name);
        write(seeds, "fuzz_state", fileName + ".bin", stateBlockOf(text));
        write(seeds, "fuzz_preset", fileName + ".tbpreset", text.toRawUTF8(), text.getNumBytesAsUTF8());
    }
}

// The processor is edited step by step and a state taken after each: the default, then with a
// changed length, distType, a pitch point locked to a phase and a factory click, then with a click
// loaded from a WAV file, then as a preset.
void writeStateAndPresetSeeds(const juce::File& seeds)
{
    TamberloProcessor processor;
    juce::MemoryBlock state;
    processor.getStateInformation(state);
    write(seeds, "fuzz_state", "default.bin", state);
    writeHostileStateSeeds(seeds,
                           processor.createStateXml()->toString(juce::XmlElement::TextFormat().singleLine()));

    processor.setParameterValue(ParamIDs::length, 420.0f);
    processor.setParameterValue(ParamIDs::distType, 3.0f);
    EnvelopeSet edited = *processor.getEnvelopes();
    edited.pitch.insertPoint(0.4f);
    edited.pitch.lockPointPhase(1, 0.42f, 44100.0);
    processor.setEnvelopes(std::move(edited));
    processor.loadFactoryClick("Click 3");
    processor.getStateInformation(state);
    write(seeds, "fuzz_state", "factory-click.bin", state);

    // Needs initialiseOnce to have chosen the scratch folder; the click is 0.05 s at 44100 Hz,
    // 2205 samples at 24 bits.
    auto clickFile = fuzz_support::scratchFolder().getChildFile("seed-click.wav");
    juce::WavAudioFormat wav;
    const auto clickBytes = encodeWith(wav, makeKick(44100.0, 0.05), 44100.0, 24);
    clickFile.replaceWithData(clickBytes.getData(), clickBytes.getSize());
    processor.loadClickFile(clickFile);
    processor.getStateInformation(state);
    write(seeds, "fuzz_state", "embedded-click.bin", state);

    processor.savePreset("seed");
    const auto preset = getUserPresetFolder().getChildFile("seed.tbpreset");
    juce::MemoryBlock presetBytes;
    preset.loadFileAsData(presetBytes);
    // The preset seed is the bytes savePreset wrote, read back from the user preset folder.
    write(seeds, "fuzz_preset", "seed.tbpreset", presetBytes);
}

void writeAudioSeeds(const juce::File& seeds)
{
    const auto kick = makeKick(22050.0, 0.1);
    juce::WavAudioFormat wav;
    juce::AiffAudioFormat aiff;
    juce::FlacAudioFormat flac;
    juce::OggVorbisAudioFormat ogg;
    // Ordered like audioExtensions, wav, aiff, flac, mp3, ogg, because index i becomes the prefix
    // byte of file i.
    const juce::MemoryBlock files[] = { encodeWith(wav, kick, 22050.0, 16), encodeWith(aiff, kick, 22050.0, 24),
                                        encodeWith(flac, kick, 22050.0, 16), makeSilentMp3(),
                                        encodeWith(ogg, makeKick(44100.0, 0.1), 44100.0, 16) };
    for (size_t i = 0; i < fuzz_formats::numAudioExtensions; ++i)
        write(seeds, "fuzz_audio_file", juce::String("seed") + fuzz_formats::audioExtensions[i],
              withPrefix((uint8_t) i, files[i]));

    ClickSample click;
    click.buffer = makeKick(44100.0, 0.02);
    float scale = 1.0f;
    juce::MemoryOutputStream flacBytes;
    // encodeClickData returns Base64 text: prefix 0 carries the decoded bytes, prefix 1 the text
    // itself.
    juce::Base64::convertFromBase64(flacBytes, encodeClickData(click, scale));
    write(seeds, "fuzz_click_data", "flac.bin", withPrefix(0, flacBytes.getMemoryBlock()));
    const auto text = encodeClickData(click, scale);
    write(seeds, "fuzz_click_data", "text.bin",
          withPrefix(1, juce::MemoryBlock(text.toRawUTF8(), text.getNumBytesAsUTF8())));
}

void writeAnalysisSeed(const juce::File& seeds)
{
    const auto kick = makeKick(22050.0, 0.5);
    juce::MemoryBlock block;
    // Rate byte 1 picks analysisRates[1], 22050 Hz, matching the kick below.
    const uint8_t header[] = { 1, 10 }; // 22050 Hz, split 600 Hz, residual top
    block.append(header, sizeof(header));
    for (int i = 0; i < kick.getNumSamples(); ++i)
    {
        // Samples scaled by 32767, rounded and appended as 16-bit values in the machine's byte
        // order: 0.5 s at 22050 Hz gives 11025 samples, 22052 bytes with the header.
        const auto value = (int16_t) juce::roundToInt(kick.getSample(0, i) * 32767.0f);
        block.append(&value, sizeof(value));
    }
    write(seeds, "fuzz_analysis", "kick.bin", block);
}
} // namespace

int main(int argc, char** argv)
{
    // Any argument count other than one prints the usage and exits with 2.
    if (argc != 2)
    {
        std::fprintf(stderr, "usage: VellmorFuzzSeeds <seed folder>\n");
        return 2;
    }
    const juce::File seeds(juce::File::getCurrentWorkingDirectory().getChildFile(argv[1]));
    // Runs before any processor exists, so everything made afterwards sees the redirected HOME and
    // temporary folders, and scratchFolder is set before the click file is written into it.
    fuzz_support::initialiseOnce();
    seeds.createDirectory();
    writeStateAndPresetSeeds(seeds);
    writeAudioSeeds(seeds);
    writeAnalysisSeed(seeds);
    return 0;
}
