/*
 * Turns a short source sample into a long grain texture in stages. conditionSource high-passes,
 * normalises and limits the source in place. granulate then calls cutGrain for each windowed,
 * normalised grain, overlap-adds the grains at randomly jittered hops, and runs a stateful
 * TextureChain over each stretch once no later grain reaches it. finishComposite gives a summed
 * texture its last filtering, limiting and normalising. Every stage works in place on caller-owned
 * float arrays, and the stages share only the two window tables that are built on first use.
 */
#include "GrainTextureBuild.h"

#include "dsp/Limiters.h"
#include "dsp/OnePoleTpt.h"
#include "dsp/VoiceMath.h"
#include "platform/ClassicRand.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

namespace GrainTextureBuild
{
namespace
{
constexpr double kSourceHighPassHz = 300.0;
constexpr double kGrainHighPassHz = 100.0;
constexpr double kTextureHighPassHz = 450.0;
constexpr double kTextureTptHz = 1000.0;
constexpr double kExtraTptHz = 1500.0;
constexpr double kCompositeHighPassHz = 200.0;

/** A PeakGuard whose hold is a fraction 1/divisor of a second at the build's rate; its slow
    release in the second half of the hold is 1/16 of the release. */
PeakGuard makeGuard (double sampleRate, double divisor, float release)
{
    // The hold is at least one sample; at 48 kHz a divisor of 100 gives 480 samples.
    return PeakGuard (std::max (1, static_cast<int> (sampleRate / divisor)), release);
}

// The guard is taken by value, so each call starts from the state makeGuard gave it, and preGain
// drives the signal into it.
void runGuard (PeakGuard guard, float* samples, int n, float preGain) noexcept
{
    if (preGain != 1.0f)
        juce::FloatVectorOperations::multiply (samples, preGain, n);

    guard.process (samples, n);
}

void highPass (float* samples, int n, double sampleRate, double frequency) noexcept
{
    // A fresh filter on each call, so no filter state carries from one call to the next.
    juce::IIRFilter filter;
    filter.setCoefficients (juce::IIRCoefficients::makeHighPass (sampleRate, frequency));
    filter.processSamples (samples, n);
}

float peakOf (const float* samples, int n) noexcept
{
    float peak = 0.0f;

    for (int i = 0; i < n; ++i)
        peak = std::max (peak, std::abs (samples[i]));

    return peak;
}

/** min(1/peak, kMaxGain), or 0 for silence. */
float normalisingGain (float peak) noexcept
{
    // For example, a peak of 0.01 gives 100, while a peak of 0.0005 gives 2000, capped to 1000.
    return peak > 0.0f ? std::min (1.0f / peak, kMaxGain) : 0.0f;
}

/** The Hann table read at (i·4096)/kGrainLength, once per process. */
const std::array<float, kGrainLength>& grainWindow() noexcept
{
    static const auto table = []
    {
        std::array<float, kGrainLength> t {};
        const auto* w = hannWindow();

        // Integer scaling keeps the index below kWindowSize: i = 382 reads entry 382·4096/383 =
        // 4085.
        for (int i = 0; i < kGrainLength; ++i)
            t[(size_t) i] = w[(i * kWindowSize) / kGrainLength];

        return t;
    }();

    return table;
}

/** Cuts, windows and normalises one grain; true when it is loud enough to keep. */
bool cutOnce (const float* source, int start, float* grain) noexcept
{
    const auto& window = grainWindow();

    for (int i = 0; i < kGrainLength; ++i)
        grain[i] = source[start + i] * window[(size_t) i];

    const auto gain = normalisingGain (peakOf (grain, kGrainLength));

    // A silent grain is refused and left unscaled.
    if (gain <= 0.0f)
        return false;

    // A quiet grain is still scaled, by at most kMaxGain, before it is refused, so a grain kept
    // after a failed pass is as loud as the cap allows.
    juce::FloatVectorOperations::multiply (grain, gain, kGrainLength);
    return gain <= kMaxAcceptedGain;
}

/** The filters, gain and guard each stretch of a texture goes through once it is final. */
class TextureChain
{
public:
    TextureChain (double rate, bool extra)
        : extraHighPass (extra),
          guard (makeGuard (rate, 1000.0, 0.01f))
    {
        // The filters and the guard are members, so their state runs on from one stretch to the
        // next, and stretch-by-stretch processing equals one pass over the whole texture.
        highPass450.setCoefficients (juce::IIRCoefficients::makeHighPass (rate, kTextureHighPassHz));
        tpt1000.setHighPassHz (kTextureTptHz, rate);
        tpt1500.setHighPassHz (kExtraTptHz, rate);
    }

    void process (float* samples, int n) noexcept
    {
        if (n <= 0)
            return;

        highPass450.processSamples (samples, n);
        tpt1000.highPass (samples, n);

        if (extraHighPass)
            tpt1500.highPass (samples, n);

        juce::FloatVectorOperations::multiply (samples, 1.3f, n);
        guard.process (samples, n);
    }

private:
    bool extraHighPass;
    juce::IIRFilter highPass450;
    OnePoleTpt tpt1000, tpt1500;
    PeakGuard guard;
};
} // namespace

const float* hannWindow() noexcept
{
    static const auto table = []
    {
        std::array<float, kWindowSize> t {};

        for (int k = 0; k < kWindowSize; ++k)
            t[(size_t) k] = static_cast<float> (0.5 * (1.0 - std::cos (VoiceMath::kTwoPi * k / kWindowSize)));

        return t;
    }();

    return table.data();
}

float conditionSource (float* samples, int numSamples, double sampleRate) noexcept
{
    if (numSamples <= 0)
        return 0.0f;

    highPass (samples, numSamples, sampleRate, kSourceHighPassHz);

    const auto gain = normalisingGain (peakOf (samples, numSamples));

    // A gain above 150 means the high-passed peak is below 1/150; the source is then left
    // high-passed but unscaled, and 0 reports it unusable.
    if (gain <= 0.0f || gain > kMaxAcceptedGain)
        return 0.0f;

    juce::FloatVectorOperations::multiply (samples, gain, numSamples);
    // Two limiting stages: a 1/100 s hold after a gain of 1.5, then a 1/50 s hold after a gain of
    // 2.5.
    runGuard (makeGuard (sampleRate, 100.0, 0.005f), samples, numSamples, 1.5f);
    runGuard (makeGuard (sampleRate, 50.0, 0.01f), samples, numSamples, 2.5f);
    return gain;
}

GrainCut cutGrain (const float* source, int numSamples, int start, float* grain, double sampleRate)
{
    const auto span = numSamples - kGrainLength;
    jassert (span > 0 && start >= 0 && start < span);

    // A source with no usable stretch must not hold the build forever: one pass, then the
    // last grain is kept.
    const auto maxAttempts = span / kRetryStep + 1;

    // For example, numSamples 10000 gives span 9617 and at most 9617/150 + 1 = 65 attempts, so the
    // starts step once around the source.
    GrainCut cut;
    cut.start = start;
    cut.accepted = cutOnce (source, start, grain);
    cut.attempts = 1;

    while (! cut.accepted && cut.attempts < maxAttempts)
    {
        // Starts wrap modulo span, so every cut stays inside the source.
        cut.start = (cut.start + kRetryStep) % span;
        cut.accepted = cutOnce (source, cut.start, grain);
        // Only retried grains are high-passed, and only after cutOnce has judged them.
        highPass (grain, kGrainLength, sampleRate, kGrainHighPassHz);
        ++cut.attempts;
    }

    return cut;
}

GranulateStats granulate (const float* source, int numSamples, float* texture, int length, float positionStep,
                          double sampleRate, bool extraHighPass, const ProgressCallback& progress,
                          const StopCheck& shouldStop)
{
    GranulateStats stats;
    // The whole texture is cleared first, so a texture too short for one grain, or one from a
    // source of no more than one grain, comes out silent and is reported final at once.
    std::fill (texture, texture + std::max (0, length), 0.0f);

    if (length <= kGrainLength || numSamples <= kGrainLength)
    {
        if (progress)
            progress (std::max (0, length));

        return stats;
    }

    const auto span = numSamples - kGrainLength;
    // At the slot step this is 383·0.4 = 153.2 source samples from one grain start to the next.
    const auto sourceAdvance = static_cast<float> (kGrainLength) * positionStep;
    // Each hop is int(0.25·(371.8 + u·23.0)), between 92 and 98 samples, so about four grains
    // overlap at any point.
    const auto shortestHop = static_cast<float> (kGrainLength) / 1.03f;
    const auto hopRange = static_cast<float> (kGrainLength) / 0.97f - shortestHop;
    // Grains start below length − kGrainLength, so each one ends inside the texture.
    const auto lastPosition = static_cast<float> (length - kGrainLength);

    TextureChain chain (sampleRate, extraHighPass);
    std::vector<float> grain ((size_t) kGrainLength);
    auto& rng = ClassicRand::thisThread();

    float position = 0.0f;
    int previousStart = 0;
    // End of the stretch the chain has already processed.
    int finalUpTo = 0;

    auto finishUpTo = [&] (int end)
    {
        chain.process (texture + finalUpTo, end - finalUpTo);
        finalUpTo = end;

        if (progress)
            progress (finalUpTo);
    };

    while (position < lastPosition)
    {
        // Each start moves on from where the previous grain was actually cut, counting its
        // retries.
        auto start = static_cast<int> (sourceAdvance + static_cast<float> (previousStart)) % span;
        // A negative remainder is brought back into [0, span).
        start = start < 0 ? start + span : start;

        const auto cut = cutGrain (source, numSamples, start, grain.data(), sampleRate);
        ++stats.grains;
        stats.replacedGrains += cut.attempts > 1 ? 1 : 0;
        stats.unacceptedGrains += cut.accepted ? 0 : 1;

        juce::FloatVectorOperations::add (texture + static_cast<int> (position), grain.data(), kGrainLength);

        const auto u = static_cast<float> (rng.next()) / static_cast<float> (ClassicRand::kMax);
        // Truncation keeps position a whole number of samples.
        position += static_cast<float> (static_cast<int> (kHop * (shortestHop + u * hopRange)));
        previousStart = cut.start;

        // Later grains start at or after the new position: everything before it is final.
        finishUpTo (std::min (static_cast<int> (position), length));

        // A stop leaves everything past finalUpTo unfiltered.
        if (shouldStop != nullptr && shouldStop())
            return stats;
    }

    // Filters the tail beyond the last grain start and reports the whole texture final.
    finishUpTo (length);
    return stats;
}

void finishComposite (float* texture, int length, double sampleRate, bool extraHighPass) noexcept
{
    if (length <= 0)
        return;

    highPass (texture, length, sampleRate, kCompositeHighPassHz);

    if (extraHighPass)
    {
        OnePoleTpt tpt;
        tpt.setHighPassHz (kExtraTptHz, sampleRate);
        tpt.highPass (texture, length);
    }

    // A 1/40 s hold at unit gain, then normalising to a peak of 1; a silent texture is left as it
    // is.
    runGuard (makeGuard (sampleRate, 40.0, 0.01f), texture, length, 1.0f);

    const auto gain = normalisingGain (peakOf (texture, length));

    if (gain > 0.0f)
        juce::FloatVectorOperations::multiply (texture, gain, length);
}

bool needsExtraHighPass (const juce::String& sourceName)
{
    // The substrings match anywhere in the name.
    return sourceName.contains ("hat6") || sourceName.contains ("hat7");
}
} // namespace GrainTextureBuild
