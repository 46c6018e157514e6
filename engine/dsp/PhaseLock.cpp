#include "engine/dsp/Envelope.h"

#include <algorithm>
#include <cmath>

namespace
{
// Pitch points keep their time in ms when the kick gets shorter, so a point may lie beyond the
// end, but never later than the longest kick lasts; the sum stops there.
constexpr float longestKickSeconds = 3.0f;

// A locked point counts when it lies after the previous counted locked point (0 at the start).
template <typename Visit>
void forEachCountedLock(const std::vector<EnvelopePoint>& points, Visit&& visit)
{
    float prevT = 0.0f;
    int count = 0;
    for (size_t i = 0; i < points.size(); ++i)
    {
        const auto& p = points[i];
        if (!p.lock || !(p.t > prevT))
            continue;
        visit(i, count++, prevT);
        prevT = p.t;
    }
}
} // namespace

void Envelope::computePhaseLockSegments(float lengthSeconds, double sampleRate,
                                        std::vector<PhaseLockSegment>& segmentsOut,
                                        std::vector<float>* naturalPhasesOut) const
{
    segmentsOut.clear();
    if (naturalPhasesOut != nullptr)
        naturalPhasesOut->clear();

    double samplesPerUnit = (double) lengthSeconds * sampleRate;
    if (!std::isfinite(samplesPerUnit) || samplesPerUnit < 0.0)
        samplesPerUnit = 0.0; // a nonsense length or rate integrates nothing
    double carried = 0.0;
    size_t segment = 0;
    const float maxIntegratedTime = std::max(1.0f, longestKickSeconds / std::max(lengthSeconds, 1.0e-3f));

    forEachCountedLock(points, [&](size_t index, int, float prevT) {
        // A span that starts at or after the kick's end cannot be heard, and nor can anything
        // after it; a hostile time far beyond the end must not make the sum run for ever.
        if (!(prevT < 1.0f))
            return;
        const auto& p = points[index];
        const auto first = (int64_t) std::ceil((double) prevT * samplesPerUnit);
        const auto last = (int64_t) std::ceil((double) std::min(p.t, maxIntegratedTime) * samplesPerUnit);

        // Cycles an oscillator following the curve (at least 1 Hz) advances over the span.
        double sum = 0.0;
        for (int64_t i = first; i < last; ++i)
        {
            const auto x = (float) ((double) i / samplesPerUnit);
            sum += (double) std::max(valueAtFrom(x, segment), 1.0f) / sampleRate;
        }

        const double m = sum + carried;
        const double natural = m - std::floor(m);
        if (naturalPhasesOut != nullptr)
            naturalPhasesOut->push_back((float) natural);

        double diff = (std::isfinite(p.lp) ? (double) p.lp : 0.0) - natural;
        diff -= std::round(diff); // the shorter way round the cycle
        const float duration = std::max((p.t - prevT) * lengthSeconds, 1.0e-4f);
        segmentsOut.push_back({ prevT, p.t, (float) (diff / (double) duration) });
        carried = m + diff;
    });
}

void Envelope::lockPointPhase(int index, float lengthSeconds, double sampleRate)
{
    if (index < 0 || index >= (int) points.size())
        return;
    points[(size_t) index].lock = true;
    points[(size_t) index].lp = 0.0f;

    std::vector<PhaseLockSegment> segments;
    std::vector<float> naturalPhases;
    computePhaseLockSegments(lengthSeconds, sampleRate, segments, &naturalPhases);

    forEachCountedLock(points, [&](size_t i, int count, float) {
        if ((int) i == index && count < (int) naturalPhases.size())
            points[i].lp = naturalPhases[(size_t) count];
    });
}
