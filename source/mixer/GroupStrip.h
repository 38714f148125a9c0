#pragma once

#include "engine/EngineRates.h"
#include "plugin/ParameterArray.h"

#include <juce_audio_basics/juce_audio_basics.h>

/**
    The channel strip of group 1, group 2 and the master. Settings are read from the strip's
    parameter block on refresh(); processing works in place on a stereo buffer.
*/
class GroupStrip
{
public:
    static constexpr int kGroup1 = 0;
    static constexpr int kGroup2 = 1;
    static constexpr int kMaster = 2;

    GroupStrip (const ParameterArray& params, const EngineRates& rates, int stripIndex);

    /** Re-derives the settings from the block. Any thread. */
    void refresh();

    /** Audio thread. */
    void processGroup (juce::AudioBuffer<float>& buffer, int start, int numSamples);
    void processMaster (juce::AudioBuffer<float>& buffer, int start, int numSamples);

private:
    const ParameterArray& params;
    const EngineRates& rates;
    const int stripIndex;
};
