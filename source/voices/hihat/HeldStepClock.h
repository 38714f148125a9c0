#pragma once

#include <algorithm>
#include <cstdint>

/**
    The hi-hat bank's step timing above 44.1 kHz, exactly as a float accumulator produces it
    (add the step, and on reaching 1 take 1 off and step), but counted in whole runs of steps.

    With the step in [0.5, 1) every value the float accumulator takes is a whole number of
    2^-24: below 1 the sums are exact, and from 1 to 2 they round to even multiples of 2^-23.
    Counted in those units the accumulator is an integer, and after two steps of a run each
    further step takes off the same amount, so the length of a run is one division. A hold
    never follows a hold, because the step is at least as large as what a hold leaves short
    of 1.

    Steps below 0.5 (rates above 88.2 kHz) or an accumulator off the grid (the rate changed)
    are not handled: start() says so, and the caller runs the float accumulator itself.
*/
class HeldStepClock
{
public:
    /** Takes over the float accumulator's value; false if this step or value is not handled. */
    bool start (float accumulator, float step) noexcept
    {
        if (! (step >= 0.5f && step < 1.0f && accumulator >= 0.0f && accumulator < 1.0f))
            return false;

        // Scaling by a power of two is exact, and below 2^24 a float holds every integer.
        const auto scaled = accumulator * kScale;
        value = static_cast<std::uint32_t> (scaled);

        if (static_cast<float> (value) != scaled)
            return false;

        increment = static_cast<std::uint32_t> (step * kScale);
        shortfall = kOne - increment;

        // Past the first two steps of a run: with an even increment every sum is exact; with an
        // odd one each sum is odd and rounds to a multiple of 4.
        if ((increment & 1u) == 0)
            runDecrement = shortfall;
        else
            runDecrement = (increment & 2u) == 0 ? shortfall + 1 : shortfall - 1;

        return runDecrement > 0; // a step a hair below 1 would never end a run
    }

    /** How many of the next `limit` samples step, one after the other from now; the clock moves
        past them. Fewer than limit means the next sample holds. */
    int steps (int limit) noexcept
    {
        int n = 0;

        for (; n < limit && n < 2; ++n)
        {
            if (value < shortfall)
                return n;

            value = afterStep (value);
        }

        if (n == limit || value < shortfall)
            return n;

        const auto more = std::min (static_cast<std::uint32_t> (limit - n), (value - shortfall) / runDecrement + 1);
        value -= more * runDecrement;
        return n + static_cast<int> (more);
    }

    /** One sample that holds (steps() returned fewer than asked). */
    void hold() noexcept { value += increment; }

    /** The float accumulator's value now. */
    float accumulator() const noexcept { return static_cast<float> (value) * (1.0f / kScale); }

private:
    static constexpr int kFractionBits = 24;
    static constexpr std::uint32_t kOne = 1u << kFractionBits;
    static constexpr float kScale = static_cast<float> (kOne);

    /** A step by itself: the sum from 1 to 2 keeps 23 fraction bits, an odd one rounding to the
        neighbour that is a multiple of 4, as a tie does to even; then 1 is taken off. */
    std::uint32_t afterStep (std::uint32_t v) const noexcept
    {
        auto sum = v + increment;

        if ((sum & 1u) != 0)
            sum = (sum & 2u) != 0 ? sum + 1 : sum - 1;

        return sum - kOne;
    }

    std::uint32_t value = 0, increment = 0, shortfall = 0, runDecrement = 1;
};
