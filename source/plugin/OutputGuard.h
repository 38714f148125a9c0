#pragma once

#include <array>
#include <cmath>

/**
    Keeps the main output within ±1: a sample above full scale drops the channel's gain at once to
    1/|x|; the gain recovers toward 1 with a time constant of 10000 samples and carries over from
    block to block. Audio thread.
*/
class OutputGuard
{
public:
    void process (int channel, float* samples, int numSamples) noexcept
    {
        auto g = gains[(size_t) channel];

        for (int i = 0; i < numSamples; ++i)
        {
            const auto level = std::abs (samples[i]);

            if (level > 1.0f && g > 1.0f / level)
                g = 1.0f / level;

            samples[i] *= g;
            g = static_cast<float> (static_cast<double> (g) * 0.9999 + 0.0001);
        }

        gains[(size_t) channel] = g;
    }

    float getGain (int channel) const noexcept { return gains[(size_t) channel]; }

private:
    std::array<float, 2> gains { 1.0f, 1.0f };
};
