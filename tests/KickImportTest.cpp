/*
 * Tests TamberloProcessor::importKickFile and rebuildImportedTop against synthetic kicks written
 * as temporary WAV files. The same samples are also run through analyseKick with the same options,
 * so the installed curves and length can be compared with a direct analysis. The checks cover one
 * undo step per import, the order the host hears parameters move, the render that rebuilds the
 * recording, and failures that change nothing. They also cover the preset name being cleared,
 * clamping to the shortest length, an import without a top, and stereo averaging. The last test
 * rebuilds the top after a state restore.
 */
#include "engine/files/AudioFileWriting.h"
#include "engine/files/Presets.h"
#include "engine/processor/TamberloProcessor.h"
#include "tests/SyntheticKick.h"
#include "tests/TestHelpers.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

namespace
{
using synthetic_kick::Recipe;

// The options used for every editor-style import; the tests read the 600 back as "importLP" and
// the 0 as "importMode".
const AnalysisOptions editorImport{ 600.0f, 0, 3.0f };

juce::File scratchFolder()
{
    // The folder is not cleared between tests, so each test writes under its own file names.
    auto folder = juce::File::getSpecialLocation(juce::File::tempDirectory).getChildFile("KickImport");
    folder.createDirectory();
    return folder;
}

// A 32-bit float WAV file, one channel per vector.
juce::File writeWav(const juce::String& name, const std::vector<std::vector<float>>& channels, double rate)
{
    auto file = scratchFolder().getChildFile(name);
    // Every channel must be at least as long as the first, and there must be at least one, because
    // the buffer is sized from channels.front().
    juce::AudioBuffer<float> buffer((int) channels.size(), (int) channels.front().size());
    for (size_t c = 0; c < channels.size(); ++c)
        std::copy(channels[c].begin(), channels[c].end(), buffer.getWritePointer((int) c));

    juce::WavAudioFormat wav;
    // EXPECT rather than ASSERT, so the file is still returned and the calling test goes on to
    // report its own failure.
    EXPECT_TRUE(writeAudioFile(wav, file, buffer, rate, 32));
    return file;
}

juce::File writeKick(const juce::String& name, const Recipe& recipe)
{
    return writeWav(name, { synthetic_kick::render(recipe) }, recipe.sampleRate);
}

KickAnalysis analyse(const std::vector<float>& samples, double rate,
                     const AnalysisOptions& options = editorImport)
{
    KickAnalysis result;
    // Runs the same analysis the import uses, giving the values an import is expected to install.
    analyseKick(result, synthetic_kick::toBuffer(samples), rate, options);
    return result;
}

float parameter(TamberloProcessor& processor, const char* id)
{
    return processor.parameters.getRawParameterValue(id)->load();
}

void expectSameCurve(const Envelope& actual, const Envelope& expected, const char* what)
{
    EXPECT_EQ(actual.kind, expected.kind) << what;
    ASSERT_EQ(actual.points.size(), expected.points.size()) << what;
    for (size_t i = 0; i < actual.points.size(); ++i)
    {
        const auto& a = actual.points[i];
        const auto& e = expected.points[i];
        // Exact float equality, since the import must install the analysed points unchanged,
        // including their lock flags.
        EXPECT_TRUE(a.t == e.t && a.v == e.v && a.c == e.c && a.lock == e.lock && a.lp == e.lp)
            << what << " point " << i;
    }
}

// Everything an import may change, to check that a failed one changed none of it.
struct ProcessorPicture
{
    // Captures every part of the processor an import can touch, so comparing two pictures taken
    // around a call shows whether the call changed anything.
    explicit ProcessorPicture(TamberloProcessor& p)
        : envelopes(p.getEnvelopes()), state(p.parameters.copyState().toXmlString()),
          version(p.stateVersion.load()), undoDepth(p.undoStack.size()), clickName(p.getClickName()),
          lastLengthMs(p.lastLengthMs), presetName(p.presetName)
    {
    }

    bool operator==(const ProcessorPicture& o) const
    {
        return envelopes == o.envelopes && state == o.state && version == o.version &&
               undoDepth == o.undoDepth && clickName == o.clickName && lastLengthMs == o.lastLengthMs &&
               presetName == o.presetName;
    }

    EnvelopeSetPtr envelopes;
    juce::String state;
    uint32_t version;
    int undoDepth;
    juce::String clickName;
    float lastLengthMs;
    juce::String presetName;
};

// Records every parameter change in the order the host hears of it, and the length reference at
// the moment "length" moves.
struct ParameterChangeLog : juce::AudioProcessorListener
{
    explicit ParameterChangeLog(TamberloProcessor& p) : processor(p) { processor.addListener(this); }
    ~ParameterChangeLog() override { processor.removeListener(this); }

    // Assumes every parameter derives from AudioProcessorParameterWithID, so the cast cannot yield
    // null.
    void audioProcessorParameterChanged(juce::AudioProcessor*, int index, float) override
    {
        const auto* param =
            dynamic_cast<juce::AudioProcessorParameterWithID*>(processor.getParameters()[index]);
        ids.add(param->paramID);
        // Records the length reference at the moment the length moves, so the test can check that
        // the reference was set first.
        if (param->paramID == ParamIDs::length)
            lastLengthMsWhenLengthMoved = processor.lastLengthMs;
    }
    void audioProcessorChanged(juce::AudioProcessor*, const ChangeDetails&) override {}

    TamberloProcessor& processor;
    juce::StringArray ids;
    // Starts at -1 so a length that never moved stays visible in the result.
    float lastLengthMsWhenLengthMoved = -1.0f;
};

class KickImport : public testing::Test
{
protected:
    // Each test starts from a processor prepared at 44100 Hz with 512-sample blocks.
    void SetUp() override { processor.prepareToPlay(44100.0, 512); }

    TamberloProcessor processor;
};
} // namespace

TEST_F(KickImport, InstallsTheAnalysedKickAsOneUndoStep)
{
    // Values an import must reset, and values it must keep.
    processor.setParameterValue(ParamIDs::pitchOffset, 3.0f);
    // Every value set here differs from the value the import resets it to, so an unreset parameter
    // shows up.
    processor.setParameterValue(ParamIDs::keytrack, 1.0f);
    processor.setParameterValue(ParamIDs::oscGain, -3.0f);
    processor.setParameterValue(ParamIDs::distType, 2.0f);
    processor.setParameterValue(ParamIDs::eqShape, 5.0f);
    processor.setParameterValue(ParamIDs::clickGain, -4.0f);
    processor.setParameterValue(ParamIDs::clickHP, 300.0f);
    processor.setParameterValue(ParamIDs::velocity, 0.9f);
    processor.setParameterValue(ParamIDs::oscH2, 0.3f);
    processor.setParameterValue(ParamIDs::oscH3, 0.4f);
    processor.setParameterValue(ParamIDs::oscH4, 0.2f);
    processor.setParameterValue(ParamIDs::outGain, -6.0f);
    // Kept so the undo at the end can be checked against the curves from before.
    const auto before = processor.getEnvelopes();
    const float lengthBefore = parameter(processor, ParamIDs::length);
    const auto versionBefore = processor.stateVersion.load();

    Recipe recipe;
    const auto file = writeKick("Kick 01.wav", recipe);
    // An empty string is the success result; any other string is the error message.
    ASSERT_EQ(processor.importKickFile(file, editorImport), juce::String());
    const auto expected = analyse(synthetic_kick::render(recipe), recipe.sampleRate);
    ASSERT_TRUE(expected.ok);

    const auto set = processor.getEnvelopes();
    expectSameCurve(set->pitch, expected.pitch, "pitch");
    expectSameCurve(set->amp, expected.amp, "amp");
    // The click amplitude becomes flat at 1 from start to end, leaving the imported top to carry
    // the shape.
    expectSameCurve(set->clickAmp, Envelope{ EnvelopeKind::amp, { { 0.0f, 1.0f }, { 1.0f, 1.0f } } },
                    "clickAmp");
    expectSameCurve(set->dist, makeFlatEnvelope(1.0f), "dist");
    expectSameCurve(set->harm, makeFlatEnvelope(0.0f), "harm");
    EXPECT_FALSE(set->phaseLocks.empty());

    EXPECT_NEAR(parameter(processor, ParamIDs::length), expected.lengthMs, 0.01f);
    EXPECT_EQ(processor.lastLengthMs, expected.lengthMs);
    EXPECT_NEAR(parameter(processor, ParamIDs::oscPhase), expected.startPhase, 1.0e-6f);
    const std::pair<const char*, float> resetValues[] = {
        { ParamIDs::pitchOffset, 0.0f },
        { ParamIDs::keytrack, 0.0f },
        { ParamIDs::oscOn, 1.0f },
        { ParamIDs::oscHarm, 0.0f },
        { ParamIDs::oscDrive, 0.0f },
        { ParamIDs::oscGain, 0.0f },
        { ParamIDs::distType, 0.0f },
        { ParamIDs::distAmt, 0.3f },
        { ParamIDs::distGain, 0.0f },
        { ParamIDs::distHP, 20.0f },
        { ParamIDs::distLP, 20000.0f },
        { ParamIDs::distMix, 1.0f },
        { ParamIDs::eqShape, 0.0f },
        { ParamIDs::clickOn, 1.0f },
        { ParamIDs::clickGain, 0.0f },
        { ParamIDs::clickPitch, 0.0f },
        { ParamIDs::clickStart, 0.0f },
        { ParamIDs::clickLength, 1.0f },
        { ParamIDs::clickHP, 20.0f },
        { ParamIDs::clickLP, 20000.0f },
        // kept as they were
        { ParamIDs::velocity, 0.9f },
        { ParamIDs::oscH2, 0.3f },
        { ParamIDs::oscH3, 0.4f },
        { ParamIDs::oscH4, 0.2f },
        { ParamIDs::outGain, -6.0f },
    };
    // The tolerance grows with the value: 0.001 for values up to 1, but 20 for distLP at 20000.
    for (const auto& [id, value] : resetValues)
        EXPECT_NEAR(parameter(processor, id), value, 1.0e-3f * std::max(1.0f, std::abs(value))) << id;

    // The top is the click, stored in the state with the import that made it.
    EXPECT_EQ(processor.getClickName(), "Kick 01 (top)");
    const auto& state = processor.parameters.state;
    EXPECT_EQ(state.getProperty("importedTop").toString(), file.getFullPathName());
    EXPECT_EQ((double) state.getProperty("importLP"), 600.0);
    EXPECT_EQ((int) state.getProperty("importMode"), 0);
    EXPECT_FALSE(state.hasProperty("clickSamplePath"));
    EXPECT_TRUE(state.getProperty("clickData").toString().isNotEmpty());
    EXPECT_TRUE(state.hasProperty("clickScale"));
    EXPECT_EQ(state.getProperty("clickName").toString(), "Kick 01 (top)");

    // The version must advance at least twice, so listeners see more than one change during the
    // import.
    EXPECT_GE(processor.stateVersion.load() - versionBefore, 2u);
    // All the parameter and curve changes of the import form a single undo entry, and redo is
    // emptied.
    ASSERT_EQ(processor.undoStack.size(), 1);
    EXPECT_TRUE(processor.redoStack.isEmpty());

    // One undo brings back the curves, length and pitch offset from before.
    processor.undo();
    EXPECT_EQ(processor.getEnvelopes()->pitch.points.size(), before->pitch.points.size());
    EXPECT_EQ(processor.getEnvelopes()->pitch.points.back().v, before->pitch.points.back().v);
    EXPECT_NEAR(parameter(processor, ParamIDs::length), lengthBefore, 0.01f);
    EXPECT_NEAR(parameter(processor, ParamIDs::pitchOffset), 3.0f, 1.0e-4f);
}

// The length must move first, with lastLengthMs already set to the new length, and the remaining
// parameters follow in this fixed order.
TEST_F(KickImport, MovesTheParametersInOrderAfterSettingTheLengthReference)
{
    Recipe recipe;
    const auto file = writeKick("Ordered.wav", recipe);
    ParameterChangeLog log(processor);
    ASSERT_EQ(processor.importKickFile(file, editorImport), juce::String());

    const juce::StringArray expected{ "length",   "pitchOffset", "keytrack",   "oscOn",      "oscHarm",
                                      "oscDrive", "oscGain",     "oscPhase",   "distType",   "distAmt",
                                      "distGain", "distHP",      "distLP",     "distMix",    "eqShape",
                                      "clickOn",  "clickGain",   "clickPitch", "clickStart", "clickLength",
                                      "clickHP",  "clickLP" };
    EXPECT_EQ(log.ids, expected);
    EXPECT_NEAR(log.lastLengthMsWhenLengthMoved, parameter(processor, ParamIDs::length), 0.01f);

    // The curves were made for this length: the length reaction rescales nothing.
    const auto pitchBefore = processor.getEnvelopes()->pitch;
    // Runs the length reaction at once; since the reference already equals the new length, the
    // pitch curve must come out unchanged.
    processor.handleAsyncUpdate();
    expectSameCurve(processor.getEnvelopes()->pitch, pitchBefore, "pitch after the length reaction");
}

TEST_F(KickImport, RenderedImportRebuildsTheRecording)
{
    // Repeated at two rates, so a rate-dependent step in the import or the render shows up.
    for (const double rate : { 44100.0, 48000.0 })
    {
        processor.prepareToPlay(rate, 512);
        Recipe recipe;
        recipe.sampleRate = rate;
        const auto samples = synthetic_kick::render(recipe);
        ASSERT_EQ(processor.importKickFile(writeKick("Rebuilt.wav", recipe), editorImport), juce::String());
        // Unity output gain makes the render directly comparable with the normalised recording.
        processor.setParameterValue(ParamIDs::outGain, 0.0f);

        juce::AudioBuffer<float> rendered;
        processor.renderOffline(rendered, 1.0f);
        const auto analysis = analyse(samples, rate);
        const int count = std::min(rendered.getNumSamples(), analysis.top.getNumSamples());
        // At least half a second must be compared, so a render that stops early fails.
        ASSERT_GT(count, (int) (0.5 * rate));

        // The body and the top together play the normalised recording from its pre-rolled onset.
        const float gain = 1.0f / testing_helpers::peakOf(samples);
        // The pre-roll is 22 samples at 44100 Hz and 24 at 48000 Hz, since the int cast drops the
        // fraction.
        int onset = 0; // the first sample at 2 % of the peak, less 0.5 ms
        // After normalising to a peak of 1, some sample reaches 2 %, so this loop ends within the
        // recording.
        while (std::abs(samples[(size_t) onset]) * gain < 0.02f)
            ++onset;
        onset -= (int) (0.0005 * rate);
        float worst = 0.0f;
        int worstAt = 0;
        for (int i = 0; i < count; ++i)
        {
            // Body and top together must match the recording sample for sample, within 1e-4 at the
            // worst sample.
            const float error = std::abs(rendered.getSample(0, i) - samples[(size_t) (onset + i)] * gain);
            if (error > worst)
            {
                worst = error;
                worstAt = i;
            }
        }
        EXPECT_LT(worst, 1.0e-4f) << rate << " Hz, at sample " << worstAt;
    }
}

// Each bad input must return its own message and leave the processor exactly as it was, including
// the click and state left by an earlier good import.
TEST_F(KickImport, FailuresChangeNothing)
{
    // An earlier import whose click and state properties must survive the failures, and the name
    // of a preset saved since.
    ASSERT_EQ(processor.importKickFile(writeKick("Earlier.wav", Recipe{}), editorImport), juce::String());
    // Set after the earlier import, so a failed import clearing it would be caught.
    processor.presetName = "Kicks/Saved since";

    const auto notAudio = scratchFolder().getChildFile("Not audio.wav");
    notAudio.replaceWithText("this is no RIFF file");
    Recipe lowRate;
    lowRate.sampleRate = 100.0;
    // A 100 Hz rate with a 20 Hz kick, which the tests expect to fail as unreadable.
    lowRate.startHz = lowRate.endHz = 20.0;
    Recipe late; // a kick that starts after the 4 seconds that are read
    late.seconds = 6.0;
    late.leadIn = 4.5;

    struct Case
    {
        const char* what;
        juce::File file;
        juce::String error;
    };
    // Reading failures, a missing file, a folder, non-audio data and a too-low rate, share one
    // message; 63 samples is too short, and a silent file or a kick past the read window counts as
    // silent.
    const Case cases[] = {
        { "a missing file", scratchFolder().getChildFile("Missing.wav"), "Kan bestand niet lezen" },
        { "a folder", scratchFolder(), "Kan bestand niet lezen" },
        { "a file that is not audio", notAudio, "Kan bestand niet lezen" },
        { "a rate too low for the body filter", writeKick("Low rate.wav", lowRate),
          "Kan bestand niet lezen" },
        { "a file of 63 samples", writeWav("Short.wav", { std::vector<float>(63, 0.5f) }, 44100.0),
          "Sample too short" },
        { "a silent file", writeWav("Silent.wav", { std::vector<float>(4410, 0.0f) }, 44100.0),
          "Sample is silent" },
        { "a kick after 4 seconds", writeKick("Late.wav", late), "Sample is silent" },
        { "a positive offset", writeWav("Offset.wav", { std::vector<float>(4410, 0.5f) }, 44100.0),
          "No pitch found (try a higher split frequency)" },
    };
    for (const auto& c : cases)
    {
        // Taken fresh for each case, so every failure is compared with the state just before its
        // own call.
        const ProcessorPicture before(processor);
        EXPECT_EQ(processor.importKickFile(c.file, editorImport), c.error) << c.what;
        EXPECT_TRUE(ProcessorPicture(processor) == before) << c.what;
    }
    EXPECT_EQ(processor.getClickName(), "Earlier (top)");
}

// The sound is no longer the preset's: its name goes, as INIT's does, so that SAVE cannot offer
// to overwrite the preset with the import.
TEST_F(KickImport, ClearsTheNameOfThePresetItReplaces)
{
    // Saves into the real user preset folder; the file is deleted at the end, and that delete
    // succeeding also shows the save wrote it.
    const auto preset = getUserPresetFolder().getChildFile("Import test.tbpreset");
    ASSERT_TRUE(processor.savePreset("Import test"));
    ASSERT_TRUE(processor.loadPreset("Import test"));
    ASSERT_EQ(processor.presetName, "Import test");

    ASSERT_EQ(processor.importKickFile(writeKick("Replacing.wav", Recipe{}), editorImport), juce::String());
    EXPECT_EQ(processor.presetName, "");
    juce::MemoryBlock saved;
    processor.getStateInformation(saved);
    TamberloProcessor restored;
    // A state round trip must keep the name empty, so a reload cannot bring the preset name back.
    restored.setStateInformation(saved.getData(), (int) saved.getSize());
    EXPECT_EQ(restored.presetName, "");
    EXPECT_TRUE(preset.deleteFile());
}

TEST_F(KickImport, KickShorterThanTheShortestLengthPlaysStretched)
{
    Recipe recipe;
    recipe.startHz = 400.0;
    recipe.endHz = 300.0;
    // A 2 ms decay in a 0.2 s file gives an analysed length under 50 ms, which the asserts below
    // confirm.
    recipe.decaySeconds = 0.002;
    recipe.seconds = 0.2;
    const auto samples = synthetic_kick::render(recipe);
    const auto expected = analyse(samples, recipe.sampleRate);
    ASSERT_TRUE(expected.ok) << expected.error;
    ASSERT_LT(expected.lengthMs, 50.0f);

    ASSERT_EQ(processor.importKickFile(writeKick("Short kick.wav", recipe), editorImport), juce::String());
    // The length is raised to 50 ms, the shortest allowed, and lastLengthMs matches it, so the
    // curves play stretched.
    EXPECT_EQ(processor.lastLengthMs, 50.0f);
    EXPECT_NEAR(parameter(processor, ParamIDs::length), 50.0f, 0.01f);
    // After the length reaction the pitch curve is still the one normalised to the analysis, not
    // rescaled to 50 ms.
    processor.handleAsyncUpdate();
    expectSameCurve(processor.getEnvelopes()->pitch, expected.pitch,
                    "pitch"); // still normalised to the analysis
}

TEST_F(KickImport, WithoutATopTheBuiltInClickReturnsAndTheSplitStays)
{
    Recipe recipe;
    const auto file = writeKick("Two ways.wav", recipe);
    ASSERT_EQ(processor.importKickFile(file, editorImport), juce::String());
    // A second import with mode 2 and a 900 split from the same file produces no top.
    ASSERT_EQ(processor.importKickFile(file, { 900.0f, 2, 3.0f }), juce::String());

    // Without a top the built-in click returns and the top's state properties are removed.
    EXPECT_EQ(processor.getClickName(), "Built-in click");
    const auto& state = processor.parameters.state;
    EXPECT_FALSE(state.hasProperty("importedTop"));
    EXPECT_FALSE(state.hasProperty("clickData"));
    // The split frequency and mode stay at the values of the earlier import with a top, 600 and 0.
    EXPECT_EQ((double) state.getProperty("importLP"), 600.0);
    EXPECT_EQ((int) state.getProperty("importMode"), 0);
    // Each import, with or without a top, adds one undo entry.
    EXPECT_EQ(processor.undoStack.size(), 2);
}

TEST_F(KickImport, StereoFileIsAnalysedAsTheAverageOfItsChannels)
{
    Recipe recipe;
    recipe.sampleRate = 48000.0;
    const auto kick = synthetic_kick::render(recipe);
    auto left = kick, right = kick;
    for (size_t i = 0; i < kick.size(); ++i)
    {
        // The 97 Hz sine is added to one channel and subtracted from the other, so averaging the
        // channels gives back the plain kick.
        const auto other = 0.2f * (float) std::sin(2.0 * M_PI * 97.0 * (double) i / recipe.sampleRate);
        left[i] += other;
        right[i] -= other;
    }
    ASSERT_EQ(
        processor.importKickFile(writeWav("Stereo.wav", { left, right }, recipe.sampleRate), editorImport),
        juce::String());

    const auto expected = analyse(kick, recipe.sampleRate);
    const auto& pitch = processor.getEnvelopes()->pitch;
    ASSERT_EQ(pitch.points.size(), expected.pitch.points.size());
    for (size_t i = 0; i < pitch.points.size(); ++i)
    {
        EXPECT_NEAR(pitch.points[i].t, expected.pitch.points[i].t, 1.0e-4f) << i;
        // The tolerance on pitch is relative, 0.1 % of the expected value, allowing for rounding
        // in the averaged channels.
        EXPECT_NEAR(pitch.points[i].v, expected.pitch.points[i].v, 1.0e-3f * expected.pitch.points[i].v) << i;
        EXPECT_EQ(pitch.points[i].lock, expected.pitch.points[i].lock) << i;
    }
    EXPECT_NEAR(processor.lastLengthMs, expected.lengthMs, 0.01f);
}

TEST_F(KickImport, RestoredImportRebuildsItsTopFromTheFile)
{
    Recipe recipe;
    const auto file = writeKick("Kick 02.wav", recipe);
    ASSERT_EQ(processor.importKickFile(file, editorImport), juce::String());
    const auto storedTop = processor.parameters.state.getProperty("clickData").toString();

    TamberloProcessor restored;
    restored.prepareToPlay(44100.0, 512);
    const ProcessorPicture untouched(restored);
    // Rebuilding fails for a missing file, for mode 2 which has no top, and for a silent file, and
    // none of these may touch the restored processor.
    EXPECT_FALSE(restored.rebuildImportedTop(scratchFolder().getChildFile("Gone.wav"), 600.0f, 0));
    EXPECT_FALSE(restored.rebuildImportedTop(file, 600.0f, 2)); // no top to rebuild
    EXPECT_FALSE(restored.rebuildImportedTop(
        writeWav("Quiet.wav", { std::vector<float>(4410, 0.0f) }, 44100.0), 600.0f, 0));
    EXPECT_TRUE(ProcessorPicture(restored) == untouched);

    const auto curves = restored.getEnvelopes();
    // A successful rebuild restores only the click: curves, parameters and the undo stack stay as
    // loaded, and the stored click data matches what the original import wrote.
    ASSERT_TRUE(restored.rebuildImportedTop(file, 600.0f, 0));
    EXPECT_EQ(restored.getClickName(), "Kick 02 (top)");
    EXPECT_EQ(restored.getEnvelopes(), curves); // the curves and parameters stay as loaded
    EXPECT_TRUE(restored.undoStack.isEmpty());
    const auto& state = restored.parameters.state;
    EXPECT_EQ(state.getProperty("clickData").toString(), storedTop);
    EXPECT_FALSE(state.hasProperty("clickSamplePath"));
}
