#include "engine/processor/TamberloProcessor.h"

#include "engine/files/AudioFileWriting.h"

namespace
{
constexpr int exportBitDepth = 24;

juce::File exportFolder()
{
    return juce::File::getSpecialLocation(juce::File::tempDirectory).getChildFile("Vellmor");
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

    const auto folder = exportFolder();
    if (!folder.createDirectory())
        return {};
    const auto file = folder.getChildFile(exportFileName());
    juce::WavAudioFormat wav;
    if (!writeAudioFile(wav, file, rendered, getPreparedSampleRate(), exportBitDepth))
        return {};
    return file;
}
