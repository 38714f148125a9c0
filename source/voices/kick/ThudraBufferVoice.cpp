/*
 * Replays the kick buffer from the start, scaled by a gain that mixes velocity with the model's
 * velocity depth. A stop with tail-off switches the per-channel loop from a plain scaled add to a
 * one-pole fade. endNote ends the note at the end of the valid samples, once the smoothed fade
 * reaches kReleaseEndLevel, or at once.
 */
#include "ThudraBufferVoice.h"

#include "dsp/VoiceMath.h"

ThudraBufferVoice::ThudraBufferVoice (InstrumentModel& m, std::shared_ptr<const KickBuffer> buffer, int slot)
    : model (m), kickBuffer (std::move (buffer)), slotIndex (slot)
{
    releaseFactor = VoiceMath::releaseFactorF (kReleaseHz, model.rates.getSampleRate());
}

void ThudraBufferVoice::startNote (int, float velocity, juce::SynthesiserSound*, int)
{
    // Resetting to 1 makes a later fade start from full level.
    env[0] = env[1] = smooth[0] = smooth[1] = 1.0f;
    position = 0;
    tailOff.reset();

    const auto depth = model.params.value (ParamLayout::kVelocityDepth);
    // For example, depth 0.5 and velocity 0.4 give 0.4 × 0.5 + 0.5 = 0.7; at depth 0 the gain is
    // always 1.
    velGain = static_cast<float> (velocity * depth + (1.0 - depth));

    // Slots are usually built before the host's rate is known: take the rate of this note.
    releaseFactor = VoiceMath::releaseFactorF (kReleaseHz, model.rates.getSampleRate());
    playing.store (true, std::memory_order_release);
}

void ThudraBufferVoice::stopNote (float velocity, bool allowTailOff)
{
    env[0] = env[1] = smooth[0] = smooth[1] = 1.0f;

    if (! allowTailOff)
    {
        endNote();
        return;
    }

    // A true result from request() turns this stop into an immediate one.
    if (tailOff.request())
        stopNote (velocity, false);
}

void ThudraBufferVoice::endNote()
{
    clearCurrentNote();
    position = 0;
    playing.store (false, std::memory_order_release);
}

void ThudraBufferVoice::renderNextBlock (juce::AudioBuffer<float>& buffer, int startSample, int numSamples)
{
    // For example, with 1000 valid samples, position 900 and a block of 256: remaining is 100, n
    // is 100, and the note ends after adding those 100. A negative remaining gives n = 0 and ends
    // the note.
    const auto remaining = kickBuffer->getValidLength() - position;
    const auto n = juce::jlimit (0, numSamples, remaining);
    auto finished = remaining < numSamples || remaining < 1;
    const auto& kick = kickBuffer->getSamples();
    // At most two channels are rendered, matching the two-entry env and smooth arrays.
    const auto channels = n > 0 ? juce::jmin (buffer.getNumChannels(), kick.getNumChannels(), 2) : 0;

    for (int ch = 0; ch < channels; ++ch)
    {
        auto* out = buffer.getWritePointer (ch, startSample);
        const auto* in = kick.getReadPointer (ch, position);

        if (! tailOff.releasing)
        {
            juce::FloatVectorOperations::addWithMultiply (out, in, velGain, n);
            continue;
        }

        // Both channels start from the same env and smooth values, so they fade in step.
        auto e = env[ch], s = smooth[ch];

        for (int j = 0; j < n; ++j)
        {
            e *= releaseFactor;
            s = (1.0f - releaseFactor) * e + releaseFactor * s;
            out[j] += velGain * e * in[j];

            if (s <= kReleaseEndLevel)
                finished = true;
        }

        env[ch] = e;
        smooth[ch] = s;
    }

    // The advance comes before endNote, which then resets position to 0.
    position += n;

    if (finished)
        endNote();
}
