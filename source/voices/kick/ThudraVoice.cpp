/*
 * Synthesises the kick in place on channel 0 and copies it to channel 1. startNote turns the
 * slot's parameters into per-note coefficients under the voice lock. renderNextBlock renders in
 * chunks, and renderChunk lets the thump player write each chunk first. It then adds the gliding
 * sine body, ducked by the thump, and the filtered noise, at half level for the eq. The result is
 * doubled into the limiter, then goes through the distortion and the peak guard, and is scaled by
 * velocity. The voice ends itself once the amplitude target is 0, the envelope is below kEndLevel
 * and the thump has finished.
 */
#include "ThudraVoice.h"

#include "ThudraParameters.h"
#include "dsp/VoiceMath.h"
#include "platform/ClassicRand.h"

#include <cmath>

namespace
{
using namespace ThudraParameters;

// The smoothing coefficients are fixed at 44.1 kHz (0.00015, 0.012, 0.1, 0.0005); their
// frequencies keep the time constants at other rates.
constexpr double kSlowGlideHz = 1.0528889;
constexpr double kFastGlideHz = 84.73422;
constexpr double kNoiseFastHz = 739.498;
constexpr double kNoiseSlowHz = 3.510245;

/** A draw / this − 2 is uniform noise in [−2, 2]. */
constexpr float kNoiseDrawScale = ClassicRand::kMax / 4.0f;

constexpr float kStartLevel = 0.93f;
constexpr float kNoteEnvCoef = 0.01f;
constexpr float kStopEnvCoef = 0.25f;
constexpr float kTailSinkThreshold = 0.2f;
// target is in cycles per sample, so at 44.1 kHz this lowers the pitch by 5e-8 × 44100 × 44100 ≈
// 97 Hz per second; the fall is faster at higher rates.
constexpr float kTailSinkPerSample = 5.0e-8f;
constexpr float kEndLevel = 1.0e-5f;
constexpr const char* kDefaultThump = "kick_16";

} // namespace

ThudraVoice::ThudraVoice (InstrumentModel& m, int slot, std::shared_ptr<ThumpPlayer> player, const juce::String& voiceName)
    : BaseVoice (m, slot), name (voiceName), thumpPlayer (std::move (player))
{
    // These values come from the rate at construction; startNote derives them again for every
    // note.
    rate = static_cast<float> (sampleRate());
    eq.init (sampleRate());
    dist.setDrive (paramF (kDist), sampleRate());
}

void ThudraVoice::initDefaultParameters()
{
    // For example, slot 0 gives start pitch 0.35, click 0.5 and thump vol 0.3; slot 2 (a = 0.5)
    // gives 0.325, 0.375 and 0.225.
    const auto a = getSlotIndex() * 0.25;

    writeParam (kStartPitch, 0.35 - 0.05 * a);
    writeParam (kEndPitch, 0.2);
    writeParam (kPitchSpeed, 0.3 + 0.1 * a);
    writeParam (kDist, 0.1 + 0.05 * a);
    writeParam (kNoiseVol, 0.05 + 0.05 * a);
    writeParam (kNoiseLength, 0.3);
    writeParam (kNoiseColor, 0.1);
    writeParam (kClick, 0.5 - 0.25 * a);
    writeParam (kThumpVol, 0.3 - 0.15 * a);
    writeParam (kInvertPhase, 0.0);
    writeParam (kLockToNote, 0.0);
    writeParam (kSubMix, 0.0);
    writeParam (kPm, 0.0);
    writeParam (kVelocity, 0.0);
    writeParam (kDistType, 0.01 * a);
    writeParam (kPitchShape, 0.15 * a);
    writeParam (kBodyType, 0.01);
    writeParam (kReserved27, 0.0);

    if (auto player = getThumpPlayer())
        player->selectThumpByName (kDefaultThump);
}

void ThudraVoice::releaseSharedResources()
{
    std::shared_ptr<ThumpPlayer> dropped;

    {
        const juce::ScopedLock sl (lock);
        // A render, which also holds the lock, then sees either the old player or null and returns
        // early.
        std::swap (dropped, thumpPlayer);
    }

    // The player may die here; never while a render could be waiting for the lock.
}

std::shared_ptr<ThumpPlayer> ThudraVoice::getThumpPlayer() const
{
    const juce::ScopedLock sl (lock);
    return thumpPlayer;
}

void ThudraVoice::sampleRateChanged()
{
    const juce::ScopedLock sl (lock);
    dist.setDrive (-1.0f, sampleRate());
}

void ThudraVoice::startNote (int, float velocity, juce::SynthesiserSound*, int)
{
    const juce::ScopedLock sl (lock);

    const auto sr = sampleRate();
    rate = static_cast<float> (sr);
    cSlow = VoiceMath::onePoleCoefficientF (kSlowGlideHz, sr);
    cGlide = VoiceMath::onePoleCoefficientF (kFastGlideHz, sr);
    cNoiseFast = VoiceMath::onePoleCoefficientF (kNoiseFastHz, sr);
    cNoiseSlow = VoiceMath::onePoleCoefficientF (kNoiseSlowHz, sr);

    velGain = velocityGain (velocity);
    eq.init (sr);

    // Click sets the starting phase: 0.5 gives 0.12 of a cycle, so the body starts at about
    // sin(2π·0.12) ≈ 0.68 instead of 0.
    phase = phase2 = 0.24f * paramF (kClick);

    // As an example of eqComp: lo 0.8, mid 0.3 and hi 0.2 pass the test, and the largest weighted
    // value is 1.08, so eqComp = 1 − 0.58 × 0.5 = 0.71.
    const auto lo = param (kLowEq), mid = param (kMidEq), hi = param (kHighEq);

    // A boosting eq raises the level; the body and noise are lowered to make up for it.
    if (juce::jmax (lo, mid, 0.9 * hi) > 0.5)
        eqComp = static_cast<float> (1.0 - (juce::jmax (1.35 * lo, 1.05 * mid, hi) - 0.5) * 0.5);
    else
        eqComp = 1.0f;

    ampEnv = ampTarget = kStartLevel;
    noiseLp1 = noiseLp2 = 0.0f;
    noiseEnv = noiseEnvSmooth = static_cast<float> (std::pow (param (kNoiseVol), 1.5));
    // length^0.01 is near 1 for any length above 0: 0.3 gives about 0.988, which puts the decay
    // 1.2% of the way from cNoiseSlow toward cNoiseFast. Only a length of 0 gives cNoiseFast.
    noiseDecay = cNoiseFast - (cNoiseFast - cNoiseSlow) * static_cast<float> (std::pow (param (kNoiseLength), 0.01));

    const auto colour = param (kNoiseColor);
    noiseCoef = VoiceMath::onePoleCoefficientF (noiseColourHz (colour), sr);

    const auto start = param (kStartPitch);
    // The increments are in cycles per sample: start pitch 0.35 gives 394 Hz, about 0.00893 at
    // 44.1 kHz.
    increment = glide1 = glide2 = glide3 = glide4 = static_cast<float> (startPitchHz (start) / sr);

    const auto t = param (kTime);
    // At t = 0 the target falls by 30/sr per sample, so 0.93 reaches 0 in about 31 ms; at t = 1
    // the step is 0.7/sr, about 1.33 s. The hold at t = 1 and 44.1 kHz is 3875 samples, about 88
    // ms.
    decayStep = static_cast<float> ((30.0 - 29.0 * std::sqrt (t) - juce::jmax (0.0, t - 0.7)) / sr);
    envCoef = kNoteEnvCoef;
    hold = static_cast<int> (sr * t / 12.0 + 200.0);

    target = static_cast<float> (endPitchHz (param (kEndPitch)) / sr);

    if (param (kLockToNote) != 0.0)
        target = static_cast<float> (VoiceMath::lockToNote (target));

    const auto speed = param (kPitchSpeed);
    // Speed² blends the slow and fast coefficients; the three-stage chain runs 1 + 2√shape times
    // faster, twice as fast at shape 0.25.
    glideCoef = (cGlide - cSlow) * static_cast<float> (speed * speed) + cSlow;
    glideCoef3 = static_cast<float> (2.0 * std::sqrt (param (kPitchShape)) + 1.0) * glideCoef;

    if (thumpPlayer != nullptr)
        thumpPlayer->resetForNote();

    thumpPhase = 0.0f;
    limiter.reset();
    guard.reset();

    modOn = (param (kSubMix) > 0.0 || param (kPm) > 0.0) && param (kBodyType) > 0.0;

    const auto e = paramF (kEnv);
    modFloor = 0.0f;

    if (e == 0.5f || ! modOn)
    {
        modEnv = 1.0f;
        modStep = 0.0f;
    }
    else if (e < 0.5f)
    {
        // Fades in from (2e)⁴ to full strength.
        modEnv = modFloor = std::pow (2.0f * e, 4.0f);
        // With e = 0.25 the envelope starts at 0.0625 and rises 0.5/hold per sample, reaching 1
        // after about 1.9 holds.
        modStep = 2.0f / static_cast<float> (hold) / ((1.0f - 2.0f * e) * 8.0f);
    }
    else
    {
        modEnv = 1.0f;
        // With e = 0.75 the step is −1/hold, so the envelope falls from 1 to 0 over one hold.
        modStep = -(1.0f / 6.0f) / static_cast<float> (hold) * ((e - 0.5f) * 2.0f * 12.0f);
    }

    dist.setDrive (paramF (kDist), sr);
}

void ThudraVoice::stopNote (float, bool allowTailOff)
{
    if (! allowTailOff)
        ampEnv = 0.0f;

    // Without tail-off, the amplitude envelope was zeroed above; with tail-off, envCoef 0.25
    // closes a quarter of the remaining gap to 0 every sample.
    ampTarget = 0.0f;
    hold = 0;
    envCoef = kStopEnvCoef;
}

void ThudraVoice::renderNextBlock (juce::AudioBuffer<float>& buffer, int startSample, int numSamples)
{
    const juce::ScopedLock sl (lock);

    // Without a player the voice renders nothing and does not end its note here.
    if (thumpPlayer == nullptr || numSamples <= 0)
        return;

    auto* out = buffer.getWritePointer (0, startSample);

    // For example, 10000 samples are rendered as 4096, 4096 and 1808.
    for (int done = 0; done < numSamples; done += kMaxChunk)
        renderChunk (out + done, juce::jmin (kMaxChunk, numSamples - done));

    if (buffer.getNumChannels() > 1)
        buffer.copyFrom (1, startSample, buffer, 0, startSample, numSamples);

    // ampTarget also reaches 0 by its own decay after the hold, so a note can end without a stop.
    if (ampTarget == 0.0f && ampEnv < kEndLevel && thumpPlayer->isFinished())
        clearCurrentNote();
}

void ThudraVoice::renderChunk (float* out, int n) noexcept
{
    thumpPlayer->render (out, n);

    // thumpPhase goes from 0 to π over rate × fade length samples, the duck's length.
    const auto duckStep = VoiceMath::kPiF / (rate * thumpPlayer->getFadeLength());
    const auto polarity = param (kInvertPhase) > 0.0 ? -1.0f : 1.0f;
    const auto shape = paramF (kPitchShape);
    const auto pm = paramF (kPm);
    const auto subMix = paramF (kSubMix);
    const auto tuneDivisor = subDivisor (paramF (kTune));
    const auto thumpVol = paramF (kThumpVol);
    auto& rng = ClassicRand::thisThread();

    for (int i = 0; i < n; ++i)
    {
        // The pitch keeps sinking in the tail.
        if (ampTarget < kTailSinkThreshold)
            target = juce::jmax (0.0f, target - kTailSinkPerSample);

        glide1 += (target - glide1) * glideCoef;
        glide2 += (target - glide2) * glideCoef3;
        glide3 += (glide2 - glide3) * glideCoef3;
        glide4 += (glide3 - glide4) * glideCoef3;
        // shape blends the single-pole glide with the three-pole chain, which bends the pitch
        // curve.
        increment = (1.0f - shape) * glide1 + shape * glide4;

        float m = 1.0f;

        // The second oscillator's sine varies the phase increment, scaled by pm and the modulation
        // envelope.
        if (modOn)
            m = 1.0f + std::sin (VoiceMath::kTwoPiF * phase2) * pm * modEnv;

        phase += m * increment;

        if (phase >= 1.0f)
            phase -= 1.0f;

        // The floor keeps a fade-in from ever dropping below (2e)⁴.
        modEnv = juce::jlimit (modFloor, 1.0f, modEnv + modStep);

        phase2 += increment / tuneDivisor;

        if (phase2 >= 1.0f)
            phase2 -= 1.0f;

        if (hold > 0)
            --hold;

        // The amplitude decay starts only after the hold has run out.
        if (hold <= 0 && ampTarget > 0.0f)
            ampTarget = juce::jmax (0.0f, ampTarget - decayStep);

        ampEnv += (ampTarget - ampEnv) * envCoef;

        // The body is ducked by the thump, along the thump's own fade-out curve.
        auto body = ampEnv;

        if (thumpPhase < VoiceMath::kPiF)
        {
            // At the thump's start the full thumpVol is taken off the body: 0.93 − 0.3 = 0.63. At
            // π nothing is taken off.
            body -= (std::cos (thumpPhase) * 0.5f + 0.5f) * thumpVol;
            thumpPhase += duckStep;
        }

        const auto sub = modOn ? std::sin (VoiceMath::kTwoPiF * phase2) * subMix * modEnv * 0.5f : 0.0f;
        auto s = (std::sin (VoiceMath::kTwoPiF * phase) + sub) * polarity * body * eqComp + out[i];

        noiseEnv -= noiseEnv * noiseDecay;
        noiseEnvSmooth += (noiseEnv - noiseEnvSmooth) * noiseDecay;
        auto noise = static_cast<float> (rng.next()) / kNoiseDrawScale - 2.0f;
        // This soft clip maps a draw of ±2 to ±0.667.
        noise = noise / (std::abs (noise) + 1.0f);
        // The noise coefficient decays as well, so the band darkens as the burst fades.
        noiseCoef -= noiseCoef * noiseDecay * 0.8f;
        noiseLp1 += (noise * noiseEnvSmooth - noiseLp1) * noiseCoef;
        noiseLp2 += (noiseLp1 - noiseLp2) * noiseCoef;
        // The difference of the two low-passes leaves a band, which is boosted by 5 and
        // soft-clipped.
        const auto y = (noiseLp1 - noiseLp2) * 5.0f;
        s += y / (std::abs (y) + 1.0f) * eqComp * ampEnv;

        // The eq runs at half level and is made up afterwards.
        out[i] = s * 0.5f;
    }

    eq.process (out, n, paramF (kLowEq), paramF (kMidEq), paramF (kHighEq));

    for (int i = 0; i < n; ++i)
        out[i] = limiter.processSample (out[i] * 2.0f);

    dist.process (out, n, param (kDistType));

    guard.process (out, n);

    // Velocity is applied last, after the limiter, distortion and guard, so it scales their output
    // directly.
    for (int i = 0; i < n; ++i)
        out[i] *= velGain;
}
