#pragma once

#include "HiHatVoice.h"

/**
    The cymbal: the hi-hat's two layers with one long decay (a slow stretch, then 0.5 to 2 Hz),
    both following the smoothed envelope for a rounded wash, the bank in cymbal mode (lower
    pitches, other filters) and hits that start at nearly the same place of the texture. It has
    no open or closed note. Threads as HiHatVoice.
*/
class CymbalVoice : public HiHatVoice
{
public:
    using HiHatVoice::HiHatVoice;

    void startNote (int midiNote, float velocity, juce::SynthesiserSound*, int pitchWheel) override;

    /** Writes the cymbal's defaults and selects its default grain source. Message thread. */
    void initDefaultParameters() override;

    /** A cymbal has no open or closed note. */
    void setOpen (bool) override {}

    /** The compiled-in grain source a new cymbal selects. */
    static constexpr const char* kDefaultGrainSource = "cymbal2";
};
