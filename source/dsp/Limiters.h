#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>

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

    process() gives the same samples as processSample() one by one, but while the gain cannot
    move (held, or recovered as far as float arithmetic lets it) it scans ahead for the next
    sample loud enough to lower it and scales the samples up to there in one vectorisable pass.
*/
class PeakGuard
{
public:
    explicit PeakGuard (int holdSamples = LimiterHolds::kTomSnareGuard, float release = 0.01f) noexcept
        : hold (holdSamples), releaseRate (release), slowReleaseRate (release * 0.0625f) {}

    float processSample (float x, float threshold = 1.0f) noexcept
    {
        return step (x, threshold, gain, counter);
    }

    /** processSample over n samples in place, with a fixed threshold. Audio thread. */
    void process (float* samples, int n, float threshold = 1.0f) noexcept
    {
        constexpr int kSteadyCheckInterval = 32;
        int i = 0;

        while (i < n)
        {
            if (const auto run = steadyRun (n - i); run > 0)
            {
                const auto quiet = quietPrefix (samples + i, run, triggerLevel (threshold));

                if (gain != 1.0f)
                    for (int j = i; j < i + quiet; ++j)
                        samples[j] *= gain;

                counter = counter > quiet ? counter - quiet : 0;
                i += quiet;

                if (quiet == run)
                    continue;
            }

            // The gain moves: plain steps, looking for a steady stretch again now and then.
            auto g = gain;
            auto c = counter;
            const auto end = std::min (n, i + kSteadyCheckInterval);

            for (; i < end; ++i)
                samples[i] = step (samples[i], threshold, g, c);

            gain = g;
            counter = c;
        }
    }

    /** Silence in leaves the state as it is and gives silence out. */
    bool isSettled() const noexcept
    {
        return counter <= 0 && gain + (1.0f - gain) * releaseRate == gain;
    }

    void reset() noexcept
    {
        gain = 1.0f;
        counter = 0;
    }

    float getGain() const noexcept { return gain; }

private:
    float step (float x, float threshold, float& g, int& c) const noexcept
    {
        // The counter stops at 0: every value below 1 behaves alike, and it never wraps.
        if (c > 0)
            --c;

        if (c <= 0)
            g += (1.0f - g) * releaseRate;
        else if (c < hold / 2)
            g += (1.0f - g) * slowReleaseRate;

        const auto level = std::abs (x);

        if (level > threshold && g > threshold / level)
        {
            g = threshold / level;
            c = hold;
        }

        return g * x;
    }

    /** How many of the next samples leave the gain where it is unless one of them is loud. */
    int steadyRun (int remaining) const noexcept
    {
        const auto halfHold = hold / 2;

        if (counter - 1 > 0 && counter - 1 >= halfHold)
            return std::min (remaining, counter - std::max (1, halfHold));

        if (counter - 1 <= 0)
            return gain + (1.0f - gain) * releaseRate == gain ? remaining : 0;

        return gain + (1.0f - gain) * slowReleaseRate == gain ? std::min (remaining, counter - 1) : 0;
    }

    /** The lowest level that lowers the present gain: level > threshold and gain > threshold /
        level. The quotient falls as the level rises, so the levels that qualify are those from
        one float on, found by bisection over the float bit patterns; cached per gain and
        threshold. */
    float triggerLevel (float threshold) noexcept
    {
        if (gain == boundGain && threshold == boundThreshold)
            return bound;

        boundGain = gain;
        boundThreshold = threshold;

        if (! (threshold > 0.0f))
            return bound = 0.0f; // every sample takes the careful path

        auto lowers = [&] (float level) { return level > threshold && gain > threshold / level; };
        auto lo = bitsOf (std::max (threshold, 0.0f)); // does not qualify
        auto hi = bitsOf (std::numeric_limits<float>::infinity());

        if (! lowers (floatOf (hi)))
        {
            bound = std::numeric_limits<float>::quiet_NaN(); // nothing can: every sample is quiet
        }
        else
        {
            while (hi - lo > 1)
            {
                const auto mid = lo + (hi - lo) / 2;
                (lowers (floatOf (mid)) ? hi : lo) = mid;
            }

            bound = floatOf (hi);
        }

        return bound;
    }

    /** Samples before the first whose level reaches the bound (or that is not a number), at most n. */
    static int quietPrefix (const float* samples, int n, float bound) noexcept
    {
        constexpr int kChunk = 16;
        const auto limit = std::isnan (bound) ? 0x7f800000u : bitsOf (bound); // NaN bound: only inf and NaN stop

        int i = 0;

        for (; i + kChunk <= n; i += kChunk)
        {
            uint32_t loudest = 0;

            for (int j = 0; j < kChunk; ++j)
                loudest = std::max (loudest, bitsOf (samples[i + j]) & 0x7fffffffu);

            if (loudest >= limit)
                break;
        }

        for (; i < n; ++i)
            if ((bitsOf (samples[i]) & 0x7fffffffu) >= limit)
                return i;

        return n;
    }

    static uint32_t bitsOf (float x) noexcept
    {
        uint32_t bits;
        std::memcpy (&bits, &x, sizeof (bits));
        return bits;
    }

    static float floatOf (uint32_t bits) noexcept
    {
        float x;
        std::memcpy (&x, &bits, sizeof (x));
        return x;
    }

    int hold;
    float releaseRate, slowReleaseRate;
    float gain = 1.0f;
    int counter = 0;
    float boundGain = -1.0f, boundThreshold = -1.0f, bound = 0.0f;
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
