#include "GroupStrip.h"

GroupStrip::GroupStrip (const ParameterArray& p, const EngineRates& r, int index)
    : params (p), rates (r), stripIndex (index)
{
    refresh();
}

void GroupStrip::refresh() {}

void GroupStrip::processGroup (juce::AudioBuffer<float>&, int, int) {}

void GroupStrip::processMaster (juce::AudioBuffer<float>&, int, int) {}
