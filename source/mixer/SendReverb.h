#pragma once

#include "ReverbCore.h"
#include "core/EngineRates.h"
#include "core/ParameterArray.h"
#include "dsp/Limiters.h"

#include <juce_audio_basics/juce_audio_basics.h>

/**
    The reverb on the first send bus: an input limiter, the allpass network, a high-pass against
    rumble, a gate that closes when the tail falls below its threshold, and ducking that lowers
    the tail while the dry send is loud; output limiters on both channels. The returned bus is
    fully wet.
*/
class SendReverb
{
public:
    /** Allocates the ring. Message thread. */
    SendReverb (const ParameterArray& params, const EngineRates& rates);

    /** Reads size, colour, gate and ducking; coefficients are recomputed only when a value or
        the sample rate changed. Audio thread, before each block it processes. */
    void updateFromParameters() noexcept;

    /** Turns the send bus into the reverb's output, in place. With inputIsSilent the bus is
        taken as silence (it may hold anything); once the reverb has died away and settled,
        silence in gives silence out and nothing runs. Returns whether the output is that
        silence (the bus then still holds whatever it held). Audio thread. */
    bool process (juce::AudioBuffer<float>& bus, int start, int numSamples, bool inputIsSilent = false) noexcept;

private:
    static constexpr int kChunk = 256;

    void followSampleRate (double sampleRate) noexcept;
    bool isSettledForSilence() const noexcept;
    void shape (float* left, float* right, const float* wetL, const float* wetR, int n) noexcept;

    const ParameterBlock block;
    const EngineRates& rates;
    ReverbCore core;

    double appliedRate = 0.0;
    float appliedSize = -1.0f, appliedColor = -1.0f, appliedGate = -1.0f, appliedDucking = -1.0f;

    float highPassL = 0.0f, highPassR = 0.0f;
    float highPassStateL = 0.0f, highPassStateR = 0.0f;

    float gateTarget = 1.0f, gateGain = 1.0f;
    int gateHold = 0, gateHoldLength = 0;
    float gateRate = 0.0f, gateThreshold = 0.0f;

    float duckGain = 1.0f, duckThreshold = 0.6f, duckSensitivity = 0.0f;

    PeakGuard inputLimiter, outputLimiterL, outputLimiterR;

    // Input frames since the last look for a silent network; known settled for silence since
    // the reverb last ran or changed a setting.
    int silentInputFrames = 0;
    bool settledForSilence = false;
};
