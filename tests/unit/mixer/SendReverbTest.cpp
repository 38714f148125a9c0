/*
 * Checks the reverb core and the send reverb built on it. The core's impulse response must decay
 * at each extreme of size and colour, and must ring longer when the size is larger. It is also
 * compared sample by sample with a slow reference network kept in doubles on a single ring, over
 * block lengths that vary so that the core's window moves land at varied points. The send fixture
 * builds a fresh SendReverb for each run and updates it from parameters before every 512-sample
 * block. It then compares the left output under gate, ducking and sample-rate settings.
 */
#include "mixer/MixerParameters.h"
#include "mixer/ReverbCore.h"
#include "mixer/SendReverb.h"
#include "platform/ClassicRand.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

namespace
{
using namespace ReverbParameters;

// Samples per one-second window, and the sample count for fixture runs measured in seconds.
constexpr int kRate = 44100;

/** Energy of the core's impulse response in one-second windows. */
std::vector<double> coreEnergyPerSecond (float size, float color, int seconds, double& peak)
{
    // A stereo impulse (1 left, 0.5 right) at sample 0 followed by zeros. The energy of both
    // channels is summed into window i / kRate, and the largest absolute output is returned
    // through peak.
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

/** The network as plainly as it can be written: one ring of 65536 doubles indexed modulo its
    length, a frame counter wrapping at 32768, every access computed from the tables. Slow. */
class PlainRingNetwork
{
public:
    void setSizeAndColor (double size, double color)
    {
        // Gain runs 0.2 to 0.8 over size 0 to 1; damping runs 0.1 to 1.0 with the square of
        // colour, so colour 0.5 gives 0.325.
        gain = size * 0.6 + 0.2;
        damping = color * color * 0.9 + 0.1;
    }

    void process (double inL, double inR, double& outL, double& outR)
    {
        static constexpr int tableL[18] = { 7, 108, 180, 361, 1, 372, 377, 568, 801, 1078, 377, 1457, 1888, 2355, 2384, 2437, 2450, 3559 };
        static constexpr int tableR[18] = { 9, 116, 140, 333, 1, 346, 351, 574, 813, 1106, 351, 1503, 1900, 2363, 2400, 2471, 2448, 3599 };

        // position wraps at 32768, so e = 2 × position is an even index up to 65534. Left values
        // sit at e and right values at e + 1, and position 32767 steps to 0, giving e = 0.
        position = (position + 1) % 32768;
        const auto e = 2 * position;
        double tapL = 0.0, tapR = 0.0;

        // A lattice all-pass with coefficient 0.4. It writes x = at(i) − 0.4 × at(j) into slot i,
        // then adds 0.4 × x to slot j.
        auto allpass = [this] (int i, int j)
        {
            const auto x = at (i) - 0.4 * at (j);
            at (i) = x;
            at (j) = at (j) + 0.4 * x;
        };

        // Each stage addresses its slots at six times a table entry behind e, so they move with
        // the frame. Only stages 2, 5 and 8 add to the taps.
        for (int k = 1; k <= 8; ++k)
        {
            const auto a = tableL[2 * k], b = tableL[2 * k + 1], p = tableR[2 * k], q = tableR[2 * k + 1];
            const auto tapped = k == 2 || k == 5 || k == 8;

            allpass (e - 6 * a, e - 6 * b);

            if (tapped)
                tapL += at (e - 6 * b - 2);

            allpass (e + 1 - 6 * p, e + 1 - 6 * q);

            if (tapped)
                tapR += at (e + 1 - 6 * q - 2);
        }

        // A one-pole smoother on a delayed read: damping 1 takes the read as is, while 0.1 keeps
        // 90 % of the previous state.
        sL = damping * at (e + 43834) + (1.0 - damping) * sL;
        sR = damping * at (e + 42863) + (1.0 - damping) * sR;
        // Cross-feedback: the left slot takes the right state times gain plus the input. It is
        // written after every read, so the reads in this frame see older data.
        at (e) = gain * sR + inL;
        at (e + 1) = gain * sL + inR;
        // Each output is half the opposite channel's taps plus its own smoothed state.
        outL = 0.5 * tapR + sL;
        outR = 0.5 * tapL + sR;
    }

private:
    // Maps any index, negative ones included, into 0..65535; −6 becomes 65530.
    double& at (int i) { return ring[(size_t) (((i % 65536) + 65536) % 65536)]; }

    std::vector<double> ring = std::vector<double> (65536, 0.0);
    int position = 0;
    // The starting gain and damping match size 0 and colour 0.
    double gain = 0.2, damping = 0.1, sL = 0.0, sR = 0.0;
};

struct ReverbFixture : ::testing::Test
{
    ReverbFixture() { writeMixerDefaults (params); }

    void set (int p, double v) { params.store (ParamLayout::index (ParamLayout::kReverbBlock, p), v); }

    /** Runs the reverb over an input made by source(i) for both channels, in blocks of 512;
        returns the left output. */
    template <typename Source>
    std::vector<float> run (int numSamples, Source source)
    {
        // A new reverb per run, built with the current rates, so no two runs share a tail.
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
            // Only the left channel is kept.
            out.insert (out.end(), bus.getReadPointer (0), bus.getReadPointer (0) + n);
        }

        return out;
    }

    // Covers the samples in [from, to); to must be greater than from.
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

            // ASSERT stops this setting early, so a NaN never reaches the comparisons below.
            ASSERT_TRUE (std::isfinite (peak)) << "size " << size << ", color " << color;
            EXPECT_LT (peak, 2.0) << "size " << size << ", color " << color;
            EXPECT_GT (energy[0], 0.0);
            // By the last second the energy must be below a thousandth of second 1. From second 2
            // on, each second must be strictly quieter than the one before.
            EXPECT_LT (energy[kSeconds - 1], energy[1] * 1.0e-3) << "size " << size << ", color " << color;

            for (int s = 2; s < kSeconds; ++s)
                EXPECT_LT (energy[(size_t) s], energy[(size_t) s - 1]) << "second " << s << ", size " << size << ", color " << color;
        }
    }
}

TEST (ReverbCore, FollowsAPlainRingAcrossManyWindowMoves)
{
    // Long enough for the window to move back to its start a dozen times, in blocks of uneven
    // lengths (single samples among them) so that the moves fall at ever other points; bursts
    // of noise, a sine and silence, with size and colour changed on the way.
    constexpr int kTotal = 12 * ReverbCore::kRingSize;
    // The lengths sum to 7733 per cycle. Single-sample blocks go through processSample, the others
    // through process.
    const int blockLengths[] = { 1, 300, 4096, 7, 1023, 256, 2049, 1 };

    ReverbCore core;
    PlainRingNetwork plain;
    // A fixed seed makes the noise, and so any failure, repeat from run to run.
    ClassicRand::Stream noise;
    noise.seed (17);

    auto input = [&noise] (int i, int channel)
    {
        // The phase changes every 20000 samples: noise, then a sine on the left only, then
        // silence, and around again.
        const auto phase = (i / 20000) % 3;
        // A value is drawn on every call, whatever the phase, so left and right get different
        // noise.
        const auto white = (float) noise.next() / ClassicRand::kHalfMax - 1.0f;

        if (phase == 0)
            return 0.25f * white;

        if (phase == 1)
            return channel == 0 ? 0.3f * std::sin (0.01f * (float) i) : 0.0f;

        return 0.0f;
    };

    std::vector<float> inL, inR, outL, outR;
    double peak = 0.0;
    int done = 0;

    for (int b = 0; done < kTotal; ++b)
    {
        // Every fifth block, size cycles through 0, 0.5, 1 and colour through 0, 1/3, 2/3, 1; both
        // networks take the same pair.
        if (b % 5 == 0)
        {
            const auto size = (float) ((b / 5) % 3) * 0.5f, color = (float) ((b / 5) % 4) / 3.0f;
            core.setSizeAndColor (size, color);
            plain.setSizeAndColor (size, color);
        }

        // The last block is shortened so that exactly kTotal samples are run.
        const auto n = std::min (blockLengths[b % (int) std::size (blockLengths)], kTotal - done);
        inL.resize ((size_t) n);
        inR.resize ((size_t) n);
        outL.resize ((size_t) n);
        outR.resize ((size_t) n);

        for (int i = 0; i < n; ++i)
        {
            inL[(size_t) i] = input (done + i, 0);
            inR[(size_t) i] = input (done + i, 1);
        }

        if (n == 1)
            core.processSample (inL[0], inR[0], outL[0], outR[0]);
        else
            core.process (inL.data(), inR.data(), outL.data(), outR.data(), n);

        for (int i = 0; i < n; ++i)
        {
            double l = 0.0, r = 0.0;
            // The reference runs in doubles, one sample at a time, over the same float inputs.
            plain.process (inL[(size_t) i], inR[(size_t) i], l, r);
            peak = std::max ({ peak, std::abs (l), std::abs (r) });

            // The network runs in floats, rounding each step to 6e-8 of its value; a frame's few
            // dozen steps recirculate through feedback below 1, so the rounding stays a few 1e-7
            // of full scale (2.4e-7 at a peak of 0.93 here). 1e-5 leaves room for that and is
            // still far finer than what a misplaced stage, tap or window move would change.
            ASSERT_NEAR (outL[(size_t) i], l, 1.0e-5) << "sample " << done + i;
            ASSERT_NEAR (outR[(size_t) i], r, 1.0e-5) << "sample " << done + i;
        }

        done += n;
    }

    // Without this, a core that stayed silent would match a silent reference.
    EXPECT_GT (peak, 0.1) << "the network was loud enough to compare";
}

TEST (ReverbCore, LargerSizeRingsLonger)
{
    double peak = 0.0;
    const auto small = coreEnergyPerSecond (0.0f, 0.5f, 3, peak);
    const auto large = coreEnergyPerSecond (1.0f, 0.5f, 3, peak);
    // The ratio of the third second's energy to the first's must be over 100 times larger for size
    // 1 than for size 0.
    EXPECT_GT (large[2] / large[0], 100.0 * small[2] / small[0]);
}

TEST_F (ReverbFixture, GateClosesOnAQuietTail)
{
    auto burst = [] (int i) { return i < 2000 ? 0.2f * std::sin (0.03f * (float) i) : 0.0f; };

    set (kGate, 0.0);
    const auto open = run (2 * kRate, burst);
    set (kGate, 1.0);
    const auto gated = run (2 * kRate, burst);

    // The window from 0.5 s to 2 s starts long after the 2000-sample burst has ended.
    const auto openTail = rms (open, kRate / 2, 2 * kRate);
    EXPECT_GT (openTail, 1.0e-4) << "the open reverb still rings";
    // A fully closed gate must leave less than 2 % of the open tail's RMS.
    EXPECT_LT (rms (gated, kRate / 2, 2 * kRate), 0.02 * openTail);
}

TEST_F (ReverbFixture, DuckingLowersTheTailUnderALoudSend)
{
    auto loud = [] (int i) { return 0.5f * std::sin (0.02f * (float) i); };

    set (kDucking, 0.0);
    const auto plain = run (kRate, loud);
    set (kDucking, 1.0);
    const auto ducked = run (kRate, loud);

    // The sine plays throughout, so the send stays loud. From 0.25 s on, the ducked output must
    // stay under 30 % of the unducked RMS.
    EXPECT_LT (rms (ducked, kRate / 4, kRate), 0.3 * rms (plain, kRate / 4, kRate));
}

TEST_F (ReverbFixture, HighPassFromFortyKilohertzOn)
{
    // With ducking off, the constant send cannot lower the output, so only the filter decides the
    // last level.
    set (kDucking, 0.0);
    auto dc = [] (int) { return 0.4f; };

    struct Case
    {
        double rate;
        bool removesDc;
    };

    // The filter must remove DC at 44.1 kHz and 96 kHz but let it through at 32 kHz.
    for (auto c : { Case { 44100.0, true }, Case { 96000.0, true }, Case { 32000.0, false } })
    {
        rates.setSampleRate (c.rate);
        // The rate is set before run() builds the reverb; four seconds of 0.4, judged by the last
        // sample.
        const auto out = run (4 * (int) c.rate, dc);
        const auto level = std::abs (out.back());

        if (c.removesDc)
            EXPECT_LT (level, 1.0e-3) << c.rate << " Hz";
        else
            EXPECT_GT (level, 1.0e-2) << c.rate << " Hz";
    }
}
