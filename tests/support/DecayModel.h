#pragma once

#include <cmath>

/** The hi-hat and cymbal envelopes in continuous time, to predict how long a note lasts. */
namespace DecayModel
{
/** Seconds until an exponential decay, smoothed by a one-pole at its own rate, falls to
    endLevel: slowHz during the first holdSeconds, then rateHz. Both start at 1. */
inline double smoothedEnd (double slowHz, double holdSeconds, double rateHz, double endLevel)
{
    constexpr double twoPi = 6.283185307179586;
    const auto a = twoPi * slowHz;
    const auto b = twoPi * rateHz;

    // During the hold: e = exp(−a·t), s = (1 + a·t)·exp(−a·t); then s = (s_h + b·e_h·τ)·exp(−b·τ).
    const auto eh = std::exp (-a * holdSeconds);
    const auto sh = (1.0 + a * holdSeconds) * eh;
    double lo = 0.0, hi = 100.0;

    for (int i = 0; i < 200; ++i)
    {
        const auto mid = 0.5 * (lo + hi);
        ((sh + b * eh * mid) * std::exp (-b * mid) > endLevel ? lo : hi) = mid;
    }

    return holdSeconds + lo;
}
} // namespace DecayModel
