#include "engine/TamberloProcessor.h"

namespace
{
constexpr int exportBitDepth = 24;
constexpr int exportStreamBufferBytes = 16384;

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

// Writes the samples through a temporary sibling that replaces the target only once it is
// complete, so an existing file of that name is replaced, never appended to, and a failed write
// leaves no partial file behind.
bool writeMonoWav(const juce::File& file, const juce::AudioBuffer<float>& samples, double sampleRate)
{
    juce::TemporaryFile temp(file);
    {
        auto stream = std::make_unique<juce::FileOutputStream>(temp.getFile(), exportStreamBufferBytes);
        if (!stream->openedOk())
            return false;
        std::unique_ptr<juce::AudioFormatWriter> writer(juce::WavAudioFormat().createWriterFor(
            stream.get(), sampleRate, 1, exportBitDepth, {}, 0));
        if (writer == nullptr)
            return false;
        stream.release(); // the writer owns the stream now
        if (!writer->writeFromAudioSampleBuffer(samples, 0, samples.getNumSamples()))
            return false;
    }
    const auto dataBytes = (juce::int64) samples.getNumSamples() * (exportBitDepth / 8);
    if (temp.getFile().getSize() < dataBytes)
        return false;
    return temp.overwriteTargetFileWithTemporary();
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
    if (!writeMonoWav(file, rendered, getPreparedSampleRate()))
        return {};
    return file;
}
