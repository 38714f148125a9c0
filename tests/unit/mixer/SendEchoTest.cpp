#include "mixer/MixerParameters.h"
#include "mixer/SendEcho.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

namespace
{
using namespace EchoParameters;

constexpr int kBlock = 512;

struct EchoFixture : ::testing::Test
{
    EchoFixture()
    {
        writeMixerDefaults (params);
        set (kColor, 1.0); // unfiltered repeats: each one a copy of the input
    }

    void set (int p, double v) { params.store (ParamLayout::index (ParamLayout::kEchoBlock, p), v); }

    /** Runs numSamples of source(i) on both channels through the echo, in blocks, updating it
        before each block as the engine does; returns both output channels. */
    template <typename Source>
    std::array<std::vector<float>, 2> run (SendEcho& echo, int numSamples, Source source)
    {
        juce::AudioBuffer<float> bus (2, kBlock);
        std::array<std::vector<float>, 2> out;

        for (int start = 0; start < numSamples; start += kBlock)
        {
            const auto n = std::min (kBlock, numSamples - start);

            for (int i = 0; i < n; ++i)
                for (int ch = 0; ch < 2; ++ch)
                    bus.setSample (ch, i, source (start + i));

            echo.updateFromParameters();
            echo.process (bus, 0, n);

            for (int ch = 0; ch < 2; ++ch)
                out[(size_t) ch].insert (out[(size_t) ch].end(), bus.getReadPointer (ch), bus.getReadPointer (ch) + n);
        }

        return out;
    }

    static int firstAbove (const std::vector<float>& x, float level, int from = 0)
    {
        for (int i = from; i < (int) x.size(); ++i)
            if (std::abs (x[(size_t) i]) > level)
                return i;

        return -1;
    }

    static float peakOf (const std::vector<float>& x, int from, int to)
    {
        float peak = 0.0f;

        for (int i = std::max (0, from); i < std::min ((int) x.size(), to); ++i)
            peak = std::max (peak, std::abs (x[(size_t) i]));

        return peak;
    }

    ParameterArray params;
    EngineRates rates;
};

auto impulse = [] (int i) { return i == 0 ? 1.0f : 0.0f; };
auto silence = [] (int) { return 0.0f; };
} // namespace

TEST_F (EchoFixture, RepeatSpacingFollowsTheTempo)
{
    struct Case
    {
        double tempo, rate, time, stereo;
        int delayL, delayR;
    };

    // time · 2 beats ∓ stereo · 5 %, at least a 64th of a beat, at most the line's length.
    const Case cases[] = {
        { 120.0, 44100.0, 0.5, 0.5, 21499, 22601 },
        { 90.0, 44100.0, 0.5, 0.5, 28665, 30135 },
        { 90.0, 44100.0, 0.25, 0.0, 14700, 14700 },
        { 120.0, 44100.0, 0.0, 0.5, 345, 345 },
        { 0.3, 44100.0, 0.0, 0.0, 345, 345 },        // an unusable tempo counts as 120
        { 30.0, 96000.0, 1.0, 0.0, 352799, 352799 }, // longer than the line
    };

    for (auto& c : cases)
    {
        rates.setTempo (c.tempo);
        rates.setSampleRate (c.rate);
        set (kTime, c.time);
        set (kStereo, c.stereo);
        set (kFeedback, 0.5);
        SendEcho echo (params, rates);

        const auto length = 2 * std::max (c.delayL, c.delayR) + 2;
        const auto out = run (echo, length, impulse);
        const int expected[2] = { c.delayL, c.delayR };

        for (int ch = 0; ch < 2; ++ch)
        {
            const auto& x = out[(size_t) ch];
            const auto first = firstAbove (x, 0.1f);
            const auto second = firstAbove (x, 0.1f, first + 1);

            EXPECT_EQ (first, expected[ch]) << c.tempo << " bpm, channel " << ch;
            EXPECT_EQ (second - first, expected[ch]) << c.tempo << " bpm, channel " << ch;
            EXPECT_FLOAT_EQ (x[(size_t) first], 1.0f);
            EXPECT_FLOAT_EQ (x[(size_t) second], 0.5f);
        }
    }
}

TEST_F (EchoFixture, FeedbackOfOneRepeatsAtPointNineNine)
{
    set (kTime, 0.0); // 345 samples at 120 bpm

    for (const double feedback : { 1.0, 1.5 })
    {
        set (kFeedback, feedback);
        SendEcho echo (params, rates);
        const auto out = run (echo, 20 * 345 + 1, impulse)[0];

        for (int k = 1; k <= 20; ++k)
            ASSERT_NEAR (out[(size_t) (k * 345)], std::pow (0.99, k - 1), 1.0e-5) << "repeat " << k << ", feedback " << feedback;
    }
}

TEST_F (EchoFixture, ColourGlidesInsteadOfJumping)
{
    set (kTime, 0.0);
    set (kFeedback, 0.0);
    SendEcho echo (params, rates);

    // Unfiltered, the single repeat is the impulse; fully dark it is a quarter of it.
    set (kColor, 0.0);
    const auto justChanged = run (echo, 400, impulse)[0][345];
    EXPECT_GT (justChanged, 0.7f);

    run (echo, 5 * 44100, silence);
    EXPECT_NEAR (run (echo, 400, impulse)[0][345], 0.25f, 1.0e-3f);
}

TEST_F (EchoFixture, TailKeepsTheEchoRunningUntilTheRepeatsHaveDied)
{
    set (kFeedback, 0.6);
    SendEcho echo (params, rates);

    run (echo, 44100, silence);
    EXPECT_FALSE (echo.isTailActive()) << "silence never starts a tail";

    // A 50 ms burst and its first repeat (the detector looks at what is about to be read), then
    // the sends go to 0: the engine runs the echo only while its tail is active.
    run (echo, 2205, [] (int) { return 0.8f; });
    run (echo, 44100, silence);
    ASSERT_TRUE (echo.isTailActive());

    int blocks = 0;

    while (echo.isTailActive() && blocks < 60 * 44100 / kBlock)
    {
        run (echo, kBlock, silence);
        ++blocks;
    }

    ASSERT_FALSE (echo.isTailActive()) << "the tail never ended";
    EXPECT_GT (blocks, 4 * 44100 / kBlock) << "the repeats above 0.005 last about 5 s";

    // What the engine no longer plays would have been inaudible.
    const auto rest = run (echo, 10 * 44100, silence);
    EXPECT_LT (peakOf (rest[0], 0, 10 * 44100), 0.005f);
    EXPECT_LT (peakOf (rest[1], 0, 10 * 44100), 0.005f);
}

TEST_F (EchoFixture, InstancesDetectTheirTailsIndependently)
{
    // Blocks of two instances interleaved A, A, B, B: a scan phase shared between instances
    // would give B only the phases in which nothing is scanned.
    set (kFeedback, 0.9);
    SendEcho a (params, rates), b (params, rates);
    auto burst = [] (int i) { return i < 4000 ? 0.8f : 0.0f; };

    for (int round = 0; round < 100; ++round)
    {
        run (a, 2 * kBlock, [&] (int i) { return burst (round * 2 * kBlock + i); });
        run (b, 2 * kBlock, [&] (int i) { return burst (round * 2 * kBlock + i); });
    }

    EXPECT_TRUE (a.isTailActive());
    EXPECT_TRUE (b.isTailActive());
}
