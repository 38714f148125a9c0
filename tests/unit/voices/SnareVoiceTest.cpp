#include "VoiceTestSupport.h"
#include "voices/snare/SnareVoice.h"

#include <gtest/gtest.h>

#include <functional>

using namespace VoiceTestSupport;
using namespace SnareParameters;
using TomParameters::kDecay;
using TomParameters::kDecayRandom;
using TomParameters::kDist;
using TomParameters::kDistType;
using TomParameters::kFmRandom;
using TomParameters::kNoise;
using TomParameters::kTuneRandom;

namespace
{
constexpr int kSlot = 8;
constexpr double kRate = 44100.0;

struct SnareFixture : ::testing::Test
{
    explicit SnareFixture (int textureLength = GranularBuffer::kSlotLength)
        : grain (std::make_shared<GranularBuffer> (test.aggregator, test.model.rates,
                                                   ThumpData::fromBytes ("hit", makeWav (noiseHit (6615)), {}), true,
                                                   textureLength, GranularBuffer::kSlotPositionStep)),
          voice (test.model, kSlot, "snare", grain)
    {
        voice.initDefaultParameters();
    }

    void set (int p, double v) { test.set (kSlot, p, v); }

    /** Only the claps sound: evenly spaced (about 23 ms), short and loud. */
    void clapsOnly()
    {
        for (int p : std::initializer_list<int> { kBodyLevel, kRattleNoise, kGrainLevel, kNoise, kClapSpacingRandom, kClapLengthRandom, kClapLength, kDist })
            set (p, 0.0);
        set (kClapSpacing, 1.0);
        set (kClapVolume, 1.0);
        set (ParamLayout::kSlotStereo, 0.0);
    }

    Render play (int numSamples)
    {
        starter.start (voice, 1.0f);
        return renderVoice (voice, numSamples);
    }

    TestModel test { kRate };
    std::shared_ptr<GranularBuffer> grain;
    SnareVoice voice;
    VoiceStarter starter;
};

/** Onsets: 64-sample frames whose level jumps eightfold above the previous frame's. */
int countOnsets (const Render& render)
{
    constexpr int frame = 64;
    std::vector<double> rms;

    for (int start = 0; start + frame <= render.length(); start += frame)
    {
        double sum = 0;
        for (int i = start; i < start + frame; ++i)
            sum += (double) render.left()[i] * render.left()[i];
        rms.push_back (std::sqrt (sum / frame));
    }

    const auto loudest = *std::max_element (rms.begin(), rms.end());
    int onsets = 0;
    double previous = 0.0;

    for (auto level : rms)
    {
        if (level > 0.1 * loudest && level > 8.0 * previous)
            ++onsets;
        previous = level;
    }

    return onsets;
}
} // namespace

TEST_F (SnareFixture, NumberOfClaps)
{
    // A start clap plus int(4·"nr of claps" + 1) more.
    struct Case
    {
        double nrOfClaps;
        int claps;
    };

    for (const auto c : { Case { 0.0, 2 }, Case { 0.5, 4 }, Case { 1.0, 6 } })
    {
        clapsOnly();
        set (kNrOfClaps, c.nrOfClaps);

        const auto render = play ((int) kRate);
        ASSERT_GT (render.endedAt, 0) << "the claps end the note";
        EXPECT_EQ (countOnsets (render), c.claps) << "nr of claps " << c.nrOfClaps;
    }
}

TEST_F (SnareFixture, SilentClapsStillKeepTheVoiceAlive)
{
    // Six long claps (about 0.34 s in all) outlast the quickest body (about 0.1 s).
    set (kDecay, 0.0);
    set (kDecayRandom, 0.0);
    set (kNrOfClaps, 1.0);
    set (kClapLength, 1.0);
    set (kClapLengthRandom, 0.0);
    set (kClapSpacing, 1.0);
    set (kClapSpacingRandom, 0.0);

    auto lifetime = [&] (double clapVolume)
    {
        set (kClapVolume, clapVolume);
        return play ((int) kRate);
    };

    const auto audible = lifetime (0.3);
    const auto silent = lifetime (0.0);

    EXPECT_GT (silent.endedAt, (int) (0.3 * kRate));
    EXPECT_LT (silent.endedAt, (int) (0.45 * kRate));
    EXPECT_NEAR (silent.endedAt, audible.endedAt, 512);
    EXPECT_LT (peakOf (silent.left(), (int) (0.2 * kRate), silent.endedAt), 1e-4f);
}

TEST_F (SnareFixture, MonoCopiesChannelZeroBeforeTheChannelChains)
{
    for (int p : std::initializer_list<int> { kDecayRandom, kFmRandom, kTuneRandom, kClapLengthRandom, kClapSpacingRandom })
        set (p, 0.0);
    set (ParamLayout::kSlotStereo, 0.0);

    auto hit = [&] (bool shaped)
    {
        set (kLowEq, shaped ? 1.0 : 0.5);
        set (kMidEq, shaped ? 0.2 : 0.5);
        set (kHighEq, shaped ? 0.9 : 0.5);
        set (kDist, shaped ? 0.7 : 0.0);
        set (kDistType, 0.02); // "tube": its bias follows each channel's own signal
        ClassicRand::thisThread().seed (5);
        voice.stopNote (0.0f, false);
        return play (8192);
    };

    const auto plain = hit (false);
    const auto shaped = hit (true);

    float changed = 0.0f;
    for (int i = 0; i < shaped.length(); ++i)
    {
        ASSERT_EQ (shaped.left()[i], shaped.right()[i]) << "sample " << i;
        changed = std::max (changed, std::abs (shaped.right()[i] - plain.right()[i]));
    }

    EXPECT_GT (changed, 0.01f) << "channel 1 went through its own eq and distortion";

    set (ParamLayout::kSlotStereo, 0.01);
    voice.stopNote (0.0f, false);
    const auto stereo = play (8192);
    float difference = 0.0f;
    for (int i = 0; i < stereo.length(); ++i)
        difference = std::max (difference, std::abs (stereo.left()[i] - stereo.right()[i]));
    EXPECT_GT (difference, 0.01f);
}

TEST_F (SnareFixture, GrainLayerFollowsGrainEnv)
{
    // Only the grain layer: with "grain env" 1 its level is 1.25·level·Q, with 0 it falls as Q³.
    for (int p : std::initializer_list<int> { kBodyLevel, kRattleNoise, kNoise, kClapVolume, kDist, kDecayRandom })
        set (p, 0.0);
    set (kGrainLevel, 1.0);
    set (kDecay, 1.0);

    auto lateToEarly = [&] (double grainEnv)
    {
        set (kGrainEnv, grainEnv);
        voice.stopNote (0.0f, false);
        const auto render = play ((int) (0.3 * kRate));
        return peakOf (render.left(), (int) (0.1 * kRate), (int) (0.15 * kRate))
               / peakOf (render.left(), 256, (int) (0.03 * kRate));
    };

    const auto followsQ = lateToEarly (1.0);
    const auto followsQCubed = lateToEarly (0.0);
    EXPECT_GT (followsQ, 0.1f);
    EXPECT_LT (followsQCubed, followsQ * followsQ);
}

struct ShortTextureSnare : SnareFixture
{
    ShortTextureSnare() : SnareFixture (6000) {}
};

TEST_F (ShortTextureSnare, TheTextureBoundsTheBody)
{
    // A slow body would ring for most of a second; the short texture ends it within a few
    // blocks, and the claps then end the note.
    set (kDecay, 1.0);
    set (kNrOfClaps, 0.0);
    const auto render = play ((int) kRate);
    ASSERT_GT (render.endedAt, 0);
    EXPECT_LT (render.endedAt, (int) (0.15 * kRate));
    EXPECT_TRUE (allFinite (render.audio));
}
