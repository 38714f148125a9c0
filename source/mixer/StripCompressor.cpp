/*
 * A per-channel compressor. setAmount derives the gains and the one-pole coefficients. process
 * runs step on each sample: step lowers a target gain toward threshold / level, moves an envelope
 * toward that target with attack or release, and smooths the applied gain. While the envelope and
 * smoother sit at a float fixed point, the samples below the threshold are found by quietPrefix
 * and scaled by the constant smoothed gain in one pass. processPair interleaves the two channels'
 * steps when neither is resting.
 */
#include "StripCompressor.h"

#include "dsp/VoiceMath.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>

namespace
{
constexpr double kSmoothingHz = 12.0;
constexpr float kLowestThreshold = 0.1f;
constexpr int kRestCheckInterval = 32;
} // namespace

void StripCompressor::setAmount (float x, double sampleRate) noexcept
{
    // Amount 0 gives input gain 1, coefficients for 4 and 2.5 for attack and release, and
    // threshold 1; amount 1 gives gain 2, 8 and 4, and threshold 1 - 0.9 = 0.1, which is the
    // floor.
    inputGain = x + 1.0f;
    attack = VoiceMath::onePoleCoefficientF (4.0 * x + 4.0, sampleRate);
    release = VoiceMath::onePoleCoefficientF (1.5 * x + 2.5, sampleRate);
    smoothing = VoiceMath::onePoleCoefficientF (kSmoothingHz, sampleRate);
    threshold = std::max (kLowestThreshold, 1.0f - 0.9f * std::sqrt (std::max (0.0f, x)));
}

bool StripCompressor::isResting() const noexcept
{
    // True when one release step and one smoothing step would leave envelope and smoothed exactly
    // unchanged in float, so the gain cannot move while the level stays under the threshold.
    return envelope + (1.0f - envelope) * release == envelope && smoothed + (envelope - smoothed) * smoothing == smoothed;
}

float StripCompressor::step (float x, float& env, float& smooth, float& tgt) const noexcept
{
    const auto y = x * inputGain;
    const auto level = std::abs (y);

    // Above the threshold the target drops to the gain that brings the level back to the
    // threshold, e.g. threshold 0.5 and level 1 give 0.5. This happens only while the envelope is
    // still above that gain.
    if (level > threshold)
    {
        if (env > threshold / level)
            tgt = threshold / level;

        env += (tgt - env) * attack;
    }
    else
    {
        tgt = 1.0f;
        env += (1.0f - env) * release;
    }

    // The output applies the smoothed gain to the sample after the input gain.
    smooth += (env - smooth) * smoothing;
    return smooth * y;
}

int StripCompressor::quietPrefix (const float* samples, int count) const noexcept
{
    constexpr int kChunk = 16;
    uint32_t limit;
    // For non-negative floats, comparing IEEE bit patterns as unsigned integers orders them as the
    // numbers. The sign bit is masked from each level so only magnitudes are compared, and NaN
    // patterns rank above any finite threshold.
    std::memcpy (&limit, &threshold, sizeof (limit));

    auto levelBits = [this] (float x)
    {
        const auto y = x * inputGain;
        uint32_t bits;
        std::memcpy (&bits, &y, sizeof (bits));
        return bits & 0x7fffffffu;
    };

    int i = 0;

    // Finds the first 16-sample chunk that holds a loud sample; the scalar loop then finds that
    // sample's exact index, or scans the remainder.
    for (; i + kChunk <= count; i += kChunk)
    {
        uint32_t loudest = 0;

        for (int j = 0; j < kChunk; ++j)
            loudest = std::max (loudest, levelBits (samples[i + j]));

        if (loudest > limit)
            break;
    }

    for (; i < count; ++i)
        if (levelBits (samples[i]) > limit)
            return i;

    return count;
}

void StripCompressor::process (float* samples, int count) noexcept
{
    int i = 0;

    while (i < count)
    {
        // A rested envelope under a quiet signal: the gain stays smoothed, the target becomes 1.
        if (threshold > 0.0f && isResting())
        {
            const auto quiet = quietPrefix (samples + i, count - i);

            for (int j = i; j < i + quiet; ++j)
                samples[j] = smoothed * (samples[j] * inputGain);

            // step would have set the target to 1 on a quiet sample, so setting it once here
            // leaves the state the same.
            if (quiet > 0)
                target = 1.0f;

            i += quiet;

            if (i == count)
                break;
        }

        // Moving: plain steps, looking for rest again now and then.
        auto env = envelope, smooth = smoothed, tgt = target;
        // At most 32 plain steps run before rest is tested again; a loud first sample, where quiet
        // is 0, also lands here.
        const auto end = std::min (count, i + kRestCheckInterval);

        for (; i < end; ++i)
            samples[i] = step (samples[i], env, smooth, tgt);

        envelope = env;
        smoothed = smooth;
        target = tgt;
    }
}

void StripCompressor::processPair (StripCompressor& left, StripCompressor& right, float* l, float* r, int count) noexcept
{
    // A resting channel can use the quiet path in process, so the pair splits up; otherwise both
    // channels step in one loop with the same per-sample results.
    if (left.isResting() || right.isResting())
    {
        left.process (l, count);
        right.process (r, count);
        return;
    }

    auto envL = left.envelope, smoothL = left.smoothed, tgtL = left.target;
    auto envR = right.envelope, smoothR = right.smoothed, tgtR = right.target;

    for (int i = 0; i < count; ++i)
    {
        l[i] = left.step (l[i], envL, smoothL, tgtL);
        r[i] = right.step (r[i], envR, smoothR, tgtR);
    }

    left.envelope = envL;
    left.smoothed = smoothL;
    left.target = tgtL;
    right.envelope = envR;
    right.smoothed = smoothR;
    right.target = tgtR;
}
