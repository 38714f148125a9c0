#pragma once

#include <cmath>

/** Hold lengths of the voices' limiters, fixed at the reference rate of 44.1 kHz. */
namespace LimiterHolds
{
constexpr int kTomSnareGuard = 44100 / 40; // 1102 samples
constexpr int kKickGuard = 44100 / 30;     // 1470 samples
constexpr int kKickSoftLimiter = 44100 / 20; // 2205 samples
} // namespace LimiterHolds

/**
    A gain limiter with hold: a sample above the threshold drops the gain at once; the gain stays
    put for the first half of the hold, creeps back in the second half and recovers faster once
    the hold has run out. The voices use it with threshold 1 and release 0.01.
*/
class PeakGuard
{
public:
    explicit PeakGuard (int holdSamples = LimiterHolds::kTomSnareGuard, float release = 0.01f) noexcept
        : hold (holdSamples), releaseRate (release), slowReleaseRate (release * 0.0625f) {}

    float processSample (float x, float threshold = 1.0f) noexcept
    {
        --counter;

        if (counter <= 0)
            gain += (1.0f - gain) * releaseRate;
        else if (counter < hold / 2)
            gain += (1.0f - gain) * slowReleaseRate;

        const auto level = std::abs (x);

        if (level > threshold && gain > threshold / level)
        {
            gain = threshold / level;
            counter = hold;
        }

        return gain * x;
    }

    void reset() noexcept
    {
        gain = 1.0f;
        counter = 0;
    }

    float getGain() const noexcept { return gain; }

private:
    int hold;
    float releaseRate, slowReleaseRate;
    float gain = 1.0f;
    int counter = 0;
};

/** The kick's smoothed limiter: any sample above 0.93 restarts the hold, and the applied gain
    follows the target gain through a one-pole smoother. */
class SoftLimiter
{
public:
    float processSample (float x) noexcept
    {
        --counter;

        if (counter <= 0)
            target += (1.0f - target) * 0.008f;
        else if (counter < kHold / 2)
            target += (1.0f - target) * 0.0005f;

        const auto level = std::abs (x);

        if (level > 0.93f)
        {
            if (target > 1.0f / level)
                target = 1.0f / level;

            counter = kHold;
        }

        smoothed += (target - smoothed) * 0.008f;
        return smoothed * x;
    }

    void reset() noexcept
    {
        target = smoothed = 1.0f;
        counter = 0;
    }

private:
    static constexpr int kHold = LimiterHolds::kKickSoftLimiter;
    float target = 1.0f, smoothed = 1.0f;
    int counter = 0;
};
