/*
 * The analog layer of a hat voice: startNote sets the velocity gain and resets each channel's
 * envelope, smoothed envelope and fade-in, then setOpen or setEnvelope chooses the hold and decay
 * factor. Each renderNextBlock has the shared bank render the block, then multiplies it by the
 * envelope and adds it into the buffer. The envelope uses the slow factor while the hold lasts,
 * then the decay or the release a tail-off asked for. The envelope state and the remaining hold
 * carry over between blocks, and the note ends once either channel's smoothed level reaches
 * kEndLevel.
 */
#include "AnalogHiHatVoice.h"

#include "HiHatParameters.h"
#include "dsp/VoiceMath.h"
#include "platform/ClassicRand.h"

#include <algorithm>

namespace
{
constexpr float kRampStep = 0.125f; // 8-sample fade-in
constexpr double kSilentMix = 0.001;

// The warm-up renders 5 to 10 % of a full block so the bank does not start from its initial phases.
constexpr double kWarmUpBase = 0.05;
constexpr double kWarmUpRandomDivisor = 655340.0;

} // namespace

AnalogHiHatVoice::AnalogHiHatVoice (InstrumentModel& m, int slotIndex, const juce::String& voiceName, std::shared_ptr<AnalogHihatBuffer> b)
    : model (m),
      slotParams (m.params, slotIndex),
      name (voiceName),
      bank (std::move (b))
{
    updateEnvelopeFactors();
    warmUpBank();
}

void AnalogHiHatVoice::warmUpBank() noexcept
{
    const auto warmUp = static_cast<int> ((ClassicRand::next() / kWarmUpRandomDivisor + kWarmUpBase) * kMaxBlockSamples);
    bank->renderBank (warmUp, AnalogHihatBuffer::kNumChannels);
}

void HatEnvelopeFactors::followRate (double sampleRate) noexcept
{
    slow = VoiceMath::releaseFactorF (AnalogHiHatVoice::kSlowHz, sampleRate);
    decay = VoiceMath::releaseFactorF (AnalogHiHatVoice::kDefaultDecayHz, sampleRate);
    firstRelease = VoiceMath::releaseFactorF (AnalogHiHatVoice::kReleaseHz, sampleRate);
    secondRelease = VoiceMath::releaseFactorF (AnalogHiHatVoice::kSecondReleaseHz, sampleRate);
}

void AnalogHiHatVoice::updateEnvelopeFactors() noexcept
{
    factors.followRate (model.rates.getSampleRate());
}

void AnalogHiHatVoice::startNote (int, float velocity, juce::SynthesiserSound*, int)
{
    const auto depth = model.params.value (ParamLayout::kVelocityDepth);
    // Blends between full level and velocity: with depth 0.5 and velocity 0.8 the gain is 0.8·0.5
    // + 0.5 = 0.9; depth 0 gives 1, and depth 1 gives the velocity itself.
    velGain = static_cast<float> (velocity * depth + (1.0 - depth));
    tailOff.reset();

    for (int ch = 0; ch < kNumChannels; ++ch)
    {
        env[ch] = smooth[ch] = 1.0f;
        ramp[ch] = 0.0f;
    }

    active = true;
}

void AnalogHiHatVoice::setOpen (bool shouldBeOpen)
{
    using namespace HiHatParameters;

    const auto sr = model.rates.getSampleRate();
    const auto r = VoiceMath::randomUnit();
    double rate;

    open = shouldBeOpen;

    if (open)
    {
        // Hold in samples: at 48000 Hz an open decay of 0.5 gives 2400 samples of slow fall before
        // the decay starts.
        hold = static_cast<int> (sr * param (kOpenDecay) / 10.0);
        // With the random amount at 0 the rate is 3.5 − 2·decay Hz, so 2.5 Hz at decay 0.5;
        // squaring the random parameter keeps small settings gentle.
        rate = (3.5 - 2.0 * param (kOpenDecay)) * (1.0 + param (kOpenDecayRandom) * param (kOpenDecayRandom) * (2.5 * r - 0.7));
    }
    else
    {
        hold = 0;
        rate = (10.0 - 5.0 * param (kClosedDecay)) * (1.0 + param (kClosedDecayRandom) * param (kClosedDecayRandom) * (2.5 * r - 0.7));
    }

    // Replaces the default decay factor that followRate set.
    factors.decay = VoiceMath::releaseFactorF (rate, sr);
}

void AnalogHiHatVoice::setEnvelope (int holdSamples, float decay) noexcept
{
    hold = holdSamples;
    factors.decay = decay;
}

void AnalogHiHatVoice::stopNote (float, bool allowTailOff)
{
    // Dropping the hold makes the release take effect from the next rendered sample.
    hold = 0;

    if (allowTailOff)
    {
        // A third request leaves the second release on: the hi-hat voice that owns this layer
        // stops both at once.
        tailOff.request();
        return;
    }

    for (int ch = 0; ch < kNumChannels; ++ch)
        env[ch] = smooth[ch] = 1.0f;

    active = false;
    clearCurrentNote();
}

void AnalogHiHatVoice::renderNextBlock (juce::AudioBuffer<float>& buffer, int start, int count)
{
    using namespace HiHatParameters;

    if (! active || count <= 0)
        return;

    // Both mixes at zero: nothing to render, and the note waits for a stop without tail-off.
    if (param (kNoiseMix) + param (kAnalogMix) < kSilentMix || count > AnalogHihatBuffer::kCapacity
        || bank->isBusy() || buffer.getNumChannels() < AnalogHihatBuffer::kNumChannels
        || start < 0 || start + count > buffer.getNumSamples())
        return;

    const auto stereo = param (ParamLayout::kSlotStereo) > 0.0;

    // The bank refuses while another render holds it or when count is out of range; the block is
    // then skipped with the envelope unchanged.
    if (! bank->renderBank (count, stereo ? 2 : 1))
        return;

    if (tailOff.releasing)
        hold = 0;

    const auto holdAtStart = hold;
    const auto afterHold = factors.afterHold (tailOff);
    const auto initialFactor = holdAtStart > 0 ? factors.slow : afterHold;
    bool finished = false;

    // Both channels in one loop: their envelopes are independent chains of steps, and the hold
    // counts down alike in both.
    const float* source[kNumChannels];
    float* out[kNumChannels];
    float e[kNumChannels], s[kNumChannels], r[kNumChannels];

    for (int ch = 0; ch < kNumChannels; ++ch)
    {
        source[ch] = bank->getOutput (stereo ? ch : 0);
        out[ch] = buffer.getWritePointer (ch, start);
        e[ch] = env[ch];
        s[ch] = smooth[ch];
        r[ch] = ramp[ch];
    }

    auto h = holdAtStart;
    auto k = initialFactor;

    for (int j = 0; j < count; ++j)
    {
        // The hold is decremented before it is tested: a hold of 3 gives two samples at the slow
        // factor, and the third uses afterHold.
        if (--h <= 0)
            k = afterHold;

        for (int ch = 0; ch < kNumChannels; ++ch)
        {
            // The fade-in reaches full level after 8 samples.
            r[ch] = std::min (r[ch] + kRampStep, 1.0f);
            e[ch] *= k;
            // A one-pole follower of the envelope that uses the same factor k.
            s[ch] = e[ch] * (1.0f - k) + k * s[ch];
            out[ch][j] += velGain * r[ch] * (smoothedOutput ? s[ch] : e[ch]) * source[ch][j];

            // The note ends after this block, even though the rest of the block is still rendered.
            if (s[ch] <= kEndLevel)
                finished = true;
        }
    }

    for (int ch = 0; ch < kNumChannels; ++ch)
    {
        env[ch] = e[ch];
        smooth[ch] = s[ch];
        ramp[ch] = r[ch];
    }

    // h runs below zero once the hold is over, so it is clamped to 0.
    hold = std::max (h, 0);

    if (finished)
    {
        active = false;
        clearCurrentNote();
    }
}
