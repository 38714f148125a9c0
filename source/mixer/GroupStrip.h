#pragma once

#include "StripCompressor.h"
#include "core/EngineRates.h"
#include "core/ParameterArray.h"
#include "dsp/DistortionUnit.h"
#include "dsp/Limiters.h"
#include "dsp/WarmEq.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <array>
#include <atomic>

/**
    The channel strip of group 1, group 2 and the master: input gain, distortion and a limiter
    with pre-gain whose ceiling ramps between blocks; the master adds the warm eq and the
    compressor. Settings are re-read from the strip's parameter block only when refresh() asks
    for it, and applied by the audio thread at the start of its next block, so a change never
    lands in the middle of one.
*/
class GroupStrip
{
public:
    static constexpr int kGroup1 = 0;
    static constexpr int kGroup2 = 1;
    static constexpr int kMaster = 2;

    /** Reads the settings at once. Message thread, before audio runs. */
    GroupStrip (const ParameterArray& params, const EngineRates& rates, int stripIndex);

    /** The strip's parameters changed: they are applied at the start of the next block. Any
        thread; only sets a flag. */
    void refresh() noexcept { settingsPending.store (true, std::memory_order_release); }

    /** Gain, distortion and limiter on a group's stereo buffer, in place. With inputIsSilent
        the buffer's samples are taken as silence (they may hold anything): when the strip has
        settled, silence in gives silence out and the block is skipped. Returns whether the
        output is that silence (the buffer then still holds whatever it held). Audio thread. */
    bool processGroup (juce::AudioBuffer<float>& buffer, int start, int numSamples, bool inputIsSilent = false) noexcept;

    /** Gain, eq, distortion, compressor and limiter on the main pair, in place; silence as in
        processGroup. Audio thread. */
    bool processMaster (juce::AudioBuffer<float>& buffer, int start, int numSamples, bool inputIsSilent = false) noexcept;

    /** One group's buffer and whether its input or output is silent. */
    struct GroupPass
    {
        GroupStrip& strip;
        juce::AudioBuffer<float>& buffer;
        bool inputIsSilent = false;
        bool outputIsSilent = false;
    };

    /** processGroup on both groups, their tube distortions run side by side. Audio thread. */
    static void processGroups (GroupPass& first, GroupPass& second, int start, int numSamples) noexcept;

    /** The settings the last block used. Audio thread. */
    float getInputGain() const noexcept { return inputGain; }
    bool isInputGainApplied() const noexcept { return inputGainApplied; }
    float getCeiling() const noexcept { return targetThreshold; }
    float getPreGain() const noexcept { return preGain; }

private:
    using Channels = std::array<float*, 2>;

    void applyPendingSettings() noexcept;
    void applySettings (double sampleRate) noexcept;
    void applyInputGain (const Channels& channels, int numSamples) const noexcept;
    bool limiterIsNeutral() const noexcept;
    bool isSettledForSilence() const noexcept;
    bool beginBlock (juce::AudioBuffer<float>& buffer, int start, int numSamples, bool inputIsSilent) noexcept;
    void distort (const Channels& channels, int numSamples) noexcept;
    void limit (const Channels& channels, int numSamples) noexcept;
    void limitChannel (int channel, float* samples, int numSamples) noexcept;
    static Channels channelsOf (juce::AudioBuffer<float>& buffer, int start) noexcept;

    const ParameterBlock block;
    const EngineRates& rates;
    const int stripIndex;

    std::atomic<bool> settingsPending { false };
    double appliedRate = 0.0;

    // Known settled for silence since the strip last ran or changed its settings.
    bool settledForSilence = false;

    // Derived in applySettings, read by the loops.
    float inputGain = 1.0f;
    bool inputGainApplied = false;
    float previousThreshold = 1.0f, targetThreshold = 1.0f, preGain = 1.0f;
    float eqLow = 0.5f, eqMid = 0.5f, eqHigh = 0.5f;

    std::array<PeakGuard, 2> limiters;
    std::array<DistortionUnit, 2> distortion;
    std::array<WarmEq, 2> eq;
    std::array<StripCompressor, 2> compressors;
};
