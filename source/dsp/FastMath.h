#pragma once

#include "VoiceMath.h"

/**
    Shapes the voices evaluate per sample, written without branches so that loops over a block
    vectorise, and the attribute that builds such a loop a second time for wider vectors.
*/

// A loop marked PULSOR_WIDE_LOOP is also built for AVX2 and the wider version is chosen at load
// time where the processor has it. AVX2 alone brings no fused multiply-add, so both versions
// give the same bits.
// Sanitizer builds leave it out: the load-time choice runs before their runtime is up.
#if defined(__has_attribute) && (defined(__x86_64__) || defined(__i386__)) && defined(__ELF__) && ! defined(PULSOR_NO_WIDE_LOOPS)
    #if __has_attribute(target_clones)
        #define PULSOR_WIDE_LOOP __attribute__ ((target_clones ("avx2", "default")))
    #endif
#endif

#ifndef PULSOR_WIDE_LOOP
    #define PULSOR_WIDE_LOOP
#endif

namespace FastMath
{
/** sin(2π·phase) for phase ≥ −0.5, to float precision: the phase is folded into a quarter turn
    and the odd Taylor series run to z¹¹ (error below 1e-7). */
inline float sinOfTurns (float phase) noexcept
{
    auto u = phase - static_cast<float> (static_cast<int> (phase + 0.5f)); // −0.5 … 0.5
    const auto upper = 0.5f - u, lower = -0.5f - u; // both, so that the choice is a select
    u = u > 0.25f ? upper : (u < -0.25f ? lower : u);
    const auto z = VoiceMath::kTwoPiF * u;
    const auto z2 = z * z;
    return z * (1.0f + z2 * (-1.0f / 6.0f + z2 * (1.0f / 120.0f + z2 * (-1.0f / 5040.0f + z2 * (1.0f / 362880.0f + z2 * (-1.0f / 39916800.0f))))));
}

/** tanh(x) by its [7/6] Padé approximant (error below 1e-6 up to |x| = 3, 1e-4 at 5), ±1
    beyond ±5. */
inline float softSaturate (float x) noexcept
{
    const auto x2 = x * x;
    const auto pade = x * (135135.0f + x2 * (17325.0f + x2 * (378.0f + x2)))
                      / (135135.0f + x2 * (62370.0f + x2 * (3150.0f + x2 * 28.0f)));
    return x > 5.0f ? 1.0f : (x < -5.0f ? -1.0f : pade);
}
} // namespace FastMath
