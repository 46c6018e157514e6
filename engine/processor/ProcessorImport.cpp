#include "engine/files/StateXml.h"
#include "engine/processor/TamberloProcessor.h"

#include <algorithm>

namespace
{
constexpr float minImportLengthMs = 50.0f;
constexpr float maxImportLengthMs = 3000.0f;
constexpr float importMaxSeconds = 3.0f;

float clampImportedLength(float lengthMs)
{
    return lengthMs < minImportLengthMs ? minImportLengthMs : std::min(lengthMs, maxImportLengthMs);
}

struct ImportedValue
{
    const char* id;
    float value;
};

// The click layer plays the top as it is: no gain, pitch, trim or filtering.
constexpr ImportedValue topClickValues[] = {
    { ParamIDs::clickOn, 1.0f },     { ParamIDs::clickGain, 0.0f },   { ParamIDs::clickPitch, 0.0f },
    { ParamIDs::clickStart, 0.0f },  { ParamIDs::clickLength, 1.0f }, { ParamIDs::clickHP, 20.0f },
    { ParamIDs::clickLP, 20000.0f },
};

// The top becomes the click layer, recorded in the state with the import that made it; without a
// top the built-in click returns.
void installImportedTop(TamberloProcessor& processor, const juce::File& file, const juce::String& kickName,
                        const KickAnalysis& analysis, const AnalysisOptions& options)
{
    if (options.topMode == (int32_t) TopMode::none || analysis.top.getNumSamples() < 1)
    {
        processor.clearImportedTop();
        return;
    }

    auto click = makeTopClick(analysis, kickName);
    for (const auto& [id, value] : topClickValues)
        processor.setParameterValue(id, value);
    processor.storeClickState(std::move(click), {});

    processor.setStateProperty(StateIDs::importedTop, file.getFullPathName());
    processor.setStateProperty(StateIDs::importLP, (double) options.splitHz);
    processor.setStateProperty(StateIDs::importMode, (int) options.topMode);
}
// Reads at most the first 4 seconds of the file as mono and analyses them; false when either step
// fails (the analysis then names its failure, a read failure leaves it without one).
bool readAndAnalyse(TamberloProcessor& processor, const juce::File& file, const AnalysisOptions& options,
                    KickAnalysis& analysis, juce::String& kickName)
{
    juce::AudioBuffer<float> mono;
    double sampleRate = 44100.0;
    if (!processor.loadAudioFileMono(file, mono, sampleRate, kickName))
        return false;
    analyseKick(analysis, mono, sampleRate, options);
    return analysis.ok;
}
} // namespace

juce::String TamberloProcessor::importKickFile(const juce::File& file, const AnalysisOptions& options)
{
    KickAnalysis analysis;
    juce::String name;
    if (!readAndAnalyse(*this, file, options, analysis, name))
        return analysis.error.isNotEmpty() ? analysis.error : juce::String(unreadableAudioMessage);

    pushUndoSnapshot();
    const float lengthMs = clampImportedLength(analysis.lengthMs);
    lastLengthMs = lengthMs;

    // The length moves before the curves are published, so that their phase locks are derived
    // for the length they will play at.
    setParameterValue(ParamIDs::length, lengthMs);
    setEnvelopes(makeImportedEnvelopes(analysis));

    // The body plays as analysed: a bare sine, untransposed, without band distortion or Shape.
    const ImportedValue bodyValues[] = {
        { ParamIDs::pitchOffset, 0.0f },
        { ParamIDs::keytrack, 0.0f },
        { ParamIDs::oscOn, 1.0f },
        { ParamIDs::oscHarm, 0.0f },
        { ParamIDs::oscDrive, 0.0f },
        { ParamIDs::oscGain, 0.0f },
        { ParamIDs::oscPhase, analysis.startPhase },
        { ParamIDs::distType, 0.0f },
        { ParamIDs::distAmt, 0.3f },
        { ParamIDs::distGain, 0.0f },
        { ParamIDs::distHP, 20.0f },
        { ParamIDs::distLP, 20000.0f },
        { ParamIDs::distMix, 1.0f },
        { ParamIDs::eqShape, 0.0f },
    };
    for (const auto& [id, value] : bodyValues)
        setParameterValue(id, value);

    installImportedTop(*this, file, name, analysis, options);
    clearPresetName();
    ++stateVersion;
    return {};
}

bool TamberloProcessor::rebuildImportedTop(const juce::File& kickFile, float splitHz, int topMode)
{
    if (!kickFile.existsAsFile())
        return false;

    KickAnalysis analysis;
    juce::String name;
    if (!readAndAnalyse(*this, kickFile, { splitHz, topMode, importMaxSeconds }, analysis, name)
        || analysis.top.getNumSamples() < 1)
        return false;

    storeClickState(makeTopClick(analysis, name), {});
    return true;
}
