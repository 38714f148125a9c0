#pragma once

#include "AnalogHihatBuffer.h"
#include "voices/SlotContents.h"
#include "voices/grain/GranularBuffer.h"

#include <memory>

/**
    What a hi-hat or cymbal slot holds: three voices sharing one grain texture and one analog
    oscillator bank. It tells a hi-hat voice whether its note is the open hat (the slot's second
    note position).
*/
class HiHatSlotContents : public SlotContents
{
public:
    /** Message thread. */
    HiHatSlotContents (int drumType, std::shared_ptr<GranularBuffer> grain, std::shared_ptr<AnalogHihatBuffer> bank);

    /** The voices' defaults (the cymbal's select its grain source), then builds the texture if it
        still waits for its construction source. Message thread. */
    void initDefaultParameters() override;

    /** Unlinks the texture and drops the shared objects. Message thread. */
    void release() override;

    /** The second note position plays the open hat, the first the closed one. Audio thread. */
    void noteStarted (juce::SynthesiserVoice& voice, bool secondPosition) override;

    /** The name of the texture's grain source. Host's main thread. */
    void saveState (SlotStateWriter& state) const override;

    /** Selects the saved grain source; a missing name selects the first there is. Host's main
        thread. */
    void loadState (SlotStateReader& state) override;

    GranularBuffer* getGrainBuffer() const noexcept { return grain.get(); }
    AnalogHihatBuffer* getAnalogBank() const noexcept { return bank.get(); }

private:
    std::string_view grainSourceKey() const noexcept;

    std::shared_ptr<GranularBuffer> grain;
    std::shared_ptr<AnalogHihatBuffer> bank;
};

/** A hi-hat slot: a grain texture from the compiled-in "hat3", an analog bank and three
    hi-hat voices "hihatvoice_" + slot. Message thread; builds the texture. */
std::unique_ptr<SlotContents> buildHiHatSlot (const SlotBuildContext& context);

/** A cymbal slot: a long grain texture (the voices select "cymbal2"), an analog bank and three
    cymbal voices "cymbalVoice_" + slot. Message thread; builds the texture. */
std::unique_ptr<SlotContents> buildCymbalSlot (const SlotBuildContext& context);
