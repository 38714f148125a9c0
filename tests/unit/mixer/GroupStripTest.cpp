/*
 * Tests the group and master strips, which read their settings from a shared parameter array. The
 * fixture writes the mixer defaults and turns distortion off in both group blocks and the master.
 * Each test changes a parameter, then either builds a new strip or calls refresh() before the next
 * block. It then checks the block output against values worked out by hand: drive as input gain
 * with a dead zone, the limiter ceiling and its ramp, the distortion type, the compressor amount,
 * and the master EQ and gain.
 */
#include "mixer/GroupStrip.h"
#include "mixer/MixerParameters.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

namespace
{
using namespace StripParameters;

// Samples per block; the ceiling ramp test divides by it, so its step is 0.1 / 256 per sample.
constexpr int kBlock = 256;

/** A strip over default mixer parameters; the distortion is off unless a test turns it on,
    so that levels can be checked exactly. */
struct StripFixture : ::testing::Test
{
    StripFixture()
    {
        writeMixerDefaults (params);

        // Group 2 and the master are cleared too, so a strip built with any index starts without
        // distortion; the master test turns its own back on.
        for (auto block : { ParamLayout::kGroup1Block, ParamLayout::kGroup2Block, ParamLayout::kMasterBlock })
            params.store (ParamLayout::index (block, kDistortion), 0.0);
    }

    // Writes to group 1 unless told otherwise; a strip sees the value only once it is built or
    // refreshed.
    void set (int p, double v, int block = ParamLayout::kGroup1Block)
    {
        params.store (ParamLayout::index (block, p), v);
    }

    // A fresh strip per case, so that no limiter or compressor state carries over between cases.
    std::unique_ptr<GroupStrip> makeStrip (int stripIndex = GroupStrip::kGroup1)
    {
        return std::make_unique<GroupStrip> (params, rates, stripIndex);
    }

    /** One block of a constant level on both channels through the group strip. */
    juce::AudioBuffer<float> runGroup (GroupStrip& strip, float level, int n = kBlock)
    {
        juce::AudioBuffer<float> buffer (2, n);

        for (int ch = 0; ch < 2; ++ch)
            juce::FloatVectorOperations::fill (buffer.getWritePointer (ch), level, n);

        // Processes the buffer in place, starting at sample 0 for n samples.
        strip.processGroup (buffer, 0, n);
        return buffer;
    }

    ParameterArray params;
    EngineRates rates;
};

// ASSERT_NEAR stops at the first mismatch but returns only from this helper, so the calling test
// goes on.
void expectEveryChannelEqual (const juce::AudioBuffer<float>& buffer, float expected, float tolerance, const char* what)
{
    for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
        for (int i = 0; i < buffer.getNumSamples(); ++i)
            ASSERT_NEAR (buffer.getSample (ch, i), expected, tolerance) << what << ", channel " << ch << ", sample " << i;
}
} // namespace

TEST_F (StripFixture, GroupDefaultsLimitAtPointNineWithPreGainAndLeaveTheDriveAlone)
{
    // A host hands the default drive back at float precision.
    for (const double drive : { 0.55, (double) 0.55f })
    {
        set (kDrive, drive);
        auto strip = makeStrip();

        // The first block after switching the limiter on keeps full scale.
        auto quiet = runGroup (*strip, 0.3f);
        // Drive 0.55 lies in the dead zone, so the only factor is the pre-gain 1 + limiter / 3; at
        // the default limiter 0.25 that gives 0.3 × 1.0833 ≈ 0.325.
        expectEveryChannelEqual (quiet, 0.3f * (1.0f + 0.25f / 3.0f), 1.0e-6f, "pre-gain only");

        auto loud = runGroup (*strip, 2.0f);
        // The ceiling is 1 − 0.4 × limiter: 1 − 0.4 × 0.25 = 0.9 holds a 2.0 input.
        expectEveryChannelEqual (loud, 0.9f, 1.0e-5f, "ceiling");

        // For drive 0.55 the strip reports a gain of 1.05 but does not apply it, which is why the
        // levels above carry no drive factor.
        EXPECT_FALSE (strip->isInputGainApplied()) << "drive " << drive;
        EXPECT_NEAR (strip->getInputGain(), 1.05f, 1.0e-6f);
    }
}

TEST_F (StripFixture, DriveSetsTheInputGainOutsideTheDeadZone)
{
    struct Case
    {
        double drive;
        float gain;
    };

    // Outside the dead zone 0.45 to 0.55 the gain is 0.5 + drive, clamped to 0.5..1.5: 0.44 gives
    // 0.94, 0.56 gives 1.06, −7 gives 0.5 and 1e5 gives 1.5. Inside it, the gain is exactly 1.
    const Case cases[] = {
        { 0.0, 0.5f }, { -7.0, 0.5f }, { 0.44, 0.94f }, { 0.45, 1.0f }, { 0.5, 1.0f },
        { 0.55, 1.0f }, { 0.56, 1.06f }, { 1.0, 1.5f }, { 1.0e5, 1.5f },
    };

    // With the limiter off, each output is exactly 0.4 × gain.
    set (kLimiter, 0.0);

    for (auto& c : cases)
    {
        set (kDrive, c.drive);
        auto strip = makeStrip();
        expectEveryChannelEqual (runGroup (*strip, 0.4f), 0.4f * c.gain, 1.0e-6f, "drive");
    }
}

TEST_F (StripFixture, LimiterAtZeroIsSkippedWithoutTouchingItsState)
{
    set (kDrive, 0.5);
    set (kLimiter, 0.0);
    auto strip = makeStrip();

    // Zero tolerance: a bypassed limiter passes 3.0 through bit for bit.
    expectEveryChannelEqual (runGroup (*strip, 3.0f), 3.0f, 0.0f, "limiter off");

    // Had the limiter run over the loud block, its gain would still be held down at 1/3.
    set (kLimiter, 0.25);
    // refresh() picks up the new limiter value without rebuilding, so any state left from the loud
    // block would show.
    strip->refresh();
    expectEveryChannelEqual (runGroup (*strip, 0.5f), 0.5f * (1.0f + 0.25f / 3.0f), 1.0e-6f, "first limited block");
}

TEST_F (StripFixture, CeilingRampsLinearlyBetweenBlocksAfterAChange)
{
    set (kDrive, 0.5);
    auto strip = makeStrip();
    // The first block lets the limiter settle; the second is the one checked.
    runGroup (*strip, 2.0f);
    expectEveryChannelEqual (runGroup (*strip, 2.0f), 0.9f, 1.0e-5f, "settled at 0.25");

    set (kLimiter, 0.5);
    strip->refresh();
    // After refresh() the ceiling is unchanged; the new target applies from the next block.
    EXPECT_NEAR (strip->getCeiling(), 0.9f, 1.0e-6f) << "a change waits for the next block";

    // The ceiling moves from 0.9 to 0.8 in steps of 0.1 / 256 per sample, so sample 128 should
    // read 0.85.
    const auto ramp = runGroup (*strip, 2.0f);

    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < kBlock; ++i)
            ASSERT_NEAR (ramp.getSample (ch, i), 0.9f - 0.1f * (float) i / kBlock, 1.0e-5f) << "channel " << ch << ", sample " << i;

    // 1 − 0.4 × 0.5 = 0.8 holds once the ramp ends.
    expectEveryChannelEqual (runGroup (*strip, 2.0f), 0.8f, 1.0e-5f, "after the ramp");
}

TEST_F (StripFixture, DistortionUsesTheChosenType)
{
    set (kDrive, 0.5);
    set (kLimiter, 0.0);
    set (kDistortion, 1.0);
    set (kDistortionType, 0.03); // "crush" at full drive: thirds
    auto strip = makeStrip();

    juce::AudioBuffer<float> buffer (2, kBlock);

    for (int i = 0; i < kBlock; ++i)
        for (int ch = 0; ch < 2; ++ch)
            buffer.setSample (ch, i, -1.0f + 2.0f * (float) i / kBlock);

    strip->processGroup (buffer, 0, kBlock);

    for (int i = 0; i < kBlock; ++i)
    {
        const auto thirds = buffer.getSample (0, i) * 3.0f;
        // Only channel 0 is checked: each sample times 3 must be a whole number.
        ASSERT_NEAR (thirds, std::round (thirds), 1.0e-5f) << "sample " << i;
    }
}

TEST_F (StripFixture, CompressorGainAndThresholdFollowTheAmount)
{
    struct Case
    {
        float amount, gain, threshold;
    };

    // At the default 0.1 the compressor adds 1.1 and holds loud signals near 0.72.
    const Case cases[] = { { 0.0f, 1.0f, 1.0f }, { 0.1f, 1.1f, 1.0f - 0.9f * std::sqrt (0.1f) }, { 1.0f, 2.0f, 0.1f } };

    for (auto& c : cases)
    {
        // A new compressor per amount, so that the loud run of one case cannot affect the quiet
        // run of the next.
        StripCompressor compressor;
        compressor.setAmount (c.amount, 44100.0);

        std::vector<float> quiet (4410, 0.02f);
        compressor.process (quiet.data(), (int) quiet.size());
        // Below the threshold the gain is 1 + amount: 0.1 gives 1.1, 1.0 gives 2.0.
        EXPECT_NEAR (quiet.back(), 0.02f * c.gain, 1.0e-6f) << "amount " << c.amount;

        // A constant level well above the threshold settles at the threshold.
        std::vector<float> loud (5 * 44100, 1.0f);
        compressor.process (loud.data(), (int) loud.size());
        // Amount 0 leaves 1.0 untouched; otherwise the level settles at 1 − 0.9 × √amount, which
        // is 0.1 at amount 1.
        EXPECT_NEAR (loud.back(), c.amount == 0.0f ? 1.0f : c.threshold, 2.0e-3f) << "amount " << c.amount;
    }
}

TEST_F (StripFixture, MasterHoldsALoudMixUnderItsCeiling)
{
    // Master defaults with its distortion on: eq flat, tube, compressor 0.1, limiter 0.1.
    set (kDistortion, 0.1, ParamLayout::kMasterBlock);
    auto strip = makeStrip (GroupStrip::kMaster);
    // At master limiter 0.1 the ceiling is 1 − 0.04 = 0.96.
    const auto ceiling = 1.0f - 0.4f * 0.1f;

    for (int block = 0; block < 20; ++block)
    {
        juce::AudioBuffer<float> buffer (2, kBlock);

        // A sine of amplitude 4, with the right channel one radian ahead of the left, drives the
        // strip far above the ceiling.
        for (int i = 0; i < kBlock; ++i)
            for (int ch = 0; ch < 2; ++ch)
                buffer.setSample (ch, i, 4.0f * std::sin (0.05f * (float) (block * kBlock + i) + (float) ch));

        strip->processMaster (buffer, 0, kBlock);

        // Block 0 is skipped because the first limited block still passes full scale.
        if (block > 0)
            EXPECT_LE (buffer.getMagnitude (0, kBlock), ceiling + 1.0e-5f) << "block " << block;
    }
}

TEST_F (StripFixture, MasterEqAndGainTakeEffect)
{
    // With the limiter and compressor off, only the EQ bands and the drive gain shape the master
    // output.
    set (kLimiter, 0.0, ParamLayout::kMasterBlock);
    set (kCompressor, 0.0, ParamLayout::kMasterBlock);
    set (kDrive, 0.0, ParamLayout::kMasterBlock); // gain 0.5
    set (kEqLow, 0.0, ParamLayout::kMasterBlock);
    set (kEqMid, 0.0, ParamLayout::kMasterBlock);
    set (kEqHigh, 0.0, ParamLayout::kMasterBlock);
    auto strip = makeStrip (GroupStrip::kMaster);

    juce::AudioBuffer<float> buffer (2, kBlock);
    buffer.clear();
    buffer.setSample (0, 0, 1.0f);
    strip->processMaster (buffer, 0, kBlock);
    // With every band at 0, an impulse comes out as exact silence across the whole block.
    EXPECT_EQ (buffer.getMagnitude (0, kBlock), 0.0f) << "every band cut to 0";

    set (kEqLow, 0.5, ParamLayout::kMasterBlock);
    set (kEqMid, 0.5, ParamLayout::kMasterBlock);
    set (kEqHigh, 0.5, ParamLayout::kMasterBlock);
    strip->refresh();
    buffer.clear();
    buffer.setSample (1, 7, 0.8f);
    strip->processMaster (buffer, 0, kBlock);
    // The impulse comes back at the same sample scaled only by 0.5, so the EQ at 0.5 adds neither
    // colour nor delay.
    EXPECT_FLOAT_EQ (buffer.getSample (1, 7), 0.4f) << "flat eq, gain 0.5";
}
