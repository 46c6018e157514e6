#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <cmath>
#include <vector>

// Kicks with known answers for the analysis and import tests and the benchmarks: a sine body
// whose frequency falls exponentially from startHz to endHz and whose level decays exponentially,
// after a stretch of silence, with a short high click on top.
namespace synthetic_kick
{
struct Recipe
{
    double sampleRate = 44100.0;
    double seconds = 1.0; // whole recording
    double leadIn = 0.01; // silence before the kick
    double startHz = 160.0;
    double endHz = 50.0;
    double sweepSeconds = 0.04; // time constant of the pitch fall
    double decaySeconds = 0.1;  // time constant of the level; 0 holds the level (a steady tone)
    double level = 0.8;
    double clickLevel = 0.3;     // 0: no click
    double clickSeconds = 0.001; // time constant of the click's decay
    double startCycles = 0.5;    // the body's phase at its start: by default it starts falling, so its
                                 // first upward zero crossing lies half a cycle in, clear of the onset
};

// Cycles the body has advanced t seconds after it began.
inline double bodyPhase(const Recipe& r, double t)
{
    return r.endHz * t + (r.startHz - r.endHz) * r.sweepSeconds * (1.0 - std::exp(-t / r.sweepSeconds));
}

inline double bodyFrequency(const Recipe& r, double t)
{
    return r.endHz + (r.startHz - r.endHz) * std::exp(-t / r.sweepSeconds);
}

inline double bodyLevel(const Recipe& r, double t)
{
    return r.decaySeconds > 0.0 ? r.level * std::exp(-t / r.decaySeconds) : r.level;
}

inline double body(const Recipe& r, double t)
{
    return bodyLevel(r, t) *
           std::sin(2.0 * juce::MathConstants<double>::pi * (r.startCycles + bodyPhase(r, t)));
}

// Two decaying partials far above any split frequency the tests use.
inline double click(const Recipe& r, double t)
{
    if (r.clickLevel <= 0.0)
        return 0.0;
    const double twoPi = 2.0 * juce::MathConstants<double>::pi;
    return r.clickLevel * std::exp(-t / r.clickSeconds) *
           (std::sin(twoPi * 5300.0 * t) + 0.5 * std::sin(twoPi * 8100.0 * t));
}

inline std::vector<float> render(const Recipe& r)
{
    std::vector<float> out((size_t) std::llround(r.seconds * r.sampleRate));
    for (size_t i = 0; i < out.size(); ++i)
    {
        const double t = (double) i / r.sampleRate - r.leadIn;
        out[i] = t < 0.0 ? 0.0f : (float) (body(r, t) + click(r, t));
    }
    return out;
}

inline juce::AudioBuffer<float> toBuffer(const std::vector<float>& samples)
{
    juce::AudioBuffer<float> buffer(1, (int) samples.size());
    std::copy(samples.begin(), samples.end(), buffer.getWritePointer(0));
    return buffer;
}

// Seconds from the start of the recording of the body's n-th upward zero crossing (n from 0),
// found by bisection.
inline double crossingTime(const Recipe& r, int n)
{
    const double target = std::floor(r.startCycles) + 1.0 + n - r.startCycles;
    double lo = 0.0, hi = r.seconds;
    for (int step = 0; step < 100; ++step)
    {
        const double mid = 0.5 * (lo + hi);
        (bodyPhase(r, mid) < target ? lo : hi) = mid;
    }
    return r.leadIn + 0.5 * (lo + hi);
}
} // namespace synthetic_kick
