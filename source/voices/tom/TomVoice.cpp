#include "TomVoice.h"

#include "engine/SlotRenderEntry.h"
#include "platform/ClassicRand.h"
#include "voices/common/VoiceMath.h"

#include <algorithm>
#include <cmath>

namespace
{
constexpr double kGlideHz = 5.0;
constexpr double kReleaseHz = 30.0;
constexpr double kSecondReleaseHz = 100.0;

/** The tom's pitch for a (randomised) "tune" value t: 32 + 265·t² Hz. */
float pitchOf (double t) noexcept
{
    return static_cast<float> (32.0 + 265.0 * t * t);
}

float decayOf (double frequencyHz, double sampleRate) noexcept
{
    return static_cast<float> (VoiceMath::releaseFactor (frequencyHz, sampleRate));
}

float coefficientOf (double frequencyHz, double sampleRate) noexcept
{
    return static_cast<float> (VoiceMath::onePoleCoefficient (frequencyHz, sampleRate));
}

constexpr VoiceParameter kTomDefaults[] = {
    { TomParameters::kDist, nullptr, 0.0 },
    { TomParameters::kDistType, nullptr, 0.02 }, // "tube"
    { TomParameters::kNoise, nullptr, 0.2 },
    { TomParameters::kDecayRandom, nullptr, 0.25 },
    { TomParameters::kFmRandom, nullptr, 0.4 },
    { TomParameters::kTuneRandom, nullptr, 0.2 },
    { TomParameters::kTune, nullptr, 0.4 },
    { TomParameters::kFm, nullptr, 0.4 },
    { ParamLayout::kSlotPan, nullptr, 0.5 },
    { ParamLayout::kSlotVolume, nullptr, 0.5 },
    { ParamLayout::kSlotStereo, nullptr, 0.01 },
};
} // namespace

TomVoice::TomVoice (InstrumentModel& m, int slot, const juce::String& voiceName)
    : BaseVoice (m, slot),
      name (voiceName),
      output (kNumChannels, kMaxBlockSamples),
      noise (kNumChannels, kMaxBlockSamples),
      releaseFactor1 (decayOf (kReleaseHz, sampleRate())),
      releaseFactor2 (decayOf (kSecondReleaseHz, sampleRate()))
{
    output.clear();
    noise.clear();

    for (auto& c : channels)
        c.dist.setDrive (0.0f, sampleRate());
}

void TomVoice::initDefaultParameters()
{
    // "decay" keeps its value.
    writeDefaults (VoiceParameterTable::of (kTomDefaults));
}

void TomVoice::sampleRateChanged()
{
    for (auto& c : channels)
        c.dist.setDrive (-1.0f, sampleRate());
}

void TomVoice::computeDecay()
{
    using namespace TomParameters;
    const auto r = VoiceMath::randomUnit();
    const auto spread = param (kDecayRandom) * param (kDecayRandom);
    decayFactor = decayOf ((6.0 - 4.5 * param (kDecay)) * (1.0 + spread * (1.5 * r - 0.5)), sampleRate());
}

void TomVoice::setupFilters (float f)
{
    const auto sr = sampleRate();

    for (auto& c : channels)
    {
        c.outFilter.reset();
        c.noiseFilter.reset();
        c.outFilter.highCoefficient = coefficientOf (f / 1.1, sr);
        c.noiseFilter.lowCoefficient = coefficientOf (2.5 * f, sr);
        c.noiseFilter.highCoefficient = coefficientOf (f / 1.5, sr);
    }
}

void TomVoice::startNote (int, float velocity, juce::SynthesiserSound*, int)
{
    startBody (velocity);
}

void TomVoice::startBody (float velocity)
{
    using namespace TomParameters;
    const auto sr = sampleRate();

    velGain = velocityGain (velocity);
    const auto stereo = param (ParamLayout::kSlotStereo) > 0.0;

    auto drawPitch = [this]
    {
        const auto r = VoiceMath::randomUnit();
        const auto spread = param (kTuneRandom) * param (kTuneRandom);
        return pitchOf (param (kTune) * (1.0 + spread * (0.2 * r - 0.1)));
    };

    const auto f0 = drawPitch();
    const auto f1 = stereo ? drawPitch() : f0;

    releasing = releasedTwice = false;

    for (auto& c : channels)
        c.env = c.envSmooth = 1.0f;

    const auto fm = param (kFm);
    const auto fmRandom = param (kFmRandom);

    if (stereo)
    {
        const auto s = std::min (fmRandom + 0.1, 1.0) * fmRandom;

        for (auto& c : channels)
            c.modEnv = static_cast<float> (2.0 * fm * (1.0 + s * (0.6 * VoiceMath::randomUnit() - 0.3)));
    }
    else
    {
        const auto m = 1.0 + fmRandom * fmRandom * (0.6 * VoiceMath::randomUnit() - 0.3);

        for (auto& c : channels)
            c.modEnv = static_cast<float> (2.0 * fm * m);
    }

    computeDecay();

    // With much "FM" and "decay random" the modulation decays more slowly.
    modDecay = decayOf (4.5 - 2.0 * fm - param (kDecayRandom), sr);
    glideCoef = coefficientOf (kGlideHz, sr);

    const float pitches[kNumChannels] = { f0, f1 };

    for (int ch = 0; ch < kNumChannels; ++ch)
    {
        auto& c = channels[(size_t) ch];
        const auto inc = static_cast<float> (pitches[ch] / sr);
        c.phase1 = c.phase2 = c.phase3 = 0.0f;
        c.baseInc = inc;
        c.inc1 = 1.5f * inc;
        c.inc2 = 1.8f * inc;
        c.inc3 = 2.5f * inc;
    }

    setupFilters ((f0 + f1) * 0.5f);

    const auto drive = paramF (kDist);

    for (auto& c : channels)
    {
        c.dist.setDrive (drive, sr);
        c.guard.reset();
    }
}

void TomVoice::stopNote (float velocity, bool allowTailOff)
{
    if (allowTailOff)
    {
        if (! releasing)
            releasing = true;
        else if (! releasedTwice)
            releasedTwice = true;
        else
            stopNote (velocity, false);

        return;
    }

    for (auto& c : channels)
    {
        c.env = c.envSmooth = 1.0f;
        c.modEnv = 0.0f;
    }

    clearCurrentNote();
}

void TomVoice::fillNoise (int count) noexcept
{
    const auto a = paramF (TomParameters::kNoise);
    const auto scale = 2.0f * a / static_cast<float> (ClassicRand::kMax);
    auto& rng = ClassicRand::thisThread();

    for (int ch = 0; ch < kNumChannels; ++ch)
    {
        auto* n = noise.getWritePointer (ch);

        for (int j = 0; j < count; ++j)
            n[j] = static_cast<float> (rng.next()) * scale - a;

        auto& filter = channels[(size_t) ch].noiseFilter;
        filter.lowPass (n, count);
        filter.highPass (n, count);
    }
}

void TomVoice::renderNextBlock (juce::AudioBuffer<float>& buffer, int start, int count)
{
    if (! isVoiceActive() || count <= 0 || count > kMaxBlockSamples)
        return;

    fillNoise (count);

    const auto k = envelopeFactor();
    const auto gain = velGain / 1.5f;
    bool finished = false;

    for (int ch = 0; ch < kNumChannels; ++ch)
    {
        auto& c = channels[(size_t) ch];
        const auto* n = noise.getReadPointer (ch);
        auto* out = output.getWritePointer (ch);

        for (int j = 0; j < count; ++j)
        {
            advanceBody (c, k);

            const auto s = softSaturate (0.7f * sine (c.phase3)) * 0.8f + 0.3f * sine (c.phase1) + sine (c.phase2)
                           + n[j] * c.envSmooth * c.env * c.env;
            out[j] = s * gain * c.envSmooth;
        }

        finished = finished || c.envSmooth <= kFinishedLevel;
    }

    for (int ch = 0; ch < kNumChannels; ++ch)
    {
        runOutputFilter (ch, count);
        runDistortionAndGuard (ch, count);
    }

    addOutputTo (buffer, start, count);

    if (finished)
        clearCurrentNote();
}

void TomVoice::runOutputFilter (int ch, int count) noexcept
{
    channels[(size_t) ch].outFilter.highPass (output.getWritePointer (ch), count);
}

void TomVoice::runDistortionAndGuard (int ch, int count) noexcept
{
    auto& c = channels[(size_t) ch];
    auto* out = output.getWritePointer (ch);

    c.dist.process (out, count, param (TomParameters::kDistType));
    c.guard.process (out, count);
}

void TomVoice::addOutputTo (juce::AudioBuffer<float>& buffer, int start, int count) const noexcept
{
    for (int ch = 0; ch < std::min (kNumChannels, buffer.getNumChannels()); ++ch)
        buffer.addFrom (ch, start, output, ch, 0, count);
}
