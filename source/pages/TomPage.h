#pragma once

#include "DrumPage.h"

/**
    The page of a tom slot: decay, FM and pitch with their random spreads, noise, distortion,
    the "mono"/"stereo" choice, and "lock to note", which only names the note above the pitch
    in the read-out (the tom's sound ignores it). Message thread.
*/
class TomPage : public DrumPage
{
public:
    TomPage (VorlaPulsorAudioProcessorEditor& editor, int slotIndex);
    ~TomPage() override;

private:
    void paintBackground (juce::Graphics&) override;
};
