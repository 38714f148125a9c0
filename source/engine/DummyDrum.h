#pragma once

#include "voices/common/BaseVoice.h"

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
