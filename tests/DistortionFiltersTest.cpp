// The distortion stage's own filters stand in for the framework's: every output sample and every
// state must be the framework's to the bit, or the engine's sound would change with them.

#include "engine/dsp/DistortionFilters.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <memory>
#include <optional>

namespace
{
// Compares the raw bytes rather than using ==, so 0.0f and -0.0f count as different. The test
// signal produces zeros of both signs, and == would let a sign mismatch pass.
bool sameBits(float a, float b)
{
    return std::memcmp(&a, &b, sizeof(float)) == 0;
}

// Loud stretches, quiet ones near the framework's snapping threshold, subnormals and exact zeros
// of both signs.
float testSignal(juce::Random& random, int i)
{
    // The signal kind changes every 97 samples and cycles through five kinds. For example, i = 300
    // gives (300 / 97) % 5 = 3, which is a signed zero.
    switch ((i / 97) % 5)
    {
    case 0:
        return 2.0f * random.nextFloat() - 1.0f;
    case 1:
        return (2.0f * random.nextFloat() - 1.0f) * 2.0e-8f;
    case 2:
        // At 1.0e-39 times a value below 1, every sample here is subnormal or zero.
        return (random.nextBool() ? 1.0f : -1.0f) * 1.0e-39f * random.nextFloat();
    case 3:
        return random.nextBool() ? 0.0f : -0.0f;
    default:
        return std::sin(0.01f * (float) i) * 0.3f;
    }
}

// Runs a comparison with denormals kept and with them flushed, as the audio thread does.
template <typename Run> void withAndWithoutDenormals(Run run)
{
    // The first run uses the thread's current floating-point mode. The guard exists only for the
    // second run and restores the mode when the function returns.
    run();
    juce::ScopedNoDenormals noDenormals;
    run();
}
} // namespace

TEST(DistortionFilters, TptFilterIsTheFrameworksStateVariableFilter)
{
    withAndWithoutDenormals([] {
        // Each filter type gets its own freshly prepared pair, so state from one type never
        // carries into the other.
        for (const auto type : { TptFilter::Type::highpass, TptFilter::Type::lowpass })
        {
            const double rate = 96000.0;
            juce::dsp::StateVariableTPTFilter<float> framework;
            framework.prepare({ rate, 512, 1 });
            framework.setType(type);
            TptFilter own;
            own.prepare({ rate, 512, 1 });
            own.setType(type);

            juce::Random random(17);
            for (int i = 0; i < 20000; ++i)
            {
                // The cutoff changes every 1500 samples. At multiples of 3000 it drops to 10 Hz;
                // otherwise it takes a random value up to 43010 Hz, below the 48 kHz Nyquist limit
                // at this rate.
                if (i % 1500 == 0)
                {
                    const float hz = i % 3000 == 0 ? 10.0f : 10.0f + random.nextFloat() * 43000.0f;
                    framework.setCutoffFrequency(hz);
                    own.setCutoffFrequency(hz);
                }
                // Resets at samples 6999 and 13999 happen mid-signal, so both filters must clear
                // exactly the same state.
                if (i % 7000 == 6999)
                {
                    framework.reset();
                    own.reset();
                }
                // Each random value is drawn once and fed to both filters, so the two always see
                // identical input.
                const float x = testSignal(random, i);
                ASSERT_TRUE(sameBits(own.processSample(x), framework.processSample(0, x))) << i;
            }
        }
    });
}

TEST(DistortionFilters, BiquadIsTheFrameworksFilterWithShapeDesigns)
{
    withAndWithoutDenormals([] {
        const double rate = 88200.0;
        // The framework filter starts from a pass-through design (b0 = a0 = 1, everything else
        // zero) until the first design change at i = 1000.
        juce::dsp::IIR::Filter<float> framework(new juce::dsp::IIR::Coefficients<float>(1, 0, 0, 1, 0, 0));
        Biquad own;
        juce::Random random(23);
        for (int i = 0; i < 20000; ++i)
        {
            // Designs change at i = 1000, 3500, 6000 and so on, always while the filters hold live
            // state.
            if (i % 2500 == 1000)
            {
                // Peak boosts and shelf cuts as the Shape stage designs them (a0 not 1), changed
                // while running.
                const float amount = 2.0f * random.nextFloat() - 1.0f;
                // An amount above zero picks a peak with gain from 1 up to 8. Otherwise it picks a
                // high shelf with gain from 0.05 up to 1; for example, amount -0.5 gives 0.05 +
                // 0.95 * 0.5 = 0.525.
                const auto values = amount > 0.0f
                                        ? juce::dsp::IIR::ArrayCoefficients<float>::makePeakFilter(
                                              rate, 5000.0f, 0.6f, 1.0f + 7.0f * amount)
                                        : juce::dsp::IIR::ArrayCoefficients<float>::makeHighShelf(
                                              rate, 10000.0f, 0.6f, 0.05f + 0.95f * (1.0f + amount));
                *framework.coefficients = values;
                // Both filters receive the same six raw values, including an a0 that is not 1, so
                // any division by a0 has to round exactly as the framework's does.
                own.setCoefficients(values);
            }
            if (i % 9000 == 8999)
            {
                framework.reset();
                own.reset();
            }
            const float x = testSignal(random, i);
            ASSERT_TRUE(sameBits(own.processSample(x), framework.processSample(x))) << i;
        }
    });
}

TEST(DistortionFilters, HalfBandOversamplerIsTheFrameworksTwoTimesStage)
{
    withAndWithoutDenormals([] {
        constexpr int maxBlock = 300;
        // The arguments are one channel, one 2x stage, a polyphase IIR half-band filter, maximum
        // quality, and no integer latency.
        juce::dsp::Oversampling<float> framework(
            1, 1, juce::dsp::Oversampling<float>::filterHalfBandPolyphaseIIR, true, false);
        framework.initProcessing(maxBlock);
        HalfBandOversampler own;
        own.initProcessing(maxBlock);

        juce::Random random(31);
        juce::AudioBuffer<float> a(1, maxBlock), b(1, maxBlock);
        int sampleIndex = 0;
        for (int span = 0; span < 400; ++span)
        {
            // Block lengths vary from 1 to 300 samples. Every fiftieth span, starting at span 7,
            // is empty, which checks that a zero-length block keeps both oversamplers in step.
            const int count = span % 50 == 7 ? 0 : 1 + random.nextInt(maxBlock);
            for (int i = 0; i < count; ++i)
            {
                const float x = testSignal(random, sampleIndex++);
                a.setSample(0, i, x);
                b.setSample(0, i, x);
            }
            // The sub-blocks cover the first count samples. processSamplesDown later writes its
            // result back into them, so a and b end up holding each oversampler's output.
            auto blockA = juce::dsp::AudioBlock<float>(a).getSubBlock(0, (size_t) count);
            auto blockB = juce::dsp::AudioBlock<float>(b).getSubBlock(0, (size_t) count);
            auto upA = framework.processSamplesUp(blockA);
            auto upB = own.processSamplesUp(blockB);
            // The upsampled lengths must match before comparing samples, so a length difference
            // fails here and not as an out-of-range read.
            ASSERT_EQ(upA.getNumSamples(), upB.getNumSamples());
            for (size_t j = 0; j < upA.getNumSamples(); ++j)
            {
                ASSERT_TRUE(sameBits(upA.getSample(0, (int) j), upB.getSample(0, (int) j)))
                    << span << " " << j;
                // Something nonlinear in between, as the distortion does.
                const float shaped = std::tanh(3.0f * upA.getSample(0, (int) j));
                // Both upsampled blocks get the value shaped from the framework's sample. The
                // downsampled comparison therefore tests the filters alone, not rounding in the
                // nonlinearity.
                upA.setSample(0, (int) j, shaped);
                upB.setSample(0, (int) j, shaped);
            }
            framework.processSamplesDown(blockA);
            own.processSamplesDown(blockB);
            for (int i = 0; i < count; ++i)
                ASSERT_TRUE(sameBits(a.getSample(0, i), b.getSample(0, i))) << span << " " << i;
            // A reset every 90 spans happens between blocks, so both sides must agree on what a
            // reset clears.
            if (span % 90 == 89)
            {
                framework.reset();
                own.reset();
            }
        }
    });
}

TEST(DistortionFilters, SettledMeansTheWholeStateIsZero)
{
    // Denormals are flushed so the decaying tails can reach exact zero and report settled.
    juce::ScopedNoDenormals noDenormals;
    TptFilter band;
    band.prepare({ 96000.0, 512, 1 });
    band.setType(TptFilter::Type::lowpass);
    band.setCutoffFrequency(6000.0f);
    Biquad shape;
    shape.setCoefficients(
        juce::dsp::IIR::ArrayCoefficients<float>::makePeakFilter(96000.0, 5000.0f, 0.6f, 4.0f));
    HalfBandOversampler oversampler;
    oversampler.initProcessing(64);
    // Freshly prepared filters hold no state, so all three report settled before any input
    // arrives.
    EXPECT_TRUE(band.isSettled());
    EXPECT_TRUE(shape.isSettled());
    EXPECT_TRUE(oversampler.isSettled());

    std::vector<float> samples(64, 0.0f);
    float* channel = samples.data();
    juce::dsp::AudioBlock<float> block(&channel, 1, samples.size());
    // Each call runs one 64-sample block, up and then down in place, with the given value at the
    // first sample and zeros after it.
    const auto runOversampler = [&](float first) {
        std::fill(samples.begin(), samples.end(), 0.0f);
        samples[0] = first;
        oversampler.processSamplesUp(block);
        oversampler.processSamplesDown(block);
    };
    band.processSample(1.0f);
    shape.processSample(1.0f);
    runOversampler(1.0f);
    EXPECT_FALSE(band.isSettled());
    EXPECT_FALSE(shape.isSettled());
    EXPECT_FALSE(oversampler.isSettled());

    // Fed silence, these tails decay until nothing is left, denormals being flushed.
    int shapeSamples = 0, oversamplerBlocks = 0;
    // The caps stop a tail that never settles from hanging the test; such a tail fails the
    // expectations below instead.
    for (; !shape.isSettled() && shapeSamples < 1000000; ++shapeSamples)
        shape.processSample(0.0f);
    for (; !oversampler.isSettled() && oversamplerBlocks < 10000; ++oversamplerBlocks)
        runOversampler(0.0f);
    EXPECT_TRUE(shape.isSettled());
    EXPECT_TRUE(oversampler.isSettled());
    // These lower bounds show the impulse really left state behind that took time to decay.
    EXPECT_GT(shapeSamples, 10);
    EXPECT_GT(oversamplerBlocks, 1);

    // The state-variable integrators can stall on tiny values instead (see below); a reset clears them.
    band.reset();
    // After a reset the filter must report settled even if silence alone would have left it
    // stalled.
    EXPECT_TRUE(band.isSettled());
}

// After a loud burst, silence alone leaves some filters stalled on tiny states for ever. Clearing
// what is tiny at the end of each span brings every one of them to zero, while its output never
// moves by more than a few hundred dB below full scale.
TEST(DistortionFilters, ClearingTinyStatesEndsStalledTailsWithoutMovingTheOutput)
{
    // Each case holds two identically set-up copies of one filter. Only the cleared copy has
    // clearTinyState called, so the difference between their outputs is exactly what clearing
    // changes.
    struct Case
    {
        const char* name;
        std::function<float(float)> cleared, kept; // one sample through each copy
        std::function<bool()> settled, keptSettled;
        std::function<void()> clear;
    };
    const auto bandCase = [](const char* name, TptFilter::Type type, float hz, double rate) {
        // shared_ptr lets the lambdas stored in the Case own the filters after bandCase returns.
        auto a = std::make_shared<TptFilter>(), b = std::make_shared<TptFilter>();
        for (auto& f : { a, b })
        {
            f->prepare({ rate, 512, 1 });
            f->setType(type);
            f->setCutoffFrequency(hz);
        }
        return Case{ name, [a](float x) { return a->processSample(x); }, [b](float x) { return b->processSample(x); },
                     [a] { return a->isSettled(); }, [b] { return b->isSettled(); }, [a] { a->clearTinyState(); } };
    };
    const auto shapeCase = [](const char* name, const std::array<float, 6>& design) {
        auto a = std::make_shared<Biquad>(), b = std::make_shared<Biquad>();
        a->setCoefficients(design);
        b->setCoefficients(design);
        return Case{ name, [a](float x) { return a->processSample(x); }, [b](float x) { return b->processSample(x); },
                     [a] { return a->isSettled(); }, [b] { return b->isSettled(); }, [a] { a->clearTinyState(); } };
    };
    using Coefficients = juce::dsp::IIR::ArrayCoefficients<float>;

    // Every case runs twice: once with denormals flushed and once with them kept. The optional
    // guard lives only in the flushed pass and ends with that iteration.
    for (const bool flush : { true, false })
    {
        std::optional<juce::ScopedNoDenormals> noDenormals;
        if (flush)
            noDenormals.emplace();
        const Case cases[] = {
            bandCase("high-pass at 10 Hz", TptFilter::Type::highpass, 10.0f, 96000.0),
            bandCase("high-pass at 80 Hz", TptFilter::Type::highpass, 80.0f, 88200.0),
            bandCase("low-pass at 100 Hz", TptFilter::Type::lowpass, 100.0f, 96000.0),
            bandCase("low-pass at 6 kHz", TptFilter::Type::lowpass, 6000.0f, 96000.0),
            bandCase("low-pass at the edge", TptFilter::Type::lowpass, 43200.0f, 96000.0),
            shapeCase("Shape peak +18 dB", Coefficients::makePeakFilter(96000.0, 5000.0f, 0.6f, 7.94f)),
            shapeCase("Shape shelf -16 dB", Coefficients::makeHighShelf(88200.0, 10000.0f, 0.55f, 0.158f)),
        };
        int stalledWithoutClearing = 0;
        for (const auto& c : cases)
        {
            SCOPED_TRACE(std::string(c.name) + (flush ? "" : ", denormals kept"));
            juce::Random random(5);
            double largestMove = 0.0;
            int settledAt = -1;
            // 256 * 20000 = 5,120,000 samples, about 53 s at 96 kHz.
            constexpr int span = 256, spans = 20000; // over 50 s at 96 kHz
            for (int s = 0; s < spans && settledAt < 0; ++s)
            {
                for (int i = 0; i < span; ++i)
                {
                    // Only the first four spans (1024 samples) carry noise; everything after is
                    // silence.
                    const float x = s < 4 ? 2.0f * random.nextFloat() - 1.0f : 0.0f;
                    largestMove = std::max(largestMove, (double) std::abs(c.cleared(x) - c.kept(x)));
                }
                // State is cleared at the end of each span, while settling is only counted once
                // the noisy spans are over.
                c.clear();
                if (s >= 4 && c.settled())
                    settledAt = s;
            }
            EXPECT_GE(settledAt, 0) << "never settled";
            // A bound of 1e-17 is about 340 dB below full scale.
            EXPECT_LT(largestMove, 1.0e-17);
            // Another minute of silence: the uncleared copy still holds what it held.
            for (int i = 0; i < 96000 * 60 && !c.keptSettled(); ++i)
                c.kept(0.0f);
            // This counts cases whose uncleared copy still has not settled after up to 5,760,000
            // more silent samples.
            stalledWithoutClearing += c.keptSettled() ? 0 : 1;
        }
        // The fault this guards against: without clearing, some tails never end.
        EXPECT_GT(stalledWithoutClearing, 0);
    }
}
