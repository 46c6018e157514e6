// The kick analysis on arbitrary sample data: byte 0 picks the rate, byte 1 the split frequency
// and top mode, the rest are 16-bit samples (at most 4 seconds).
#include "engine/analysis/KickAnalysis.h"
#include "tests/fuzz/FuzzFormats.h"
#include "tests/fuzz/FuzzSupport.h"

#include <cstring>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzz_support::initialiseOnce();
    if (size < 2)
        return 0;
    const double rate = fuzz_formats::analysisRates[data[0] % fuzz_formats::numAnalysisRates];
    AnalysisOptions options;
    options.splitHz = 100.0f + 50.0f * (float) (data[1] & 0x3f);
    options.topMode = (data[1] >> 6) % 3;

    const auto numSamples = (int) std::min<size_t>((size - 2) / 2, (size_t) (4.0 * rate));
    juce::AudioBuffer<float> mono(1, numSamples);
    for (int i = 0; i < numSamples; ++i)
    {
        int16_t value;
        std::memcpy(&value, data + 2 + 2 * i, sizeof(value));
        mono.setSample(0, i, (float) value / 32768.0f);
    }
    KickAnalysis analysis;
    analyseKick(analysis, mono, rate, options);
    return 0;
}
