#include "SendReverb.h"

#include "MixerParameters.h"
#include "voices/common/VoiceMath.h"

#include <cmath>

namespace
{
using namespace ReverbParameters;

constexpr float kInputScale = 0.25f;

// The high-pass (about 26 Hz) is set for rates from 40 kHz up; below that the reverb keeps the
// coefficient it had.
constexpr double kLowestHighPassRate = 40000.0;
constexpr double kHighRate = 80000.0;
constexpr float kHighPassNormal = 0.003644f;
constexpr float kHighPassHighRate = 0.002122f;

constexpr int kGateHoldsPerSecond = 30;
constexpr float kGateOpeningSpeedUp = 10.0f;
constexpr float kDuckRecovery = 0.9998f;

constexpr int kLimiterHold = 50;
constexpr double kLimiterReleaseHz = 500.0;
} // namespace

SendReverb::SendReverb (const ParameterArray& params, const EngineRates& r)
    : block (params, ParamLayout::kReverbBlock), rates (r)
{
    followSampleRate (rates.getSampleRate());
}

void SendReverb::followSampleRate (double sampleRate) noexcept
{
    const auto release = static_cast<float> (VoiceMath::onePoleCoefficient (kLimiterReleaseHz, sampleRate));

    for (auto* limiter : { &inputLimiter, &outputLimiterL, &outputLimiterR })
        *limiter = PeakGuard (kLimiterHold, release);

    gateHoldLength = static_cast<int> (sampleRate) / kGateHoldsPerSecond;
    appliedRate = sampleRate;
    appliedGate = -1.0f; // the gate rate depends on the rate
}

void SendReverb::updateFromParameters() noexcept
{
    const auto sampleRate = rates.getSampleRate();

    if (sampleRate != appliedRate)
        followSampleRate (sampleRate);

    if (sampleRate > kHighRate)
        highPassL = highPassR = kHighPassHighRate;
    else if (sampleRate >= kLowestHighPassRate)
        highPassL = highPassR = kHighPassNormal;

    const auto size = block.getFloat (kSize), color = block.getFloat (kColor);

    if (size != appliedSize || color != appliedColor)
    {
        core.setSizeAndColor (size, color);
        appliedSize = size;
        appliedColor = color;
    }

    const auto gate = block.getFloat (kGate);

    if (gate != appliedGate)
    {
        gateRate = static_cast<float> (VoiceMath::onePoleCoefficient (gate + 1.0, sampleRate));
        gateThreshold = gate * gate * gate * 0.25f;
        appliedGate = gate;
    }

    const auto ducking = block.getFloat (kDucking);

    if (ducking != appliedDucking)
    {
        duckThreshold = 0.6f - 0.45f * ducking;
        duckSensitivity = 2.0f * ducking;
        appliedDucking = ducking;
    }
}

void SendReverb::process (juce::AudioBuffer<float>& bus, int start, int n) noexcept
{
    if (n <= 0)
        return;

    auto* left = bus.getWritePointer (0, start);
    auto* right = bus.getWritePointer (1, start);

    // Only the left input is limited: the ducking detector listens to it.
    for (int i = 0; i < n; ++i)
        left[i] = inputLimiter.processSample (left[i]);

    for (int i = 0; i < n; ++i)
    {
        const auto dryL = left[i];
        double wetL = 0.0, wetR = 0.0;
        core.processSample (dryL * kInputScale, right[i] * kInputScale, wetL, wetR);

        highPassStateL = (1.0f - highPassL) * highPassStateL + highPassL * (float) wetL;
        highPassStateR = (1.0f - highPassR) * highPassStateR + highPassR * (float) wetR;
        const auto outL = (float) wetL - highPassStateL;
        const auto outR = (float) wetR - highPassStateR;

        const auto level = std::abs (outL);
        const auto duckLevel = juce::jlimit (0.0f, 1.0f, std::abs (dryL) * duckSensitivity + level);

        if (duckLevel > duckThreshold && duckGain > duckThreshold / duckLevel)
            duckGain = duckThreshold / duckLevel;

        if (gateHold > 0)
            --gateHold;

        if (level > gateThreshold)
        {
            gateTarget = 1.0f;
            gateHold = gateHoldLength;
        }
        else if (gateHold <= 0)
        {
            gateTarget = 0.0f;
        }

        duckGain = duckGain * kDuckRecovery + (1.0f - kDuckRecovery);

        // The gate opens ten times faster than it closes.
        const auto rate = gateTarget > 0.0f ? gateRate * kGateOpeningSpeedUp : gateRate;
        gateGain += (gateTarget - gateGain) * rate;

        left[i] = duckGain * gateGain * outL;
        right[i] = gateGain * duckGain * outR;
    }

    for (int i = 0; i < n; ++i)
        left[i] = outputLimiterL.processSample (left[i]);

    for (int i = 0; i < n; ++i)
        right[i] = outputLimiterR.processSample (right[i]);
}
