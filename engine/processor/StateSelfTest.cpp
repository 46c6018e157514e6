/*
 * Runs three save-and-restore round trips on fresh processors and records pass or fail lines in a
 * SelfTestReport. The first restores an imported kick through the host state after its copied
 * source is deleted. The second restores a click file through a saved preset after that file is
 * deleted. The third restores a factory click through the host state. Checks compare names,
 * parameters, curve point counts or a one-note offline render against the first processor. The
 * temporary folder and the test preset are removed before the report is returned.
 */
#include "engine/processor/StateSelfTest.h"

#include "engine/files/AudioFileWriting.h"
#include "engine/files/Presets.h"
#include "engine/processor/TamberloProcessor.h"

#include <cmath>

namespace
{
constexpr double testRate = 48000.0;
constexpr int testBlock = 512;
constexpr float renderTolerance = 0.001f;
const char* const presetName = "__statetest";

// allOk starts true and turns false at the first failed check, which picks the closing line that
// finish appends.
class SelfTestReport
{
public:
    void reportCheck(bool passed, const juce::String& label)
    {
        text << (passed ? "  ok   " : "  FAIL ") << label << "\n";
        allOk = allOk && passed;
    }
    void addLine(const juce::String& line) { text << line << "\n"; }
    juce::String finish()
    {
        addLine(allOk ? "STATE TEST OK" : "STATE TEST FAILED");
        return text;
    }

private:
    juce::String text;
    bool allOk = true;
};

// A one-note offline render at full velocity, so live-block timing plays no part in the
// comparison.
juce::AudioBuffer<float> renderTestKick(TamberloProcessor& processor)
{
    juce::AudioBuffer<float> out;
    processor.renderOffline(out, 1.0f);
    return out;
}

// Only channel 0 is compared. Differing lengths give 1e9, so the check against renderTolerance
// fails.
float maxAbsDifference(const juce::AudioBuffer<float>& a, const juce::AudioBuffer<float>& b)
{
    if (a.getNumSamples() != b.getNumSamples())
        return 1.0e9f;
    float largest = 0.0f;
    for (int i = 0; i < a.getNumSamples(); ++i)
        largest = std::max(largest, std::abs(a.getSample(0, i) - b.getSample(0, i)));
    return largest;
}

juce::MemoryBlock stateOf(TamberloProcessor& processor)
{
    juce::MemoryBlock block;
    processor.getStateInformation(block);
    return block;
}

// Integer division truncates: 65535 bytes reports as 63.
juce::String kiloBytes(const juce::MemoryBlock& block) { return juce::String((int) (block.getSize() / 1024)); }

// A 2000-sample decaying sine at 44100 Hz, written as a 24-bit mono WAV.
bool writeTestClick(const juce::File& file)
{
    juce::AudioBuffer<float> click(1, 2000);
    for (int i = 0; i < click.getNumSamples(); ++i)
        click.setSample(0, i, std::sin(0.3f * (float) i) * 0.8f * std::exp(-(float) i / 400.0f));
    juce::WavAudioFormat wav;
    return writeAudioFile(wav, file, click, 44100.0, 24);
}

std::unique_ptr<TamberloProcessor> makePreparedProcessor()
{
    auto processor = std::make_unique<TamberloProcessor>();
    processor->prepareToPlay(testRate, testBlock);
    return processor;
}

// Mixes parameter edits with curve edits. The indexed curve edits are guarded, so a curve with too
// few points is left unchanged.
void editLikeAUser(TamberloProcessor& a)
{
    a.setParameterValue(ParamIDs::keytrack, 1.0f);
    a.setParameterValue(ParamIDs::pitchOffset, -3.3f);
    a.setParameterValue(ParamIDs::clickGain, 2.5f);
    a.setParameterValue(ParamIDs::distType, 2.0f);
    a.setParameterValue(ParamIDs::distAmt, 0.4f);
    a.setParameterValue(ParamIDs::length, 400.0f);

    // setEnvelopes takes a value, so the published set is copied, edited and published again.
    EnvelopeSet edited = *a.getEnvelopes();
    edited.pitch.insertPoint(0.3f);
    if (edited.pitch.points.size() > 1)
        edited.pitch.points[1].c = -0.4f;
    if (!edited.amp.points.empty())
        edited.amp.points[0].v = 0.7f;
    a.setEnvelopes(std::move(edited));

    // The parameter reactions are pending on this (the message) thread: apply them now.
    a.handleAsyncUpdate();
}
} // namespace

juce::String runStateSelfTest(const juce::File& kickFile)
{
    SelfTestReport report;
    const auto folder = juce::File::getSpecialLocation(juce::File::tempDirectory).getChildFile("vellmor-statetest");
    folder.createDirectory();
    // The import picks the reader by extension: the copy keeps the kick file's own.
    const auto src = folder.getChildFile("kick" + kickFile.getFileExtension());
    kickFile.copyFileTo(src);

    auto a = makePreparedProcessor();
    report.reportCheck(a->importKickFile(src, AnalysisOptions { 600.0f, 0, 3.0f }).isEmpty(), "import");
    editLikeAUser(*a);
    const auto ref = renderTestKick(*a);
    const auto stateA = stateOf(*a);
    // The copy is deleted only after the state is taken, so restoring b cannot reread it.
    src.deleteFile();

    // An imported kick through the host state, its source file gone.
    auto b = std::make_unique<TamberloProcessor>();
    // b is restored before it is prepared. Preparing at 48000 Hz moves it off its default 44100
    // Hz, so prepareToPlay re-derives the restored curves at the test rate.
    b->setStateInformation(stateA.getData(), (int) stateA.getSize());
    b->prepareToPlay(testRate, testBlock);
    report.reportCheck(b->readParameters().keytrack, "keytrack hersteld");
    // pitchOffset was set to -3.3, so adding 3.3 should leave almost zero.
    report.reportCheck(std::abs(b->readParameters().pitchOffset + 3.3f) < 0.001f, "pitch hersteld");
    report.reportCheck(b->getClickName() == a->getClickName() && b->getClickName().contains("(top)"),
                       "geimporteerde top hersteld zonder bronbestand: " + b->getClickName());
    report.reportCheck(b->getEnvelopes()->pitch.points.size() == a->getEnvelopes()->pitch.points.size(),
                       "pitch-punten hersteld");
    const float d = maxAbsDifference(ref, renderTestKick(*b));
    report.reportCheck(d < renderTolerance,
                       "render na herstel identiek (max verschil " + juce::String(d, 6) + ")");
    report.addLine("  state: " + kiloBytes(stateA) + " kB");

    // A click from a file through a preset, the file gone.
    const auto clickFile = folder.getChildFile("myclick.wav");
    writeTestClick(clickFile);
    report.reportCheck(a->loadClickFile(clickFile), "click-file laden");
    // ref2 is taken after the click change, so it holds a's edits with the new click.
    const auto ref2 = renderTestKick(*a);
    report.reportCheck(a->savePreset(presetName), "preset opslaan");
    clickFile.deleteFile();

    // c starts from whatever its constructor loaded, and everything checked must come from the
    // preset.
    auto c = makePreparedProcessor();
    report.reportCheck(c->loadPreset(presetName), "preset laden");
    report.reportCheck(c->getClickName() == "myclick",
                       "click-file hersteld uit preset zonder bronbestand: " + c->getClickName());
    const float d2 = maxAbsDifference(ref2, renderTestKick(*c));
    report.reportCheck(d2 < renderTolerance,
                       "render na preset identiek (max verschil " + juce::String(d2, 6) + ")");
    // Removes the test preset so it does not stay in the user preset folder.
    getUserPresetFolder().getChildFile(juce::String(presetName) + ".tbpreset").deleteFile();

    // A factory click through the host state: a reference, no audio data.
    a->loadFactoryClick("Click 4");
    const auto stateF = stateOf(*a);
    // A state under 65536 bytes (64 in kiloBytes' units) counts as carrying no sample data.
    report.reportCheck(stateF.getSize() < 65536,
                       "factory click: geen audio in de state (" + kiloBytes(stateF) + " kB)");
    // dProcessor is never prepared: only its click name is read back.
    auto dProcessor = std::make_unique<TamberloProcessor>();
    dProcessor->setStateInformation(stateF.getData(), (int) stateF.getSize());
    report.reportCheck(dProcessor->getClickName() == "Click 4", "factory click hersteld");

    folder.deleteRecursively();
    // The text is taken after the folder is removed and before the processors are destroyed, last
    // created first.
    const auto text = report.finish();
    dProcessor.reset();
    c.reset();
    b.reset();
    a.reset();
    return text;
}
