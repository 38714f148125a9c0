/*
 * Tests a tom voice through a TestModel on one slot: the fixture writes parameters for slot 5,
 * starts the voice with a VoiceStarter and renders a set number of samples into a Render. Each
 * test first builds a plain tom with makePlain, then turns single parameters back on to check
 * pitch against tune, per-channel stereo draws, repeatability, how repeated stop requests shorten
 * the tail, and whether noise reaches the output. Pitch is read by an autocorrelation period
 * estimate over a window well after the attack. Tests that play more than once call stopNote with
 * false between hits.
 */
#include "VoiceTestSupport.h"
#include "voices/tom/TomVoice.h"

#include <gtest/gtest.h>

using namespace VoiceTestSupport;
using namespace TomParameters;

namespace
{
constexpr int kSlot = 5;
constexpr double kRate = 44100.0;

struct TomFixture : ::testing::Test
{
    TomFixture()
    {
        voice.initDefaultParameters();
        // Every test starts from decay 0.5; makePlain raises it to 1.0.
        set (kDecay, 0.5);
    }

    // Writes to kSlot, the same slot the voice is built on below, so the voice reads these values.
    void set (int p, double v) { test.set (kSlot, p, v); }

    /** A tom without random spreads, modulation, noise or distortion. */
    void makePlain (double tune)
    {
        set (kTune, tune);
        // With these at zero the sound depends only on tune, decay and velocity.
        for (auto p : { kTuneRandom, kFm, kFmRandom, kNoise, kDist, kDecayRandom })
            set (p, 0.0);
        set (kDecay, 1.0);
        // Stereo 0 keeps both channels equal, as the stereo test asserts.
        set (ParamLayout::kSlotStereo, 0.0);
    }

    Render play (int numSamples, float velocity = 1.0f)
    {
        starter.start (voice, velocity);
        return renderVoice (voice, numSamples);
    }

    TestModel test { kRate };
    TomVoice voice { test.model, kSlot, "tom voice 5_0" };
    VoiceStarter starter;
};

/** The period of x near expectedPeriod (±25 %), by normalised autocorrelation over
    [from, from + span), refined by a parabola through the best lag. */
double measurePeriod (const float* x, int from, int span, double expectedPeriod)
{
    // Normalised correlation of the window with itself shifted by lag, in [-1, 1]; the 1e-30 keeps
    // silence from dividing by zero. It reads up to x[from + span + hi + 1], so the caller must
    // render that far.
    auto correlation = [&] (int lag)
    {
        double xy = 0, xx = 0, yy = 0;

        for (int i = from; i < from + span; ++i)
        {
            xy += (double) x[i] * x[i + lag];
            xx += (double) x[i] * x[i];
            yy += (double) x[i + lag] * x[i + lag];
        }

        return xy / std::sqrt (xx * yy + 1e-30);
    };

    // At tune 0 the expected period is 2 · 44100 / 32 = 2756.25 samples, giving lags 2067 to 3445.
    const auto lo = (int) (expectedPeriod * 0.75), hi = (int) (expectedPeriod * 1.25);
    int best = lo;
    // Below any possible correlation, so the first lag always becomes the best so far.
    double bestValue = -2.0;

    for (int lag = lo; lag <= hi; ++lag)
        if (const auto c = correlation (lag); c > bestValue)
            bestValue = c, best = lag;

    // A parabola through the best lag and its two neighbours; its vertex offset 0.5(a − c)/(a − 2b
    // + c) refines the integer lag, and a zero denominator keeps the integer lag.
    const auto a = correlation (best - 1), b = bestValue, c = correlation (best + 1);
    const auto denominator = a - 2.0 * b + c;
    return best + (denominator != 0.0 ? 0.5 * (a - c) / denominator : 0.0);
}
} // namespace

TEST_F (TomFixture, PitchFollowsTuneSquared)
{
    // The body repeats every two periods of the pitch (oscillator 1 settles at half the pitch).
    for (const auto tune : { 0.0, 0.3, 0.6, 1.0 })
    {
        makePlain (tune);
        const auto render = play ((int) (0.8 * kRate));
        // For tune 0.6: 32 + 265 · 0.36 = 127.4 Hz.
        const auto expectedHz = 32.0 + 265.0 * tune * tune;

        // The 0.3 to 0.5 s window ends, with the largest lag, at sample 13230 + 8820 + 3446 =
        // 25496, inside the 35280 rendered at tune 0.
        const auto period = measurePeriod (render.left(), (int) (0.3 * kRate), (int) (0.2 * kRate), 2.0 * kRate / expectedHz);
        // A 1 % tolerance: ±1.27 Hz at 127.4 Hz.
        EXPECT_NEAR (2.0 * kRate / period, expectedHz, expectedHz * 0.01) << "tune " << tune;
        voice.stopNote (0.0f, false);
    }
}

TEST_F (TomFixture, StereoDrawsPerChannelAndMonoChannelsAreEqual)
{
    makePlain (0.5);
    // All spreads on, so any per-channel random draw would show between left and right.
    set (kTuneRandom, 1.0);
    set (kFm, 0.6);
    set (kFmRandom, 1.0);
    set (kDecayRandom, 1.0);

    const auto mono = play (8192);
    voice.stopNote (0.0f, false);

    // Even with spreads on, stereo 0 must give identical channels sample for sample.
    for (int i = 0; i < mono.length(); ++i)
        ASSERT_EQ (mono.left()[i], mono.right()[i]) << "sample " << i;

    // Even this small stereo amount must separate the channels by more than 0.05 at some sample.
    set (ParamLayout::kSlotStereo, 0.01);
    const auto stereo = play (8192);

    float difference = 0.0f;
    for (int i = 0; i < stereo.length(); ++i)
        difference = std::max (difference, std::abs (stereo.left()[i] - stereo.right()[i]));

    EXPECT_GT (difference, 0.05f);
}

TEST_F (TomFixture, WithoutSpreadsEveryHitIsTheSame)
{
    makePlain (0.4);
    set (kFm, 0.7);
    // Seeded only once, so the second hit runs on a later random state; equal output shows no
    // random draw reaches the sound.
    ClassicRand::thisThread().seed (3);
    const auto first = play (4096);
    voice.stopNote (0.0f, false);
    const auto second = play (4096);

    for (int i = 0; i < first.length(); ++i)
        ASSERT_EQ (first.left()[i], second.left()[i]) << "sample " << i;
}

TEST_F (TomFixture, StopRequestsShortenTheTailThenCut)
{
    // From full level the smoothed envelope reaches 0.001 where e^-x·(1 + x) = 0.001, x ≈ 9.23
    // time constants of the release.
    auto samplesToEnd = [] (double releaseHz) { return 9.233 / (2.0 * juce::MathConstants<double>::pi * releaseHz / kRate); };

    makePlain (0.5);
    const auto untouched = play ((int) (2.0 * kRate));
    // The untouched tom must end within two seconds, giving the reference length.
    ASSERT_GT (untouched.endedAt, 0);

    struct Case
    {
        int requests;
        double releaseHz;
    };

    // One stop request gives a 30 Hz release, two give 100 Hz.
    for (const auto c : { Case { 1, 30.0 }, Case { 2, 100.0 } })
    {
        starter.start (voice, 1.0f);
        // A short stretch of the hit plays before the stop requests arrive.
        renderVoice (voice, 32, 32);

        for (int r = 0; r < c.requests; ++r)
            voice.stopNote (0.0f, true);

        const auto tail = renderVoice (voice, (int) kRate, 16);
        // Within 10 % of the predicted end: about ±216 samples at 30 Hz.
        EXPECT_NEAR (tail.endedAt, samplesToEnd (c.releaseHz), samplesToEnd (c.releaseHz) * 0.1) << c.requests << " requests";
        // The shortened tail must be under a fifth of the untouched length.
        EXPECT_LT (tail.endedAt * 5, untouched.endedAt);
    }

    starter.start (voice, 1.0f);
    voice.stopNote (0.0f, true);
    // Two requests still leave the voice sounding; the third ends it at once.
    voice.stopNote (0.0f, true);
    EXPECT_TRUE (voice.isVoiceActive());
    voice.stopNote (0.0f, true);
    EXPECT_FALSE (voice.isVoiceActive());

    starter.start (voice, 1.0f);
    // A stop without tail ends the voice immediately.
    voice.stopNote (0.0f, false);
    EXPECT_FALSE (voice.isVoiceActive());
}

TEST_F (TomFixture, NoiseZeroAddsNoNoise)
{
    // Two hits that differ only in the noise stream are identical without noise.
    makePlain (0.5);
    ClassicRand::thisThread().seed (11);
    const auto first = play (2048);
    voice.stopNote (0.0f, false);
    // A different seed changes the noise stream; with noise at zero the hits must still match.
    ClassicRand::thisThread().seed (12345);
    const auto second = play (2048);

    for (int i = 0; i < first.length(); ++i)
        ASSERT_EQ (first.left()[i], second.left()[i]) << "sample " << i;

    set (kNoise, 1.0);
    voice.stopNote (0.0f, false);
    ClassicRand::thisThread().seed (11);
    const auto noisyA = play (2048);
    voice.stopNote (0.0f, false);
    ClassicRand::thisThread().seed (12345);
    const auto noisyB = play (2048);
    // With noise on, the two seeds must give a different value at sample 1000.
    EXPECT_GT (std::abs (noisyA.left()[1000] - noisyB.left()[1000]), 0.0f);
}
