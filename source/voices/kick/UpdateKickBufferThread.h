#pragma once

#include "KickBuffer.h"
#include "ThudraBufferVoice.h"
#include "ThudraVoice.h"
#include "core/EngineRates.h"

#include <juce_core/juce_core.h>

#include <atomic>
#include <functional>
#include <memory>
#include <vector>

/**
    Renders a kick slot's buffer maker into the kick buffer in the background, once per request.

    The thread is started once, when the slot's contents go live, and sleeps until the audio
    thread triggers a pass (the audio thread never starts threads). A pass renders when a render
    is requested now or a deferred one is pending; a burst of requests is folded into one render
    now and one deferred render 2·lastPassMs + 250 ms later. After the last render with no newer
    request, the pass finishes the buffer: it marks it clean, measures the pass and runs the
    completion while holding the message-manager lock (given up if the thread is asked to exit,
    so a message thread that joins this thread never deadlocks with it).

    A render that stores nothing (the maker had already ended, or the kick is longer than the
    buffer) does not finish the buffer, and neither does one whose parameters changed after the
    maker read them: the buffer stays dirty and the slot keeps playing its live voices.
*/
class UpdateKickBufferThread : public juce::Thread
{
public:
    static constexpr int kRenderBlock = 128;
    static constexpr int kInitialPassMs = 1000;
    static constexpr int kDeferralMarginMs = 250;
    static constexpr int kBufferVoiceWaitMs = 10;

    /** Message thread. */
    explicit UpdateKickBufferThread (const EngineRates& rates);

    /** Stops and joins the thread if it still runs. Message thread. */
    ~UpdateKickBufferThread() override;

    //==============================================================================
    // Set up on the message thread before launch().
    void setKickBuffer (std::shared_ptr<KickBuffer> buffer);
    void setMaker (std::shared_ptr<ThudraVoice> voice);
    void setBufferVoices (std::vector<std::shared_ptr<ThudraBufferVoice>> voices);
    void setCompletion (std::function<void()> callback);

    /** Starts the thread at the lowest priority; it sleeps until triggered. Message thread. */
    bool launch();

    /** Asks the thread to exit, wakes it and waits until it has. Message thread. */
    void stopAndJoin();

    //==============================================================================
    /** Asks for a render; if one is already asked for, a deferred one follows. Any thread. */
    void requestRender() noexcept;

    /** A further render, due 2·lastPassMs + 250 ms from now. Any thread. */
    void scheduleDeferred() noexcept;

    bool isRenderRequested() const noexcept { return renderNow.load(); }
    bool isDeferredPending() const noexcept { return deferred.load(); }
    bool isDeferredDue() const noexcept;

    /** A pass has been triggered and has not ended. Any thread. */
    bool isBusy() const noexcept { return busy.load (std::memory_order_acquire); }

    /** Starts the buffer maker through startMaker and wakes the thread for one pass. Audio
        thread, only while the thread is not busy; never blocks or allocates. */
    template <typename StartMaker>
    void trigger (StartMaker&& startMaker) noexcept
    {
        // Requests up to here are covered: the maker reads its parameters when it starts.
        makerSerial.store (requestSerial.load());
        startMaker();
        busy.store (true, std::memory_order_release);
        notify();
    }

    //==============================================================================
    int getLastPassMs() const noexcept { return lastPassMs.load (std::memory_order_relaxed); }

    /** Renders stored in the buffer since construction. */
    int getStoredRenders() const noexcept { return storedRenders.load (std::memory_order_relaxed); }

    /** Passes that finished the buffer since construction. */
    int getFinishedPasses() const noexcept { return finishedPasses.load (std::memory_order_relaxed); }

    void run() override;

private:
    void runPass();
    bool render();
    void finish (juce::uint32 startMs);
    bool requestsPending() const noexcept { return renderNow.load() || deferred.load(); }

    const EngineRates& rates;
    std::shared_ptr<KickBuffer> kickBuffer;
    std::shared_ptr<ThudraVoice> maker;
    std::vector<std::shared_ptr<ThudraBufferVoice>> bufferVoices;
    std::function<void()> completion;
    juce::AudioBuffer<float> scratch;

    std::atomic<bool> renderNow { true };
    std::atomic<bool> deferred { false };
    std::atomic<juce::uint32> deferredAt { 0 };
    std::atomic<int> lastPassMs { kInitialPassMs };
    std::atomic<bool> busy { false };
    std::atomic<juce::uint32> requestSerial { 0 };
    std::atomic<juce::uint32> makerSerial { 0 };
    std::atomic<int> storedRenders { 0 };
    std::atomic<int> finishedPasses { 0 };

    JUCE_DECLARE_NON_COPYABLE (UpdateKickBufferThread)
};
