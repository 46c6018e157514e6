/*
 * Renders a SynthEngine into one mono sample vector, block by block, and measures the result by
 * peak, RMS and a frequency taken from zero crossings. The engine keeps its voice state across
 * render calls, so the blocks join into one continuous signal. Note-ons go into each block's
 * MidiBuffer at their offset within that block.
 */
#include "tests/TestHelpers.h"

#include <algorithm>
#include <cmath>

namespace testing_helpers
{
std::vector<float> renderKick(SynthEngine& engine, int numSamples, int blockSize, const ParameterSnapshot& params,
                              const EnvelopeSet& envelopes, int note, int velocity)
{
    std::vector<float> result;
    result.reserve((size_t) numSamples);
    juce::AudioBuffer<float> block(1, blockSize);
    juce::MidiBuffer midi;
    midi.addEvent(juce::MidiMessage::noteOn(1, note, (juce::uint8) velocity), 0);
    // The final block is shorter: 1000 samples in blocks of 256 render as 256, 256, 256 and 232.
    for (int done = 0; done < numSamples; done += blockSize)
    {
        const int count = std::min(blockSize, numSamples - done);
        block.setSize(1, count, false, false, true);
        engine.render(block, midi, params, envelopes);
        // Clearing after the first block makes the note-on fire once, not at the start of every
        // block.
        midi.clear();
        result.insert(result.end(), block.getReadPointer(0), block.getReadPointer(0) + count);
    }
    return result;
}

std::vector<float> renderNotes(SynthEngine& engine, int numSamples, int blockSize, const ParameterSnapshot& params,
                               const EnvelopeSet& envelopes, const std::vector<NoteEvent>& notes)
{
    std::vector<float> result;
    result.reserve((size_t) numSamples);
    juce::AudioBuffer<float> block(1, blockSize);
    juce::MidiBuffer midi;
    for (int done = 0; done < numSamples; done += blockSize)
    {
        const int count = std::min(blockSize, numSamples - done);
        midi.clear();
        // A note at 300 with blocks of 256 lands in the second block at offset 44; notes at or
        // beyond numSamples never fire.
        for (const auto& n : notes)
            if (n.position >= done && n.position < done + count)
                midi.addEvent(juce::MidiMessage::noteOn(1, n.note, (juce::uint8) n.velocity), n.position - done);
        block.setSize(1, count, false, false, true);
        engine.render(block, midi, params, envelopes);
        result.insert(result.end(), block.getReadPointer(0), block.getReadPointer(0) + count);
    }
    return result;
}

Envelope makeConstantPitch(float hz)
{
    Envelope e;
    e.kind = EnvelopeKind::pitch;
    e.points = { { 0.0f, hz, 0.0f, false, 0.0f } };
    return e;
}

float peakOf(const std::vector<float>& samples, size_t from, size_t to)
{
    to = std::min(to, samples.size());
    float peak = 0.0f;
    for (size_t i = from; i < to; ++i)
        peak = std::max(peak, std::abs(samples[i]));
    return peak;
}

float rmsOf(const std::vector<float>& samples, size_t from, size_t to)
{
    to = std::min(to, samples.size());
    // An empty or reversed range returns 0 instead of dividing by zero.
    if (to <= from)
        return 0.0f;
    double sum = 0.0;
    for (size_t i = from; i < to; ++i)
        sum += (double) samples[i] * samples[i];
    return (float) std::sqrt(sum / (double) (to - from));
}

double zeroCrossingFrequency(const std::vector<float>& samples, size_t from, size_t to, double sampleRate)
{
    to = std::min(to, samples.size());
    double first = -1.0, last = -1.0;
    int crossings = 0;
    for (size_t i = from + 1; i < to; ++i)
    {
        if (samples[i - 1] < 0.0f && samples[i] >= 0.0f)
        {
            // Linear interpolation within the sample step: going from -0.2 at index 10 to 0.6
            // gives 10 + 0.2/0.8 = 10.25.
            const double exact = (double) (i - 1) + samples[i - 1] / (double) (samples[i - 1] - samples[i]);
            if (first < 0.0)
                first = exact;
            else
                ++crossings;
            last = exact;
        }
    }
    return crossings > 0 ? crossings * sampleRate / (last - first) : 0.0;
}
} // namespace testing_helpers
