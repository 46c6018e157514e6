#pragma once

#include "engine/dsp/ClickSample.h"
#include "engine/dsp/Envelope.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

// Turns a mono recording of a kick into what the synthesiser needs to play it again: a length,
// pitch and amplitude curves for the sine body, the body's start phase, and a "top" signal for the
// click layer. Pure functions of their arguments; they run on the message thread.

// What becomes of the part of the recording the body does not explain.
enum class TopMode : int32_t
{
    residual = 0, // the normalised input minus the resynthesised body
    highPass = 1, // the normalised input high-passed at the split frequency (also any unknown value)
    none = 2      // no top
};

struct AnalysisOptions
{
    float splitHz = 600.0f;  // between body and top
    int32_t topMode = 0;     // a TopMode value
    float maxSeconds = 3.0f; // longest span analysed, counted from the onset
};

struct KickAnalysis
{
    bool ok = false;
    juce::String error; // empty on success
    Envelope pitch{ EnvelopeKind::pitch, {} };
    Envelope amp{ EnvelopeKind::amp, {} };
    float lengthMs = 0.0f;        // not clamped to the length parameter's range
    float startPhase = 0.0f;      // cycles, 0 <= x < 1
    juce::AudioBuffer<float> top; // one channel from the pre-rolled onset; empty for TopMode::none
    double topSampleRate = 44100.0;
};

// The text for audio that cannot be read as a kick at all: also what the import says when the
// file itself cannot be read.
inline const char* const unreadableAudioMessage = "Kan bestand niet lezen";

// Lowest sample rate analysed: the 60 Hz body filter must stay at or below 0.4 of the rate, as
// every other cut-off does. Lower (or non-finite) rates would make the filter unstable.
inline constexpr double minAnalysisSampleRate = 150.0;

// Analyses channel 0 of mono (at most 4 seconds, the caller's limit) and fills out; success is
// out.ok, a failure names itself in out.error.
void analyseKick(KickAnalysis& out, const juce::AudioBuffer<float>& mono, double sampleRate,
                 const AnalysisOptions& options);

// Fourth-order Butterworth run forwards and backwards: zero phase, -6 dB at the cut-off. Filters n
// samples in place; false (data untouched) when the cut-off is not strictly between 0 and half
// the rate, where the design would be unstable.
bool butterworthZeroPhase(float* data, int n, double sampleRate, float cutoff, bool highPass);

using CurvePoints = std::vector<std::pair<float, float>>; // (x, y)

// Sets the retain flag of every point strictly between start and end that the line simplified to
// within tolerance needs.
void douglasPeucker(const CurvePoints& points, int start, int end, float tolerance,
                    std::vector<uint8_t>& retain);

// A subsequence of points with at most maxPoints entries, the tolerance growing by 1.6 per try
// (12 tries); only the two end points when no try fits.
CurvePoints simplifyToMaxPoints(const CurvePoints& points, float tolerance, int maxPoints);

// The curves an import installs from a successful analysis: its pitch and amp curves, a click
// level held at 1, dist flat 1 and harm flat 0, with no phase-lock segments yet.
EnvelopeSet makeImportedEnvelopes(const KickAnalysis& analysis);

// The analysis's top as a click sample named "<name> (top)".
std::shared_ptr<ClickSample> makeTopClick(const KickAnalysis& analysis, const juce::String& kickName);
