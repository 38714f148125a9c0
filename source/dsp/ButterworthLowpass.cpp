/*
 * Designs and runs a fourth-order low-pass as two biquads. setup() clamps the cut-off and designs
 * target coefficients. On the first call it copies them straight to current; on later calls it
 * computes per-sample steps. process() then runs processGliding until the glide is used up and
 * processSteady for the rest. The section states w1 and w2 carry across calls; only reset() clears
 * them.
 */
#include "ButterworthLowpass.h"

#include "VoiceMath.h"

#include <algorithm>
#include <cmath>

namespace
{
constexpr double kLowestCutoffHz = 1.0;
constexpr double kHighestCutoffOfNyquist = 0.98;
} // namespace

ButterworthLowpass::Design ButterworthLowpass::design (double sampleRate, double cutoffHz) noexcept
{
    Design d {};
    // This is the pre-warped bilinear constant, k = tan(π·fc/fs); at fc = fs/4, k = 1.
    const auto k = std::tan (VoiceMath::kPi * cutoffHz / sampleRate);
    const auto k2 = k * k;

    for (int s = 0; s < kSections; ++s)
    {
        // The poles of an order-4 Butterworth sit at π/8 and 3π/8 from the real axis.
        const auto q = 1.0 / (2.0 * std::cos (VoiceMath::kPi * (2 * s + 1) / (2.0 * kOrder)));
        // q comes out near 0.541 for s = 0 (π/8) and 1.307 for s = 1 (3π/8). norm divides every
        // coefficient by the transform's a0, 1 + k/q + k².
        const auto norm = 1.0 / (1.0 + k / q + k2);
        auto& section = d[(size_t) s];
        // The numerator k², 2k², k² gives unity DC gain: (b0 + b1 + b2) and (1 + a1 + a2) both
        // equal 4k²·norm.
        section.b0 = k2 * norm;
        section.b1 = 2.0 * section.b0;
        section.b2 = section.b0;
        section.a1 = 2.0 * (k2 - 1.0) * norm;
        section.a2 = (1.0 - k / q + k2) * norm;
    }

    return d;
}

void ButterworthLowpass::setup (double sampleRate, double cutoffHz) noexcept
{
    // A zero, negative, NaN or infinite rate leaves the design unchanged.
    if (! (sampleRate > 0.0) || ! std::isfinite (sampleRate))
        return;

    const auto highest = 0.5 * sampleRate * kHighestCutoffOfNyquist;
    // The min keeps the clamp range valid when a tiny rate puts the ceiling below 1 Hz. A
    // non-finite cut-off opens the filter to the ceiling, which is 23520 Hz at 48 kHz.
    cutoff = std::isfinite (cutoffHz) ? std::clamp (cutoffHz, std::min (kLowestCutoffHz, highest), highest) : highest;
    target = design (sampleRate, cutoff);

    if (! designed)
    {
        current = target;
        glideRemaining = 0;
        designed = true;
        return;
    }

    for (int s = 0; s < kSections; ++s)
    {
        auto& from = current[(size_t) s];
        auto& to = target[(size_t) s];
        auto& delta = step[(size_t) s];
        // Steps start from current, which may be mid-glide, so a new setup during a glide
        // continues from where the coefficients are.
        delta.b0 = (to.b0 - from.b0) / kSmoothingSamples;
        delta.b1 = (to.b1 - from.b1) / kSmoothingSamples;
        delta.b2 = (to.b2 - from.b2) / kSmoothingSamples;
        delta.a1 = (to.a1 - from.a1) / kSmoothingSamples;
        delta.a2 = (to.a2 - from.a2) / kSmoothingSamples;
    }

    glideRemaining = kSmoothingSamples;
}

void ButterworthLowpass::reset() noexcept
{
    w1.fill (0.0);
    w2.fill (0.0);
}

void ButterworthLowpass::process (float* samples, int count) noexcept
{
    if (glideRemaining > 0 && count > 0)
    {
        // Only the first glideRemaining samples glide; the rest of the block runs at the final
        // coefficients.
        const auto n = std::min (count, glideRemaining);
        processGliding (samples, n);
        samples += n;
        count -= n;
    }

    processSteady (samples, count);
}

void ButterworthLowpass::processGliding (float* samples, int count) noexcept
{
    for (int i = 0; i < count; ++i)
    {
        double x = samples[i];

        for (int s = 0; s < kSections; ++s)
        {
            auto& c = current[(size_t) s];
            const auto& d = step[(size_t) s];
            // Coefficients step before they are used, so the 16th sample already uses target up to
            // rounding.
            c.b0 += d.b0;
            c.b1 += d.b1;
            c.b2 += d.b2;
            c.a1 += d.a1;
            c.a2 += d.a2;

            const auto w = x - c.a1 * w1[(size_t) s] - c.a2 * w2[(size_t) s];
            x = c.b0 * w + c.b1 * w1[(size_t) s] + c.b2 * w2[(size_t) s];
            w2[(size_t) s] = w1[(size_t) s];
            w1[(size_t) s] = w;
        }

        samples[i] = static_cast<float> (x);
    }

    glideRemaining -= count;

    if (glideRemaining == 0)
        current = target; // no drift from the summed steps
}

void ButterworthLowpass::processSteady (float* samples, int count) noexcept
{
    // Section by section over the whole run: the states stay in registers.
    for (int s = 0; s < kSections; ++s)
    {
        // The section is copied because coefficients don't change during a steady run.
        const auto c = current[(size_t) s];
        auto s1 = w1[(size_t) s], s2 = w2[(size_t) s];

        for (int i = 0; i < count; ++i)
        {
            const auto w = samples[i] - c.a1 * s1 - c.a2 * s2;
            samples[i] = static_cast<float> (c.b0 * w + c.b1 * s1 + c.b2 * s2);
            s2 = s1;
            s1 = w;
        }

        w1[(size_t) s] = s1;
        w2[(size_t) s] = s2;
    }
}
