/*
 * Renders a single kick voice into a one-channel work buffer, then runs an optional distortion and
 * Shape stage, applies the output gain and passes the result through a delay ring before copying
 * it to every output channel. renderSection merges two MIDI buffers in time order. For each event,
 * handleEvent first renders the running voice up to the event, then starts the new note, fading
 * out what came just before it. renderVoice mixes a sine body (with harmonics and drive) and a
 * click, taken from a sample or from seeded noise, each through its own filters. prepare must run
 * before any rendering, and a silence shortcut keeps the clocks moving without doing the work.
 */
#include "engine/dsp/SynthEngine.h"

#include <algorithm>
#include <cmath>

namespace
{
// At 44.1 kHz the noise click lasts round 1323 samples.
constexpr double noiseBurstSeconds = 0.03;
// Re-seeded at every note-on, so each noise click is the same.
constexpr juce::int64 noiseSeed = 12345;
constexpr float harmonicsMix = 0.6f;
constexpr float twoPi = 6.2831855f;
// Matches the size of noteOnPositions; note-ons beyond this in one section are not recorded.
constexpr int maxRememberedNoteOns = 8;

float levelFromDb(bool on, float db) { return on ? gainFromDb(db) : 0.0f; }

// Status 0x9n on any channel; a velocity of 0 counts as a note-off, as MIDI defines.
bool isSoundingNoteOn(const juce::MidiMessageMetadata& event)
{
    // Read the bytes in place: no message copy, so even long system-exclusive data costs nothing.
    return event.numBytes >= 3 && (event.data[0] & 0xf0) == 0x90 && event.data[2] != 0;
}

bool holdsSoundingNoteOn(const juce::MidiBuffer* midi)
{
    // A null buffer holds no note-on.
    return midi != nullptr && std::any_of(midi->cbegin(), midi->cend(), isSoundingNoteOn);
}

// The samples of a silent stretch that bring every zero state of the distortion stage to the value
// a stretch of any length would leave: one carries each zero's sign through the allpass cascades
// and the Shape filter; the rest is margin.
constexpr int stageSettlingSamples = 4;

// The engine's base-rate limit for body frequencies and filter cut-offs.
double nyquistGuard(double rate) { return 0.45 * rate; }

// Frames of a click's first channel; a buffer without channels has nothing to play.
int clickFrames(const ClickSample* click)
{
    // A single-channel, 1000-frame click gives 1000; a null click gives 0.
    return click != nullptr && click->buffer.getNumChannels() > 0 ? click->buffer.getNumSamples() : 0;
}
} // namespace

SynthEngine::SynthEngine() = default;

void SynthEngine::prepare(double newSampleRate, int maxBlockSize)
{
    sampleRate = newSampleRate;
    // A block size below 1 is raised to 1, so the work buffer is never empty.
    maxBlockSize = std::max(maxBlockSize, 1);
    workBuffer.setSize(1, maxBlockSize);

    const juce::dsp::ProcessSpec spec { sampleRate, (juce::uint32) maxBlockSize, 1 };
    clickHighPass.prepare(spec);
    clickLowPass.prepare(spec);
    clickHighPass.setType(juce::dsp::StateVariableTPTFilterType::highpass);
    clickLowPass.setType(juce::dsp::StateVariableTPTFilterType::lowpass);
    // -1 matches no parameter value, so updateClickFilters sets both cut-offs on its first call.
    lastClickHP = -1.0f;
    lastClickLP = -1.0f;

    oversampler.initProcessing((size_t) maxBlockSize);

    // The band filters are prepared at twice the rate and block size, for the doubled stream they
    // run in.
    const juce::dsp::ProcessSpec doubledSpec { 2.0 * sampleRate, (juce::uint32) (2 * maxBlockSize), 1 };
    bandHighPass.prepare(doubledSpec);
    bandLowPass.prepare(doubledSpec);
    bandHighPass.setType(juce::dsp::StateVariableTPTFilterType::highpass);
    bandLowPass.setType(juce::dsp::StateVariableTPTFilterType::lowpass);

    shapeFilter.reset();
    lastShape = noShapeDesigned;
    lastDistLP = -1.0f;
    lastDistHP = -1.0f;

    // 1.5 ms, at least 16 samples: 44.1 kHz gives round(66.15) = 66, and 8 kHz gives 12, raised to
    // 16.
    declickLength = std::max(16, (int) std::round(0.0015 * sampleRate));
    declickRing.assign((size_t) declickLength, 0.0f);

    reset();
}

void SynthEngine::reset()
{
    active = false;
    noteTime = 0.0;
    phase = 0.0;
    resetDistortionState();
    std::fill(declickRing.begin(), declickRing.end(), 0.0f);
    ringWritePos = 0;
    // Until startNote sets it, the section clock sits far from time zero.
    blockStartTime = 1.0e9;
}

void SynthEngine::resetDistortionState()
{
    // The cached cut-offs and Shape value are kept; only the filters' states are cleared.
    oversampler.reset();
    bandHighPass.reset();
    bandLowPass.reset();
    shapeFilter.reset();
}

void SynthEngine::setClickSample(ClickSamplePtr click) { currentClick = std::move(click); }

ClickSamplePtr SynthEngine::swapClickSample(ClickSamplePtr click) noexcept
{
    std::swap(currentClick, click);
    return click;
}

void SynthEngine::render(juce::AudioBuffer<float>& out, const juce::MidiBuffer& midi,
                         const ParameterSnapshot& params, const EnvelopeSet& envelopes)
{
    // The whole block is one section that is both first and last, so every event in it plays.
    renderSection(out, 0, out.getNumSamples(), midi, nullptr, true, true, params, envelopes);
}

void SynthEngine::handleEvent(const juce::MidiMessageMetadata& event, int startSample, int numSamples,
                              bool firstSection, bool lastSection, int& renderedTo,
                              const ParameterSnapshot& params, const EnvelopeSet& envelopes)
{
    const int relative = event.samplePosition - startSample;
    // Only the first section plays early events, at its start; only the last plays late ones, at
    // its end. With 64 samples and an event at 70, a last section starts the note at 64 and
    // renders none of it.
    if ((relative < 0 && !firstSection) || (relative >= numSamples && !lastSection))
        return;
    const int pos = juce::jlimit(0, numSamples, relative);
    // Samples before the event belong to the old voice, so they are rendered before the event
    // changes it.
    if (pos > renderedTo)
    {
        if (active)
            renderVoice(workBuffer.getWritePointer(0) + renderedTo, pos - renderedTo, params, envelopes);
        renderedTo = pos;
    }

    if (!isSoundingNoteOn(event))
        return;
    // Done before startNote resets the voice, while the old voice's samples are still in the work
    // buffer and ring.
    if (active)
        fadeOutBeforeRetrigger(pos);
    startNote(pos, event.data[1], event.data[2], params);
    if (noteOnCount < maxRememberedNoteOns)
        noteOnPositions[(size_t) noteOnCount++] = pos;
}

void SynthEngine::renderSection(juce::AudioBuffer<float>& out, int startSample, int numSamples,
                                const juce::MidiBuffer& midi, const juce::MidiBuffer* moreMidi,
                                bool firstSection, bool lastSection, const ParameterSnapshot& params,
                                const EnvelopeSet& envelopes)
{
    if (declickRing.empty())
        return; // not prepared: nothing to render into

    // Samples past the prepared maximum are not written, so out keeps whatever it held there.
    const int n = juce::jlimit(0, workBuffer.getNumSamples(), numSamples);
    updateShapeFilter(params);
    if (silenceShortcut && isSettledSilence(midi, moreMidi, params))
    {
        renderSettledSilence(out, startSample, n, params, envelopes);
        return;
    }

    auto* work = workBuffer.getWritePointer(0);
    std::fill(work, work + n, 0.0f);
    // Resets the record of this section's note-on positions.
    noteOnCount = 0;
    int renderedTo = 0;

    auto a = midi.cbegin();
    const auto aEnd = midi.cend();
    auto b = moreMidi != nullptr ? moreMidi->cbegin() : aEnd;
    const auto bEnd = moreMidi != nullptr ? moreMidi->cend() : aEnd;
    while (a != aEnd || b != bEnd)
    {
        // Uses <=, so at equal positions the first buffer's event goes first.
        const bool takeFirst = b == bEnd || (a != aEnd && (*a).samplePosition <= (*b).samplePosition);
        auto& it = takeFirst ? a : b;
        handleEvent(*it, startSample, n, firstSection, lastSection, renderedTo, params, envelopes);
        ++it;
    }

    // Renders the stretch after the last event.
    if (renderedTo < n && active)
        renderVoice(work + renderedTo, n - renderedTo, params, envelopes);

    if (params.distType > 0 || shapeActive)
        processSpans(n, params, envelopes);

    const float gain = gainFromDb(params.outGain);
    juce::FloatVectorOperations::multiply(work, gain, n);

    // Keeps the section clock in step with the samples produced.
    blockStartTime += n / sampleRate;

    // Each swap outputs the sample written declickLength samples ago and stores the new one. This
    // delay lets fadeOutBeforeRetrigger still reach samples that earlier sections have already
    // produced.
    for (int i = 0; i < n; ++i)
    {
        std::swap(work[i], declickRing[(size_t) ringWritePos]);
        ringWritePos = (ringWritePos + 1) % declickLength;
    }

    // The mono work buffer goes unchanged to every channel.
    if (n > 0)
        for (int ch = 0; ch < out.getNumChannels(); ++ch)
            out.copyFrom(ch, startSample, workBuffer, 0, 0, n);
}

bool SynthEngine::isSettledSilence(const juce::MidiBuffer& midi, const juce::MidiBuffer* moreMidi,
                                   const ParameterSnapshot& params) const
{
    if (holdsSoundingNoteOn(&midi) || holdsSoundingNoteOn(moreMidi))
        return false;
    // An active voice still producing sound needs the full path.
    if (active && !voiceIsPastItsSound(params))
        return false;
    // The ring's samples leave as they are: each must be a positive zero.
    const auto positiveZero = [](float v) { return v == 0.0f && !std::signbit(v); };
    return std::all_of(declickRing.begin(), declickRing.end(), positiveZero)
           && distortionStageIsSettled(params);
}

bool SynthEngine::voiceIsPastItsSound(const ParameterSnapshot& params) const
{
    // Past its body, with the click layer off but its click not played out, a voice renders
    // nothing and only counts its time: the stop rule waits for a click that never moves on.
    const float lengthSeconds = kickLengthSeconds(params);
    const auto tn = (float) (noteTime / lengthSeconds);
    // Once the click has played out as well, this returns false, and the full path's renderVoice
    // then sets the voice inactive.
    return tn >= 1.0f && clickPos < clickEnd && !(levelFromDb(params.clickOn, params.clickGain) > 0.0f);
}

void SynthEngine::renderSettledSilence(juce::AudioBuffer<float>& out, int startSample, int numSamples,
                                       const ParameterSnapshot& params, const EnvelopeSet& envelopes)
{
    // Everything the full path would change, changed the same way; the output is positive zeros.
    noteOnCount = 0;
    if (active && numSamples > 0)
    {
        // Steps noteTime one sample at a time, as renderVoice does, so its rounding matches the
        // full path exactly.
        updateClickFilters(params);
        for (int i = 0; i < numSamples; ++i)
            noteTime += 1.0 / sampleRate;
    }

    if (params.distType > 0 || shapeActive)
    {
        // The stage's states are zeros and its input is too; a few samples leave them, and the
        // band edges, where the whole section would.
        const int settling = std::min(numSamples, stageSettlingSamples);
        if (settling > 0)
        {
            std::fill(workBuffer.getWritePointer(0), workBuffer.getWritePointer(0) + settling, 0.0f);
            processBandDistortion(0, settling, params, envelopes);
        }
    }

    blockStartTime += numSamples / sampleRate;
    // The ring holds only positive zeros, so moving the position without swapping leaves it as the
    // full path would.
    ringWritePos = (ringWritePos + numSamples) % declickLength;
    for (int ch = 0; ch < out.getNumChannels(); ++ch)
        juce::FloatVectorOperations::clear(out.getWritePointer(ch, startSample), numSamples);
    ++silentSectionsSkipped;
}

void SynthEngine::startNote(int pos, int note, int velocityByte, const ParameterSnapshot& params)
{
    // Block time zero lands on the note-on: pos 100 at 48 kHz gives -0.00208 s.
    blockStartTime = -pos / sampleRate;
    active = true;
    noteTime = 0.0;
    phase = params.oscPhase;
    noteNumber = note;
    // Maps the byte onto 0..1 by dividing by 127: 127 gives 1.0, 64 gives about 0.504.
    noteVelocity = (float) velocityByte * 0.007874016f;

    clickHighPass.reset();
    clickLowPass.reset();
    noiseRandom.setSeed(noiseSeed);

    const int clickSamples = clickFrames(currentClick.get());
    if (clickSamples > 0)
    {
        // clickStart picks the start frame, and clickLength is a fraction of what remains: with
        // 1000 frames, start 0.2 and length 0.5, it plays from 200 to 600.
        clickPos = (double) params.clickStart * clickSamples;
        clickEnd = clickPos + (clickSamples - clickPos) * (double) params.clickLength;
    }
    else
    {
        clickPos = 0.0;
        // No sample: a noise burst of noiseBurstSeconds.
        clickEnd = noiseBurstSeconds * sampleRate;
    }
}

void SynthEngine::fadeOutBeforeRetrigger(int pos)
{
    const int length = declickLength;
    auto* work = workBuffer.getWritePointer(0);
    for (int i = 1; i <= length; ++i)
    {
        // Rises from 0 at i = 1 to 1 at i = length, so the sample just before the note-on is
        // silenced and the one length back is untouched.
        const float gain = 0.5f - 0.5f * std::cos(juce::MathConstants<float>::pi * (float) (i - 1)
                                                  / (float) (length - 1));
        const int index = pos - i;
        if (index >= 0)
        {
            work[index] *= gain;
        }
        else
        {
            // Rendered in earlier blocks but still inside the delay ring.
            int slot = (index + ringWritePos) % length;
            if (slot < 0)
                slot += length;
            declickRing[(size_t) slot] *= gain;
        }
    }
}

void SynthEngine::updateClickFilters(const ParameterSnapshot& params)
{
    const auto limit = (float) nyquistGuard(sampleRate);
    if (params.clickHP != lastClickHP)
    {
        // Cut-offs are held to 20 Hz..nyquistGuard: at 44.1 kHz, 19845 Hz.
        clickHighPass.setCutoffFrequency(params.clickHP < 20.0f ? 20.0f : std::min(limit, params.clickHP));
        lastClickHP = params.clickHP;
    }
    if (params.clickLP != lastClickLP)
    {
        clickLowPass.setCutoffFrequency(params.clickLP < 20.0f ? 20.0f : std::min(limit, params.clickLP));
        lastClickLP = params.clickLP;
    }
}

void SynthEngine::renderVoice(float* out, int count, const ParameterSnapshot& params,
                              const EnvelopeSet& envelopes)
{
    const float lengthSeconds = kickLengthSeconds(params);
    const int keyOffset = params.keytrack ? noteNumber - baseNote : 0;
    const float transpose = std::pow(2.0f, ((float) keyOffset + params.pitchOffset) / 12.0f);
    const float oscLevel = levelFromDb(params.oscOn, params.oscGain);
    const float clickLevel = levelFromDb(params.clickOn, params.clickGain);
    updateClickFilters(params);

    const ClickSample* click = currentClick.get();
    const int clickSamples = clickFrames(click);
    // Interpolation needs a next frame, so a one-frame click plays as noise.
    const bool playSample = clickSamples > 1;
    const float* clickData = playSample ? click->buffer.getReadPointer(0) : nullptr;
    // 12 semitones up with a 44.1 kHz click at 48 kHz gives 2 × 0.91875 = 1.8375 frames per
    // sample.
    const double clickStep = playSample ? std::pow(2.0, params.clickPitch / 12.0) * (click->sampleRate / sampleRate)
                                        : 1.0;
    // velocity 0 ignores the note's velocity; with noteVelocity 0.5 and velocity 0.5 the factor is
    // 0.75.
    const float velocityFactor = 1.0f - (1.0f - noteVelocity) * params.velocity;
    // Dividing by tanh(drive) brings a full-scale input back to exactly 1.
    const float driveNormaliser = params.oscDrive > 0.0f ? std::tanh(1.0f + 12.0f * params.oscDrive) : 1.0f;
    const double maxFrequency = nyquistGuard(sampleRate);
    // A cut-off at or near the end of its range bypasses the filter entirely.
    const bool clickHighPassOn = params.clickHP > 21.0f;
    const bool clickLowPassOn = params.clickLP < 19900.0f;

    EnvelopeReader pitch(envelopes.pitch), amp(envelopes.amp), clickAmp(envelopes.clickAmp),
        harm(envelopes.harm);
    // A cursor into the lock segments that only moves forward within this call.
    size_t lockSegment = 0;

    for (int i = 0; i < count; ++i)
    {
        const auto tn = (float) (noteTime / lengthSeconds);
        // Once body and click are both done, the voice stops and the remaining samples stay as
        // they were.
        if (tn >= 1.0f && clickPos >= clickEnd)
        {
            active = false;
            return;
        }

        float body = 0.0f;
        if (tn < 1.0f)
        {
            const float lockRate = phaseLockRateAt(envelopes.phaseLocks, tn, lockSegment);
            const float f = (pitch.read(tn) + lockRate) * transpose;
            // Clamped between 1 Hz and nyquistGuard.
            const double frequency = f < 1.0f ? 1.0 : std::min(maxFrequency, (double) f);
            body = oscillatorSample(frequency, harm.read(tn), params, driveNormaliser) * amp.read(tn) * oscLevel;
        }

        float clickValue = 0.0f;
        if (clickLevel > 0.0f && clickEnd > clickPos)
        {
            float s = 0.0f;
            if (playSample)
            {
                // The click may have been replaced by a shorter one since the note-on: it ends
                // where the installed sample ends.
                if (!(clickPos < (double) clickSamples))
                {
                    clickPos = clickEnd;
                }
                else
                {
                    const auto j = (int) clickPos;
                    const float a = clickData[j];
                    const float b = clickData[std::min(j + 1, clickSamples - 1)];
                    // Linear interpolation; the last frame pairs with itself.
                    s = a + (b - a) * (float) (clickPos - j);
                    clickPos += clickStep;
                }
            }
            else
            {
                const float r = noiseRandom.nextFloat();
                // The fade squared gives a quadratic decay towards clickEnd.
                const auto fade = (float) (1.0 - clickPos / clickEnd);
                s = (2.0f * r - 1.0f) * fade * fade;
                clickPos += 1.0;
            }
            if (clickHighPassOn)
                s = clickHighPass.processSample(0, s);
            if (clickLowPassOn)
                s = clickLowPass.processSample(0, s);
            // After the body ends, the click keeps the click envelope's value at its end.
            clickValue = clickAmp.read(std::min(tn, 1.0f)) * s * clickLevel;
        }

        out[i] += (body + clickValue) * velocityFactor;
        noteTime += 1.0 / sampleRate;
    }
}

float SynthEngine::oscillatorSample(double frequency, float harmonicsAmount, const ParameterSnapshot& params,
                                    float driveNormaliser)
{
    float y = std::sin((float) phase * twoPi);
    if (harmonicsAmount > 0.0f)
    {
        const float levels[] = { params.oscH2, params.oscH3, params.oscH4 };
        float sum = 0.0f;
        for (int k = 2; k <= 4; ++k)
        {
            const float level = levels[k - 2];
            // Harmonics at or above Nyquist are left out.
            if (level > 0.0f && k * frequency < sampleRate / 2.0)
            {
                const double harmonicPhase = k * phase;
                // The harmonic's phase is wrapped while still a double, so the float sine gets a
                // small argument.
                sum += level * std::sin((float) (harmonicPhase - std::floor(harmonicPhase)) * twoPi);
            }
        }
        y += harmonicsAmount * harmonicsMix * sum;
    }
    if (params.oscDrive > 0.0f)
    {
        const float drive = 1.0f + 12.0f * params.oscDrive;
        y = std::tanh(drive * y) / driveNormaliser;
    }
    phase += frequency / sampleRate;
    // Keeps phase in [0, 1).
    phase -= std::floor(phase);
    return y;
}

void SynthEngine::renderNote(juce::AudioBuffer<float>& out, float velocity, const ParameterSnapshot& params,
                             const EnvelopeSet& envelopes)
{
    juce::ScopedNoDenormals noDenormals;
    reset();

    // Kick length plus 50 ms: 600 ms at 48 kHz gives 31200 samples; the declick delay is added on
    // top.
    const auto n = (int) ((params.length * 0.001 + 0.05) * sampleRate);
    const int total = n + declickLength;
    juce::AudioBuffer<float> temp(1, std::max(total, 0));
    temp.clear();

    juce::MidiBuffer midi;
    midi.addEvent(juce::MidiMessage::noteOn(1, baseNote, velocity), 0);

    // render writes at most the prepared maximum, so the note is produced in chunks of that size.
    const int piece = std::max(getMaxBlockSize(), 1);
    for (int start = 0; start < total; start += piece)
    {
        float* channel = temp.getWritePointer(0, start);
        // A view onto temp; render writes straight into it.
        juce::AudioBuffer<float> view(&channel, 1, std::min(piece, total - start));
        render(view, midi, params, envelopes);
        // Only the first chunk carries the note-on.
        midi.clear();
    }

    out.setSize(1, std::max(n, 0));
    // Skips the first declickLength samples, which are the ring's delay, so the output starts at
    // the note-on.
    if (n > 0)
        out.copyFrom(0, 0, temp, 0, declickLength, n);

    // Leaves the engine idle and cleared for live use.
    reset();
}
