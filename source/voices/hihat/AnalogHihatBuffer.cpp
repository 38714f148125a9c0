#include "AnalogHihatBuffer.h"

#include "HeldStepClock.h"
#include "HiHatParameters.h"
#include "dsp/VoiceMath.h"
#include "platform/ClassicRand.h"

#include <array>
#include <cmath>
#include <memory>

namespace
{
constexpr double kTableSize = OscillatorTables::kSize;
constexpr double kReferenceRate = EngineRates::kReferenceRate;

// Hi-hat and cymbal constants of the bank.
struct BankConstants
{
    double pitchScale;
    double amplitudeScale;
    double svfHz;
    double damping; // 1 − 0.95·resonance
    double noiseBaseHz;
    double noiseColourHz;
    double noiseExtraHz;
};

constexpr BankConstants kHiHat { 1.0, 1.0, 5000.0, 1.0 - 0.95 * 0.6, 5000.0, 17000.0, 1500.0 };
constexpr BankConstants kCymbal { 0.522, 0.6, 3500.0, 1.0 - 0.95 * 0.3, 2100.0, 14000.0, 910.0 };

constexpr double kFmIndex = 20.0;
constexpr float kPairGain = 0.045f;
constexpr double kSilentAmplitude = 0.0001;
constexpr double kNoiseThreshold = 0.001;

std::atomic<std::int64_t> processBankSamples { 0 };

const BankConstants& constantsFor (bool cymbal) noexcept
{
    return cymbal ? kCymbal : kHiHat;
}
} // namespace

AnalogHihatBuffer::AnalogHihatBuffer (const ParameterArray& p, const EngineRates& r, int slotIndex)
    : params (p),
      rates (r),
      slot (slotIndex),
      output (kNumChannels, kCapacity),
      noise (kNumChannels, kCapacity),
      table (OscillatorTables::square()),
      lookup (lookups())
{
    output.clear();
    noise.clear();
    reset();
}

std::int64_t AnalogHihatBuffer::renderedSamplesInProcess() noexcept
{
    return processBankSamples.load (std::memory_order_relaxed);
}

void AnalogHihatBuffer::reset() noexcept
{
    for (int k = 0; k < kNumPairs; ++k)
    {
        carrierPhase[0][k] = toPhase (0.0);
        modPhase[0][k] = toPhase (k);
        carrierPhase[1][k] = toPhase (20.0 * k);
        modPhase[1][k] = toPhase (1.0 + 31.0 * k);
    }

    for (auto& s : svf)
        s = {};

    // The stepping above 44.1 kHz is oscillator state too.
    stepAccumulator = 0.0f;
    held = 0.0f;

    for (int ch = 0; ch < kNumChannels; ++ch)
    {
        noiseFilter[ch].reset();
        noiseExtra[ch].reset();
    }

    updateCoefficients (true);
}

void AnalogHihatBuffer::updateCoefficients (bool force) noexcept
{
    const auto sampleRate = rates.getSampleRate();
    const auto colour = params.value (ParamLayout::index (slot, HiHatParameters::kNoiseColor));

    if (! force && sampleRate == coefRate && colour == coefColour && cymbalMode == coefCymbal)
        return;

    coefRate = sampleRate;
    coefColour = colour;
    coefCymbal = cymbalMode;

    const auto& c = constantsFor (cymbalMode);
    const auto g = colour * colour * c.noiseColourHz + c.noiseBaseHz;
    svfCoef = VoiceMath::onePoleCoefficientF (c.svfHz, sampleRate);

    for (int ch = 0; ch < kNumChannels; ++ch)
    {
        noiseFilter[ch].setLowPassHz (g, sampleRate);
        noiseFilter[ch].setHighPassHz (g * 0.5, sampleRate);
        noiseExtra[ch].setHighPassHz (c.noiseExtraHz, sampleRate);
    }
}

bool AnalogHihatBuffer::renderBank (int count, int channels) noexcept
{
    using namespace HiHatParameters;

    if (count <= 0 || count > kCapacity)
        return false;

    if (busy.exchange (true, std::memory_order_acquire))
        return false;

    channels = juce::jlimit (1, kNumChannels, channels);

    for (int ch = 0; ch < kNumChannels; ++ch)
        output.clear (ch, 0, count);

    const auto total = processBankSamples.fetch_add (count, std::memory_order_relaxed) + count;

    if (total > kCoefficientRefreshAfter)
        updateCoefficients (false);

    const auto base = slot * ParamLayout::kParamsPerBlock;
    const auto& c = constantsFor (cymbalMode);
    const auto numPairs = juce::jlimit (1, kMaxPairs, static_cast<int> (7.0 * params.value (base + kAnalogComplexity) + 1.0));
    const auto amplitude = (1.2 - numPairs / 10.0) * params.value (base + kAnalogMix) * c.amplitudeScale;

    if (amplitude > kSilentAmplitude)
    {
        const auto step = static_cast<float> (kReferenceRate / rates.getSampleRate());
        const auto level = static_cast<float> (amplitude) * kPairGain;

        if (step >= 1.0f)
        {
            for (int ch = 0; ch < channels; ++ch)
                renderPairsEverySample (numPairs, ch, count, c.pitchScale, level);
        }
        else
        {
            for (int i = 0; i < numPairs; ++i)
                for (int ch = 0; ch < channels; ++ch)
                    renderPairStepped (i, ch, count, c.pitchScale, level, step);
        }
    }

    runResonance (channels, count, c.damping);

    const auto noiseAmount = params.value (base + kNoise);

    if (noiseAmount > kNoiseThreshold)
        addNoise (channels, count, static_cast<float> (noiseAmount * 0.5));

    busy.store (false, std::memory_order_release);
    return true;
}

void AnalogHihatBuffer::runResonance (int channels, int count, double damping) noexcept
{
    // The state-variable filter's steps folded into one update of (low, band) per sample:
    // low' = low + f·band, band' = f·x − f·low + (1 − f·(f + damping))·band, and the high-pass
    // read as x − low' − damping·band. Each state then waits one product and one sum for the
    // last sample, not the six of the steps one after the other.
    const auto f = static_cast<double> (svfCoef);
    const auto bandFromBand = 1.0 - f * (f + damping);

    auto step = [f, damping, bandFromBand] (Svf& s, float sample)
    {
        const auto x = static_cast<double> (sample);
        const auto low = s.low + f * s.band;
        const auto high = x - low - damping * s.band;
        s.band = (f * x - f * s.low) + bandFromBand * s.band;
        s.low = low;
        s.high = high;
        return static_cast<float> (high);
    };

    auto* out0 = output.getWritePointer (0);
    auto s0 = svf[0];

    if (channels < 2)
    {
        for (int k = 0; k < count; ++k)
            out0[k] = step (s0, out0[k]);

        svf[0] = s0;
        return;
    }

    // The channels' filters are independent chains of dependent steps: side by side they
    // take the time of one.
    auto* out1 = output.getWritePointer (1);
    auto s1 = svf[1];

    for (int k = 0; k < count; ++k)
    {
        out0[k] = step (s0, out0[k]);
        out1[k] = step (s1, out1[k]);
    }

    svf[0] = s0;
    svf[1] = s1;
}

void AnalogHihatBuffer::addNoise (int channels, int count, float gain) noexcept
{
    auto draw = [gain] (uint32_t& state)
    {
        return (static_cast<float> (ClassicRand::Stream::valueAfter (state)) / ClassicRand::kHalfMax - 1.0f) * gain;
    };

    // The noise is low-passed over the block, then high-passed from where the low-pass left
    // the shared state, then high-passed again by the extra filter and added. Each pass that
    // needs only the one before it at the same sample shares its loop with it, so that the
    // filters' chains overlap.
    auto& rng = ClassicRand::thisThread();
    auto state0 = rng.getState();
    auto* n0 = noise.getWritePointer (0);
    auto* out0 = output.getWritePointer (0);
    auto band0 = noiseFilter[0], extra0 = noiseExtra[0];

    if (channels < 2)
    {
        for (int k = 0; k < count; ++k)
            n0[k] = band0.lowPassSample (draw (state0));

        for (int k = 0; k < count; ++k)
            out0[k] += extra0.highPassSample (band0.highPassSample (n0[k]));

        rng.seed (state0);
        noiseFilter[0] = band0;
        noiseExtra[0] = extra0;
        return;
    }

    // The channels draw from one stream, channel 0 first: channel 1 starts count draws on.
    auto state1 = ClassicRand::Stream::stateAfter (state0, static_cast<uint32_t> (count));
    auto* n1 = noise.getWritePointer (1);
    auto* out1 = output.getWritePointer (1);
    auto band1 = noiseFilter[1], extra1 = noiseExtra[1];

    for (int k = 0; k < count; ++k)
    {
        n0[k] = band0.lowPassSample (draw (state0));
        n1[k] = band1.lowPassSample (draw (state1));
    }

    for (int k = 0; k < count; ++k)
    {
        out0[k] += extra0.highPassSample (band0.highPassSample (n0[k]));
        out1[k] += extra1.highPassSample (band1.highPassSample (n1[k]));
    }

    rng.seed (state1);
    noiseFilter[0] = band0;
    noiseFilter[1] = band1;
    noiseExtra[0] = extra0;
    noiseExtra[1] = extra1;
}

double AnalogHihatBuffer::carrierStep (int pair, double pitchScale) noexcept
{
    return kCarrierHz[pair] * pitchScale * kTableSize / kReferenceRate;
}

double AnalogHihatBuffer::modulatorStep (int pair, double pitchScale) noexcept
{
    return kModulatorHz[pair] * 3.5 * pitchScale * kTableSize / kReferenceRate;
}

// The carrier is frequency-modulated by its modulator and its level follows the modulator too
// (2.5·(1 + m) − 1.5), a ring-modulation-like product; the pairs are summed. Both terms depend
// on the modulator's table index only, so the loops look them up instead of working them out.

struct AnalogHihatBuffer::Lookups
{
    // [cymbal][pair][modulator index]
    std::array<std::array<std::array<Phase, OscillatorTables::kSize>, kMaxPairs>, 2> carrierAdvance;
    std::array<float, OscillatorTables::kSize> amplitude;

    const Phase* advanceFor (int pair, bool cymbal) const noexcept { return carrierAdvance[cymbal ? 1 : 0][(size_t) pair].data(); }
};

const AnalogHihatBuffer::Lookups& AnalogHihatBuffer::lookups() noexcept
{
    static const auto built = []
    {
        auto l = std::make_unique<Lookups>();
        const auto& t = OscillatorTables::square();

        for (const auto cymbal : { false, true })
        {
            for (int i = 0; i < kMaxPairs; ++i)
            {
                const auto cs = carrierStep (i, constantsFor (cymbal).pitchScale) * kPhaseOne;

                for (int k = 0; k < OscillatorTables::kSize; ++k)
                    l->carrierAdvance[cymbal ? 1 : 0][(size_t) i][(size_t) k] = static_cast<Phase> (static_cast<std::int64_t> ((t[(size_t) k] * kFmIndex + 1.0) * cs));
            }
        }

        for (int k = 0; k < OscillatorTables::kSize; ++k)
            l->amplitude[(size_t) k] = (t[(size_t) k] + 1.0f) * 2.5f - 1.5f;

        return l;
    }();

    return *built;
}

void AnalogHihatBuffer::renderPairsEverySample (int numPairs, int ch, int count, double pitchScale, float level) noexcept
{
    // At 44.1 kHz and below every sample is a step.
    const auto* t = table.data();
    const auto* amplitude = lookup.amplitude.data();
    auto* out = output.getWritePointer (ch);

    for (int i = 0; i < numPairs; ++i)
    {
        const auto* advance = lookup.advanceFor (i, cymbalMode);
        const auto ms = toPhase (modulatorStep (i, pitchScale));
        auto u = carrierPhase[ch][i];
        auto v = modPhase[ch][i];

        for (int k = 0; k < count; ++k)
        {
            u = (u + advance[indexOf (v)]) & kPhaseMask;
            v = (v + ms) & kPhaseMask;
            out[k] += amplitude[indexOf (v)] * t[indexOf (u)] * level;
        }

        carrierPhase[ch][i] = u;
        modPhase[ch][i] = v;
    }

    held = out[count - 1];
}

void AnalogHihatBuffer::renderPairStepped (int i, int ch, int count, double pitchScale, float level, float step) noexcept
{
    // Above 44.1 kHz the bank steps at 44.1 kHz and repeats the last written value between
    // steps; the accumulator and that value run on across pairs and channels.
    const auto* advance = lookup.advanceFor (i, cymbalMode);
    const auto* amplitude = lookup.amplitude.data();
    const auto ms = toPhase (modulatorStep (i, pitchScale));
    const auto* t = table.data();
    auto* out = output.getWritePointer (ch);
    auto u = carrierPhase[ch][i];
    auto v = modPhase[ch][i];
    // Locals: the output pointer could alias the members as far as the compiler knows.
    auto last = held;

    auto stepAt = [&] (int k)
    {
        u = (u + advance[indexOf (v)]) & kPhaseMask;
        v = (v + ms) & kPhaseMask;
        last = out[k] + amplitude[indexOf (v)] * t[indexOf (u)] * level;
        out[k] = last;
    };

    HeldStepClock clock;

    if (clock.start (stepAccumulator, step))
    {
        // Whole runs of steps without a test per sample; each run ends in one held sample.
        for (int k = 0; k < count;)
        {
            for (const auto end = k + clock.steps (count - k); k < end; ++k)
                stepAt (k);

            if (k < count)
            {
                clock.hold();
                out[k++] = last;
            }
        }

        stepAccumulator = clock.accumulator();
    }
    else
    {
        auto accumulator = stepAccumulator;

        for (int k = 0; k < count; ++k)
        {
            accumulator += step;

            if (accumulator >= 1.0f)
            {
                accumulator -= 1.0f;
                stepAt (k);
            }
            else
            {
                out[k] = last;
            }
        }

        stepAccumulator = accumulator;
    }

    held = last;
    carrierPhase[ch][i] = u;
    modPhase[ch][i] = v;
}
