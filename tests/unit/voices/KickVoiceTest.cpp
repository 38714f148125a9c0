#include "KickTestRig.h"
#include "VoiceTestSupport.h"
#include "platform/ClassicRand.h"
#include "voices/kick/ThudraVoice.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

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

//==============================================================================
namespace
{
/** The kick written out sample by sample from its formulas, in the voice's precision: floats,
    the eq in double. The thump comes from a second player on the same slot: what it writes is
    the player's own business, the voice only mixes it and ducks the body under it. */
class KickReplay
{
public:
    static constexpr float kPi = 3.14159265f;
    static constexpr float kTwoPi = 6.28318531f;

    KickReplay (const ParameterArray& params, int slot, double sr, float velocity)
        : p ([&params, slot] (int i) { return params.value (ParamLayout::index (slot, i)); }), rate ((float) sr)
    {
        using namespace ThudraParameters;
        auto coefficient = [sr] (double hz) { return 1.0 - std::exp (-2.0 * juce::MathConstants<double>::pi * hz / sr); };

        const auto cSlow = (float) coefficient (1.0528889), cGlide = (float) coefficient (84.73422);
        const auto cNoiseFast = (float) coefficient (739.498), cNoiseSlow = (float) coefficient (3.510245);

        const auto depth = params.value (ParamLayout::kVelocityDepth);
        velGain = (float) (velocity * depth + (1.0 - depth));

        eqLow = coefficient (300.0);
        eqHigh = coefficient (800.0);

        phase = phase2 = (float) (0.24 * p (kClick));

        const auto lo = p (kLowEq), mid = p (kMidEq), hi = p (kHighEq);
        eqComp = std::max ({ lo, mid, 0.9 * hi }) > 0.5 ? (float) (1.0 - (std::max ({ 1.35 * lo, 1.05 * mid, hi }) - 0.5) * 0.5) : 1.0f;

        ampEnv = ampTarget = 0.93f;
        noiseEnv = noiseEnvSmooth = (float) std::pow (p (kNoiseVol), 1.5);
        noiseDecay = cNoiseFast - (cNoiseFast - cNoiseSlow) * (float) std::pow (p (kNoiseLength), 0.01);
        noiseCoef = (float) coefficient (50.0 + 9950.0 * p (kNoiseColor) * p (kNoiseColor));

        glide1 = glide2 = glide3 = glide4 = (float) ((100.0 + 2400.0 * p (kStartPitch) * p (kStartPitch)) / sr);

        const auto t = p (kTime);
        decayStep = (float) ((30.0 - 29.0 * std::sqrt (t) - std::max (0.0, t - 0.7)) / sr);
        hold = (int) (sr * t / 12.0 + 200.0);

        target = (float) ((24.0 + 46.0 * p (kEndPitch)) / sr);

        if (p (kLockToNote) != 0.0)
        {
            // The first note strictly above, by the fixed factor 44100 both ways.
            const auto hz = (double) target * 44100.0;
            auto note = 0;

            while (note < 128 && noteHz (note) <= hz)
                ++note;

            target = (float) (noteHz (note < 128 ? note : 0) / 44100.0);
        }

        glideCoef = (cGlide - cSlow) * (float) (p (kPitchSpeed) * p (kPitchSpeed)) + cSlow;
        glideCoef3 = (float) (2.0 * std::sqrt (p (kPitchShape)) + 1.0) * glideCoef;

        modOn = (p (kSubMix) > 0.0 || p (kPm) > 0.0) && p (kBodyType) > 0.0;
        const auto e = (float) p (kEnv);

        if (e < 0.5f && modOn)
        {
            modEnv = modFloor = std::pow (2.0f * e, 4.0f);
            modStep = 2.0f / (float) hold / ((1.0f - 2.0f * e) * 8.0f);
        }
        else if (e > 0.5f && modOn)
        {
            modStep = -(1.0f / 6.0f) / (float) hold * ((e - 0.5f) * 2.0f * 12.0f);
        }

        drive = (float) p (kDist);
        k = 1.7f * drive + 0.05f;
        g = 0.85f * std::pow (drive, 0.2f) + 1.0f / k;
    }

    void stop (bool allowTailOff)
    {
        if (! allowTailOff)
            ampEnv = 0.0f;

        ampTarget = 0.0f;
        hold = 0;
        envCoef = 0.25f;
    }

    bool hasEnded (bool thumpFinished) const { return ampTarget == 0.0f && ampEnv < 1.0e-5f && thumpFinished; }

    /** One output sample; thump is what the player wrote at this sample (0 where it wrote
        nothing into the cleared buffer). */
    float next (float thump, float rand)
    {
        using namespace ThudraParameters;
        const auto shape = (float) p (kPitchShape), pm = (float) p (kPm), subMix = (float) p (kSubMix);
        const auto duckStep = kPi / (rate * (float) (0.07 * p (kThumpLength) + 0.001));
        const auto polarity = p (kInvertPhase) > 0.0 ? -1.0f : 1.0f;

        if (ampTarget < 0.2f)
            target = std::max (0.0f, target - 5.0e-8f);

        glide1 += (target - glide1) * glideCoef;
        glide2 += (target - glide2) * glideCoef3;
        glide3 += (glide2 - glide3) * glideCoef3;
        glide4 += (glide3 - glide4) * glideCoef3;
        const auto increment = (1.0f - shape) * glide1 + shape * glide4;

        const auto m = modOn ? 1.0f + std::sin (kTwoPi * phase2) * pm * modEnv : 1.0f;
        phase += m * increment;

        if (phase >= 1.0f)
            phase -= 1.0f;

        modEnv = std::min (1.0f, std::max (modFloor, modEnv + modStep));
        phase2 += increment / ((1.0f - (float) p (kTune)) + 1.0f);

        if (phase2 >= 1.0f)
            phase2 -= 1.0f;

        hold -= 1;

        if (hold <= 0 && ampTarget > 0.0f)
            ampTarget = std::max (0.0f, ampTarget - decayStep);

        ampEnv += (ampTarget - ampEnv) * envCoef;

        auto body = ampEnv;

        if (thumpPhase < kPi)
        {
            body -= (std::cos (thumpPhase) * 0.5f + 0.5f) * (float) p (kThumpVol);
            thumpPhase += duckStep;
        }

        const auto sub = modOn ? std::sin (kTwoPi * phase2) * subMix * modEnv * 0.5f : 0.0f;
        auto s = (std::sin (kTwoPi * phase) + sub) * polarity * body * eqComp + thump;

        noiseEnv -= noiseEnv * noiseDecay;
        noiseEnvSmooth += (noiseEnv - noiseEnvSmooth) * noiseDecay;
        auto n = rand / 8191.75f - 2.0f;
        n = n / (std::abs (n) + 1.0f);
        noiseCoef -= noiseCoef * noiseDecay * 0.8f;
        noiseLp1 += (n * noiseEnvSmooth - noiseLp1) * noiseCoef;
        noiseLp2 += (noiseLp1 - noiseLp2) * noiseCoef;
        const auto y = (noiseLp1 - noiseLp2) * 5.0f;
        s += y / (std::abs (y) + 1.0f) * eqComp * ampEnv;

        s = warmEq (s * 0.5f) * 2.0f;
        s = softLimit (s);

        if (drive * drive * 20.0f > 0.001f) // "dist 1"
            s = (k * s) / (std::abs (k * s) + 1.0f) * g;

        s = peakGuard (s);
        return s * velGain;
    }

private:
    static double noteHz (int n) { return 8.175798915643709 * std::pow (1.0594630943592953, n); }

    float warmEq (float in)
    {
        using namespace ThudraParameters;
        const auto low = (float) p (kLowEq), mid = (float) p (kMidEq), high = (float) p (kHighEq);

        if (low == 0.5f && mid == 0.5f && high == 0.5f)
            return in;

        const auto x = (double) in;
        y1 = (x + xPrev) * eqLow / 2 + (1 - eqLow) * y1;
        xPrev = x;
        y2 = (y1 + y1Prev) * eqLow / 2 + (1 - eqLow) * y2;
        y1Prev = y1;
        const auto r = x - y2;
        y3 = (r + rPrev) * eqHigh / 2 + (1 - eqHigh) * y3;
        rPrev = r;
        y4 = (y3 + y3Prev) * eqHigh / 2 + (1 - eqHigh) * y4;
        y3Prev = y3;

        auto band = [] (double value, float setting)
        {
            const auto boost = (setting - 0.5f) * 2.0f;
            const auto remapped = setting > 0.5f ? boost * boost * 0.35f * 0.5f + 0.5f : setting;

            if (remapped <= 0.5f)
                return value * 2.0 * remapped;

            const auto u = (remapped - 0.5) * value * 12.0;
            const auto clipped = u < -1.0 ? -1.0 : u > 1.0 ? 1.0 : u >= 0.0 ? 2.0 * u - u * u : u * u + 2.0 * u;
            return value + 0.6 * clipped;
        };

        return (float) (band (y2, low) + band (y4, mid) + band (r - y4, high));
    }

    float softLimit (float x)
    {
        constexpr int hold = 2205;
        limiterCount -= 1;

        if (limiterCount <= 0)
            limiterTarget += (1.0f - limiterTarget) * 0.008f;
        else if (limiterCount < hold / 2) // the first half of the hold in whole samples: 1102
            limiterTarget += (1.0f - limiterTarget) * 0.0005f;

        if (std::abs (x) > 0.93f)
        {
            limiterTarget = std::min (limiterTarget, 1.0f / std::abs (x));
            limiterCount = hold;
        }

        limiterGain += (limiterTarget - limiterGain) * 0.008f;
        return limiterGain * x;
    }

    float peakGuard (float x)
    {
        constexpr int hold = 1470;
        guardCount -= 1;

        if (guardCount <= 0)
            guardGain += (1.0f - guardGain) * 0.01f;
        else if (guardCount < hold / 2.0)
            guardGain += (1.0f - guardGain) * 0.000625f;

        if (std::abs (x) > 1.0f && guardGain > 1.0f / std::abs (x))
        {
            guardGain = 1.0f / std::abs (x);
            guardCount = hold;
        }

        return guardGain * x;
    }

    std::function<double (int)> p;
    float rate;
    float velGain = 1.0f, eqComp = 1.0f;
    float phase = 0.0f, phase2 = 0.0f;
    float glide1 = 0.0f, glide2 = 0.0f, glide3 = 0.0f, glide4 = 0.0f, target = 0.0f, glideCoef = 0.0f, glideCoef3 = 0.0f;
    float ampEnv = 0.0f, ampTarget = 0.0f, decayStep = 0.0f, envCoef = 0.01f;
    int hold = 0;
    bool modOn = false;
    float modEnv = 1.0f, modStep = 0.0f, modFloor = 0.0f;
    float noiseEnv = 0.0f, noiseEnvSmooth = 0.0f, noiseDecay = 0.0f, noiseCoef = 0.0f, noiseLp1 = 0.0f, noiseLp2 = 0.0f;
    float thumpPhase = 0.0f;
    double eqLow = 0.0, eqHigh = 0.0;
    double y1 = 0, xPrev = 0, y2 = 0, y1Prev = 0, y3 = 0, rPrev = 0, y4 = 0, y3Prev = 0;
    float limiterTarget = 1.0f, limiterGain = 1.0f;
    int limiterCount = 0;
    float guardGain = 1.0f;
    int guardCount = 0;
    float drive = 0.0f, k = 0.0f, g = 0.0f;
};
} // namespace

TEST (KickVoice, EverySampleFollowsTheWrittenOutSteps)
{
    struct Case
    {
        const char* name;
        double rate;
        float velocity;
        std::vector<std::pair<int, double>> settings;
        int stopAt; // block at which a stop with tail-off arrives, −1 for none
    };

    // Noise, thump, eq boosts, a distortion and the pitch envelope in every case; the second
    // oscillator phase-modulates and fades in, or is mixed in and fades out.
    const std::vector<std::pair<int, double>> common {
        { kStartPitch, 0.6 }, { kEndPitch, 0.3 }, { kPitchSpeed, 0.4 }, { kTime, 0.3 }, { kDist, 0.35 },
        { kNoiseVol, 0.6 }, { kNoiseLength, 0.4 }, { kNoiseColor, 0.5 }, { kClick, 0.3 }, { kThumpVol, 0.7 },
        { kThumpLength, 0.4 }, { kThumpColor, 0.3 }, { kLowEq, 0.8 }, { kMidEq, 0.45 }, { kHighEq, 0.7 },
        { kDistType, 0.0 }, { kPitchShape, 0.6 }, { kBodyType, 1.0 }
    };

    const Case cases[] = {
        { "pm fading in", 44100.0, 1.0f, { { kPm, 0.8 }, { kSubMix, 0.0 }, { kEnv, 0.2 }, { kTune, 0.3 }, { kInvertPhase, 0.0 }, { kLockToNote, 0.0 } }, -1 },
        { "sub fading out, inverted, locked, stopped", 48000.0, 0.6f,
          { { kPm, 0.0 }, { kSubMix, 0.9 }, { kEnv, 0.8 }, { kTune, 0.0 }, { kInvertPhase, 1.0 }, { kLockToNote, 1.0 }, { kTime, 0.8 } }, 40 },
    };

    constexpr int kSlot = 1;
    constexpr int kBlock = 256;
    constexpr uint32_t kSeed = 4321;

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        VoiceTestSupport::TestModel test (c.rate);
        test.model.params.store (ParamLayout::kVelocityDepth, 0.5);

        auto player = std::make_shared<ThumpPlayer> (test.model, "voice", kSlot);
        ThudraVoice voice (test.model, kSlot, player, "kick");
        voice.initDefaultParameters(); // selects the thump

        for (const auto& list : { common, c.settings })
            for (auto [p, v] : list)
                test.set (kSlot, p, v);

        ThumpPlayer thump (test.model, "replay", kSlot);
        ASSERT_TRUE (thump.loadThump (player->currentThump()));
        ASSERT_TRUE (thump.isLoaded());
        thump.resetForNote();

        // The voice draws its noise from the thread's generator; the replay from its own copy.
        const ClassicRand::ScopedSequence draws (kSeed);
        ClassicRand::Stream replayDraws;
        replayDraws.seed (kSeed);

        VoiceTestSupport::VoiceStarter starter;
        starter.start (voice, c.velocity);
        KickReplay replay (test.model.params, kSlot, c.rate, c.velocity);

        juce::AudioBuffer<float> buffer (2, kBlock);
        std::vector<float> thumpBlock ((size_t) kBlock);
        float loudest = 0.0f, loudestThump = 0.0f;
        int block = 0;

        // Both take the same float steps; they differ only where an intermediate is rounded
        // at another point (here the note table and the coefficients are derived in double in
        // one expression), a few float steps of full scale. 1e-6 allows that; a wrong step (a
        // sign, a coefficient, a missing duck, a limiter step out of place) is off by far more.
        constexpr float kTolerance = 1.0e-6f;

        for (; block < (int) (1.5 * c.rate) / kBlock && voice.isVoiceActive(); ++block)
        {
            if (block == c.stopAt)
            {
                voice.stopNote (0.0f, true);
                replay.stop (true);
            }

            buffer.clear();
            voice.renderNextBlock (buffer, 0, kBlock);

            std::fill (thumpBlock.begin(), thumpBlock.end(), 0.0f);
            thump.render (thumpBlock.data(), kBlock);

            for (int i = 0; i < kBlock; ++i)
            {
                const auto expected = replay.next (thumpBlock[(size_t) i], (float) replayDraws.next());
                loudestThump = std::max (loudestThump, std::abs (thumpBlock[(size_t) i]));
                ASSERT_NEAR (buffer.getSample (0, i), expected, kTolerance) << "block " << block << ", sample " << i;
                ASSERT_EQ (buffer.getSample (1, i), buffer.getSample (0, i));
                loudest = std::max (loudest, std::abs (expected));
            }

            EXPECT_EQ (voice.isVoiceActive(), ! replay.hasEnded (thump.isFinished())) << "block " << block;
        }

        EXPECT_GT (loudest, 0.3f);
        EXPECT_GT (loudestThump, 0.05f) << "the thump played";
        EXPECT_FALSE (voice.isVoiceActive()) << "the note has ended";
        EXPECT_GT (block, c.stopAt);
    }
}
