/*
 * Runs one drum slot across threads. The message thread builds, swaps and discards contents under
 * all the locks in setType and clear. The audio thread only try-locks in playNote and render, so
 * it skips a busy slot rather than waiting. hold and resume drive a three-state fade that render
 * applies. An attention counter lets render return without taking any lock while nothing sounds.
 * The timer lets the contents do periodic work under the type lock.
 */
#include "DrumSlot.h"

#include "DefaultParameters.h"
#include "VoiceFactory.h"
#include "core/PendingRequest.h"
#include "platform/ClassicRand.h"

namespace
{
/** Slot timers tick at random periods of 2000 to 5276 ms, so that the slots do not fire
    together. */
constexpr int kShortestTimerPeriodMs = 2000;
constexpr int kTimerSpreadDivisor = 10;

int randomTimerPeriodMs()
{
    // The period is 2000 ms plus a tenth of the generator's next draw.
    return kShortestTimerPeriodMs + ClassicRand::next() / kTimerSpreadDivisor;
}
} // namespace

DrumSlot::DrumSlot() = default;

DrumSlot::~DrumSlot()
{
    // The timer is stopped first so that a tick cannot reach contents that clear is discarding.
    stopTimer();
    clear();
}

void DrumSlot::setIndex (int i)
{
    const juce::ScopedLock sl (generalLock);
    index = i;
}

void DrumSlot::setModel (InstrumentModel* m)
{
    const juce::ScopedLock sl (generalLock);
    model = m;
}

std::unique_ptr<SlotContents> DrumSlot::swapContents (std::unique_ptr<SlotContents> replacement)
{
    // Locks are taken in the documented order; clear holds the type lock around this call.
    const juce::SpinLock::ScopedLockType rl (renderLock);
    const juce::ScopedLock gl (generalLock);
    const juce::ScopedLock vl (voiceLock);

    if (contents != nullptr)
    {
        // The voices are stopped without tail-off so that none sounds from the contents being
        // removed.
        for (auto& voice : contents->voices)
            voice->stopNote (0.0f, false);

        for (auto* voice : contents->extraVoices)
            voice->stopNote (0.0f, false);
    }

    std::swap (contents, replacement);
    // The next render then sees the new contents, or their absence, and updates its state.
    requestAttention();
    return replacement;
}

void DrumSlot::clear()
{
    const juce::ScopedLock tl (typeLock);
    // ready is cleared before the swap so that render stops calling prepareRender on the contents
    // on their way out.
    ready.store (false, std::memory_order_release);

    // Released and destroyed outside the locks the audio thread tries: joining a kick thread or
    // freeing large buffers must never hold it off.
    if (auto old = swapContents (nullptr))
        old->release();
}

void DrumSlot::setType (int newType)
{
    // Without a model, the type and the contents stay as they are.
    if (model == nullptr)
        return;

    const juce::ScopedLock tl (typeLock);
    // clear takes the type lock again; a juce::CriticalSection is re-entrant, so this does not
    // deadlock.
    clear();

    // An invalid type number is stored as kEmpty.
    type.store (DrumType::isValid (newType) ? newType : DrumType::kEmpty, std::memory_order_relaxed);

    auto fresh = buildSlotContents (getType(), { *model, index });
    ++builds;

    // The voices write their defaults over a fresh block: where hosts reset this type's values.
    writeFreshSlotDefaults (model->defaults, index);
    fresh->initDefaultParameters();
    // The raw pointer is kept because fresh is moved into the swap.
    auto* live = fresh.get();
    swapContents (std::move (fresh));
    // activate runs after the swap, outside the render, general and voice locks.
    live->activate();

    // Each type change restarts the timer with a new random period.
    startTimer (randomTimerPeriodMs());
    ready.store (true, std::memory_order_release);
}

void DrumSlot::hold()
{
    const auto rate = model != nullptr ? model->rates.getSampleRate() : EngineRates::kReferenceRate;
    // The step per sample is one over the fade length in samples: at 48000 Hz, 5 ms is 240
    // samples, so the step is 1/240. The jmax keeps the step at 1 or below.
    holdFadeStep = (float) (1.0 / juce::jmax (1.0, rate * kHoldFadeMs / 1000.0));
    auto expected = (int) kPlaying;
    // Only a playing slot starts to fade; calling hold while the slot is fading or held changes
    // nothing.
    holdState.compare_exchange_strong (expected, kFading, std::memory_order_acq_rel);

    // The render must run once even while nothing plays, to see the request.
    requestAttention();
}

void DrumSlot::resume() noexcept
{
    // render sets holdGain back to 1 on its next block with the state at kPlaying.
    holdState.store (kPlaying, std::memory_order_release);
    requestAttention();
}

void DrumSlot::fadeForHold (SlotRenderEntry& entry, int start, int numSamples) noexcept
{
    if (entry.rendered)
    {
        const auto step = holdFadeStep.load (std::memory_order_relaxed);

        for (int ch = 0; ch < entry.buffer.getNumChannels(); ++ch)
        {
            auto* samples = entry.buffer.getWritePointer (ch, start);
            auto gain = holdGain;

            for (int i = 0; i < numSamples; ++i)
            {
                // Every channel starts from the same holdGain, so all channels fade alike;
                // holdGain is advanced once, after the loop.
                gain = juce::jmax (0.0f, gain - step);
                samples[i] *= gain;
            }
        }

        holdGain = juce::jmax (0.0f, holdGain - step * (float) numSamples);
    }

    // A block in which nothing rendered has nothing to fade, so the slot counts as held.
    if (! entry.rendered || holdGain <= 0.0f)
        holdState.store (kHeld, std::memory_order_release);
}

void DrumSlot::playNote (VoiceStarter& starter, float velocity, bool secondPosition)
{
    // A fading or held slot drops new notes.
    if (holdState.load (std::memory_order_acquire) != kPlaying)
        return;

    const juce::ScopedTryLock gl (generalLock);
    const juce::ScopedTryLock vl (voiceLock);

    // If either lock is busy, the note is dropped; the audio thread never waits here.
    if (! gl.isLocked() || ! vl.isLocked() || contents == nullptr)
        return;

    if (auto* voice = chooseVoice())
    {
        starter.startVoice (*voice, velocity);
        contents->noteStarted (*voice, secondPosition);
        // This stops render's early return, so the new voice gets rendered.
        voicesMaySound = true;
    }
}

juce::SynthesiserVoice* DrumSlot::chooseVoice()
{
    // A retriggered drum chokes its own ringing notes.
    for (auto& voice : contents->voices)
        if (voice->isVoiceActive())
            voice->stopNote (0.0f, true);

    for (auto* voice : contents->extraVoices)
        if (voice->isVoiceActive())
            voice->stopNote (0.0f, true);

    // An extra voice offered by the contents wins. Otherwise the first inactive voice is used; a
    // voice still tailing off after the stop above may count as active and be passed over.
    if (auto* extra = contents->chooseExtraVoice())
        return extra;

    for (auto& voice : contents->voices)
        if (! voice->isVoiceActive())
            return voice.get();

    return nullptr;
}

void DrumSlot::render (VoiceStarter& starter, SlotRenderEntry& entry, int start, int numSamples)
{
    const auto holding = holdState.load (std::memory_order_acquire);

    if (holding == kHeld)
        return;

    // Resetting the gain while playing makes a later hold fade from full level.
    if (holding == kPlaying)
        holdGain = 1.0f;

    const auto requests = attentionRequests.load (std::memory_order_acquire);

    // The early return takes no lock: there are no new attention requests and no voice may be
    // sounding.
    if (requests == attentionSeen && ! voicesMaySound)
    {
        // Nothing sounds: there is nothing to fade.
        if (holding == kFading)
            holdState.store (kHeld, std::memory_order_release);

        return;
    }

    const juce::SpinLock::ScopedTryLockType rl (renderLock);

    // The slot is skipped while a type change holds the render lock; attentionSeen is left as it
    // is, so the next block tries again.
    if (! rl.isLocked())
        return;

    if (contents == nullptr)
    {
        attentionSeen = requests;
        voicesMaySound = false;

        if (holding == kFading)
            holdState.store (kHeld, std::memory_order_release);

        return;
    }

    // Applies a change that parametersChanged could not deliver because the general lock was busy.
    if (PendingRequest::take (changePending))
        contents->parametersChanged();

    if (isReady())
        contents->prepareRender (starter);

    bool stillPlaying = false;

    auto renderVoice = [&] (juce::SynthesiserVoice& voice)
    {
        if (! voice.isVoiceActive())
            return;

        const juce::ScopedTryLock vl (voiceLock);

        // A busy voice lock means a note is being started; the voice counts as still playing, so
        // the next block renders it.
        if (! vl.isLocked())
        {
            stillPlaying = true;
            return;
        }

        // The buffer is cleared only when a voice actually renders, so a silent slot leaves the
        // entry untouched and rendered false.
        if (! entry.rendered)
        {
            entry.buffer.clear (start, numSamples);
            entry.rendered = true;
        }

        voice.renderNextBlock (entry.buffer, start, numSamples);
        stillPlaying = stillPlaying || voice.isVoiceActive();
    };

    for (auto& voice : contents->voices)
        renderVoice (*voice);

    for (auto* voice : contents->extraVoices)
        renderVoice (*voice);

    voicesMaySound = stillPlaying;

    // Requests are marked seen only once the contents need no more attention, so prepareRender
    // keeps running on the following blocks until then.
    if (! contents->needsAttention())
        attentionSeen = requests;

    // The fade is applied to what the voices have just rendered.
    if (holding == kFading)
        fadeForHold (entry, start, numSamples);
}

void DrumSlot::parametersChanged()
{
    // Called from any thread while the message thread may swap the contents: only under the
    // general lock. When that is busy (a note being chosen, contents being swapped) the change
    // is handed to the slot's next render instead of being lost.
    const juce::ScopedTryLock gl (generalLock);

    if (gl.isLocked())
    {
        if (contents != nullptr)
            contents->parametersChanged();
    }
    else
    {
        // render picks this flag up with PendingRequest::take.
        changePending.store (true);
    }

    requestAttention();
}

void DrumSlot::sampleRateChanged()
{
    // Holding the type lock keeps a type change from replacing the contents during the call.
    const juce::ScopedLock tl (typeLock);

    if (contents != nullptr)
        contents->sampleRateChanged();

    requestAttention();
}

void DrumSlot::parametersReloaded()
{
    const juce::ScopedLock tl (typeLock);

    if (contents != nullptr)
        contents->parametersReloaded();

    requestAttention();
}

float DrumSlot::playPosition() const
{
    return contents != nullptr ? contents->playPosition() : -1.0f;
}

void DrumSlot::timerCallback()
{
    // Due calls and the contents' tick both run under the type lock, so no type change can run in
    // between.
    const juce::ScopedLock tl (typeLock);
    processDueCalls();

    if (contents != nullptr)
        contents->slotTimerTick();
}
