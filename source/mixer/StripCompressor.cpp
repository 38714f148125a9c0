#include "StripCompressor.h"

#include "voices/common/VoiceMath.h"

#include <algorithm>
#include <cmath>

namespace
{
constexpr double kSmoothingHz = 12.0;
constexpr float kLowestThreshold = 0.1f;
} // namespace

void StripCompressor::setAmount (float x, double sampleRate) noexcept
{
    inputGain = x + 1.0f;
    attack = (float) VoiceMath::onePoleCoefficient (4.0 * x + 4.0, sampleRate);
    release = (float) VoiceMath::onePoleCoefficient (1.5 * x + 2.5, sampleRate);
    smoothing = (float) VoiceMath::onePoleCoefficient (kSmoothingHz, sampleRate);
    threshold = std::max (kLowestThreshold, 1.0f - 0.9f * std::sqrt (std::max (0.0f, x)));
}

void StripCompressor::process (float* samples, int count) noexcept
{
    auto env = envelope, smooth = smoothed, tgt = target;

    for (int i = 0; i < count; ++i)
    {
        const auto y = samples[i] * inputGain;
        const auto level = std::abs (y);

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

        smooth += (env - smooth) * smoothing;
        samples[i] = smooth * y;
    }

    envelope = env;
    smoothed = smooth;
    target = tgt;
}
