/*
 * Checks FastMath against the library: sinOfTurns takes its phase in turns and must match std::sin
 * of 2π times the phase within 1e-6 over −0.5 to 2 turns, and softSaturate must match std::tanh
 * within 2e-6 up to ±3 and within 1.2e-4 out to ±50.
 */
#include "dsp/FastMath.h"

#include <gtest/gtest.h>
#include <juce_core/juce_core.h>

#include <algorithm>
#include <cmath>

TEST (FastMath, SineAndSaturationMatchTheLibrary)
{
    float worst = 0.0f;

    for (int i = 0; i <= 200000; ++i)
    {
        const auto phase = -0.5f + 2.5f * (float) i / 200000.0f;
        worst = std::max (worst, std::abs (FastMath::sinOfTurns (phase) - (float) std::sin (2.0 * juce::MathConstants<double>::pi * phase)));
    }

    EXPECT_LT (worst, 1e-6f);

    struct Range
    {
        float limit, tolerance;
    };

    for (const auto range : { Range { 3.0f, 2e-6f }, Range { 5.0f, 1.2e-4f }, Range { 50.0f, 1.2e-4f } })
    {
        worst = 0.0f;

        for (int i = -10000; i <= 10000; ++i)
        {
            const auto x = range.limit * (float) i / 10000.0f;
            worst = std::max (worst, std::abs (FastMath::softSaturate (x) - std::tanh (x)));
        }

        EXPECT_LT (worst, range.tolerance) << "up to " << range.limit;
    }
}
