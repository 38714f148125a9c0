#pragma once

#include "voices/SlotContents.h"

/** The empty slot's placeholder voice. It sounds nothing and ends its note at its first block,
    so an empty slot costs nothing while idle. */
class DummyDrum : public BaseVoice
{
public:
    using BaseVoice::BaseVoice;

    void initDefaultParameters() override {}
    void startNote (int, float, juce::SynthesiserSound*, int) override {}
    void stopNote (float, bool) override { clearCurrentNote(); }

    void renderNextBlock (juce::AudioBuffer<float>&, int, int) override
    {
        if (isVoiceActive())
            clearCurrentNote();
    }
};

/** An empty slot: one placeholder voice, so that notes on it find a voice and end at once.
    Message thread. */
std::unique_ptr<SlotContents> buildEmptySlot (const SlotBuildContext& context);
