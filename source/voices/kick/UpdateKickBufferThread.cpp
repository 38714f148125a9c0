#include "UpdateKickBufferThread.h"

#include <juce_events/juce_events.h>

namespace
{
juce::uint32 nowMs() noexcept
{
    return juce::Time::getMillisecondCounter();
}
} // namespace

UpdateKickBufferThread::UpdateKickBufferThread (const EngineRates& engineRates)
    : juce::Thread ("updateKickBufferThread"), rates (engineRates), scratch (1, 8096)
{
}

UpdateKickBufferThread::~UpdateKickBufferThread()
{
    stopAndJoin();
}

void UpdateKickBufferThread::setKickBuffer (std::shared_ptr<KickBuffer> buffer)
{
    kickBuffer = std::move (buffer);

    // The maker is mono: one channel is rendered and the buffer keeps it in both.
    if (kickBuffer != nullptr && scratch.getNumSamples() != kickBuffer->getLength())
        scratch.setSize (1, kickBuffer->getLength());
}

void UpdateKickBufferThread::setMaker (std::shared_ptr<ThudraVoice> voice)
{
    maker = std::move (voice);
}

void UpdateKickBufferThread::setBufferVoices (std::vector<std::shared_ptr<ThudraBufferVoice>> voices)
{
    bufferVoices = std::move (voices);
}

void UpdateKickBufferThread::setCompletion (std::function<void()> callback)
{
    completion = std::move (callback);
}

bool UpdateKickBufferThread::launch()
{
    return startThread (juce::Thread::Priority::background);
}

void UpdateKickBufferThread::stopAndJoin()
{
    signalThreadShouldExit();
    notify();
    waitForThreadToExit (-1);
}

//==============================================================================
void UpdateKickBufferThread::requestRender() noexcept
{
    if (renderNow.load())
        scheduleDeferred();

    renderNow.store (true);
    requestSerial.fetch_add (1);
}

void UpdateKickBufferThread::scheduleDeferred() noexcept
{
    deferredAt.store (nowMs() + static_cast<juce::uint32> (2 * lastPassMs.load() + kDeferralMarginMs));
    deferred.store (true);
}

bool UpdateKickBufferThread::isDeferredDue() const noexcept
{
    // The millisecond counter wraps; the signed difference does not care.
    return deferred.load() && static_cast<juce::int32> (nowMs() - deferredAt.load()) > 0;
}

//==============================================================================
void UpdateKickBufferThread::run()
{
    const juce::ScopedNoDenormals noDenormals;

    while (! threadShouldExit())
    {
        wait (-1);

        if (threadShouldExit())
            break;

        if (busy.load (std::memory_order_acquire))
        {
            runPass();
            busy.store (false, std::memory_order_release);
        }
    }

    renderNow.store (false);
    deferred.store (false);
    busy.store (false, std::memory_order_release);

    if (kickBuffer != nullptr)
        kickBuffer->setDirty (false);
}

void UpdateKickBufferThread::runPass()
{
    const auto startMs = nowMs();

    if (requestsPending())
    {
        const auto stored = render();

        if (stored)
            storedRenders.fetch_add (1, std::memory_order_relaxed);

        // A request that came in while rendering asked for a deferred render, which survives.
        if (deferred.load() && ! renderNow.load())
            deferred.store (false);

        renderNow.store (false);

        // A request that slipped in after the maker read its parameters but left no flag set
        // (it met the clearing above) must not be lost.
        if (requestSerial.load() != makerSerial.load() && ! requestsPending())
            renderNow.store (true);

        if (! stored || requestsPending())
            return;
    }

    finish (startMs);
}

bool UpdateKickBufferThread::render()
{
    // Buffer voices are not handed out while a render is pending, so this rarely waits.
    for (auto& voice : bufferVoices)
        if (voice->isPlaying())
            wait (kBufferVoiceWaitMs);

    if (maker == nullptr || kickBuffer == nullptr)
        return false;

    const auto length = juce::jmin (kickBuffer->getLength(), scratch.getNumSamples());

    for (int offset = 0; offset < length - kRenderBlock; offset += kRenderBlock)
    {
        if (threadShouldExit())
            return false;

        const juce::ScopedLock sl (maker->getLock());

        // The maker ends its own note once the kick has died away.
        if (! maker->isVoiceActive())
            return kickBuffer->store (scratch, offset, rates.getSampleRateF());

        scratch.clear (0, offset, kRenderBlock);
        maker->renderNextBlock (scratch, offset, kRenderBlock);
    }

    // Longer than the buffer: the previous contents stay.
    return false;
}

void UpdateKickBufferThread::finish (juce::uint32 startMs)
{
    if (kickBuffer == nullptr)
        return;

    kickBuffer->setDirty (false);

    // A request between the maker's start and here made the buffer stale again. The request
    // marks the buffer dirty after counting itself, so one of the two sides always sees the other.
    if (requestSerial.load() != makerSerial.load())
    {
        kickBuffer->markDirty();

        if (! requestsPending())
            renderNow.store (true);

        return;
    }

    lastPassMs.store (static_cast<int> (nowMs() - startMs), std::memory_order_relaxed);
    finishedPasses.fetch_add (1, std::memory_order_relaxed);

    if (completion != nullptr)
    {
        const juce::MessageManagerLock mml (this);

        if (mml.lockWasGained())
            completion();
    }
}
