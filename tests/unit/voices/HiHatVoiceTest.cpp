/*
 * Checks hi-hat and cymbal voices built on a shared rig. Each HatRig owns a TestModel, a
 * GranularBuffer made from a synthetic noise hit, and an AnalogHihatBuffer for one slot; makeVoice
 * gives new voices that share these. Expected note lengths come from DecayModel::smoothedEnd, once
 * with the grain end level and once with the analog end level. The later of the two must match
 * where the render ends. Other tests cover how repeated stop requests escalate, mono against
 * stereo grain starts, the range grain starts are drawn from, sample-rate changes, and which
 * defaults initDefaultParameters writes.
 */
#include "AudioMeasures.h"
#include "DecayModel.h"
#include "VoiceTestSupport.h"
#include "voices/hihat/CymbalVoice.h"
#include "voices/hihat/HiHatParameters.h"
#include "voices/hihat/HiHatVoice.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

using namespace HiHatParameters;
using namespace VoiceTestSupport;

namespace
{
// Every parameter write and the analog bank use this slot.
constexpr int kSlot = 4;
// Render block size; length tolerances allow two blocks because a voice ends on a block boundary.
constexpr int kBlock = 256;
constexpr double kRate = 44100.0;

/** A hi-hat or cymbal voice on a texture built from a synthetic hit, with its own bank. */
struct HatRig
{
    // Parameters are written before the buffers and voices are made. Both decay randoms are zero
    // so note lengths are deterministic. With buildTexture false the grain build is deferred, for
    // tests that never listen to the texture.
    explicit HatRig (int textureLength = 96000, double sampleRate = kRate, bool buildTexture = true) : test (sampleRate)
    {
        set (kGrainMix, 0.5);
        set (kAnalogMix, 0.75);
        set (kNoiseMix, 0.5);
        set (kAnalogComplexity, 0.8);
        set (kNoise, 0.2);
        set (kNoiseColor, 0.65);
        set (kOpenDecayRandom, 0.0);
        set (kClosedDecayRandom, 0.0);
        set (ParamLayout::kSlotStereo, 0.01);

        // true leaves out the partial textures, with kSlotPositionStep as the matching argument,
        // as in the grain buffer tests.
        grain = std::make_shared<GranularBuffer> (test.aggregator,
                                                  test.model.rates,
                                                  ThumpData::fromBytes ("test hit", makeWav (noiseHit (6615)), {}),
                                                  true, // no partial textures: quicker, the same kind of texture
                                                  textureLength,
                                                  GranularBuffer::kSlotPositionStep,
                                                  buildTexture ? GranularBuffer::InitialBuild::now : GranularBuffer::InitialBuild::deferred);
        // The bank uses the params and rates of the rig's own model, for kSlot.
        bank = std::make_shared<AnalogHihatBuffer> (test.model.params, test.model.rates, kSlot);
    }

    // Writes the parameter for kSlot through the TestModel.
    void set (int p, double v) { test.set (kSlot, p, v); }

    // HiHatVoice by default; CymbalVoice is made through the same constructor arguments.
    template <typename Voice = HiHatVoice>
    std::unique_ptr<Voice> makeVoice()
    {
        return std::make_unique<Voice> (test.model, kSlot, "hat", grain, bank);
    }

    TestModel test;
    std::shared_ptr<GranularBuffer> grain;
    std::shared_ptr<AnalogHihatBuffer> bank;
    VoiceStarter starter;
};

// Converts a sample count to seconds; the rate defaults to kRate and is passed when playing at
// another rate.
double secondsOf (int samples, double rate = kRate) { return samples / rate; }
} // namespace

//==============================================================================
struct HatLengthCase
{
    const char* name;
    bool open;
    double openDecay, closedDecay, grainMix;
    // Expected hold in seconds and decay rates in Hz for the grain and analog layers.
    double holdSeconds, grainHz, analogHz;
};

class HiHatLength : public ::testing::TestWithParam<HatLengthCase>
{
};

// Renders 3 s. The expected end is the later of the two layer ends, each smoothed at kSlowHz, with
// a tolerance of 1% plus two blocks.
TEST_P (HiHatLength, EndsWhenBothLayersHaveFadedAsHoldAndRatesSay)
{
    const auto c = GetParam();
    HatRig rig;
    rig.set (kOpenDecay, c.openDecay);
    rig.set (kClosedDecay, c.closedDecay);
    rig.set (kGrainMix, c.grainMix);
    auto voice = rig.makeVoice();

    rig.starter.start (*voice, 1.0f);
    // setOpen comes after start, so it acts on a sounding note.
    voice->setOpen (c.open);
    const auto render = renderVoice (*voice, 3 * (int) kRate, kBlock);

    const auto slow = AnalogHiHatVoice::kSlowHz;
    const auto grainEnd = DecayModel::smoothedEnd (slow, c.holdSeconds, c.grainHz, HiHatVoice::kGrainEndLevel);
    const auto analogEnd = DecayModel::smoothedEnd (slow, c.holdSeconds, c.analogHz, AnalogHiHatVoice::kEndLevel);
    const auto expected = std::max (grainEnd, analogEnd);

    ASSERT_GT (render.endedAt, 0) << c.name;
    EXPECT_NEAR (secondsOf (render.endedAt), expected, 0.01 * expected + secondsOf (2 * kBlock)) << c.name;
    // No audible level may last past the moment the voice reports that it ended.
    EXPECT_LE (AudioMeasures::lengthToLevel (render.left(), render.length()), render.endedAt) << c.name;
}

// Closed decay 1 and 0 give 5 Hz and 10 Hz on both layers. Open decay 0 gives 4 and 3.5 Hz, and
// open decay 1 adds a 0.1 s hold at 2 and 1.5 Hz. Grain mix 0 expects the same length as
// open_decay_0.
INSTANTIATE_TEST_SUITE_P (OpenAndClosed,
                          HiHatLength,
                          ::testing::Values (HatLengthCase { "closed_decay_1", false, 0.0, 1.0, 0.5, 0.0, 5.0, 5.0 },
                                             HatLengthCase { "closed_decay_0", false, 0.0, 0.0, 0.5, 0.0, 10.0, 10.0 },
                                             HatLengthCase { "open_decay_0", true, 0.0, 0.0, 0.5, 0.0, 4.0, 3.5 },
                                             HatLengthCase { "open_decay_1", true, 1.0, 0.0, 0.5, 0.1, 2.0, 1.5 },
                                             HatLengthCase { "grain_mix_0_ends_with_analog", true, 0.0, 0.0, 0.0, 0.0, 4.0, 3.5 }),
                          [] (const auto& info) { return std::string (info.param.name); });

// The first stop releases at 30 Hz and the second at 100 Hz; the third silences the grain and
// analog voices at once.
TEST (HiHatVoice, StopRequestsReleaseFasterThenStop)
{
    struct Case
    {
        int stops;
        double releaseHz; // 0: stopped at once
    };

    for (auto c : { Case { 1, 30.0 }, Case { 2, 100.0 }, Case { 3, 0.0 } })
    {
        HatRig rig;
        rig.set (kOpenDecay, 1.0);
        auto voice = rig.makeVoice();
        rig.starter.start (*voice, 1.0f);
        voice->setOpen (true);

        for (int i = 0; i < c.stops; ++i)
            voice->stopNote (0.0f, true);

        if (c.releaseHz == 0.0)
        {
            EXPECT_FALSE (voice->isVoiceActive());
            // The analog voice must stop as well, not only the outer voice.
            EXPECT_FALSE (voice->getAnalogVoice().isVoiceActive());
            continue;
        }

        // 64-sample blocks; the release end is smoothed at 1 Hz with no hold, within 2% plus two
        // blocks.
        const auto render = renderVoice (*voice, (int) kRate, 64);
        const auto expected = DecayModel::smoothedEnd (1.0, 0.0, c.releaseHz, HiHatVoice::kGrainEndLevel);
        EXPECT_NEAR (secondsOf (render.endedAt), expected, 0.02 * expected + secondsOf (2 * 64)) << c.stops << " stops";
    }
}

TEST (HiHatVoice, MonoGivesIdenticalChannelsAndStereoIndependentGrainStarts)
{
    for (auto stereo : { 0.0, 0.01 })
    {
        HatRig rig;
        rig.set (ParamLayout::kSlotStereo, stereo);
        auto voice = rig.makeVoice();
        rig.starter.start (*voice, 1.0f);
        voice->setOpen (false);

        // Positions are read right after start, before any rendering.
        const auto positionsDiffer = voice->getGrainPosition (0) != voice->getGrainPosition (1);
        const auto render = renderVoice (*voice, 8192, kBlock);
        // A level check so the channel comparison is never between two silent channels.
        ASSERT_GT (AudioMeasures::rms (render.left(), 8192), 1e-3);
        const auto identical = std::equal (render.left(), render.left() + 8192, render.right());

        if (stereo == 0.0)
        {
            EXPECT_FALSE (positionsDiffer);
            EXPECT_TRUE (identical);
        }
        else
        {
            EXPECT_TRUE (positionsDiffer);
            EXPECT_FALSE (identical);
        }
    }
}

// 3000 starts on an unbuilt full-slot texture, since start positions do not need the samples. The
// hi-hat range is 256–96256, which is 96000 samples; the cymbal range is 256–512.
TEST (HiHatVoice, GrainStartsSpreadOverTheFirstHalfOfTheTexture)
{
    struct Case
    {
        bool cymbal;
        int lowest, highest;
    };

    for (auto c : { Case { false, 256, 96256 }, Case { true, 256, 512 } })
    {
        HatRig rig (GranularBuffer::kSlotLength, kRate, false);
        std::unique_ptr<HiHatVoice> voice = c.cymbal ? std::unique_ptr<HiHatVoice> (rig.makeVoice<CymbalVoice>()) : rig.makeVoice();
        // Start values outside any possible position, so the first start sets both.
        int lowest = 1 << 30, highest = 0;

        for (int n = 0; n < 3000; ++n)
        {
            rig.starter.start (*voice, 1.0f);

            for (int ch = 0; ch < 2; ++ch)
            {
                lowest = std::min (lowest, voice->getGrainPosition (ch));
                highest = std::max (highest, voice->getGrainPosition (ch));
            }

            // Stopping without a tail frees the voice before the next start.
            voice->stopNote (0.0f, false);
        }

        EXPECT_GE (lowest, c.lowest) << (c.cymbal ? "cymbal" : "hi-hat");
        EXPECT_LE (highest, c.highest);
        // Both extremes must come within a fiftieth of the range of each end; for the hi-hat that
        // is 1920 samples.
        EXPECT_LT (lowest, c.lowest + (c.highest - c.lowest) / 50) << "spread over the whole range";
        EXPECT_GT (highest, c.highest - (c.highest - c.lowest) / 50);
    }
}

// Compares a slot built at 44100 and played at 96000 against one built and played at 96000; the
// ratio must stay within 5%.
TEST (HiHatVoice, SampleRateChangeKeepsDecaysAndReleasesInSeconds)
{
    // A slot built at one rate and played at another: after the rate change the closed hat and
    // its releases last as long in seconds as at the rate the slot was built at.
    auto closedLength = [] (double buildRate, double playRate, int stops)
    {
        HatRig rig (96000, buildRate);
        rig.set (kClosedDecay, 1.0);
        rig.set (kGrainMix, 0.0); // the analog layer alone
        auto voice = rig.makeVoice();

        // The model's rate changes first, then the voice is told to follow it.
        rig.test.model.rates.setSampleRate (playRate);
        voice->sampleRateChanged();

        rig.starter.start (*voice, 1.0f);
        voice->setOpen (false);

        for (int i = 0; i < stops; ++i)
            voice->stopNote (0.0f, true);

        // Renders 2 s in 32-sample blocks and converts at the playing rate.
        return secondsOf (renderVoice (*voice, (int) playRate * 2, 32).endedAt, playRate);
    };

    for (int stops : { 0, 1, 2 })
        EXPECT_NEAR (closedLength (44100.0, 96000.0, stops) / closedLength (96000.0, 96000.0, stops), 1.0, 0.05)
            << stops << " stops";
}

// Decay 0.5 gives a rate of 2 − 1.5·0.5 = 1.25 Hz with a hold of 0.05 s, for both layers.
TEST (CymbalVoice, WashesLongWithTheSmoothedEnvelopeInCymbalMode)
{
    HatRig rig (GranularBuffer::kSlotLength);
    rig.set (CymbalParameters::kDecay, 0.5);
    rig.set (CymbalParameters::kDecayRandom, 0.0);
    auto voice = rig.makeVoice<CymbalVoice>();

    rig.starter.start (*voice, 1.0f);
    // Starting a cymbal voice puts the shared bank into cymbal mode.
    EXPECT_TRUE (rig.bank->isCymbalMode());

    const auto render = renderVoice (*voice, 4 * (int) kRate, kBlock);
    const auto hold = 0.05, rate = 2.0 - 1.5 * 0.5;
    const auto expected = std::max (DecayModel::smoothedEnd (AnalogHiHatVoice::kSlowHz, hold, rate, HiHatVoice::kGrainEndLevel),
                                    DecayModel::smoothedEnd (AnalogHiHatVoice::kSlowHz, hold, rate, AnalogHiHatVoice::kEndLevel));
    EXPECT_NEAR (secondsOf (render.endedAt), expected, 0.01 * expected + secondsOf (2 * kBlock));

    // The smoothed envelope falls from about 0.96 at 46 ms to about 0.4 at 250 ms, where a
    // plain one would be down to 0.13: a wash rather than a hit.
    const auto early = AudioMeasures::rms (render.left() + 1024, 2048);
    const auto later = AudioMeasures::rms (render.left() + 10000, 2048);
    // About 0.4 / 0.96 ≈ 0.42 is expected, between the bounds.
    EXPECT_GT (later / early, 0.3);
    EXPECT_LT (later / early, 0.55);

    // A cymbal has no open or closed note: setOpen leaves its hold alone.
    rig.starter.start (*voice, 1.0f);
    voice->setOpen (false);
    // A hold of 0.05 s is kRate · 0.5 / 10 = 2205 samples, unchanged by setOpen.
    EXPECT_EQ (voice->getAnalogVoice().getHold(), (int) (kRate * 0.5 / 10.0));
}

TEST (HiHatVoice, DefaultsAreWrittenAndOthersKept)
{
    // A 1024-sample unbuilt texture, since only parameters are read.
    HatRig rig (1024, kRate, false);
    rig.set (kOpenDecay, 0.123);
    rig.set (kNoiseMix, 0.456);
    auto hat = rig.makeVoice();
    hat->initDefaultParameters();

    const auto& p = rig.test.model.params;
    // Reads the stored value for kSlot straight from the parameter array.
    auto at = [&] (int offset) { return p.raw (ParamLayout::index (kSlot, offset)); };

    // Defaults are stored as the floats a host holds.
    EXPECT_EQ (at (kGrainMix), ParamLayout::asHostValue (0.15));
    EXPECT_EQ (at (kAnalogMix), ParamLayout::asHostValue (0.75));
    EXPECT_EQ (at (kAnalogComplexity), ParamLayout::asHostValue (0.8));
    EXPECT_EQ (at (kNoise), ParamLayout::asHostValue (0.2));
    EXPECT_EQ (at (kNoiseColor), ParamLayout::asHostValue (0.65));
    EXPECT_EQ (at (ParamLayout::kSlotStereo), ParamLayout::asHostValue (0.01));
    // Pan and volume are compared exactly with 0.5, without asHostValue.
    EXPECT_EQ (at (ParamLayout::kSlotPan), 0.5);
    EXPECT_EQ (at (ParamLayout::kSlotVolume), 0.5);
    EXPECT_DOUBLE_EQ (at (kOpenDecay), 0.123);
    EXPECT_DOUBLE_EQ (at (kNoiseMix), 0.456);

    // The analog mix is set before the cymbal writes its defaults, to show that it is left alone.
    rig.set (kAnalogMix, 0.321);
    auto cymbal = rig.makeVoice<CymbalVoice>();
    cymbal->initDefaultParameters();
    EXPECT_DOUBLE_EQ (at (kNoiseColor), 0.75);
    EXPECT_DOUBLE_EQ (at (kAnalogMix), 0.321) << "the cymbal keeps the analog mix";
    // Cymbal defaults also select a grain source on the shared buffer.
    EXPECT_TRUE (rig.grain->getCurrentSourceName().contains ("cymbal2"));
}
