#pragma once

#include "OscillatorTables.h"
#include "core/BlockLimits.h"
#include "core/EngineRates.h"
#include "core/ParameterArray.h"
#include "dsp/OnePoleTpt.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <atomic>
#include <cstdint>

/**
    The metallic layer of a hi-hat or cymbal slot: a bank of frequency-modulated oscillator
    pairs with fixed inharmonic ratios, a resonant high-pass and band-passed noise. One bank per
    slot, shared by the slot's three voices.

    Every voice that renders advances the bank by its own stretch: overlapping voices read
    consecutive stretches of one continuous bank signal, so two hats that ring together do not
    sum coherently.

    The oscillators step at 44.1 kHz whatever the sample rate: above it they hold their last
    value between steps.

    Threads: constructed and reset on the message thread while no audio thread renders the slot
    (before the contents are live, or under the engine lock); rendered on the audio thread under
    the slot's render lock. The busy flag only guards against re-entrant use.
*/
class AnalogHihatBuffer
{
public:
    static constexpr int kNumChannels = 2;
    static constexpr int kNumPairs = 10; // entries of the frequency tables
    static constexpr int kMaxPairs = 8;  // pairs "analog complexity" can reach
    static constexpr int kCapacity = kMaxBlockSamples;

    /** Bank samples the process renders before the coefficients follow the parameters. */
    static constexpr std::int64_t kCoefficientRefreshAfter = 20000;

    /** Carrier and modulator base frequencies in Hz at 44.1 kHz; the modulator runs at 3.5 times
        its base. */
    static constexpr double kCarrierHz[kNumPairs] = { 2713, 3191, 3607, 4657, 5261, 5779, 6271, 3947, 2137, 1733 };
    static constexpr double kModulatorHz[kNumPairs] = { 1699, 2819, 821, 1151, 1283, 953, 1231, 1657, 2377, 743 };

    /** Message thread. */
    AnalogHihatBuffer (const ParameterArray& params, const EngineRates& rates, int slotIndex);

    /** Initial phases and filter states, coefficients from the parameters. Message thread, while
        no audio thread renders the bank. */
    void reset() noexcept;

    /** Renders count samples of channels channels (1 or 2; with 1 only channel 0 carries
        signal). Returns false, rendering nothing, when count is outside 1..kCapacity or the bank
        is already rendering. Audio thread (or the constructing thread before the bank is live). */
    bool renderBank (int count, int channels) noexcept;

    /** Lower pitches and other filter constants from now on. Audio thread. */
    void setCymbalMode() noexcept { cymbalMode = true; }
    bool isCymbalMode() const noexcept { return cymbalMode; }

    bool isBusy() const noexcept { return busy.load (std::memory_order_relaxed); }

    /** The output of the last render. */
    const float* getOutput (int channel) const noexcept { return output.getReadPointer (channel); }

    /** Bank samples rendered by the whole process so far. Any thread. */
    static std::int64_t renderedSamplesInProcess() noexcept;

private:
    void updateCoefficients (bool force) noexcept;
    void runResonance (int channels, int count, double damping) noexcept;
    void addNoise (int channels, int count, float gain) noexcept;
    void renderPairsEverySample (int numPairs, int channel, int count, double pitchScale, float level) noexcept;
    void renderPairStepped (int pair, int channel, int count, double pitchScale, float level, float step) noexcept;
    static double carrierStep (int pair, double pitchScale) noexcept;
    static double modulatorStep (int pair, double pitchScale) noexcept;

    /** What the loops look up by the modulator's table index: per pair the carrier's advance
        (the index-20 FM step as a phase) at the bank's pitch, and the modulator's amplitude
        term. Built once per process. */
    struct Lookups;
    static const Lookups& lookups() noexcept;

    const ParameterArray& params;
    const EngineRates& rates;
    const int slot;

    juce::AudioBuffer<float> output, noise;
    const OscillatorTables::Table table;
    const Lookups& lookup;

    std::atomic<bool> busy { false };
    bool cymbalMode = false;

    // Phases in table units (0 to 1024) as fixed-point numbers with kPhaseFractionBits
    // fractional bits: wrapping is the floor modulo, a mask, however far one FM step moves a
    // phase, and the index is its integer part. Finer than a double near 1024.
    using Phase = std::uint64_t;
    static constexpr int kPhaseFractionBits = 44;
    static constexpr double kPhaseOne = static_cast<double> (Phase { 1 } << kPhaseFractionBits);
    static constexpr Phase kPhaseMask = (Phase { OscillatorTables::kSize } << kPhaseFractionBits) - 1;

    static Phase toPhase (double tableUnits) noexcept { return static_cast<Phase> (tableUnits * kPhaseOne) & kPhaseMask; }
    static int indexOf (Phase phase) noexcept { return static_cast<int> (phase >> kPhaseFractionBits) & OscillatorTables::kMask; }

    Phase carrierPhase[kNumChannels][kNumPairs] {};
    Phase modPhase[kNumChannels][kNumPairs] {};
    float stepAccumulator = 0.0f;
    float held = 0.0f;

    struct Svf
    {
        double low = 0.0, high = 0.0, band = 0.0;
    };

    Svf svf[kNumChannels];
    float svfCoef = 0.0f;
    OnePoleTpt noiseFilter[kNumChannels];
    OnePoleTpt noiseExtra[kNumChannels];

    // What the coefficients were computed from; they are recomputed only when it changes.
    double coefRate = -1.0;
    double coefColour = -1.0;
    bool coefCymbal = false;

    JUCE_DECLARE_NON_COPYABLE (AnalogHihatBuffer)
};
