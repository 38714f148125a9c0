/*
 * Runs group and master strips in place on the first two channels of a buffer. beginBlock applies
 * any pending settings and decides whether silent input can be skipped. The strip then applies
 * input gain and distortion, the master also eq and compressor, and a limiter whose ceiling ramps
 * from previousThreshold to targetThreshold. Values derived in applySettings are cached in members
 * that the loops read. processGroups pools the tube channels of both groups into one processTubes
 * call, and no strip's limiter runs until that call is done.
 */
#include "GroupStrip.h"

#include "MixerParameters.h"
#include "core/PendingRequest.h"
#include "dsp/VoiceMath.h"

#include <cmath>

namespace
{
using namespace StripParameters;

// Hold in samples is the rate over 100, so 48000 Hz gives 480 samples.
constexpr double kLimiterHoldsPerSecond = 100.0; // a 10 ms hold
constexpr double kLimiterReleaseHz = 8.0;

// A group's input gain within ±5 % of unity is left alone, so the default drive 0.55 (gain 1.05)
// does not touch the level. Hosts and states hand values over at float precision (0.55 arrives
// as 0.55000001), so the edges admit that much rounding.
constexpr double kDeadZoneLow = 0.95;
constexpr double kDeadZoneHigh = 1.05;
// Worked case: 0.55000001 + 0.5 = 1.05000001, below 1.05 + 1e-6, so the default drive stays
// unapplied.
constexpr double kFloatRounding = 1.0e-6;

// Clearing gives exact zeros even where samples hold infinities or NaN, which a multiply by 0
// would turn into NaN.
void multiply (float* samples, int n, float gain) noexcept
{
    if (gain == 0.0f)
        juce::FloatVectorOperations::clear (samples, n);
    else
        juce::FloatVectorOperations::multiply (samples, gain, n);
}
} // namespace

// appliedRate starts at 0, so this first applySettings always builds the limiters and eq for the
// current rate.
GroupStrip::GroupStrip (const ParameterArray& params, const EngineRates& r, int index)
    : block (params, ParamLayout::kGroup1Block + index), rates (r), stripIndex (index)
{
    applySettings (rates.getSampleRate());
}

void GroupStrip::applyPendingSettings() noexcept
{
    const auto rate = rates.getSampleRate();

    // A host rate change re-derives everything even without a refresh, because appliedRate no
    // longer matches.
    if (PendingRequest::take (settingsPending) || rate != appliedRate)
        applySettings (rate);
}

void GroupStrip::applySettings (double sampleRate) noexcept
{
    // New settings can change what settled means, so any earlier finding is dropped.
    settledForSilence = false;

    // Limiters are rebuilt and eq re-initialised only on a rate change; a refresh at the same rate
    // leaves them as they are.
    if (sampleRate != appliedRate)
    {
        // The limiter keeps its 10 ms hold and 8 Hz release at whatever rate the host runs.
        const auto hold = static_cast<int> (sampleRate / kLimiterHoldsPerSecond);
        const auto release = VoiceMath::onePoleCoefficientF (kLimiterReleaseHz, sampleRate);

        for (auto& limiter : limiters)
            limiter = PeakGuard (hold, release);

        for (auto& e : eq)
            e.init (sampleRate);

        appliedRate = sampleRate;
    }

    for (auto& unit : distortion)
        unit.setDrive (block.getFloat (kDistortion), sampleRate);

    // The drive parameter is offset by 0.5: the default 0.55 gives 1.05, and the master's fixed
    // 0.5 gives exactly 1.
    const auto gain = block[kDrive] + 0.5;
    inputGain = static_cast<float> (gain);

    // The master has no dead zone: any gain other than exactly 1 is applied.
    if (stripIndex == kMaster)
        inputGainApplied = inputGain != 1.0f;
    else
        inputGainApplied = gain > kDeadZoneHigh + kFloatRounding || gain < kDeadZoneLow - kFloatRounding;

    const auto limiter = block.getFloat (kLimiter);
    // Limiter 0 gives ceiling 1 and pre-gain 1, which is neutral. The default 0.25 gives ceiling
    // 0.9 and pre-gain about 1.083, and 1 gives 0.6 and about 1.333.
    targetThreshold = 1.0f - 0.4f * limiter;
    preGain = 1.0f + limiter / 3.0f;

    if (stripIndex == kMaster)
    {
        // Cached so that the eq loop and the silence check both use the values of the last applied
        // settings.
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
    // With gain inside the dead zone, or exactly 1 on the master, the samples are left untouched.
    if (! inputGainApplied)
        return;

    for (auto* samples : channels)
        multiply (samples, n, inputGain);
}

bool GroupStrip::limiterIsNeutral() const noexcept
{
    // While neutral the limiter is skipped and previousThreshold stays 1, so switching it on
    // starts from full scale.
    return previousThreshold == 1.0f && targetThreshold == 1.0f && preGain == 1.0f;
}

bool GroupStrip::isSettledForSilence() const noexcept
{
    const auto type = block[kDistortionType];

    for (auto& unit : distortion)
        if (! unit.isSettledForSilence (type))
            return false;

    // Only the master runs eq and compressor, so only the master asks them.
    if (stripIndex == kMaster)
    {
        for (auto& e : eq)
            if (! e.isSettledForSilence (eqLow, eqMid, eqHigh))
                return false;

        for (auto& compressor : compressors)
            if (! compressor.isSettledForSilence())
                return false;
    }

    if (limiterIsNeutral())
        return true;

    // A limiter that is switched on counts as settled only once its ceiling has stopped ramping
    // and both channel limiters report settled.
    return previousThreshold == targetThreshold && limiters[0].isSettled() && limiters[1].isSettled();
}

bool GroupStrip::beginBlock (juce::AudioBuffer<float>& buffer, int start, int n, bool inputIsSilent) noexcept
{
    applyPendingSettings();

    if (inputIsSilent)
    {
        // Skipping leaves the state alone, so a strip found settled stays so until it runs.
        if (! settledForSilence)
            settledForSilence = isSettledForSilence();

        if (settledForSilence)
            return false;

        // Not settled yet: the silence runs through the strip like any signal.
        for (int ch = 0; ch < 2; ++ch)
            juce::FloatVectorOperations::clear (buffer.getWritePointer (ch, start), n);
    }

    // Running a block changes state, so the strip must be found settled again.
    settledForSilence = false;
    return true;
}

void GroupStrip::distort (const Channels& channels, int n) noexcept
{
    const auto type = block[kDistortionType];

    for (size_t ch = 0; ch < channels.size(); ++ch)
        distortion[ch].process (channels[ch], n, type);
}

void GroupStrip::limit (const Channels& channels, int n) noexcept
{
    if (limiterIsNeutral())
        return;

    for (size_t ch = 0; ch < channels.size(); ++ch)
        limitChannel ((int) ch, channels[ch], n);

    // Updated after both channels, so left and right ramp from the same start ceiling.
    previousThreshold = targetThreshold;
}

void GroupStrip::limitChannel (int channel, float* samples, int n) noexcept
{
    // Pre-gain comes before the limiter, so raising the limiter both lowers the ceiling and pushes
    // more level into it.
    if (preGain != 1.0f)
        multiply (samples, n, preGain);

    auto& limiter = limiters[(size_t) channel];

    // A limiter just switched on keeps full scale for its first block; after that the ceiling
    // moves linearly from the last block's to the new one over the block.
    if (previousThreshold == 1.0f)
    {
        limiter.process (samples, n, 1.0f);
    }
    else if (previousThreshold != targetThreshold)
    {
        // Example: previous 0.9, target 0.8, n = 100 gives a step of -0.001. The last sample uses
        // 0.801, and the next block holds 0.8.
        const auto step = (targetThreshold - previousThreshold) / static_cast<float> (n);

        for (int i = 0; i < n; ++i)
            samples[i] = limiter.processSample (samples[i], previousThreshold + static_cast<float> (i) * step);
    }
    else
    {
        limiter.process (samples, n, targetThreshold);
    }
}

bool GroupStrip::processGroup (juce::AudioBuffer<float>& buffer, int start, int n, bool inputIsSilent) noexcept
{
    // With n <= 0 the buffer is untouched and the output is reported as not silent.
    if (n > 0)
    {
        if (! beginBlock (buffer, start, n, inputIsSilent))
            return true;

        const auto channels = channelsOf (buffer, start);
        applyInputGain (channels, n);
        distort (channels, n);
        limit (channels, n);
    }

    return false;
}

void GroupStrip::processGroups (GroupPass& first, GroupPass& second, int start, int n) noexcept
{
    GroupPass* passes[] = { &first, &second };
    // Holds up to four channels: two passes of two channels each.
    DistortionUnit* tubes[4];
    float* tubeChannels[4];
    int numTubes = 0;

    for (auto* pass : passes)
    {
        // Unlike processGroup, n <= 0 here marks the output silent, so neither distortion nor
        // limiter runs for that pass.
        pass->outputIsSilent = n <= 0 || ! pass->strip.beginBlock (pass->buffer, start, n, pass->inputIsSilent);

        if (pass->outputIsSilent)
            continue;

        auto& strip = pass->strip;
        const auto channels = channelsOf (pass->buffer, start);
        strip.applyInputGain (channels, n);

        // Channel 0's unit decides for both channels; a drive of -1 or a bypassed unit sends the
        // group through distort instead.
        const auto& unit = strip.distortion[0];
        const auto isTube = DistortionType::fromValue (strip.block[kDistortionType]) == DistortionType::kTube;

        // The tube's bias makes each channel a chain of dependent steps: four chains side by
        // side run in the time of one.
        if (isTube && unit.getDrive() != -1.0f && ! unit.isBypassed())
        {
            for (size_t ch = 0; ch < channels.size(); ++ch)
            {
                tubes[numTubes] = &strip.distortion[ch];
                tubeChannels[numTubes++] = channels[ch];
            }
        }
        else
        {
            strip.distort (channels, n);
        }
    }

    // Two or four collected channels go through one call.
    if (numTubes > 0)
        DistortionUnit::processTubes (tubes, tubeChannels, numTubes, n);

    // Limiting waits until every tube channel of both groups has been distorted.
    for (auto* pass : passes)
        if (! pass->outputIsSilent)
            pass->strip.limit (channelsOf (pass->buffer, start), n);
}

// Order on the master: gain, eq, distortion, compressor, limiter.
bool GroupStrip::processMaster (juce::AudioBuffer<float>& buffer, int start, int n, bool inputIsSilent) noexcept
{
    if (n <= 0)
        return false;

    if (! beginBlock (buffer, start, n, inputIsSilent))
        return true;

    const auto channels = channelsOf (buffer, start);
    applyInputGain (channels, n);

    for (size_t ch = 0; ch < channels.size(); ++ch)
        eq[ch].process (channels[ch], n, eqLow, eqMid, eqHigh);

    const auto type = block[kDistortionType];
    const auto& unit = distortion[0];

    // Same tube test as in processGroups, here with just the master's two channels.
    if (DistortionType::fromValue (type) == DistortionType::kTube && unit.getDrive() != -1.0f && ! unit.isBypassed())
    {
        DistortionUnit* units[] = { &distortion[0], &distortion[1] };
        float* samples[] = { channels[0], channels[1] };
        DistortionUnit::processTubes (units, samples, 2, n);
    }
    else
    {
        distort (channels, n);
    }

    StripCompressor::processPair (compressors[0], compressors[1], channels[0], channels[1], n);
    limit (channels, n);
    return false;
}
