/*
 * Two send-bus effects that keep references to the shared parameters and engine rates; reading
 * parameters does nothing, and processing sets the given sample range of the bus to zero.
 */
#include "SendEffects.h"

SendReverb::SendReverb (const ParameterArray& p, const EngineRates& r) : params (p), rates (r) {}

void SendReverb::updateFromParameters() {}

void SendReverb::process (juce::AudioBuffer<float>& bus, int start, int numSamples)
{
    bus.clear (start, numSamples);
}

SendEcho::SendEcho (const ParameterArray& p, const EngineRates& r) : params (p), rates (r) {}

void SendEcho::updateFromParameters() {}

void SendEcho::process (juce::AudioBuffer<float>& bus, int start, int numSamples)
{
    bus.clear (start, numSamples);
}
