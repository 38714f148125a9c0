#pragma once

#include "KickBuffer.h"
#include "ThudraBufferVoice.h"
#include "ThudraVoice.h"
#include "UpdateKickBufferThread.h"
#include "voices/SlotContents.h"
#include "voices/thump/ThumpPlayer.h"

#include <atomic>
#include <memory>
#include <vector>

/**
    A kick slot: three synthesised ThudraVoices, and a pre-rendered copy of the kick that three
    ThudraBufferVoices replay much more cheaply. Every parameter change asks for a new render,
    which a fourth ThudraVoice, the buffer maker, plays into the kick buffer on the slot's
    background thread; until that render is finished and a second has passed, notes use the
    synthesised voices.

    All kick voices play the same thump: the slot's main player leads one player per voice.
*/
class KickSlotContents : public SlotContents
{
public:
    static constexpr int kNumVoices = 3;

    /** Buffer voices are used no sooner than this after a render was triggered or completed. */
    static constexpr int kUsableDelayMs = 1000;

    /** Message thread. Builds the voices, the buffer, the players and the (not yet started)
        thread, and asks for a render now and a deferred one. */
    explicit KickSlotContents (const SlotBuildContext& context);

    /** Message thread. Joins the thread if release() has not. */
    ~KickSlotContents() override;

    void initDefaultParameters() override;
    void activate() override;
    void release() override;
    void sampleRateChanged() override;
    void parametersReloaded() override;
    void parametersChanged() override;
    void prepareRender (VoiceStarter& starter) override;
    bool needsAttention() const noexcept override;
    juce::SynthesiserVoice* chooseExtraVoice() override;

    /** New notes replay the buffer (canUseBufferVoices). */
    bool isSettled() const override { return canUseBufferVoices(); }

    /** The thump's name and path, and for the first kick slot the instance's last thump
        folder. Host's main thread. */
    void saveState (SlotStateWriter& state) const override;

    /** The thump by name, else from its file; a user file wins when the saved folder still
        exists. Host's main thread. */
    void loadState (SlotStateReader& state) override;

    //==============================================================================
    std::shared_ptr<KickBuffer> getKickBuffer() const noexcept { return kickBuffer; }
    std::shared_ptr<ThumpPlayer> getThumpPlayer() const noexcept { return thumpPlayer; }
    std::shared_ptr<ThudraVoice> getBufferMaker() const noexcept { return bufferMaker; }
    const std::vector<std::shared_ptr<ThudraBufferVoice>>& getBufferVoices() const noexcept { return bufferVoices; }
    const UpdateKickBufferThread& getUpdateThread() const noexcept { return updateThread; }

    /** The buffer matches the parameters and the rate, and no render is pending or running.
        Any thread. */
    bool isBufferCurrent() const noexcept;

    /** The buffer is current and a second has passed since the last render was triggered or
        completed: new notes replay it. Any thread. */
    bool canUseBufferVoices() const noexcept;

private:
    bool playsUserFile() const;
    bool regenerateKickBufferIfAllowed() noexcept;
    void completeRender();

    InstrumentModel& model;
    const int slotIndex;

    std::shared_ptr<KickBuffer> kickBuffer;
    std::shared_ptr<ThumpPlayer> thumpPlayer;
    std::shared_ptr<ThudraVoice> bufferMaker;
    std::vector<std::shared_ptr<ThudraBufferVoice>> bufferVoices;
    std::atomic<juce::uint32> bufferUsableAfter { 0 };

    // Last, so that it is joined before anything it uses goes away.
    UpdateKickBufferThread updateThread;
};

/** The voice factory's kick row. Message thread. */
std::unique_ptr<SlotContents> buildKickSlot (const SlotBuildContext& context);
