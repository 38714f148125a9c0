#pragma once

#include "DrumPage.h"

/**
    The page of a snare slot: body, grain, noise and clap boxes, the "warm eq" sliders,
    distortion, "lock to note" (which only names the note above the tune in the read-out), the
    grain source chooser with its view, and the "mono"/"stereo" choice. Message thread.
*/
class SnarePage : public GrainDrumPage
{
public:
    SnarePage (VorlaPulsorAudioProcessorEditor& editor, int slotIndex);
    ~SnarePage() override;

private:
    void paintBackground (juce::Graphics&) override;
};
