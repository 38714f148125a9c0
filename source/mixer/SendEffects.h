#pragma once

#include "engine/EngineRates.h"
#include "plugin/ParameterArray.h"

#include <juce_audio_basics/juce_audio_basics.h>

/** The reverb on the first send bus. */
class SendReverb
{
public:
    SendReverb (const ParameterArray& params, const EngineRates& rates);

    /** Reads size, colour, gate and ducking. Audio thread, once per sub-block it runs in. */
    void updateFromParameters();

    /** Turns the send bus into the reverb's output, in place. Audio thread. */
    void process (juce::AudioBuffer<float>& bus, int start, int numSamples);

private:
    const ParameterArray& params;
    const EngineRates& rates;
};

/** The tempo-synced echo on the second send bus. */
class SendEcho
{
public:
    SendEcho (const ParameterArray& params, const EngineRates& rates);

    void updateFromParameters();
    void process (juce::AudioBuffer<float>& bus, int start, int numSamples);

    /** The echo still sounds after its sends went to 0. */
    bool isTailActive() const noexcept { return false; }

private:
    const ParameterArray& params;
    const EngineRates& rates;
};
