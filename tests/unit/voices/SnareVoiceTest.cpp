#include "DecayModel.h"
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

namespace
{
/** Only the claps, at a level the guard leaves alone: no random spreads. */
void clapsAtAnEvenPace (SnareFixture& snare, double spacing, double length)
{
    snare.clapsOnly();
    snare.set (kClapVolume, 0.3);
    snare.set (kClapSpacing, spacing);
    snare.set (kClapLength, length);
}

/** Clap k starts where the level first reaches 0.3 of the loudest sample, looking from half an
    interval after the clap before. */
std::vector<int> clapOnsets (const Render& render, int claps, int interval)
{
    const auto threshold = 0.3f * peakOf (render.left(), 0, render.length());
    std::vector<int> onsets;

    for (int from = 0; (int) onsets.size() < claps; from = onsets.back() + interval / 2)
    {
        auto i = from;

        while (i < render.length() && std::abs (render.left()[i]) < threshold)
            ++i;

        if (i == render.length())
            break;

        onsets.push_back (i);
    }

    return onsets;
}

/** Decay rate in Hz of an exponentially falling noise whose energy per sample is given over
    [from, to): the slope of its log in frames of 32 samples, fitted by least squares. */
double fittedDecayHz (const std::vector<double>& energy, int from, int to, double rate)
{
    constexpr int frame = 32;
    double n = 0, sumT = 0, sumY = 0, sumTT = 0, sumTY = 0;

    for (int start = from; start + frame <= to; start += frame)
    {
        double sum = 0.0;

        for (int i = start; i < start + frame; ++i)
            sum += energy[(size_t) i];

        const auto t = start + frame / 2.0, y = std::log (sum / frame);
        n += 1;
        sumT += t;
        sumY += y;
        sumTT += t * t;
        sumTY += t * y;
    }

    const auto slope = (n * sumTY - sumT * sumY) / (n * sumTT - sumT * sumT);

    // The amplitude falls as exp(−2π·f·t), its energy twice as fast.
    return -slope * rate / (4.0 * juce::MathConstants<double>::pi);
}
} // namespace

TEST_F (SnareFixture, ClapsFollowAtTwiceTheSpacingUnit)
{
    // Without spread the claps start every 2·int(sr/150·spacing + sr/200) samples: 440, 734 and
    // 1028 at 44.1 kHz.
    for (const auto spacing : { 0.0, 0.5, 1.0 })
    {
        clapsAtAnEvenPace (*this, spacing, 0.0);
        set (kNrOfClaps, 1.0);
        const ClassicRand::ScopedSequence draws (21);
        const auto render = play ((int) kRate);

        const auto interval = 2 * (int) (kRate / 150.0 * spacing + kRate / 200.0);
        const auto onsets = clapOnsets (render, 6, interval);
        ASSERT_EQ (onsets.size(), 6u) << "spacing " << spacing;

        // The level needs a few samples of noise to show; it never shows early.
        for (int k = 0; k < 6; ++k)
        {
            EXPECT_GE (onsets[(size_t) k], k * interval) << "spacing " << spacing << ", clap " << k;
            EXPECT_LE (onsets[(size_t) k], k * interval + 12) << "spacing " << spacing << ", clap " << k;
        }
    }
}

TEST_F (SnareFixture, ClapsDecayAtTheirRateAndTheLastTwoRingLonger)
{
    // A clap decays at (40 − 35·length) Hz; the last but one at 0.9 times that, the last at
    // 0.75 times. Six claps: four at the full rate, then the two longer ones. The energy is
    // averaged over hits on different noise, so that the fit sees the envelope, not the noise.
    constexpr int kInterval = 1028;
    constexpr int kHits = 16;
    const double factors[] = { 1.0, 1.0, 1.0, 1.0, 0.9, 0.75 };

    for (const auto length : { 0.0, 0.6 })
    {
        clapsAtAnEvenPace (*this, 1.0, length);
        set (kNrOfClaps, 1.0);
        set (kDecay, 0.0); // the body is over before the last clap
        set (kDecayRandom, 0.0);

        std::vector<double> energy ((size_t) kRate, 0.0);
        auto end = (int) kRate;

        for (uint32_t seed = 1; seed <= kHits; ++seed)
        {
            const ClassicRand::ScopedSequence draws (seed);
            voice.stopNote (0.0f, false);
            const auto render = play ((int) kRate);
            ASSERT_LT (peakOf (render.left(), 0, render.length()), 1.0f) << "the guard stays out of it";
            ASSERT_GT (render.endedAt, 5 * kInterval);
            end = std::min (end, render.endedAt);

            for (int i = 0; i < render.length(); ++i)
                energy[(size_t) i] += (double) render.left()[i] * render.left()[i];
        }

        for (int k = 0; k < 6; ++k)
        {
            // Each clap until the next starts; the last until the voice ends.
            const auto from = k * kInterval + 32;
            const auto to = k < 5 ? (k + 1) * kInterval : end - 256;
            const auto expected = (40.0 - 35.0 * length) * factors[k];

            EXPECT_NEAR (fittedDecayHz (energy, from, to, kRate), expected, 0.03 * expected)
                << "clap length " << length << ", clap " << k;
        }
    }
}

TEST_F (SnareFixture, TheBodyDecaysAtTheSnaresOwnRate)
{
    // Without spread the envelope falls at (14 − 9.5·decay) Hz and its smoothed copy follows at
    // the same rate; the voice ends in the block in which that copy reaches 0.001. The claps
    // are short and done well before.
    for (const auto decay : { 0.0, 0.5, 1.0 })
    {
        set (kDecay, decay);
        set (kDecayRandom, 0.0);
        set (kNrOfClaps, 0.0);
        set (kClapLength, 0.0);
        set (kClapSpacing, 0.0);
        const auto render = play ((int) kRate);

        const auto hz = 14.0 - 9.5 * decay;
        const auto end = DecayModel::smoothedEnd (hz, 0.0, hz, 0.001) * kRate;
        EXPECT_GE (render.endedAt, end - 0.001 * kRate) << "decay " << decay;
        EXPECT_LE (render.endedAt, end + 256 + 0.001 * kRate) << "decay " << decay;
    }
}

TEST_F (SnareFixture, TheRattleStartsWhenTheToneFirstExceedsThreeQuarters)
{
    // Only the rattle layer, with a body whose tone t = 0.3·sin(2π·phase1) + sin(2π·phase2) is
    // the same on every hit: its first oscillators glide from 1.5 and 1.8 times the pitch. The
    // output is exactly zero until the first sample whose t exceeds 0.75.
    for (int p : std::initializer_list<int> { kBodyLevel, kGrainLevel, kNoise, kClapVolume, kDist, TomParameters::kFm,
                                              kDecayRandom, kFmRandom, kTuneRandom })
        set (p, 0.0);
    for (int p : std::initializer_list<int> { kLowEq, kMidEq, kHighEq })
        set (p, 0.5);
    set (kRattleNoise, 1.0);
    set (ParamLayout::kSlotStereo, 0.0);

    // The tone of the first samples, written out; the first sample above the threshold, and
    // where thresholds a little lower or higher would put it.
    auto firstAbove = [] (double tune, double threshold, double& below, double& above)
    {
        const auto pitch = 32.0 + 265.0 * tune * tune;
        const auto glide = 1.0 - std::exp (-2.0 * juce::MathConstants<double>::pi * 5.0 / kRate);
        const auto base = pitch / kRate;
        double inc1 = 1.5 * base, inc2 = 1.8 * base, phase1 = 0.0, phase2 = 0.0, previous = 0.0;

        for (int j = 0; j < 2048; ++j)
        {
            inc1 += (base / 2.0 - inc1) * glide;
            phase1 += inc1;
            inc2 += (base - inc2) * glide;
            phase2 += inc2;
            phase1 -= phase1 > 1.0 ? 1.0 : 0.0;
            phase2 -= phase2 > 1.0 ? 1.0 : 0.0;
            const auto t = 0.3 * std::sin (2.0 * juce::MathConstants<double>::pi * phase1)
                           + std::sin (2.0 * juce::MathConstants<double>::pi * phase2);

            if (t > threshold)
            {
                below = previous;
                above = t;
                return j;
            }

            previous = t;
        }

        return -1;
    };

    for (const auto tune : { 0.2, 0.4, 0.55 })
    {
        SCOPED_TRACE ("tune " + std::to_string (tune));
        set (TomParameters::kTune, tune);

        double below = 0.0, above = 0.0, unused = 0.0;
        const auto onset = firstAbove (tune, 0.75, below, above);
        ASSERT_GT (onset, 0);
        ASSERT_LT (below, 0.75 - 1.0e-3) << "the tone is clearly below before";
        ASSERT_GT (above, 0.75 + 1.0e-3) << "and clearly above at the onset";
        ASSERT_NE (firstAbove (tune, 0.7, unused, unused), onset) << "a lower threshold would start earlier";
        ASSERT_NE (firstAbove (tune, 0.8, unused, unused), onset) << "a higher one later";

        voice.stopNote (0.0f, false);
        const auto render = play (512);

        for (int i = 0; i < onset; ++i)
            ASSERT_EQ (render.left()[i], 0.0f) << "sample " << i;

        EXPECT_NE (render.left()[onset], 0.0f);
        EXPECT_GT (peakOf (render.left(), onset, 512), 1.0e-3f);
    }
}
