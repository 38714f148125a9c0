#pragma once

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>

/**
    Keeps the main output within ±1: a sample above full scale drops the channel's gain at once to
    1/|x|; the gain recovers toward 1 with a time constant of 10000 samples and carries over from
    block to block. Audio thread.

    Once the gain has recovered as far as its float arithmetic goes it no longer moves, and a
    block with no sample above full scale is only scaled by it (or left alone at 1): the per-sample
    recurrence runs only while the gain is on its way back.
*/
class OutputGuard
{
public:
    /** Guards numSamples samples of a channel in place; hasSignal false says they are all 0
        (they are then left alone and only the gain moves on). */
    void process (int channel, float* samples, int numSamples, bool hasSignal = true) noexcept
    {
        auto& g = gains[(size_t) channel];

        if (isRecovered (g))
        {
            if (! hasSignal)
                return;

            if (! exceedsFullScale (samples, numSamples))
            {
                if (g != 1.0f)
                    for (int i = 0; i < numSamples; ++i)
                        samples[i] *= g;

                return;
            }
        }
        else if (! hasSignal)
        {
            for (int i = 0; i < numSamples && ! isRecovered (g); ++i)
                g = recover (g);

            return;
        }

        for (int i = 0; i < numSamples; ++i)
        {
            const auto level = std::abs (samples[i]);

            if (level > 1.0f && g > 1.0f / level)
                g = 1.0f / level;

            samples[i] *= g;
            g = recover (g);
        }
    }

    float getGain (int channel) const noexcept { return gains[(size_t) channel]; }

private:
    static float recover (float g) noexcept { return static_cast<float> (static_cast<double> (g) * 0.9999 + 0.0001); }
    static bool isRecovered (float g) noexcept { return recover (g) == g; }

    static bool exceedsFullScale (const float* samples, int n) noexcept
    {
        constexpr uint32_t kFullScaleBits = 0x3f800000u; // 1.0f
        uint32_t loudest = 0;

        for (int i = 0; i < n; ++i)
        {
            uint32_t bits;
            std::memcpy (&bits, samples + i, sizeof (bits));
            loudest = std::max (loudest, bits & 0x7fffffffu);
        }

        return loudest > kFullScaleBits;
    }

    std::array<float, 2> gains { 1.0f, 1.0f };
};
