/*
 * Band-limited distortion and tone shaping for the synth engine, run at the oversampled rate.
 * processSpans cuts each block at the note-on positions and clears the distortion state between
 * the pieces. processBandDistortion upsamples one piece, band-filters and shapes each sample,
 * mixes it by the dist curve, runs the shape filter, then downsamples back into workBuffer.
 * shapeActive and the shape filter's coefficients come from updateShapeFilter.
 */
#include "engine/dsp/SynthEngine.h"

#include <algorithm>
#include <cmath>

namespace
{
constexpr float shapePeakFrequency = 5000.0f;
constexpr float shapePeakQ = 0.6f;
constexpr float shapePeakMaxDb = 18.0f;
constexpr float shapeShelfFrequency = 10000.0f;
constexpr float shapeShelfMaxCutDb = -16.0f;
constexpr float shapeShelfSlope = 0.7f;
constexpr float shapeExponent = 1.3f;
constexpr float gainFloor = 1.0e-15f;

// Band edges at the ends of their ranges are not applied.
bool bandHighPassOn(const ParameterSnapshot& params) { return params.distHP > 21.0f; }
bool bandLowPassOn(const ParameterSnapshot& params) { return params.distLP < 19900.0f; }

std::array<float, 6> highShelfCoefficients(double sampleRate, float frequency, float gainDb, float slope)
{
    // aq is the square root of the linear gain. q follows the shelf-slope relation; for −16 dB and
    // slope 0.7, aq ≈ 0.398 and q ≈ 0.555. A slope of 1 gives q ≈ 0.707.
    const float aq = std::pow(10.0f, gainDb / 40.0f);
    // The floor keeps the linear gain positive, even when a very large cut underflows it.
    const float g = std::max(std::pow(10.0f, gainDb / 20.0f), gainFloor);
    const float q = 1.0f / std::sqrt((aq + 1.0f / aq) * (1.0f / slope - 1.0f) + 2.0f);
    return juce::dsp::IIR::ArrayCoefficients<float>::makeHighShelf(sampleRate, frequency, q, g);
}
} // namespace

// k runs from 1 at amount 0 to 41 at amount 1, and foldGain runs from 1 to 7.
BandShaper::BandShaper(int shaperType, float amount)
    : type(shaperType),
      k(40.0f * amount * amount + 1.0f),
      foldGain(1.0f + 6.0f * amount)
{
    switch (type)
    {
        // Each divisor is computed from k held at 4 (Soft) or 3 (Hard, Tube). Fold and unknown
        // types never use the divisor.
        case (int) DistortionType::Soft: normaliser = std::tanh(std::min(k, 4.0f)); break;
        case (int) DistortionType::Hard: normaliser = std::min(k, 3.0f); break;
        case (int) DistortionType::Tube: normaliser = 1.0f - std::exp(-std::min(k, 3.0f)); break;
        default: normaliser = 1.0f; break;
    }
}

float BandShaper::operator()(float x) const
{
    switch (type)
    {
        case (int) DistortionType::Soft:
            return std::tanh(k * x) / normaliser;
        case (int) DistortionType::Hard:
            return std::clamp(k * x, -1.0f, 1.0f) / normaliser;
        case (int) DistortionType::Tube:
        {
            const float y = k * x;
            // The curve is asymmetric: positive inputs approach 1 at rate 1, and negative inputs
            // approach −1 more slowly, at rate 0.7.
            const float shaped = y >= 0.0f ? 1.0f - std::exp(-y) : std::exp(0.7f * y) - 1.0f;
            return shaped / normaliser;
        }
        case (int) DistortionType::Fold:
        {
            // A triangle of the input: rises from -1 to 1 and falls back every 4 units.
            float h = std::fmod(foldGain * x + 1.0f, 4.0f);
            if (h < 0.0f)
                h += 4.0f;
            return h < 2.0f ? h - 1.0f : 3.0f - h;
        }
        default:
            return x;
    }
}

float distortSample(float x, int type, float amount)
{
    // A new shaper is built on every call. processBandDistortion instead builds one per span and
    // reuses it for every sample.
    return BandShaper(type, amount)(x);
}

juce::dsp::IIR::Coefficients<float>::Ptr makeHighShelf(double sampleRate, float frequency, float gainDb,
                                                       float slope)
{
    return new juce::dsp::IIR::Coefficients<float>(highShelfCoefficients(sampleRate, frequency, gainDb, slope));
}

void SynthEngine::updateShapeFilter(const ParameterSnapshot& params)
{
    const float s = std::clamp(params.eqShape, -1.0f, 1.0f);
    // Shapes within ±0.001 leave the filter off. An unchanged shape skips the redesign and keeps
    // the current coefficients.
    shapeActive = std::abs(s) > 0.001f;
    if (!shapeActive || s == lastShape)
        return;
    lastShape = s;
    // The design uses twice the engine rate, because the filter runs inside the oversampled
    // section.
    const auto fs = (double) (float) (2.0 * sampleRate);

    std::array<float, 6> design;
    if (s > 0.0f)
    {
        // Example: s = 1 gives an 18 dB peak at 5 kHz, while s = 0.5 gives 18 × 0.5^1.3 ≈ 7.3 dB.
        const float db = shapePeakMaxDb * std::pow(s, shapeExponent);
        const float g = std::max(std::pow(10.0f, db / 20.0f), gainFloor);
        design = juce::dsp::IIR::ArrayCoefficients<float>::makePeakFilter(fs, shapePeakFrequency, shapePeakQ, g);
    }
    else
    {
        // s = −1 gives the full −16 dB shelf at 10 kHz; smaller cuts follow the same 1.3 exponent.
        const float db = shapeShelfMaxCutDb * std::pow(-s, shapeExponent);
        design = highShelfCoefficients(fs, shapeShelfFrequency, db, shapeShelfSlope);
    }

    // The filter's state carries over.
    shapeFilter.setCoefficients(design);
}

bool SynthEngine::distortionStageIsSettled(const ParameterSnapshot& params) const
{
    // Filters that the stage would not run keep their state either way.
    if (!(params.distType > 0 || shapeActive))
        return true;
    if (!oversampler.isSettled())
        return false;
    // Band filters are checked only when they are enabled, since a disabled filter is not run.
    if (params.distType > 0 && ((bandHighPassOn(params) && !bandHighPass.isSettled())
                                || (bandLowPassOn(params) && !bandLowPass.isSettled())))
        return false;
    return !shapeActive || shapeFilter.isSettled();
}

void SynthEngine::processSpans(int numSamples, const ParameterSnapshot& params, const EnvelopeSet& envelopes)
{
    // Every note-on starts a span with cleared states, so the faded tail and the new kick share no
    // filter memory.
    int done = 0;
    for (int i = 0; i < noteOnCount; ++i)
    {
        // A note-on at the current position, such as 0 or a repeated position, yields no empty
        // span; only the state reset runs.
        const int p = noteOnPositions[(size_t) i];
        if (p > done)
            processBandDistortion(done, p, params, envelopes);
        done = p;
        resetDistortionState();
    }
    if (done < numSamples)
        processBandDistortion(done, numSamples, params, envelopes);
}

void SynthEngine::processBandDistortion(int start, int end, const ParameterSnapshot& params,
                                        const EnvelopeSet& envelopes)
{
    // Edges are capped at 0.9 of the engine rate and raised to at least 10 Hz.
    const auto edgeLimit = (float) (0.9 * sampleRate); // 0.45 of the doubled rate
    // Cut-offs are set again only when their parameter changes.
    if (params.distHP != lastDistHP)
    {
        bandHighPass.setCutoffFrequency(params.distHP < 10.0f ? 10.0f : std::min(edgeLimit, params.distHP));
        lastDistHP = params.distHP;
    }
    if (params.distLP != lastDistLP)
    {
        bandLowPass.setCutoffFrequency(params.distLP < 10.0f ? 10.0f : std::min(edgeLimit, params.distLP));
        lastDistLP = params.distLP;
    }

    const bool highPassOn = bandHighPassOn(params);
    const bool lowPassOn = bandLowPassOn(params);
    const float gain = gainFromDb(params.distGain);
    const double lengthSeconds = kickLengthSeconds(params);
    const bool distort = params.distType > 0;
    const BandShaper shaper(params.distType, params.distAmt);

    juce::dsp::AudioBlock<float> span = juce::dsp::AudioBlock<float>(workBuffer).getSubBlock(
        (size_t) start, (size_t) (end - start));
    auto up = oversampler.processSamplesUp(span);
    const auto m = (int) up.getNumSamples();
    // The ratio maps an oversampled index back to engine samples: at 2× oversampling, j = 10 lies
    // 5 samples after start. The max keeps an empty span from dividing by zero.
    const double ratio = m / (double) std::max(end - start, 1);
    auto* x = up.getChannelPointer(0);
    EnvelopeReader mixCurve(envelopes.dist);
    float constantMix = 0.0f;
    const bool mixIsConstant = envelopes.dist.isConstant(constantMix);

    for (int j = 0; j < m; ++j)
    {
        float value = x[j];
        if (distort)
        {
            float mix = constantMix;
            if (!mixIsConstant)
            {
                // The time since the kick began is counted from blockStartTime, then normalised to
                // the kick length and clamped to [0, 1].
                const double seconds = (j / ratio + start) / sampleRate + blockStartTime;
                mix = mixCurve.read(std::clamp((float) (seconds / lengthSeconds), 0.0f, 1.0f));
            }
            float band = value;
            if (highPassOn)
                band = bandHighPass.processSample(band);
            if (lowPassOn)
                band = bandLowPass.processSample(band);
            // Only the filtered band is replaced. Mix 0 leaves the sample dry, and mix 1 swaps the
            // band for its gained, shaped version while the rest of the spectrum stays.
            value += (gain * shaper(band) - band) * mix;
        }
        if (shapeActive)
            value = shapeFilter.processSample(value);
        x[j] = value;
    }
    // Tails that have rung down to nothing end here instead of hanging on tiny values for ever.
    bandHighPass.clearTinyState();
    bandLowPass.clearTinyState();
    shapeFilter.clearTinyState();

    // Downsampling writes the processed samples back over this span of workBuffer.
    oversampler.processSamplesDown(span);
}
