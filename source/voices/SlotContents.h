#pragma once

#include "SlotState.h"
#include "VoiceStarter.h"
#include "voices/common/BaseVoice.h"

#include <memory>
#include <vector>

/**
    Everything one drum type builds into a slot: the voices that play notes and the objects they
    share. Contents are built aside on the message thread and swapped into the slot whole, so the
    audio thread never sees a half-built slot. A drum type that needs more than voices derives
    from this class and overrides the hooks it needs.
*/
class SlotContents
{
public:
    explicit SlotContents (int drumType) : type (drumType) {}
    virtual ~SlotContents() = default;

    int getType() const noexcept { return type; }

    /** The voices that play notes, in creation order. */
    std::vector<std::shared_ptr<BaseVoice>> voices;

    /** Further voices the slot renders after its voices (the kick's buffer voices). Not owned. */
    std::vector<juce::SynthesiserVoice*> extraVoices;

    //==============================================================================
    /** Writes the type's defaults: every voice's, then anything else that has them. Message thread. */
    virtual void initDefaultParameters();

    /** Called once the contents are live in the slot. Message thread. */
    virtual void activate() {}

    /** Lets go of shared players, timers and threads before the contents are discarded; the
        voices have been stopped. Message thread, no slot lock held. */
    virtual void release();

    /** Message thread, under the engine lock. */
    virtual void sampleRateChanged();
    virtual void parametersReloaded();

    /** A parameter of the slot's block changed. Any thread; only sets flags. */
    virtual void parametersChanged() {}

    /** The slot timer ticked (every 2 to 5 s). Message thread. */
    virtual void slotTimerTick() {}

    //==============================================================================
    /** Before the slot's voices render a sub-block. Audio thread, under the slot's render lock. */
    virtual void prepareRender (VoiceStarter&) {}

    /** prepareRender still has work to do (a request it must act on, a deferred one to wait
        for) even while no voice plays. A slot whose voices are silent and that asks for no
        attention is skipped without taking its locks; anything that later needs prepareRender
        must go through DrumSlot::requestAttention(). Audio thread, under the render lock. */
    virtual bool needsAttention() const noexcept { return false; }

    /** After the playing voices got their stop request: a voice of the type's own choice for the
        new note, or nullptr to take the first free voice. Audio thread. */
    virtual juce::SynthesiserVoice* chooseExtraVoice() { return nullptr; }

    /** A note started on voice; secondPosition is true for the slot's second note position (a
        hi-hat's open note). Audio thread. */
    virtual void noteStarted (juce::SynthesiserVoice& voice, bool secondPosition) {}

    /** Played samples / length of the first playing voice, or −1. Message thread. */
    virtual float playPosition() const { return -1.0f; }

    /** The background work the contents started (a kick buffer, curves, a sample) has finished,
        so notes sound as they will from now on. Renders that are compared wait for it. Message
        thread. */
    virtual bool isSettled() const { return true; }

    //==============================================================================
    /** Writes the type's part of the saved state. Host's main thread. */
    virtual void saveState (SlotStateWriter&) const {}

    /** Restores the type's part of a saved state. Host's main thread. */
    virtual void loadState (SlotStateReader&) {}

private:
    const int type;

    JUCE_DECLARE_NON_COPYABLE (SlotContents)
};

/** What a drum type is built from. */
struct SlotBuildContext
{
    InstrumentModel& model;
    int slotIndex;
};
