/*
 * Renders a hi-hat's grain layer and drives its analog layer. startNote draws texture positions
 * and calls startLayers. The slot then calls setOpen, which sets the hold and decay factor.
 * stopNote steps through the tail-off requests. renderNextBlock adds the grain layer, then the
 * analog layer, and ends the note only once the grain envelope has faded or the texture ran out
 * and the analog voice is inactive.
 */
#include "HiHatVoice.h"

#include "HiHatParameters.h"
#include "dsp/VoiceMath.h"
#include "platform/ClassicRand.h"

#include <algorithm>

HiHatVoice::HiHatVoice (InstrumentModel& m,
                        int slot,
                        const juce::String& voiceName,
                        std::shared_ptr<GranularBuffer> grainBuffer,
                        std::shared_ptr<AnalogHihatBuffer> analogBank)
    : BaseVoice (m, slot),
      name (voiceName),
      grain (std::move (grainBuffer)),
      bank (std::move (analogBank)),
      analog (m, slot, voiceName, bank)
{
    jassert (grain != nullptr && bank != nullptr);
    // The envelope factors depend on the sample rate, so they are computed here and again in
    // sampleRateChanged.
    factors.followRate (sampleRate());
}

float HiHatVoice::decayFactorOf (double rateHz) const noexcept
{
    return VoiceMath::releaseFactorF (rateHz, sampleRate());
}

void HiHatVoice::initDefaultParameters()
{
    writeDefaults (VoiceParameterTable::of (HiHatParameters::kTable));
}

void HiHatVoice::releaseSharedResources()
{
    grain->clearChildren();
}

void HiHatVoice::sampleRateChanged()
{
    // Phases and filter states of the shared bank start again, because its coefficients were
    // derived at the old rate.
    bank->reset();
    factors.followRate (sampleRate());
    // The analog layer's slow and release factors follow the rate too, or a slot built at one
    // rate would release at the wrong speed at another.
    analog.updateEnvelopeFactors();
}

void HiHatVoice::startNote (int, float velocity, juce::SynthesiserSound*, int)
{
    // A random start in the first half of the texture, at least 256 samples in.
    auto& rng = ClassicRand::thisThread();
    const auto halfLength = 0.5f * static_cast<float> (grain->getLength());
    // A draw spans kFirstGrainPosition up to kFirstGrainPosition plus half the texture; for a
    // 4096-sample texture that is 256 to 2304.
    auto draw = [&] { return kFirstGrainPosition + static_cast<int> (static_cast<float> (rng.next()) * halfLength / ClassicRand::kMax); };

    position[0] = position[1] = draw();

    if (param (ParamLayout::kSlotStereo) > 0.0)
        position[1] = draw();

    startLayers (velocity);
}

void HiHatVoice::startLayers (float velocity)
{
    // A new note clears any pending tail-off, so its releases count from the first request again.
    tailOff.reset();

    for (int ch = 0; ch < kNumChannels; ++ch)
        env[ch] = smooth[ch] = 1.0f;

    velGain = velocityGain (velocity);
    // The analog layer starts with the same velocity, so both layers begin together from full
    // envelopes.
    analog.startNote (0, velocity, nullptr, 0);
}

void HiHatVoice::setOpen (bool shouldBeOpen)
{
    using namespace HiHatParameters;

    const auto r = VoiceMath::randomUnit();
    double rate;
    open = shouldBeOpen;

    if (open)
    {
        // The hold is the open decay in tenths of a second: at 44.1 kHz and open decay 0.8 it is
        // 3528 samples.
        hold = static_cast<int> (sampleRate() * param (kOpenDecay) / 10.0);
        // The open rate spans 4 Hz at decay 0 to 2 Hz at decay 1, scaled by the same random factor
        // form as the cymbal.
        rate = (4.0 - 2.0 * param (kOpenDecay)) * ((2.5 * r - 0.7) * param (kOpenDecayRandom) * param (kOpenDecayRandom) + 1.0);
    }
    else
    {
        hold = 0;
        // The closed hat has no hold, and its rate runs from 10 Hz down to 5 Hz; at closed decay
        // 0.5 it is 7.5 Hz.
        rate = (10.0 - 5.0 * param (kClosedDecay)) * ((2.5 * r - 0.7) * param (kClosedDecayRandom) * param (kClosedDecayRandom) + 1.0);
    }

    factors.decay = decayFactorOf (rate);
    analog.setOpen (open);
}

void HiHatVoice::stopNote (float velocity, bool allowTailOff)
{
    hold = 0;

    if (allowTailOff)
    {
        // A true return from the request means the tail-off stages are used up, so the voice stops
        // at once instead.
        if (tailOff.request())
        {
            stopNote (velocity, false);
            return;
        }
    }
    else
    {
        for (int ch = 0; ch < kNumChannels; ++ch)
            env[ch] = smooth[ch] = 1.0f;

        clearCurrentNote();
        // Positions go back to 0 so getGrainPosition shows an idle voice.
        position[0] = position[1] = 0;
    }

    analog.stopNote (velocity, allowTailOff);
}

void HiHatVoice::renderNextBlock (juce::AudioBuffer<float>& buffer, int start, int count)
{
    // A range outside the buffer renders nothing, so neither layer is driven for this block.
    if (count <= 0 || start < 0 || start + count > buffer.getNumSamples())
        return;

    renderGrain (buffer, start, count);
    analog.renderNextBlock (buffer, start, count);
}

void HiHatVoice::renderGrain (juce::AudioBuffer<float>& buffer, int start, int count) noexcept
{
    const auto texture = grain->view();
    const auto level = velGain * paramF (HiHatParameters::kGrainMix);
    // The larger of the two positions bounds the run, so neither channel reads past the texture's
    // end.
    const auto remaining = texture.length - std::max (position[0], position[1]);
    const auto n = std::min (remaining, count);

    if (tailOff.releasing)
        hold = 0;

    const auto afterHold = factors.afterHold (tailOff);
    // While hold samples remain the slow factor applies; once they are used up, or the note is
    // releasing, the after-hold factor applies.
    const auto k = hold > 0 ? factors.slow : afterHold;
    bool finished = true;

    if (position[0] < texture.length && remaining > 0 && n > 0)
    {
        finished = remaining < count; // the texture runs out within this block
        const auto holdAtStart = hold;
        const auto channels = std::min (kNumChannels, buffer.getNumChannels());

        // The channels in one loop: independent envelope chains side by side; the hold counts
        // down alike in both.
        float* out[kNumChannels] {};
        float e[kNumChannels], s[kNumChannels];

        for (int ch = 0; ch < kNumChannels; ++ch)
        {
            out[ch] = ch < channels ? buffer.getWritePointer (ch, start) : nullptr;
            e[ch] = env[ch];
            s[ch] = smooth[ch];
        }

        auto h = holdAtStart;
        auto kk = k;

        auto stepChannel = [&] (int ch, int j)
        {
            e[ch] *= kk;
            // The smoothed level is a one-pole follower of the decaying envelope, using the same
            // factor as its coefficient.
            s[ch] = (1.0f - kk) * e[ch] + kk * s[ch];
            out[ch][j] += level * texture[position[ch] + j] * (smoothedOutput ? s[ch] : e[ch]);

            if (s[ch] <= kGrainEndLevel)
                finished = true;
        };

        for (int j = 0; j < n; ++j)
        {
            // The hold counts down before each sample: with h = 3, samples 0 and 1 use the slow
            // factor and the after-hold factor takes over from sample 2.
            if (--h < 1)
                kk = afterHold;

            for (int ch = 0; ch < channels; ++ch)
                stepChannel (ch, j);
        }

        for (int ch = 0; ch < channels; ++ch)
        {
            env[ch] = e[ch];
            smooth[ch] = s[ch];
        }

        // With no output channels the hold is left untouched; otherwise any overshoot below zero
        // is clamped.
        if (channels > 0)
            hold = std::max (h, 0);
    }

    // Positions advance even when nothing was written, keeping both channels in step with time.
    position[0] += std::max (n, 0);
    position[1] += std::max (n, 0);

    // While the analog layer sounds the voice stays, its grain layer ever quieter.
    if (finished && ! analog.isVoiceActive())
        clearCurrentNote();
}
