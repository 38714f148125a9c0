#pragma once

#include "DrumPage.h"

/**
    The page of a hi-hat slot: the grain box (decays, grain volume, the source chooser and its
    view), the analog box (volume, complexity), the noise box and the "mono"/"stereo" choice.
    CymbalPage is the same page for a cymbal slot, without the closed decay. Message thread.
*/
class HiHatPage : public GrainDrumPage
{
public:
    HiHatPage (VorlaPulsorAudioProcessorEditor& editor, int slotIndex);
    ~HiHatPage() override;

protected:
    /** The box heights and texts that differ between the hi-hat and the cymbal. */
    struct Variant
    {
        int drumType;
        const char* name;
        const char* chooserName;
        const char* startText;
        int grainBoxHeight;
        bool closedDecay;
        int grainVolumeY;
        const std::vector<ThumpData>& sources;
    };

    HiHatPage (VorlaPulsorAudioProcessorEditor& editor, int slotIndex, const Variant& variant);

private:
    void paintBackground (juce::Graphics&) override;

    const int grainBoxHeight;
};

/** The page of a cymbal slot. Message thread. */
class CymbalPage : public HiHatPage
{
public:
    CymbalPage (VorlaPulsorAudioProcessorEditor& editor, int slotIndex);
};
