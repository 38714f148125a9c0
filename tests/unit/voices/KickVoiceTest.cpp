#include "KickTestRig.h"


#include <gtest/gtest.h>

using namespace ThudraParameters;

namespace
{
constexpr double kRate = 44100.0;

int samplesFor (double seconds)
{
    return (int) std::lround (seconds * kRate);
}

/** Stored value of "start pitch" for a start frequency: 100 + 2400·v². */
double startPitchFor (double hz)
{
    return std::sqrt ((hz - 100.0) / 2400.0);
}
} // namespace

TEST (KickVoice, ANoteOnTheDefaultKickSlotSoundsAndEnds)
{
    KickTestRig rig;

    // Through the group and master strips to the main output, within full scale.
    const auto main = rig.play (KickTestRig::kKickNote, 1.0f, samplesFor (0.2), 0);
    EXPECT_GT (Measure::peak (main), 0.1f);
    EXPECT_LE (Measure::peak (main), 1.0f);

    const auto slot = rig.play (KickTestRig::kKickNote, 1.0f, samplesFor (2.0));
    EXPECT_GT (Measure::peak (slot, 0, (size_t) samplesFor (0.1)), 0.3f);
    EXPECT_LE (Measure::peak (slot), 1.0f);

    // The default kick lasts well under two seconds; after it the slot renders nothing.
    EXPECT_EQ (Measure::peak (slot, (size_t) samplesFor (1.9)), 0.0f);
}

TEST (KickVoice, BodyStartsAtTheStartPitchAndSettlesAtTheEndPitch)
{
    struct Case
    {
        double pitchSpeed;
        double lockToNote;
        double minStartHz, maxStartHz; // average over the first 10 ms
        double endHz;                  // 0.2 s to 0.9 s; 0 for a glide too slow to have settled
    };

    // Start 1000 Hz, end pitch 0.5 = 47 Hz. A slow glide stays near the start for 10 ms, a fast
    // one has left it; "lock to note" ends the glide on G1 (48.999 Hz), the first note above.
    for (auto c : { Case { 0.0, 0.0, 950.0, 1000.0, 0.0 }, Case { 1.0, 0.0, 100.0, 600.0, 47.0 },
                    Case { 1.0, 1.0, 100.0, 600.0, 48.999 } })
    {
        KickTestRig rig;
        rig.makePlainKick();
        rig.setParam (0, kStartPitch, startPitchFor (1000.0));
        rig.setParam (0, kEndPitch, 0.5);
        rig.setParam (0, kPitchSpeed, c.pitchSpeed);
        rig.setParam (0, kLockToNote, c.lockToNote);
        rig.setParam (0, kTime, 1.0);

        const auto x = rig.play (KickTestRig::kKickNote, 1.0f, samplesFor (1.0));
        const auto start = Measure::zeroCrossingFrequency (x, 0, (size_t) samplesFor (0.01), kRate);
        const auto end = Measure::zeroCrossingFrequency (x, (size_t) samplesFor (0.2), (size_t) samplesFor (0.9), kRate);

        SCOPED_TRACE ("pitch speed " + std::to_string (c.pitchSpeed) + ", lock " + std::to_string (c.lockToNote));
        EXPECT_GT (start, c.minStartHz);
        EXPECT_LT (start, c.maxStartHz);

        if (c.endHz > 0.0)
            EXPECT_NEAR (end, c.endHz, c.endHz * 0.005);
        else
            EXPECT_GT (end, 60.0);
    }
}

TEST (KickVoice, TimeSetsHoldAndFallOfTheEnvelope)
{
    struct Case
    {
        double time;
        double holdSeconds, fallSeconds;
        double tolerance; // about one period of the body at that time
    };

    // At 44.1 kHz "time" 0 holds 200 samples and falls from 0.93 to 0 in 31 ms; "time" 1 holds
    // 3875 samples and falls in 1.33 s. The level follows the fall with a lag of 100 samples.
    const auto lag = 100.0 / kRate;

    for (auto c : { Case { 0.0, 200.0 / kRate, 0.93 / 30.0, 0.0006 }, Case { 1.0, 3875.0 / kRate, 0.93 / 0.7, 0.012 } })
    {
        KickTestRig rig;
        rig.makePlainKick();
        rig.setParam (0, kStartPitch, 1.0); // 2500 Hz, gliding slowly: fine time resolution
        rig.setParam (0, kPitchSpeed, 0.0);
        rig.setParam (0, kTime, c.time);

        const auto x = rig.play (KickTestRig::kKickNote, 1.0f, samplesFor (2.0));
        const auto end = c.holdSeconds + c.fallSeconds;

        SCOPED_TRACE ("time " + std::to_string (c.time));
        EXPECT_NEAR (Measure::lastAbove (x, 0.93f * 0.5f) / kRate, c.holdSeconds + 0.5 * c.fallSeconds + lag, c.tolerance);

        // Down to −40 dB right after the fall ends, and silent once the envelope has died away.
        const auto quiet = Measure::lastAbove (x, 0.93f * 0.01f) / kRate;
        EXPECT_GT (quiet, end - 0.01 * c.fallSeconds - c.tolerance);
        EXPECT_LT (quiet, end + 0.006 + c.tolerance);
        EXPECT_EQ (Measure::peak (x, (size_t) samplesFor (end + 0.1)), 0.0f);
    }
}

TEST (KickVoice, ClickSetsTheStartingPhase)
{
    for (auto [click, minFirst, maxFirst] : { std::tuple { 0.0, 0.0f, 0.06f }, std::tuple { 1.0, 0.9f, 0.93f } })
    {
        KickTestRig rig;
        rig.makePlainKick();
        rig.setParam (0, kClick, click);

        const auto x = rig.play (KickTestRig::kKickNote, 1.0f, 64);

        SCOPED_TRACE ("click " + std::to_string (click));
        EXPECT_GE (x[0], minFirst);
        EXPECT_LE (x[0], maxFirst);
    }
}

TEST (KickVoice, InvertPhaseNegatesTheBody)
{
    std::vector<float> renders[2];

    for (int invert = 0; invert < 2; ++invert)
    {
        KickTestRig rig;
        rig.makePlainKick();
        rig.setParam (0, kInvertPhase, invert);
        renders[invert] = rig.play (KickTestRig::kKickNote, 1.0f, samplesFor (0.5));
    }

    EXPECT_GT (Measure::peak (renders[0]), 0.5f);

    for (size_t i = 0; i < renders[0].size(); ++i)
        ASSERT_EQ (renders[1][i], -renders[0][i]) << "sample " << i;
}

TEST (KickVoice, TuneRunsTheSecondOscillatorFromAnOctaveBelowToUnison)
{
    struct Case
    {
        double tune, subMix;
        double minRatio, maxRatio; // magnitude at 35 Hz over magnitude at 70 Hz
    };

    // The body settles at 70 Hz; the sub tone is mixed in at half the body's level.
    for (auto c : { Case { 0.0, 1.0, 0.35, 0.65 }, Case { 1.0, 1.0, 0.0, 0.05 }, Case { 0.0, 0.0, 0.0, 0.05 } })
    {
        KickTestRig rig;
        rig.makePlainKick();
        rig.setParam (0, kStartPitch, 0.0);
        rig.setParam (0, kEndPitch, 1.0);
        rig.setParam (0, kPitchSpeed, 1.0);
        rig.setParam (0, kTime, 1.0);
        rig.setParam (0, kBodyType, 1.0);
        rig.setParam (0, kEnv, 0.5);
        rig.setParam (0, kSubMix, c.subMix);
        rig.setParam (0, kTune, c.tune);

        const auto x = rig.play (KickTestRig::kKickNote, 1.0f, samplesFor (0.8));
        const auto from = (size_t) samplesFor (0.2), to = (size_t) samplesFor (0.7);
        const auto ratio = Measure::magnitudeAt (x, from, to, 35.0, kRate) / Measure::magnitudeAt (x, from, to, 70.0, kRate);

        SCOPED_TRACE ("tune " + std::to_string (c.tune) + ", sub " + std::to_string (c.subMix));
        EXPECT_GE (ratio, c.minRatio);
        EXPECT_LE (ratio, c.maxRatio);
    }
}

TEST (KickVoice, HostBlocksOfAnyLengthUpToTheEngineLimitRenderTheSameKick)
{
    std::vector<float> renders[2];
    int blocks[] = { 64, 8096 };

    for (int i = 0; i < 2; ++i)
    {
        KickTestRig rig (kRate, blocks[i]);
        rig.makePlainKick();
        rig.setParam (0, kTime, 1.0); // about 1.4 s: many blocks of either size
        renders[i] = rig.play (KickTestRig::kKickNote, 1.0f, 9 * 8096);
    }

    // The note ends after the block in which it has died away, so the ends differ slightly.
    const auto length = Measure::lastAbove (renders[0], 0.0f) + 1;
    EXPECT_GT (length, samplesFor (1.4));
    EXPECT_LT (length, 9 * 8096);

    for (size_t i = 0; i < (size_t) length; ++i)
        ASSERT_EQ (renders[1][i], renders[0][i]) << "sample " << i;
}
