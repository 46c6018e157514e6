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

// "Vellmor_C1_<n>.wav", n from the clock, or the next number free when that name is taken.
juce::File createExportFile(const juce::File& folder)
{
    const auto prefix = "Vellmor_" + juce::MidiMessage::getMidiNoteName(baseNote, true, true, 3) + "_";
    return createNewExportFile(folder, prefix, (int) (juce::Time::currentTimeMillis() % exportNumberModulo));
}

} // namespace

juce::File TamberloProcessor::exportWavToTemp(float velocity)
{
    juce::AudioBuffer<float> rendered;
    renderOffline(rendered, velocity);

    const auto folder = getTempExportFolder();
    if (!folder.createDirectory())
        return {};
    // The new file is made empty first, so that no other export takes its name; the kick then
    // replaces only that empty file.
    const auto file = createExportFile(folder);
    if (file == juce::File())
        return {};
    juce::WavAudioFormat wav;
    if (!writeAudioFile(wav, file, rendered, getPreparedSampleRate(), exportBitDepthFor(rendered)))
    {
        file.deleteFile();
        return {};
    }
    return file;
}
