#include "engine/processor/TamberloProcessor.h"

#include "engine/files/AudioFileWriting.h"
#include "engine/files/TempExports.h"

namespace
{
constexpr int integerBitDepth = 24;
constexpr int floatBitDepth = 32; // the WAV writer stores 32-bit samples as IEEE float

// The kick may peak above full scale, which 24-bit integers would clip: such a render is written
// as float so that the file holds it as it plays.
int exportBitDepthFor(const juce::AudioBuffer<float>& rendered)
{
    const float peak = rendered.getMagnitude(0, 0, rendered.getNumSamples());
    return peak > 1.0f ? floatBitDepth : integerBitDepth;
}

juce::String exportFileName()
{
    const auto number = juce::Time::currentTimeMillis() % 100000;
    return "Vellmor_" + juce::MidiMessage::getMidiNoteName(baseNote, true, true, 3) + "_" + juce::String(number)
           + ".wav";
}

} // namespace

juce::File TamberloProcessor::exportWavToTemp(float velocity)
{
    juce::AudioBuffer<float> rendered;
    renderOffline(rendered, velocity);

    const auto folder = getTempExportFolder();
    if (!folder.createDirectory())
        return {};
    const auto file = folder.getChildFile(exportFileName());
    juce::WavAudioFormat wav;
    if (!writeAudioFile(wav, file, rendered, getPreparedSampleRate(), exportBitDepthFor(rendered)))
        return {};
    return file;
}
