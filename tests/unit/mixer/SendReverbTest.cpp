#include "mixer/MixerParameters.h"
#include "mixer/ReverbCore.h"
#include "mixer/SendReverb.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

namespace
{
using namespace ReverbParameters;

constexpr int kRate = 44100;

/** Energy of the core's impulse response in one-second windows. */
std::vector<double> coreEnergyPerSecond (float size, float color, int seconds, double& peak)
{
    ReverbCore core;
    core.setSizeAndColor (size, color);
    std::vector<double> energy ((size_t) seconds, 0.0);
    peak = 0.0;

    for (int i = 0; i < seconds * kRate; ++i)
    {
        float l = 0.0f, r = 0.0f;
        core.processSample (i == 0 ? 1.0f : 0.0f, i == 0 ? 0.5f : 0.0f, l, r);
        energy[(size_t) (i / kRate)] += (double) l * l + (double) r * r;
        peak = std::max ({ peak, (double) std::abs (l), (double) std::abs (r) });
    }

    return energy;
}

struct ReverbFixture : ::testing::Test
{
    ReverbFixture() { writeMixerDefaults (params); }

    void set (int p, double v) { params.store (ParamLayout::index (ParamLayout::kReverbBlock, p), v); }

    /** Runs the reverb over an input made by source(i) for both channels, in blocks of 512;
        returns the left output. */
    template <typename Source>
    std::vector<float> run (int numSamples, Source source)
    {
        SendReverb reverb (params, rates);
        constexpr int kBlock = 512;
        juce::AudioBuffer<float> bus (2, kBlock);
        std::vector<float> out;

        for (int start = 0; start < numSamples; start += kBlock)
        {
            const auto n = std::min (kBlock, numSamples - start);

            for (int i = 0; i < n; ++i)
                for (int ch = 0; ch < 2; ++ch)
                    bus.setSample (ch, i, source (start + i));

            reverb.updateFromParameters();
            reverb.process (bus, 0, n);
            out.insert (out.end(), bus.getReadPointer (0), bus.getReadPointer (0) + n);
        }

        return out;
    }

    static double rms (const std::vector<float>& x, int from, int to)
    {
        double sum = 0.0;

        for (int i = from; i < to; ++i)
            sum += (double) x[(size_t) i] * x[(size_t) i];

        return std::sqrt (sum / (to - from));
    }

    ParameterArray params;
    EngineRates rates;
};
} // namespace

TEST (ReverbCore, ImpulseResponseDecaysAtEverySetting)
{
    constexpr int kSeconds = 12;

    for (const auto size : { 0.0f, 0.5f, 1.0f })
    {
        for (const auto color : { 0.0f, 1.0f })
        {
            double peak = 0.0;
            const auto energy = coreEnergyPerSecond (size, color, kSeconds, peak);

            ASSERT_TRUE (std::isfinite (peak)) << "size " << size << ", color " << color;
            EXPECT_LT (peak, 2.0) << "size " << size << ", color " << color;
            EXPECT_GT (energy[0], 0.0);
            EXPECT_LT (energy[kSeconds - 1], energy[1] * 1.0e-3) << "size " << size << ", color " << color;

            for (int s = 2; s < kSeconds; ++s)
                EXPECT_LT (energy[(size_t) s], energy[(size_t) s - 1]) << "second " << s << ", size " << size << ", color " << color;
        }
    }
}

TEST (ReverbCore, LargerSizeRingsLonger)
{
    double peak = 0.0;
    const auto small = coreEnergyPerSecond (0.0f, 0.5f, 3, peak);
    const auto large = coreEnergyPerSecond (1.0f, 0.5f, 3, peak);
    EXPECT_GT (large[2] / large[0], 100.0 * small[2] / small[0]);
}

TEST_F (ReverbFixture, GateClosesOnAQuietTail)
{
    auto burst = [] (int i) { return i < 2000 ? 0.2f * std::sin (0.03f * (float) i) : 0.0f; };

    set (kGate, 0.0);
    const auto open = run (2 * kRate, burst);
    set (kGate, 1.0);
    const auto gated = run (2 * kRate, burst);

    const auto openTail = rms (open, kRate / 2, 2 * kRate);
    EXPECT_GT (openTail, 1.0e-4) << "the open reverb still rings";
    EXPECT_LT (rms (gated, kRate / 2, 2 * kRate), 0.02 * openTail);
}

TEST_F (ReverbFixture, DuckingLowersTheTailUnderALoudSend)
{
    auto loud = [] (int i) { return 0.5f * std::sin (0.02f * (float) i); };

    set (kDucking, 0.0);
    const auto plain = run (kRate, loud);
    set (kDucking, 1.0);
    const auto ducked = run (kRate, loud);

    EXPECT_LT (rms (ducked, kRate / 4, kRate), 0.3 * rms (plain, kRate / 4, kRate));
}

TEST_F (ReverbFixture, HighPassFromFortyKilohertzOn)
{
    set (kDucking, 0.0);
    auto dc = [] (int) { return 0.4f; };

    struct Case
    {
        double rate;
        bool removesDc;
    };

    for (auto c : { Case { 44100.0, true }, Case { 96000.0, true }, Case { 32000.0, false } })
    {
        rates.setSampleRate (c.rate);
        const auto out = run (4 * (int) c.rate, dc);
        const auto level = std::abs (out.back());

        if (c.removesDc)
            EXPECT_LT (level, 1.0e-3) << c.rate << " Hz";
        else
            EXPECT_GT (level, 1.0e-2) << c.rate << " Hz";
    }
}
