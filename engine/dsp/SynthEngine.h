#pragma once

#include "engine/dsp/ClickSample.h"
#include "engine/dsp/DistortionFilters.h"
#include "engine/dsp/Envelope.h"
#include "engine/dsp/Parameters.h"

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_dsp/juce_dsp.h>

#include <array>

// MIDI note at which key tracking transposes by nothing, and on which previews play.
inline constexpr int baseNote = 36;

// The shaper of one band sample for the given distortion type and amount 0..1.
float distortSample(float x, int type, float amount);

// distortSample with its per-amount constants worked out once, for a span of samples.
class BandShaper
{
public:
    BandShaper(int shaperType, float amount);
    float operator()(float x) const;

private:
    int type;
    float k, foldGain, normaliser = 1.0f;
};

// A second-order high shelf described by its shelf slope (the cookbook's S).
juce::dsp::IIR::Coefficients<float>::Ptr makeHighShelf(double sampleRate, float frequency, float gainDb,
                                                       float slope);

// The monophonic kick voice and its signal chain. Used by one thread at a time and takes no locks;
// render allocates nothing.
class SynthEngine
{
public:
    SynthEngine();

    void prepare(double newSampleRate, int maxBlockSize);
    void reset();

    // Takes over the pointer; the click it replaces is freed here when this was its last holder.
    void setClickSample(ClickSamplePtr click);
    // Takes over the pointer and hands back the one it replaces, so that the caller chooses the
    // thread that frees it. Allocates and frees nothing.
    ClickSamplePtr swapClickSample(ClickSamplePtr click) noexcept;
    const ClickSample* getClickSample() const noexcept { return currentClick.get(); }

    // Renders out.getNumSamples() samples (at most the prepared maximum) into every channel of out.
    // Runs on the audio thread for the live engine: allocates nothing, takes no lock, touches no
    // file. An engine not yet prepared renders nothing.
    void render(juce::AudioBuffer<float>& out, const juce::MidiBuffer& midi, const ParameterSnapshot& params,
                const EnvelopeSet& envelopes);

    // Renders samples [startSample, startSample + numSamples) of out, taking the events of both MIDI
    // buffers that fall there, merged in time order (the first buffer's events first at equal
    // positions). Events before the first section or after the last one play at its edge. Lets a
    // caller render a long block in pieces, and add queued notes without copying MIDI buffers.
    void renderSection(juce::AudioBuffer<float>& out, int startSample, int numSamples,
                       const juce::MidiBuffer& midi, const juce::MidiBuffer* moreMidi, bool firstSection,
                       bool lastSection, const ParameterSnapshot& params, const EnvelopeSet& envelopes);

    // One note-on of note 36 rendered from the note-on on, the de-click delay dropped: the kick
    // length plus 50 ms. Resets the engine before and after.
    void renderNote(juce::AudioBuffer<float>& out, float velocity, const ParameterSnapshot& params,
                    const EnvelopeSet& envelopes);

    double getSampleRate() const { return sampleRate; }
    int getDeclickLength() const { return declickLength; }
    int getMaxBlockSize() const { return workBuffer.getNumSamples(); }
    bool isActive() const { return active; }

    // Sections whose output is known to be silence, with every filter that would run on it holding
    // nothing, skip the distortion stage, the gain and the ring: they only keep the clocks going.
    // Turning this off renders every section in full, so that tests can compare the two.
    void setSilenceShortcut(bool enabled) { silenceShortcut = enabled; }
    // Sections rendered by the shortcut since construction.
    int64_t getSilentSectionsSkipped() const { return silentSectionsSkipped; }

private:
    void handleEvent(const juce::MidiMessageMetadata& event, int startSample, int numSamples, bool firstSection,
                     bool lastSection, int& renderedTo, const ParameterSnapshot& params,
                     const EnvelopeSet& envelopes);
    void startNote(int pos, int note, int velocityByte, const ParameterSnapshot& params);
    void fadeOutBeforeRetrigger(int pos);
    void renderVoice(float* out, int count, const ParameterSnapshot& params, const EnvelopeSet& envelopes);
    // driveNormaliser: tanh of the drive gain, the same for the whole call of renderVoice.
    float oscillatorSample(double frequency, float harmonicsAmount, const ParameterSnapshot& params,
                           float driveNormaliser);
    void updateShapeFilter(const ParameterSnapshot& params);
    void processSpans(int numSamples, const ParameterSnapshot& params, const EnvelopeSet& envelopes);
    void processBandDistortion(int start, int end, const ParameterSnapshot& params, const EnvelopeSet& envelopes);
    void updateClickFilters(const ParameterSnapshot& params);
    void resetDistortionState();
    bool isSettledSilence(const juce::MidiBuffer& midi, const juce::MidiBuffer* moreMidi,
                          const ParameterSnapshot& params) const;
    bool voiceIsPastItsSound(const ParameterSnapshot& params) const;
    bool distortionStageIsSettled(const ParameterSnapshot& params) const;
    void renderSettledSilence(juce::AudioBuffer<float>& out, int startSample, int numSamples,
                              const ParameterSnapshot& params, const EnvelopeSet& envelopes);

    double sampleRate = 44100.0;
    bool active = false;
    double noteTime = 0.0;
    double phase = 0.0;
    float noteVelocity = 1.0f;
    int32_t noteNumber = baseNote;
    double clickPos = 0.0;
    double clickEnd = 0.0;
    juce::Random noiseRandom;
    juce::dsp::StateVariableTPTFilter<float> clickHighPass;
    juce::dsp::StateVariableTPTFilter<float> clickLowPass;
    float lastClickHP = -1.0f;
    float lastClickLP = -1.0f;
    ClickSamplePtr currentClick;
    juce::AudioBuffer<float> workBuffer;
    HalfBandOversampler oversampler;
    TptFilter bandHighPass;
    TptFilter bandLowPass;
    float lastDistHP = -1.0f;
    float lastDistLP = -1.0f;
    double blockStartTime = 1.0e9;
    int32_t declickLength = 64;
    std::array<int32_t, 8> noteOnPositions {};
    int32_t noteOnCount = 0;
    std::vector<float> declickRing;
    int32_t ringWritePos = 0;
    Biquad shapeFilter;
    // Outside the Shape range -1..1: a full cut of -1 must still get its design after prepare.
    static constexpr float noShapeDesigned = -2.0f;
    float lastShape = noShapeDesigned;
    bool shapeActive = false;
    bool silenceShortcut = true;
    int64_t silentSectionsSkipped = 0;
};
