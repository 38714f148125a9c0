#pragma once

#include "SlotRenderEntry.h"
#include "core/ExtendedTimer.h"
#include "voices/SlotContents.h"

#include <atomic>
#include <memory>

/**
    One drum of the engine: its type, its voices and the objects they share, and the locks that
    let the audio thread render it while the message thread changes it.

    Locks, outermost first, for every thread that waits on them:
        type lock → render lock → general lock → voice lock.
    The audio thread never waits on any of them: it only try-locks, so it can take them in any
    order, and a busy slot is skipped for one sub-block (render) or drops the note (chooseVoice).
    The kick's background thread takes none of them.

    A type change stops the old voices without tail-off under the locks, releases and discards
    them outside the locks, builds the new type aside and swaps it in under the locks, so the
    audio thread is held off only for the swaps.
*/
class DrumSlot : public ExtendedTimer
{
public:
    DrumSlot();
    ~DrumSlot() override;

    /** Message thread, once, before the first setType. */
    void setIndex (int index);
    void setModel (InstrumentModel* model);

    /** The type's voices exist and the slot may play. Any thread. */
    bool isReady() const noexcept { return ready.load (std::memory_order_acquire) && model != nullptr; }

    /** The type last given; DrumType::kEmpty before the first. Any thread. */
    int getType() const noexcept { return type.load (std::memory_order_relaxed); }
    int getIndex() const noexcept { return index; }

    /** Replaces the voices by those of newType and writes its defaults. Message thread. */
    void setType (int newType);

    /** Stops and discards the voices. Message thread. */
    void clear();

    /** How often setType has built contents. Message thread. */
    int getBuildCount() const noexcept { return builds; }

    /** Fades the slot's sound out over kHoldFadeMs and then keeps it silent: its voices are not
        rendered and no note starts until resume(), so that its contents can be replaced without
        a click. Returns at once; isHeld() tells when the fade is done. Message thread. */
    void hold();
    void resume() noexcept;

    /** The fade asked for by hold() has finished (or nothing was sounding). Any thread. */
    bool isHeld() const noexcept { return holdState.load (std::memory_order_acquire) == kHeld; }

    static constexpr double kHoldFadeMs = 5.0;

    /** Stops the playing voices with tail-off and starts a free voice for a new note, all under
        the slot's locks so a type change cannot discard the voice in between. Nothing happens
        when no voice is free or the slot is busy. Audio thread. */
    void playNote (VoiceStarter& starter, float velocity, bool secondPosition);

    /** Renders the active voices into the entry's buffer; clears it before the first one and
        sets rendered. Skips the slot when a type change holds it, and returns at once, taking
        no lock, while no voice plays and nothing asked for attention. Audio thread. */
    void render (VoiceStarter& starter, SlotRenderEntry& entry, int start, int numSamples);

    /** A parameter of the slot's block changed. Any thread. */
    void parametersChanged();

    /** The slot's next render runs its contents' prepareRender even when no voice plays (see
        SlotContents::needsAttention). Any thread. */
    void requestAttention() noexcept { attentionRequests.fetch_add (1, std::memory_order_acq_rel); }

    /** Message thread, under the engine lock. */
    void sampleRateChanged();
    void parametersReloaded();

    /** The live contents, for pages and the state. Message thread (the only thread that
        replaces them). */
    SlotContents* getContents() const noexcept { return contents.get(); }

    template <typename ContentsType>
    ContentsType* getContentsAs() const noexcept
    {
        return dynamic_cast<ContentsType*> (contents.get());
    }

    /** The background work of the contents has finished (SlotContents::isSettled). Message
        thread. */
    bool isSettled() const { return contents == nullptr || contents->isSettled(); }

    /** Holds the render lock while the returned lock lives, as a type change does around its
        swap: the audio thread then skips the slot. Only for tests that need a busy slot; hold
        it on a thread that never renders. */
    [[nodiscard]] juce::SpinLock::ScopedLockType holdRenderLockForTests() noexcept
    {
        return juce::SpinLock::ScopedLockType (renderLock);
    }

    /** Played samples / length of the first playing sample or Morpha voice, or −1. */
    float playPosition() const;

    void timerCallback() override;

private:
    juce::SynthesiserVoice* chooseVoice();

    /** Applies the fade hold() asked for to what the voices rendered; the slot is held once the
        fade has run out or nothing sounded. Audio thread. */
    void fadeForHold (SlotRenderEntry& entry, int start, int numSamples) noexcept;
    std::unique_ptr<SlotContents> swapContents (std::unique_ptr<SlotContents> replacement);

    juce::CriticalSection generalLock, typeLock, voiceLock;

    // The audio thread only ever try-locks it, so a light lock will do: it is taken for every
    // block the slot renders.
    juce::SpinLock renderLock;

    InstrumentModel* model = nullptr;
    int index = -1;
    std::atomic<int> type { DrumType::kEmpty };
    std::atomic<bool> ready { false };
    std::atomic<bool> changePending { false };
    std::unique_ptr<SlotContents> contents;
    int builds = 0;

    // hold(): the audio thread fades the slot out (kFading), then leaves it alone (kHeld).
    enum HoldState
    {
        kPlaying,
        kFading,
        kHeld
    };

    std::atomic<int> holdState { kPlaying };
    std::atomic<float> holdFadeStep { 1.0f };
    float holdGain = 1.0f; // audio thread

    // Requests for the audio thread's attention, and the count it has seen through (audio
    // thread); whether a voice may still be playing (audio thread).
    std::atomic<juce::uint32> attentionRequests { 1 };
    juce::uint32 attentionSeen = 0;
    bool voicesMaySound = false;

    JUCE_DECLARE_NON_COPYABLE (DrumSlot)
};
