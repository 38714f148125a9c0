/*
 * Tests the smaller DSP blocks one by one, mostly by running a sine through a block and checking
 * its settled gain in dB against a window, and otherwise by matching a reference: a formula in
 * double for the tube, the per-sample path for PeakGuard's block path, and the scalar path for the
 * laned tubes. Each case builds fresh units, so no filter or bias state carries over between
 * cases.
 */
#include "dsp/DistortionUnit.h"
#include "dsp/Limiters.h"
#include "dsp/OnePoleTpt.h"
#include "dsp/VoiceMath.h"
#include "dsp/WarmEq.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <numeric>
#include <random>
#include <vector>

namespace
{
constexpr double kRate = 44100.0;

std::vector<float> sine (double frequency, int n, float amplitude = 0.25f)
{
    std::vector<float> s ((size_t) n);

    for (int i = 0; i < n; ++i)
        s[(size_t) i] = amplitude * (float) std::sin (VoiceMath::kTwoPi * frequency * i / kRate);

    return s;
}

double rms (const std::vector<float>& s, size_t from)
{
    double sum = 0.0;

    for (size_t i = from; i < s.size(); ++i)
        sum += (double) s[i] * s[i];

    // Root mean square from index from to the end; from must be below the size or the mean divides
    // by zero.
    return std::sqrt (sum / double (s.size() - from));
}

/** Gain in dB of a process applied to a sine, measured after it has settled. */
template <typename Process>
double gainDb (double frequency, Process&& process)
{
    // One second at 44.1 kHz, of which only the second half is measured, so the start-up transient
    // is left out.
    auto in = sine (frequency, 44100);
    auto out = in;
    process (out.data(), (int) out.size());
    return 20.0 * std::log10 (rms (out, 22050) / rms (in, 22050));
}
} // namespace

TEST (VoiceMath, OnePoleCoefficientAndItsFrequency)
{
    // A one-pole coefficient of 0.012 belongs to about 84.73 Hz at 44.1 kHz; the release factor is
    // its complement, so the two sum to one.
    EXPECT_NEAR (VoiceMath::onePoleCoefficient (84.73422, kRate), 0.012, 1e-6);
    EXPECT_NEAR (VoiceMath::frequencyOfCoefficientAt44k (0.1), 739.498, 1e-3);
    EXPECT_NEAR (VoiceMath::releaseFactor (15.0, kRate) + VoiceMath::onePoleCoefficient (15.0, kRate), 1.0, 1e-12);
}

TEST (VoiceMath, LockToNoteTakesTheNoteStrictlyAbove)
{
    // Frequencies go in and out as fractions of the rate: 100 Hz lies between G2 (about 98 Hz) and
    // G#2 and locks upward.
    EXPECT_NEAR (VoiceMath::lockToNote (100.0 / 44100.0) * 44100.0, 103.826, 1e-3) << "G#2, not the nearer G2";
    EXPECT_NEAR (VoiceMath::lockToNote (47.0 / 44100.0) * 44100.0, 48.999, 1e-3);
    // 20 kHz is above every note in the table, so the lookup falls back to note 0.
    EXPECT_NEAR (VoiceMath::lockToNote (20000.0 / 44100.0) * 44100.0, 8.1758, 1e-3) << "none above: note 0";
    EXPECT_NEAR (VoiceMath::noteFrequencies()[69], 440.0, 1e-9);
}

TEST (VoiceMath, RandomUnitIsATruncatedNormalAroundAHalf)
{
    double sum = 0.0;
    constexpr int n = 200000;

    for (int i = 0; i < n; ++i)
    {
        const auto r = VoiceMath::randomUnit();
        ASSERT_GE (r, 0.0);
        ASSERT_LE (r, 1.0);
        sum += r;
    }

    // Every draw lies in [0, 1] and the mean of 200000 draws must sit within 0.005 of one half.
    EXPECT_NEAR (sum / n, 0.5, 0.005);
}

TEST (WarmEq, FlatSettingsLeaveSignalAndStateUntouched)
{
    WarmEq eq;
    eq.init (kRate);
    auto in = sine (100.0, 1000);
    auto out = in;
    // 0.5 on all three bands is flat: the output must equal the input bit for bit.
    eq.process (out.data(), (int) out.size(), 0.5f, 0.5f, 0.5f);
    EXPECT_EQ (in, out);

    // The state did not advance: a cut afterwards starts from silence.
    WarmEq fresh;
    fresh.init (kRate);
    auto a = in, b = in;
    // Both now get the same low cut; identical outputs show the flat pass above left eq's filter
    // history where it started.
    eq.process (a.data(), 1000, 0.0f, 0.5f, 0.5f);
    fresh.process (b.data(), 1000, 0.0f, 0.5f, 0.5f);
    EXPECT_EQ (a, b);
}

TEST (WarmEq, CutsAndBoostsTheRightBands)
{
    struct Case
    {
        const char* band;
        float low, mid, high;
        double frequency, minDb, maxDb;
    };

    // A case passes when the settled gain falls inside [minDb, maxDb]; silence gives log10 (0),
    // minus infinity, which the lower bound −INFINITY accepts, and a quarter on every band lands
    // near −6 dB, half the amplitude.
    const Case cases[] = {
        { "low cut removes lows", 0.0f, 0.5f, 0.5f, 40.0, -40.0, -9.0 },
        { "low cut keeps highs", 0.0f, 0.5f, 0.5f, 8000.0, -0.5, 0.5 },
        { "high cut removes highs", 0.5f, 0.5f, 0.0f, 10000.0, -80.0, -12.0 },
        { "high cut keeps lows", 0.5f, 0.5f, 0.0f, 40.0, -0.5, 0.5 },
        { "all cut is silence", 0.0f, 0.0f, 0.0f, 1000.0, -INFINITY, -60.0 },
        { "low boost lifts lows", 1.0f, 0.5f, 0.5f, 60.0, 1.0, 12.0 },
        { "half cut halves", 0.25f, 0.25f, 0.25f, 500.0, -6.3, -5.7 },
    };

    for (auto& c : cases)
    {
        WarmEq eq;
        eq.init (kRate);
        const auto db = gainDb (c.frequency, [&] (float* s, int n) { eq.process (s, n, c.low, c.mid, c.high); });
        EXPECT_GE (db, c.minDb) << c.band;
        EXPECT_LE (db, c.maxDb) << c.band;
    }
}

TEST (DistortionUnit, BypassBelowTheThresholdAndCrushLevels)
{
    auto input = sine (220.0, 512, 0.9f);

    DistortionUnit quiet;
    quiet.setDrive (0.007f, kRate);
    auto out = input;
    quiet.process (out.data(), 512, 0.0);
    EXPECT_EQ (out, input) << "0.007 squared times 20 is below 0.001";

    DistortionUnit active;
    // 0.01 squared times 20 is 0.002, above the 0.001 that bypassed the quieter drive.
    active.setDrive (0.01f, kRate);
    out = input;
    active.process (out.data(), 512, 0.0);
    EXPECT_NE (out, input);

    DistortionUnit crush;
    crush.setDrive (1.0f, kRate);
    out = input;
    // At type 0.03 with full drive every output sample is a multiple of one third.
    crush.process (out.data(), 512, 0.03);

    for (auto v : out)
    {
        const auto steps = v * 3.0f;
        EXPECT_NEAR (steps, std::round (steps), 1e-5) << "every sample on a third";
    }
}

TEST (DistortionUnit, EveryTypeStaysBoundedAndUnknownTypesAreQuadTube)
{
    // Values between the hundredths pick a nearby type, and 0.07, past every type tried below,
    // falls back to QuadTube.
    EXPECT_EQ (DistortionType::fromValue (0.019), DistortionType::kTube);
    EXPECT_EQ (DistortionType::fromValue (0.014), DistortionType::kDist2);
    EXPECT_EQ (DistortionType::fromValue (0.07), DistortionType::kQuadTube);
    EXPECT_STREQ (DistortionType::name (DistortionType::kCrush), "crush");

    for (double type : { 0.0, 0.01, 0.02, 0.03, 0.04 })
    {
        for (float drive : { 0.1f, 0.5f, 1.0f })
        {
            DistortionUnit unit;
            unit.setDrive (drive, kRate);
            // An amplitude of 4 drives every type far past full scale; each output must stay
            // finite and below 10.
            auto s = sine (110.0, 4096, 4.0f);
            unit.process (s.data(), (int) s.size(), type);

            for (auto v : s)
                ASSERT_TRUE (std::isfinite (v) && std::abs (v) < 10.0f) << "type " << type << " drive " << drive;
        }
    }
}

TEST (DistortionUnit, TubeFollowsItsAdaptiveBiasAndRunsAlikeInLanes)
{
    // The tube as a formula, in double: y = (1 + 0.6d)(1 − b)·v; above the knee 0.9 − 0.5d the
    // bias rises by (|y| − knee)(1 − b)²·rate, below it falls by (knee − |y|)(0.6d + b)·rate.
    auto reference = [] (const std::vector<float>& in, double drive)
    {
        // rate is the one-pole coefficient of 200 Hz, the speed of the bias; the float
        // implementation must track this double reference within 2e-6.
        const auto rate = 1.0 - std::exp (-VoiceMath::kTwoPi * 200.0 / kRate);
        const auto knee = 0.9 - 0.5 * drive, outerKnee = 0.9 - 0.2 * drive;
        auto bias = 0.4 * drive;
        std::vector<float> out;

        for (auto v : in)
        {
            const auto y = (1.0 + 0.6 * drive) * (1.0 - bias) * v;
            const auto level = std::abs (y);
            bias += level > knee ? (level - knee) * (1.0 - bias) * (1.0 - bias) * rate : -(knee - level) * rate * (0.6 * drive + bias);
            // After the bias the signal gets a gain of 1 + 0.2d² and a soft knee at the outer knee
            // 0.9 − 0.2d.
            out.push_back (softKnee ((float) (y * (1.0 + 0.2 * drive * drive)), (float) outerKnee));
        }

        return out;
    };

    const float drives[] = { 0.2f, 0.55f, 0.8f, 1.0f };
    std::vector<std::vector<float>> lanes;
    DistortionUnit scalar[4], laned[4];

    for (int k = 0; k < 4; ++k)
    {
        // Lane k plays 55·(k + 1) Hz at amplitude 0.3 + 0.5k, so the lanes reach the knee at
        // different levels.
        auto s = sine (55.0 * (k + 1), 9000, 0.3f + 0.5f * (float) k);

        for (size_t i = 4000; i < s.size(); ++i)
            s[i] *= 0.05f; // and quiet, so that the bias falls again

        const auto expected = reference (s, drives[k]);
        scalar[k].setDrive (drives[k], kRate);
        laned[k].setDrive (drives[k], kRate);
        auto out = s;
        scalar[k].process (out.data(), (int) out.size(), 0.02);

        double worst = 0.0;

        for (size_t i = 0; i < out.size(); ++i)
            worst = std::max (worst, (double) std::abs (out[i] - expected[i]));

        EXPECT_LT (worst, 2.0e-6) << "drive " << drives[k];
        lanes.push_back (s);
        // lanes alternates each input with its process() output; the input is cut to 8997 samples,
        // not a multiple of four, so processTubes must handle a remainder too.
        lanes.back().resize (out.size() - 3); // a length that leaves a tail after the rows of four
        lanes.push_back (out);
    }

    // Three lanes (the fourth is a spare): each lane gives exactly what process() gave.
    DistortionUnit* units[] = { &laned[0], &laned[1], &laned[2] };
    float* channels[] = { lanes[0].data(), lanes[2].data(), lanes[4].data() };
    // processTubes works in place on the three inputs, each with its own unit, fresh and set to
    // the same drive as its scalar twin.
    DistortionUnit::processTubes (units, channels, 3, (int) lanes[0].size());

    for (int k = 0; k < 3; ++k)
        for (size_t i = 0; i < lanes[0].size(); ++i)
            ASSERT_EQ (lanes[(size_t) (2 * k)][i], lanes[(size_t) (2 * k + 1)][i]) << "lane " << k << " sample " << i;
}

TEST (DistortionUnit, MinusOneRederivesTheStoredDrive)
{
    DistortionUnit unit;
    // Drive −1 asks the unit to re-derive its stored drive for a new rate.
    unit.setDrive (-1.0f, kRate);
    EXPECT_FLOAT_EQ (unit.getDrive(), -1.0f) << "nothing stored yet: nothing to re-derive";

    unit.setDrive (0.4f, kRate);
    unit.setDrive (-1.0f, 48000.0);
    EXPECT_FLOAT_EQ (unit.getDrive(), 0.4f);
}

TEST (PeakGuard, HoldsThenRecoversSlowlyThenFast)
{
    PeakGuard guard (LimiterHolds::kTomSnareGuard);
    // The single-argument call limits to 1: a peak of 2 sets the gain to 0.5 at once.
    EXPECT_FLOAT_EQ (guard.processSample (2.0f), 1.0f);

    for (int i = 0; i < 551; ++i)
        guard.processSample (0.0f);

    EXPECT_FLOAT_EQ (guard.getGain(), 0.5f) << "no change for the first half of the hold";

    guard.processSample (0.0f);
    // The 552nd sample after the peak starts the slow recovery: the gain moves 0.000625 of its
    // distance to 1.
    EXPECT_NEAR (guard.getGain(), 0.5f + 0.5f * 0.000625f, 1e-6);

    for (int i = 0; i < 549; ++i)
        guard.processSample (0.0f);

    const auto beforeFast = guard.getGain();
    guard.processSample (0.0f);
    // The 1102nd sample after the peak switches to the fast recovery, 1 % of the remaining
    // distance per sample.
    EXPECT_NEAR (guard.getGain() - beforeFast, (1.0f - beforeFast) * 0.01f, 1e-6);
}

TEST (PeakGuard, TheBlockPathMatchesTheSamplePath)
{
    // Quiet and loud stretches, steady and held values, silence, and values that are no number:
    // the block path takes its shortcuts only where the sample path would change nothing.
    std::mt19937 random (3);
    // A fixed seed makes the input, and so any failure, the same on every run.
    std::uniform_real_distribution<float> unit (-1.0f, 1.0f);
    std::vector<float> input;

    const auto append = [&] (int n, const std::function<float (int)>& value)
    {
        for (int i = 0; i < n; ++i)
            input.push_back (value (i));
    };

    append (700, [&] (int) { return 0.5f * unit (random); });
    append (300, [&] (int) { return 3.0f * unit (random); });
    append (2000, [] (int) { return 0.0f; });
    append (1500, [] (int) { return 0.9f; });
    append (40, [] (int) { return 1.5f; });
    append (3000, [] (int) { return -0.2f; });
    // NaN and infinity alternate here, and negative infinity follows later; the block path must
    // treat them exactly as the sample path does.
    append (5, [] (int i) { return i % 2 == 0 ? std::nanf ("") : std::numeric_limits<float>::infinity(); });
    append (2000, [&] (int) { return 1.2f * unit (random); });
    append (3, [] (int) { return -std::numeric_limits<float>::infinity(); });
    append (4000, [&] (int i) { return i % 97 == 0 ? 4.0f : 0.1f * unit (random); });

    for (const auto threshold : { 1.0f, 0.5f })
    {
        for (const auto blockSize : { 1, 7, 64, 512 })
        {
            PeakGuard perSample (LimiterHolds::kTomSnareGuard), bulk (LimiterHolds::kTomSnareGuard);
            auto expected = input, actual = input;

            for (auto& x : expected)
                x = perSample.processSample (x, threshold);

            for (size_t start = 0; start < actual.size(); start += (size_t) blockSize)
                bulk.process (actual.data() + start, (int) std::min ((size_t) blockSize, actual.size() - start), threshold);

            for (size_t i = 0; i < input.size(); ++i)
            {
                // NaN never equals itself, so a NaN expected sample is matched by isnan instead.
                const auto same = std::isnan (expected[i]) ? std::isnan (actual[i]) : actual[i] == expected[i];
                ASSERT_TRUE (same) << "threshold " << threshold << ", blocks of " << blockSize << ", sample " << i << ": "
                                   << actual[i] << " vs " << expected[i];
            }

            // The gain left after the run must also agree exactly, so later blocks would continue
            // alike.
            EXPECT_EQ (bulk.getGain(), perSample.getGain()) << threshold << " " << blockSize;
        }
    }
}

TEST (SoftLimiter, LeavesQuietSignalAloneAndTamesLoudOnes)
{
    SoftLimiter quiet;
    // 0.9 stays below the limit and passes unchanged on every sample.
    for (int i = 0; i < 1000; ++i)
        ASSERT_FLOAT_EQ (quiet.processSample (0.9f), 0.9f);

    SoftLimiter loud;
    float last = 0.0f;
    for (int i = 0; i < 2000; ++i)
        last = loud.processSample (2.0f);

    // A steady 2 is brought down to within 0.01 of 1 after 2000 samples.
    EXPECT_NEAR (last, 1.0f, 0.01f);
}

TEST (OnePoleTpt, LowAndHighPassSplitAtTheCutoff)
{
    struct Case
    {
        bool lowPass;
        double frequency, minDb, maxDb;
    };

    // The test frequencies lie 20 times below and 15 times above the 1 kHz cut-off used for both
    // modes.
    const Case cases[] = {
        { true, 50.0, -0.5, 0.1 },
        { true, 15000.0, -40.0, -15.0 },
        { false, 50.0, -40.0, -20.0 },
        { false, 15000.0, -0.5, 0.1 },
    };

    for (auto& c : cases)
    {
        OnePoleTpt filter;
        // Both cut-offs are set on one filter; each case runs only one of the two modes.
        filter.setLowPassHz (1000.0, kRate);
        filter.setHighPassHz (1000.0, kRate);
        const auto db = gainDb (c.frequency, [&] (float* s, int n)
                                { c.lowPass ? filter.lowPass (s, n) : filter.highPass (s, n); });
        EXPECT_GE (db, c.minDb) << (c.lowPass ? "low" : "high") << " at " << c.frequency;
        EXPECT_LE (db, c.maxDb) << (c.lowPass ? "low" : "high") << " at " << c.frequency;
    }
}
