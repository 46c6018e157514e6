/*
 * Covers a click's stored text form, file reading, and the click's state properties.
 * encodeClickData turns a click into base64-encoded FLAC and returns a scale; decodeClickData
 * needs both the text and that scale to restore the level. The processor stores the text in
 * clickData and the scale in clickScale. loadAudioFileMono and loadClickFile read files into mono
 * buffers, and restoreClickFromState and applyStateXml bring a click back from state. Tolerances
 * are counted in 24-bit steps. withStreamInfo forges FLAC headers, and ClickSnapshot compares a
 * processor before and after a failed load.
 */
#include "engine/files/ClickData.h"
#include "engine/files/ClickLibrary.h"
#include "engine/processor/TamberloProcessor.h"
#include "tests/ClickFixtures.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>

using namespace click_fixtures;

namespace
{
// One step of a signed 24-bit sample, 1 / 2^23.
constexpr float step24 = 1.0f / 8388608.0f;

// Used to reach the FLAC bytes inside an encoded click, so tests can patch or cut them.
juce::MemoryBlock decodeBase64(const juce::String& text)
{
    juce::MemoryOutputStream out;
    juce::Base64::convertFromBase64(out, text);
    return out.getMemoryBlock();
}

juce::String toBase64(const juce::MemoryBlock& block)
{
    return juce::Base64::toBase64(block.getData(), block.getSize());
}

// Rewrites the rate and the total sample count in a FLAC stream's STREAMINFO block.
juce::MemoryBlock withStreamInfo(juce::MemoryBlock flac, juce::int64 rate, juce::int64 totalSamples)
{
    // The FLAC stream starts with the 4-byte "fLaC" marker and then the 4-byte STREAMINFO block
    // header, so the body starts at byte 8. After its 10 bytes of block and frame sizes, the
    // 20-bit rate starts at byte 18. For 44100 (0xAC44), byte 18 becomes 0x0A, byte 19 becomes
    // 0xC4, and the high nibble of byte 20 becomes 4.
    auto* b = static_cast<juce::uint8*>(flac.getData());
    b[18] = (juce::uint8)(rate >> 12);
    b[19] = (juce::uint8)(rate >> 4);
    // The low nibble of byte 20 holds the channel count and part of the bit depth, so it is kept.
    b[20] = (juce::uint8)(((rate & 0xf) << 4) | (b[20] & 0x0f));
    // The sample count is 36 bits: its top 4 bits share byte 21 with the rest of the bit depth,
    // and its low 32 bits fill bytes 22 to 25.
    b[21] = (juce::uint8)((b[21] & 0xf0) | ((totalSamples >> 32) & 0x0f));
    for (int k = 0; k < 4; ++k)
        b[22 + k] = (juce::uint8)(totalSamples >> (8 * (3 - k)));
    return flac;
}

// Compares channel 0 only, over a's length. scaleOfB lets b be a stored copy that was normalised.
float maxDifference(const juce::AudioBuffer<float>& a, const juce::AudioBuffer<float>& b,
                    float scaleOfB = 1.0f)
{
    float worst = 0.0f;
    for (int i = 0; i < a.getNumSamples(); ++i)
        worst = std::max(worst, std::abs(a.getSample(0, i) - b.getSample(0, i) * scaleOfB));
    return worst;
}

bool hasProperty(const TamberloProcessor& p, const char* name)
{
    return p.parameters.state.hasProperty(name);
}
juce::String property(const TamberloProcessor& p, const char* name)
{
    return p.parameters.state[name].toString();
}

// Everything a failed click load must leave as it was.
struct ClickSnapshot
{
    // Holds the click pointer, the name, the whole state as XML and the version. The pointer is
    // compared by identity, so even an equal copy that replaced the click would count as a change.
    explicit ClickSnapshot(const TamberloProcessor& p)
        : click(p.getCurrentClick()), name(p.getClickName()), state(p.parameters.state.toXmlString()),
          version(p.stateVersion.load())
    {
    }
    bool operator==(const ClickSnapshot& o) const
    {
        return click == o.click && name == o.name && state == o.state && version == o.version;
    }

    ClickSamplePtr click;
    juce::String name, state;
    uint32_t version;
};
} // namespace

//==== Stored click data ===============================================================================

TEST(ClickData, QuietClickRoundTripsUnscaledTo24BitPrecision)
{
    // A peak of 0.5 is below full scale, so the click is stored unscaled and the scale comes back
    // as 1.
    const auto click = makeClick(3000, 0.5f, 48000.0, "Quiet");
    float scale = 0.0f;
    const auto text = encodeClickData(*click, scale);
    ASSERT_TRUE(text.isNotEmpty());
    EXPECT_FLOAT_EQ(scale, 1.0f);

    // The name comes from the argument, not from the stored data.
    const auto decoded = decodeClickData(text, scale, "Stored name");
    ASSERT_NE(decoded, nullptr);
    EXPECT_EQ(decoded->buffer.getNumChannels(), 1);
    EXPECT_EQ(decoded->buffer.getNumSamples(), 3000);
    EXPECT_DOUBLE_EQ(decoded->sampleRate, 48000.0);
    EXPECT_EQ(decoded->name, "Stored name");
    EXPECT_LE(maxDifference(click->buffer, decoded->buffer), step24);
}

TEST(ClickData, LoudClickIsStoredNormalisedAndScaledBack)
{
    // A peak of 2 is stored normalised to 1 and reported as a scale of 2.
    const auto click = makeClick(2000, 2.0f);
    float scale = 0.0f;
    const auto text = encodeClickData(*click, scale);
    EXPECT_FLOAT_EQ(scale, 2.0f);

    const auto stored = decodeClickData(text, 1.0f, {});
    ASSERT_NE(stored, nullptr);
    EXPECT_NEAR(stored->buffer.getMagnitude(0, 0, 2000), 1.0f, step24);

    const auto restored = decodeClickData(text, scale, {});
    ASSERT_NE(restored, nullptr);
    // Two steps of tolerance, because a one-step storage error is doubled by the scale of 2.
    EXPECT_LE(maxDifference(click->buffer, restored->buffer), 2.0f * step24);

    // A scale at or below 1 leaves the stored samples as they are.
    const auto underScaled = decodeClickData(text, 0.5f, {});
    ASSERT_NE(underScaled, nullptr);
    EXPECT_EQ(maxDifference(stored->buffer, underScaled->buffer), 0.0f);
}

TEST(ClickData, StreamsOfEveryLengthDecodeWhole)
{
    juce::Random random(5);
    // Lengths on both sides of 4096, and 176400, which is 4 s at 44100 Hz: the longest stream the
    // refusal cases accept.
    for (int length : {1, 2, 4095, 4096, 4097, 176400})
    {
        auto click = makeClick(length, 0.5f);
        // Every third sample becomes noise, so the stream is more than a smooth tone.
        for (int i = 0; i < length; i += 3)
            click->buffer.setSample(0, i, random.nextFloat() - 0.5f);
        float scale = 0.0f;
        const auto decoded = decodeClickData(encodeClickData(*click, scale), scale, {});
        ASSERT_NE(decoded, nullptr) << length;
        EXPECT_EQ(decoded->buffer.getNumSamples(), length);
        EXPECT_LE(maxDifference(click->buffer, decoded->buffer), step24) << length;
    }
}

TEST(ClickData, NonFiniteClickSamplesAreStoredAsSilence)
{
    auto click = makeClick(100, 0.5f);
    click->buffer.setSample(0, 10, std::numeric_limits<float>::quiet_NaN());
    click->buffer.setSample(0, 20, std::numeric_limits<float>::infinity());
    float scale = 0.0f;
    const auto decoded = decodeClickData(encodeClickData(*click, scale), scale, {});
    // The scale stays 1, so the non-finite samples did not count toward the peak.
    EXPECT_FLOAT_EQ(scale, 1.0f);
    ASSERT_NE(decoded, nullptr);
    EXPECT_EQ(decoded->buffer.getSample(0, 10), 0.0f);
    EXPECT_EQ(decoded->buffer.getSample(0, 20), 0.0f);
}

TEST(ClickData, RefusesTextThatIsNoStoredClick)
{
    float scale = 1.0f;
    const auto valid = decodeBase64(encodeClickData(*makeClick(44100, 0.9f), scale));
    // Noise does not compress, so half of its stream cuts through its frames.
    auto noisy = makeClick(20000, 0.9f);
    juce::Random random(3);
    for (int i = 0; i < 20000; ++i)
        noisy->buffer.setSample(0, i, random.nextFloat() * 1.8f - 0.9f);
    const auto noisyFlac = decodeBase64(encodeClickData(*noisy, scale));
    // Cut at half its bytes.
    const juce::MemoryBlock firstHalf(noisyFlac.getData(), noisyFlac.getSize() / 2);

    // The patched headers test the limits. 176401 frames at 44100 Hz is one past 4 s, and an hour
    // is far past it. 10 Hz with 40 frames is only 4 s, so that case fails for its rate, not its
    // length. A NaN or infinite scale refuses even the valid text.
    const struct
    {
        const char* what;
        juce::String text;
        float scale;
    } cases[] = {
        {"empty text", "", 1.0f},
        {"characters outside the alphabet", "not base64!", 1.0f},
        {"a line break", toBase64(valid).substring(0, 40) + "\n" + toBase64(valid).substring(40), 1.0f},
        {"a cut quartet", "QUJ", 1.0f},
        {"bytes that are not FLAC", juce::Base64::toBase64("RIFF....WAVEfmt this is no flac at all"), 1.0f},
        {"a FLAC stream cut in half", toBase64(firstHalf), 1.0f},
        {"a header claiming 4 s and one sample at 44100 Hz", toBase64(withStreamInfo(valid, 44100, 176401)),
         1.0f},
        {"a header claiming an hour", toBase64(withStreamInfo(valid, 44100, 44100LL * 3600)), 1.0f},
        {"a rate of 0 Hz", toBase64(withStreamInfo(valid, 0, 44100)), 1.0f},
        {"a rate of 1 MHz", toBase64(withStreamInfo(valid, 1000000, 44100)), 1.0f},
        {"a rate of 10 Hz", toBase64(withStreamInfo(valid, 10, 40)), 1.0f},
        {"a scale that is not a number", toBase64(valid), std::numeric_limits<float>::quiet_NaN()},
        {"an infinite scale", toBase64(valid), std::numeric_limits<float>::infinity()},
    };
    for (const auto& c : cases)
        EXPECT_EQ(decodeClickData(c.text, c.scale, "x"), nullptr) << c.what;

    // The unpatched stream decodes, so each refusal above comes from its change and not from the
    // stream itself.
    EXPECT_NE(decodeClickData(toBase64(valid), 1.0f, "x"), nullptr) << "the unpatched stream";
}

//==== Reading audio files =============================================================================

TEST(ClickFiles, ReadsTheFirstFourSecondsOfAFileAveragedToMono)
{
    // 6 s of stereo at 22050 Hz. Only the first 4 s, 88200 frames, should be read, and index 88199
    // is the last of them.
    const auto folder = freshFolder("six-seconds");
    const auto file = folder.getChildFile("Six seconds.wav");
    const double rate = 22050.0;
    auto stereo = decayingTone(2, (int) (6 * rate), 0.8f, rate);
    juce::WavAudioFormat wav;
    // Written at 24 bits. Each channel carries its own rounding, hence the two-step tolerance on
    // their average.
    ASSERT_TRUE(writeAudioFile(wav, file, stereo, rate, 24));

    TamberloProcessor processor;
    juce::AudioBuffer<float> mono;
    double readRate = 0.0;
    juce::String name;
    ASSERT_TRUE(processor.loadAudioFileMono(file, mono, readRate, name));
    EXPECT_EQ(mono.getNumChannels(), 1);
    EXPECT_EQ(mono.getNumSamples(), (int) (4 * rate));
    EXPECT_DOUBLE_EQ(readRate, rate);
    // The name is the file name without its extension.
    EXPECT_EQ(name, "Six seconds");
    for (int i : {0, 1, 100, 5000, 88199})
        EXPECT_NEAR(mono.getSample(0, i), (stereo.getSample(0, i) + stereo.getSample(1, i)) * 0.5f,
                    2.0f * step24);
}

TEST(ClickFiles, ReadsEveryFormatAClickCanComeIn)
{
    const auto folder = freshFolder("formats");
    const auto tone = decayingTone(1, 4410, 0.7f);
    juce::WavAudioFormat wav;
    juce::AiffAudioFormat aiff;
    juce::FlacAudioFormat flac;
    ASSERT_TRUE(writeAudioFile(wav, folder.getChildFile("Wave.WAV"), tone, 44100.0, 24));
    ASSERT_TRUE(writeAudioFile(aiff, folder.getChildFile("Apple.aif"), tone, 44100.0, 16));
    ASSERT_TRUE(writeAudioFile(aiff, folder.getChildFile("Apple long.aiff"), tone, 44100.0, 24));
    ASSERT_TRUE(writeAudioFile(flac, folder.getChildFile("Lossless.flac"), tone, 44100.0, 24));
    // 20 frames of the silent MP3. Its decoded length is not checked below, only its rate and that
    // it has samples.
    const auto mp3 = silentMp3(20);
    writeBytes(folder.getChildFile("Compressed.mp3"), mp3.getData(), mp3.getSize());

    TamberloProcessor processor;
    for (const auto* fileName :
         {"Wave.WAV", "Apple.aif", "Apple long.aiff", "Lossless.flac", "Compressed.mp3"})
    {
        const auto file = folder.getChildFile(fileName);
        ASSERT_TRUE(processor.loadClickFile(file)) << fileName;
        const auto click = processor.getCurrentClick();
        EXPECT_EQ(processor.getClickName(), file.getFileNameWithoutExtension());
        EXPECT_DOUBLE_EQ(click->sampleRate, 44100.0) << fileName;
        EXPECT_GT(click->buffer.getNumSamples(), 0) << fileName;
        // Only the lossless files must give back the exact 4410 frames and the 0.7 peak.
        if (file.getFileExtension() != ".mp3")
        {
            EXPECT_EQ(click->buffer.getNumSamples(), 4410) << fileName;
            EXPECT_NEAR(click->buffer.getMagnitude(0, 0, 4410), 0.7f, 1e-3f) << fileName;
        }
    }
}

TEST(ClickFiles, NonFiniteSamplesReadAsSilence)
{
    // A 32-bit float WAV (format tag 3), so the file can hold NaN, infinities and values far above
    // 1.
    RawWav floats;
    floats.formatTag = 3;
    floats.bits = 32;
    const float samples[] = {0.5f,
                             std::numeric_limits<float>::quiet_NaN(),
                             std::numeric_limits<float>::infinity(),
                             -std::numeric_limits<float>::infinity(),
                             -0.25f,
                             3.0e38f,
                             3.0e38f};
    floats.data.append(samples, sizeof(samples));
    floats.channels = 1;
    const auto file = freshFolder("floats").getChildFile("Odd floats.wav");
    floats.writeTo(file);

    TamberloProcessor processor;
    juce::AudioBuffer<float> mono;
    double rate = 0.0;
    juce::String name;
    ASSERT_TRUE(processor.loadAudioFileMono(file, mono, rate, name));
    ASSERT_EQ(mono.getNumSamples(), 7);
    // NaN and both infinities read as 0, while 3.0e38 is finite and comes through as it was.
    const float expected[] = {0.5f, 0.0f, 0.0f, 0.0f, -0.25f, 3.0e38f, 3.0e38f};
    for (int i = 0; i < 7; ++i)
        EXPECT_EQ(mono.getSample(0, i), expected[i]) << i;
}

TEST(ClickFiles, UnreadableFilesFailAndLeaveTheClickAsItWas)
{
    const auto folder = freshFolder("unreadable");
    juce::WavAudioFormat wav;
    juce::AiffAudioFormat aiff;
    juce::FlacAudioFormat flac;
    const auto tone = decayingTone(1, 20000, 0.9f);
    auto noise = tone;
    juce::Random random(11);
    for (int i = 0; i < noise.getNumSamples(); ++i)
        noise.setSample(0, i, random.nextFloat() - 0.5f);

    // Each fixture: a file name and how to make it; all of them must fail.
    const auto cutInHalf = [&](juce::AudioFormat& format, const juce::File& file, int bits)
    {
        writeAudioFile(format, file, noise, 44100.0, bits);
        const auto bytes = fileBytes(file);
        writeBytes(file, bytes.getData(), bytes.getSize() / 2);
    };
    // Starts from a valid 1000-frame 16-bit mono file and changes one field.
    const auto rawWav = [](const juce::File& file, std::function<void(RawWav&)> change)
    {
        RawWav raw;
        raw.data = pcm16(1000, 1);
        change(raw);
        raw.writeTo(file);
    };
    const auto text = [](const juce::File& file, const char* content) { file.replaceWithText(content); };

    // Each fixture is a file name and a way to make it. Each file made must fail both loads.
    const struct
    {
        const char* fileName;
        std::function<void(const juce::File&)> make;
    } fixtures[] = {
        {"missing.wav", [](const juce::File&) {}},
        {"empty.wav", [&](const juce::File& f) { text(f, ""); }},
        {"folder.wav", [](const juce::File& f) { f.createDirectory(); }},
        {"folder.flac", [](const juce::File& f) { f.createDirectory(); }},
        {"notes.txt", [&](const juce::File& f) { writeAudioFile(wav, f, tone, 44100.0, 16); }},
        {"words.wav", [&](const juce::File& f) { text(f, "This is a text file with a sound name."); }},
        {"words.flac", [&](const juce::File& f) { text(f, "fLaC and then nothing that decodes at all"); }},
        {"words.aiff", [&](const juce::File& f) { text(f, "FORM....AIFFCOMM"); }},
        {"words.mp3", [&](const juce::File& f) { text(f, "ID3 tags promise an mp3, but these are words."); }},
        {"cut.wav", [&](const juce::File& f) { cutInHalf(wav, f, 24); }},
        {"cut.aiff", [&](const juce::File& f) { cutInHalf(aiff, f, 24); }},
        {"cut.flac", [&](const juce::File& f) { cutInHalf(flac, f, 24); }},
        {"cut inside its first frame.mp3",
         [&](const juce::File& f)
         {
             // 200 bytes, less than the 417 bytes of one frame.
             const auto mp3 = silentMp3(4);
             writeBytes(f, mp3.getData(), 200);
         }},
        {"noise.mp3",
         [&](const juce::File& f)
         {
             // 50000 bytes from a Random seeded with 1.
             juce::MemoryBlock bytes(50000);
             juce::Random bytesRandom(1);
             for (size_t i = 0; i < bytes.getSize(); ++i)
                 bytes[i] = (char) bytesRandom.nextInt(256);
             writeBytes(f, bytes.getData(), bytes.getSize());
         }},
        {"an hour claimed.flac",
         [&](const juce::File& f)
         {
             writeAudioFile(flac, f, noise, 44100.0, 24);
             // A real FLAC file whose header claims an hour, far past the 4 s limit.
             const auto patched = withStreamInfo(fileBytes(f), 44100, 44100LL * 3600);
             writeBytes(f, patched.getData(), patched.getSize());
         }},
        {"header only.wav", [&](const juce::File& f) { rawWav(f, [](RawWav& r) { r.data.reset(); }); }},
        {"length past the file.wav",
         [&](const juce::File& f) { rawWav(f, [](RawWav& r) { r.claimedDataBytes = 200000; }); }},
        {"length of 4 GB.wav",
         [&](const juce::File& f) { rawWav(f, [](RawWav& r) { r.claimedDataBytes = 0xfffffff0; }); }},
        {"5000 channels.wav", [&](const juce::File& f) { rawWav(f, [](RawWav& r) { r.channels = 5000; }); }},
        {"rate 0.wav", [&](const juce::File& f) { rawWav(f, [](RawWav& r) { r.sampleRate = 0; }); }},
        {"negative rate.wav",
         [&](const juce::File& f) { rawWav(f, [](RawWav& r) { r.sampleRate = -44100; }); }},
        {"2 GHz.wav", [&](const juce::File& f) { rawWav(f, [](RawWav& r) { r.sampleRate = 2000000000; }); }},
        {"12 bits.wav", [&](const juce::File& f) { rawWav(f, [](RawWav& r) { r.bits = 12; }); }},
    };

    TamberloProcessor processor;
    // Click 2 is loaded first, so each failure can be seen leaving a chosen click in place.
    ASSERT_TRUE(processor.loadFactoryClick("Click 2"));
    for (const auto& fixture : fixtures)
    {
        const auto file = folder.getChildFile(fixture.fileName);
        fixture.make(file);

        const ClickSnapshot before(processor);
        EXPECT_FALSE(processor.loadClickFile(file)) << fixture.fileName;
        EXPECT_TRUE(ClickSnapshot(processor) == before) << fixture.fileName;

        // Outputs are preset to a 1 × 3 buffer, a rate of 12 and the name "untouched", so a failed
        // read can be seen writing none of them.
        juce::AudioBuffer<float> out(1, 3);
        out.clear();
        double rate = 12.0;
        juce::String name = "untouched";
        EXPECT_FALSE(processor.loadAudioFileMono(file, out, rate, name)) << fixture.fileName;
        EXPECT_EQ(out.getNumSamples(), 3);
        EXPECT_EQ(rate, 12.0);
        EXPECT_EQ(name, "untouched");
    }
}

//==== The click in the state ==========================================================================

TEST(ClickState, BuiltInFactoryAndEmptyClicksStoreNoAudio)
{
    TamberloProcessor processor;
    ASSERT_TRUE(processor.loadFactoryClick("Click 4"));
    EXPECT_EQ(property(processor, "clickSamplePath"), "factory:Click 4");
    // A factory click is stored only as its "factory:" reference.
    for (const auto* name : {"clickData", "clickScale", "clickName"})
        EXPECT_FALSE(hasProperty(processor, name)) << name;

    // A click with no samples keeps its name and path but stores no audio.
    auto empty = std::make_shared<ClickSample>();
    empty->name = "Nothing";
    processor.storeClickState(empty, "/somewhere/nothing.wav");
    EXPECT_EQ(processor.getClickName(), "Nothing");
    EXPECT_EQ(property(processor, "clickSamplePath"), "/somewhere/nothing.wav");
    EXPECT_FALSE(hasProperty(processor, "clickData"));

    // A null click returns to the built-in click and removes all four click properties.
    processor.storeClickState(nullptr, {});
    EXPECT_EQ(processor.getClickName(), "Built-in click");
    for (const auto* name : {"clickSamplePath", "clickData", "clickScale", "clickName"})
        EXPECT_FALSE(hasProperty(processor, name)) << name;
}

TEST(ClickState, FileClickKeepsItsPathAndItsAudio)
{
    const auto file = freshFolder("elsewhere").getChildFile("Hot snap.wav");
    const auto tone = decayingTone(1, 3000, 1.5f);
    RawWav floats; // a float file keeps the level above full scale
    floats.formatTag = 3;
    floats.bits = 32;
    floats.data.append(tone.getReadPointer(0), sizeof(float) * 3000);
    floats.writeTo(file);

    TamberloProcessor processor;
    const auto before = processor.stateVersion.load();
    ASSERT_TRUE(processor.loadClickFile(file));
    EXPECT_EQ(processor.stateVersion.load(), before + 1);
    EXPECT_EQ(processor.getClickName(), "Hot snap");
    EXPECT_EQ(property(processor, "clickSamplePath"), file.getFullPathName());
    EXPECT_EQ(property(processor, "clickName"), "Hot snap");
    // clickScale records the file's peak of 1.5.
    EXPECT_NEAR((double) processor.parameters.state["clickScale"], 1.5, 1e-6);

    // Decoding with the stored scale gives back the tone within two steps.
    const auto stored = decodeClickData(property(processor, "clickData"), 1.5f, "Hot snap");
    ASSERT_NE(stored, nullptr);
    EXPECT_LE(maxDifference(tone, stored->buffer), 2.0f * step24);
}

TEST(ClickState, ImportedTopCarriesAudioButNoPath)
{
    TamberloProcessor processor;
    // An empty path stores no clickSamplePath but still embeds the audio and its name.
    processor.storeClickState(makeClick(500, 0.3f, 44100.0, "Kick (top)"), {});
    EXPECT_FALSE(hasProperty(processor, "clickSamplePath"));
    EXPECT_TRUE(property(processor, "clickData").isNotEmpty());
    EXPECT_EQ(property(processor, "clickName"), "Kick (top)");
    EXPECT_EQ(processor.getClickName(), "Kick (top)");
}

TEST(ClickState, ClearingTheImportedTopReturnsToTheBuiltInClick)
{
    TamberloProcessor processor;
    auto& state = processor.parameters.state;
    processor.storeClickState(makeClick(500, 0.3f, 44100.0, "Kick (top)"), {});
    state.setProperty("importedTop", "/kicks/Kick.wav", nullptr);
    // importLP and importMode must survive: clearImportedTop removes importedTop and the click
    // properties only.
    state.setProperty("importLP", 450.0, nullptr);
    state.setProperty("importMode", 1, nullptr);

    processor.clearImportedTop();
    for (const auto* name : {"importedTop", "clickSamplePath", "clickData", "clickScale", "clickName"})
        EXPECT_FALSE(hasProperty(processor, name)) << name;
    EXPECT_TRUE(hasProperty(processor, "importLP"));
    EXPECT_TRUE(hasProperty(processor, "importMode"));
    EXPECT_EQ(processor.getClickName(), "Built-in click");
    // 1764 frames is the built-in click.
    EXPECT_EQ(processor.getCurrentClick()->buffer.getNumSamples(), 1764);
}

TEST(ClickState, ANewClickReachesTheNextAudioBlock)
{
    TamberloProcessor processor;
    // With oscOn at 0, the test's zero energy after a silent click shows that nothing else sounds
    // in the preview.
    processor.setParameterValue(ParamIDs::oscOn, 0.0f);
    processor.prepareToPlay(44100.0, 512);

    const auto renderPreview = [&]
    {
        juce::AudioBuffer<float> block(1, 512);
        juce::MidiBuffer midi;
        // Each render queues one preview note and sums the energy of eight 512-sample blocks, 4096
        // samples.
        processor.queuePreviewNote(1.0f);
        double energy = 0.0;
        for (int b = 0; b < 8; ++b)
        {
            processor.processBlock(block, midi);
            for (int i = 0; i < 512; ++i)
                energy += block.getSample(0, i) * block.getSample(0, i);
        }
        return energy;
    };

    const double builtIn = renderPreview();
    auto silent = makeClick(4000, 0.5f);
    silent->buffer.clear();
    // The silent click is stored between renders, and the very next render is already silent. So a
    // stored click reaches the next processBlock.
    processor.storeClickState(silent, {});
    const double afterSilentClick = renderPreview();
    EXPECT_GT(builtIn, 0.0);
    EXPECT_EQ(afterSilentClick, 0.0);
}

//==== The click cases of a state restore =============================================================

TEST(ClickRestore, EachStoredSourceComesBackOrFallsToTheBuiltInClick)
{
    // One readable WAV, one text file named .wav and one folder named .wav, for the cases below.
    const auto folder = freshFolder("restore");
    juce::WavAudioFormat wav;
    const auto readable = folder.getChildFile("Readable.wav");
    ASSERT_TRUE(writeAudioFile(wav, readable, decayingTone(1, 1500, 0.5f), 44100.0, 24));
    const auto unreadable = folder.getChildFile("Broken.wav");
    unreadable.replaceWithText("not audio");
    folder.getChildFile("Folder.wav").createDirectory();

    float scale = 1.0f;
    // 777 frames, a length no other click here has, so the case that restores it can be
    // recognised.
    const auto embedded = encodeClickData(*makeClick(777, 0.4f), scale);

    using Properties = std::vector<std::pair<const char*, juce::String>>;
    // Each case gives state properties and the name and length expected after restoring. A factory
    // reference wins over embedded audio, and embedded audio is used when its file is gone. An
    // unreadable file, a folder, a relative path, undecodable text and a missing imported kick all
    // fall to the built-in click.
    const struct
    {
        const char* what;
        Properties properties;
        const char* expectedName;
        int expectedLength;
    } cases[] = {
        {"embedded audio of a file that is gone",
         {{"clickSamplePath", folder.getChildFile("Gone.wav").getFullPathName()},
          {"clickData", embedded},
          {"clickScale", "1"},
          {"clickName", "Stored snap"}},
         "Stored snap",
         777},
        {"a factory reference ignores embedded audio",
         {{"clickSamplePath", "factory:Click 4"}, {"clickData", embedded}, {"clickName", "Stored snap"}},
         "Click 4",
         12405},
        {"an unknown factory name", {{"clickSamplePath", "factory:Click 99"}}, "Built-in click", 1764},
        {"a readable file", {{"clickSamplePath", readable.getFullPathName()}}, "Readable", 1500},
        {"a file that exists but cannot be read",
         {{"clickSamplePath", unreadable.getFullPathName()}},
         "Built-in click",
         1764},
        {"a folder named like a click",
         {{"clickSamplePath", folder.getChildFile("Folder.wav").getFullPathName()}},
         "Built-in click",
         1764},
        {"a relative path", {{"clickSamplePath", "Readable.wav"}}, "Built-in click", 1764},
        {"embedded text that does not decode, no path",
         {{"clickData", "@@@@"}, {"clickName", "Garbage"}},
         "Built-in click",
         1764},
        {"an imported kick that is gone, no path",
         {{"importedTop", folder.getChildFile("Gone kick.wav").getFullPathName()}},
         "Built-in click",
         1764},
        {"nothing stored", {}, "Built-in click", 1764},
    };

    for (const auto& c : cases)
    {
        TamberloProcessor processor;
        // Click 2 stands for the previous state's click, which each fallback must replace.
        ASSERT_TRUE(processor.loadFactoryClick("Click 2")); // the previous state's click
        auto& state = processor.parameters.state;
        // Cleared, so only the case's own properties are present.
        state.removeAllProperties(nullptr);
        for (const auto& [name, value] : c.properties)
            state.setProperty(name, value, nullptr);

        processor.restoreClickFromState();
        const auto click = processor.getCurrentClick();
        EXPECT_EQ(processor.getClickName(), c.expectedName) << c.what;
        EXPECT_EQ(click->name, c.expectedName) << c.what;
        EXPECT_EQ(click->buffer.getNumSamples(), c.expectedLength) << c.what;
    }
}

TEST(ClickRestore, EmbeddedAudioLeavesTheStoredPropertiesAsRead)
{
    TamberloProcessor processor;
    float scale = 1.0f;
    const auto text = encodeClickData(*makeClick(300, 2.0f), scale);
    auto& state = processor.parameters.state;
    state.setProperty("clickSamplePath", "/gone/Loud.wav", nullptr);
    state.setProperty("clickData", text, nullptr);
    state.setProperty("clickScale", juce::String(scale), nullptr);
    state.setProperty("clickName", "Loud", nullptr);
    // Restoring must neither rewrite the stored properties nor raise stateVersion.
    const auto before = state.toXmlString();
    const auto version = processor.stateVersion.load();

    processor.restoreClickFromState();
    EXPECT_EQ(state.toXmlString(), before);
    EXPECT_EQ(processor.stateVersion.load(), version);
    // The stored scale of 2 brings the peak back to 2.
    EXPECT_NEAR(processor.getCurrentClick()->buffer.getMagnitude(0, 0, 300), 2.0f, 1e-5f);
}

TEST(ClickRestore, AClickFileThatCannotBeReadKeepsTheStoredReference)
{
    // The file may be readable again tomorrow (a network drive, a permission): the built-in
    // click plays, and the next save still carries what the state named.
    const auto folder = freshFolder("restore-unreadable");
    const auto unreadable = folder.getChildFile("Locked.wav");
    unreadable.replaceWithText("not audio today");

    using Properties = std::vector<std::pair<const char*, juce::String>>;
    // The second case adds undecodable embedded audio and a scale. Neither may replace the stored
    // reference when the built-in click takes over.
    const Properties cases[] = {
        { { "clickSamplePath", unreadable.getFullPathName() } },
        { { "clickSamplePath", unreadable.getFullPathName() },
          { "clickData", "@@@@" },
          { "clickScale", "0.5" },
          { "clickName", "Locked" } },
    };
    for (const auto& properties : cases)
    {
        TamberloProcessor source;
        // A fresh processor's saved state supplies every other field; only the listed attributes
        // are changed.
        auto xml = source.createStateXml();
        for (const auto& [name, value] : properties)
            xml->setAttribute(name, value);

        TamberloProcessor processor;
        ASSERT_TRUE(processor.loadFactoryClick("Click 2")); // the previous state's click
        ASSERT_TRUE(processor.applyStateXml(*xml));
        EXPECT_EQ(processor.getClickName(), "Built-in click");
        EXPECT_EQ(processor.getCurrentClick()->buffer.getNumSamples(), 1764);

        const auto saved = processor.createStateXml();
        // The next save carries each stored value unchanged.
        for (const auto& [name, value] : properties)
            EXPECT_EQ(saved->getStringAttribute(name), value) << name;
    }
}
