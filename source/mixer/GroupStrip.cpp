#include "GroupStrip.h"

#include "MixerParameters.h"
#include "voices/common/VoiceMath.h"

#include <cmath>

namespace
{
using namespace StripParameters;

constexpr double kLimiterHoldsPerSecond = 100.0; // a 10 ms hold
constexpr double kLimiterReleaseHz = 8.0;

// A group's input gain within ±5 % of unity is left alone, so the default drive 0.55 (gain 1.05)
// does not touch the level. Hosts and states hand values over at float precision (0.55 arrives
// as 0.55000001), so the edges admit that much rounding.
constexpr double kDeadZoneLow = 0.95;
constexpr double kDeadZoneHigh = 1.05;
constexpr double kFloatRounding = 1.0e-6;

void multiply (float* samples, int n, float gain) noexcept
{
    if (gain == 0.0f)
        juce::FloatVectorOperations::clear (samples, n);
    else
        juce::FloatVectorOperations::multiply (samples, gain, n);
}
} // namespace

GroupStrip::GroupStrip (const ParameterArray& params, const EngineRates& r, int index)
    : block (params, ParamLayout::kGroup1Block + index), rates (r), stripIndex (index)
{
    applySettings (rates.getSampleRate());
}

void GroupStrip::applyPendingSettings() noexcept
{
    const auto rate = rates.getSampleRate();

    if (settingsPending.exchange (false, std::memory_order_acquire) || rate != appliedRate)
        applySettings (rate);
}

void GroupStrip::applySettings (double sampleRate) noexcept
{
    if (sampleRate != appliedRate)
    {
        // The limiter keeps its 10 ms hold and 8 Hz release at whatever rate the host runs.
        const auto hold = static_cast<int> (sampleRate / kLimiterHoldsPerSecond);
        const auto release = static_cast<float> (VoiceMath::onePoleCoefficient (kLimiterReleaseHz, sampleRate));

        for (auto& limiter : limiters)
            limiter = PeakGuard (hold, release);

        for (auto& e : eq)
            e.init (sampleRate);

        appliedRate = sampleRate;
    }

    for (auto& unit : distortion)
        unit.setDrive (block.getFloat (kDistortion), sampleRate);

    const auto gain = block[kDrive] + 0.5;
    inputGain = static_cast<float> (gain);

    if (stripIndex == kMaster)
        inputGainApplied = inputGain != 1.0f;
    else
        inputGainApplied = gain > kDeadZoneHigh + kFloatRounding || gain < kDeadZoneLow - kFloatRounding;

    const auto limiter = block.getFloat (kLimiter);
    targetThreshold = 1.0f - 0.4f * limiter;
    preGain = 1.0f + limiter / 3.0f;

    if (stripIndex == kMaster)
    {
        eqLow = block.getFloat (kEqLow);
        eqMid = block.getFloat (kEqMid);
        eqHigh = block.getFloat (kEqHigh);

        for (auto& compressor : compressors)
            compressor.setAmount (block.getFloat (kCompressor), sampleRate);
    }
}

GroupStrip::Channels GroupStrip::channelsOf (juce::AudioBuffer<float>& buffer, int start) noexcept
{
    jassert (buffer.getNumChannels() >= 2);
    return { buffer.getWritePointer (0, start), buffer.getWritePointer (1, start) };
}

void GroupStrip::applyInputGain (const Channels& channels, int n) const noexcept
{
    if (! inputGainApplied)
        return;

    for (auto* samples : channels)
        multiply (samples, n, inputGain);
}

bool GroupStrip::limiterIsNeutral() const noexcept
{
    return previousThreshold == 1.0f && targetThreshold == 1.0f && preGain == 1.0f;
}

void GroupStrip::limitChannel (int channel, float* samples, int n) noexcept
{
    if (preGain != 1.0f)
        multiply (samples, n, preGain);

    auto& limiter = limiters[(size_t) channel];

    // A limiter just switched on keeps full scale for its first block; after that the ceiling
    // moves linearly from the last block's to the new one over the block.
    if (previousThreshold == 1.0f)
    {
        for (int i = 0; i < n; ++i)
            samples[i] = limiter.processSample (samples[i], 1.0f);
    }
    else if (previousThreshold != targetThreshold)
    {
        const auto step = (targetThreshold - previousThreshold) / static_cast<float> (n);

        for (int i = 0; i < n; ++i)
            samples[i] = limiter.processSample (samples[i], previousThreshold + static_cast<float> (i) * step);
    }
    else
    {
        for (int i = 0; i < n; ++i)
            samples[i] = limiter.processSample (samples[i], targetThreshold);
    }
}

void GroupStrip::processGroup (juce::AudioBuffer<float>& buffer, int start, int n) noexcept
{
    if (n <= 0)
        return;

    applyPendingSettings();

    const auto channels = channelsOf (buffer, start);
    applyInputGain (channels, n);

    const auto type = block[kDistortionType];

    for (size_t ch = 0; ch < channels.size(); ++ch)
        distortion[ch].process (channels[ch], n, type);

    if (limiterIsNeutral())
        return;

    for (size_t ch = 0; ch < channels.size(); ++ch)
        limitChannel ((int) ch, channels[ch], n);

    previousThreshold = targetThreshold;
}

void GroupStrip::processMaster (juce::AudioBuffer<float>& buffer, int start, int n) noexcept
{
    if (n <= 0)
        return;

    applyPendingSettings();

    const auto channels = channelsOf (buffer, start);
    applyInputGain (channels, n);

    for (size_t ch = 0; ch < channels.size(); ++ch)
        eq[ch].process (channels[ch], n, eqLow, eqMid, eqHigh);

    const auto type = block[kDistortionType];
    const auto limiterActive = ! limiterIsNeutral();

    for (size_t ch = 0; ch < channels.size(); ++ch)
    {
        distortion[ch].process (channels[ch], n, type);
        compressors[ch].process (channels[ch], n);

        if (limiterActive)
            limitChannel ((int) ch, channels[ch], n);
    }

    if (limiterActive)
        previousThreshold = targetThreshold;
}
