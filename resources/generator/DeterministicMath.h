// Math and random numbers whose results depend only on IEEE double arithmetic, so that the
// generated samples are the same bytes with every compiler, standard library and libm.

#pragma once

#include <cmath>
#include <cstdint>

namespace ResourceSynth
{
constexpr double kPi = 3.14159265358979323846;
constexpr double kTwoPi = 2.0 * kPi;
constexpr double kLn2 = 0.69314718055994530942;

/** Sine of 2π·cycles. Reducing in cycles is exact, so long phase accumulators stay exact too. */
inline double sinCycles (double cycles)
{
    double p = cycles - std::floor (cycles); // 0 ≤ p < 1

    if (p > 0.5)
        p -= 1.0;                            // -0.5 < p ≤ 0.5

    // Fold onto the quarter wave around zero, where the odd Taylor series converges fast.
    if (p > 0.25)
        p = 0.5 - p;
    else if (p < -0.25)
        p = -0.5 - p;

    const double x = kTwoPi * p;
    const double x2 = x * x;
    double term = x;
    double sum = x;

    for (int n = 1; n <= 8; ++n)
    {
        term *= -x2 / double ((2 * n) * (2 * n + 1));
        sum += term;
    }

    return sum;
}

inline double cosCycles (double cycles) { return sinCycles (cycles + 0.25); }
inline double sinRadians (double x) { return sinCycles (x / kTwoPi); }
inline double cosRadians (double x) { return cosCycles (x / kTwoPi); }
inline double tanRadians (double x) { return sinRadians (x) / cosRadians (x); }

/** e^x by reduction to 2^k·e^r with |r| ≤ ln2/2; ldexp scales exactly. */
inline double expDet (double x)
{
    if (x < -700.0)
        return 0.0;

    if (x > 700.0)
        x = 700.0;

    const double k = std::floor (x / kLn2 + 0.5);
    const double r = x - k * kLn2;
    double term = 1.0;
    double sum = 1.0;

    for (int n = 1; n <= 14; ++n)
    {
        term *= r / double (n);
        sum += term;
    }

    return std::ldexp (sum, int (k));
}

/** Natural logarithm via the exact frexp split and the atanh series. x must be positive. */
inline double logDet (double x)
{
    int exponent = 0;
    const double mantissa = std::frexp (x, &exponent); // 0.5 ≤ mantissa < 1
    const double m = mantissa * 2.0;                   // 1 ≤ m < 2
    const double u = (m - 1.0) / (m + 1.0);
    const double u2 = u * u;
    double power = u;
    double sum = 0.0;

    for (int n = 0; n < 20; ++n)
    {
        sum += power / double (2 * n + 1);
        power *= u2;
    }

    return 2.0 * sum + double (exponent - 1) * kLn2;
}

inline double powDet (double base, double exponent) { return expDet (exponent * logDet (base)); }
inline double dbToGain (double db) { return powDet (10.0, db / 20.0); }

inline double tanhDet (double x)
{
    if (x > 20.0)
        return 1.0;

    if (x < -20.0)
        return -1.0;

    const double e = expDet (2.0 * x);
    return (e - 1.0) / (e + 1.0);
}

/** Per-sample multiplier of an exponential decay with time constant tauSeconds. */
inline double decayPerSample (double tauSeconds, double sampleRate)
{
    return expDet (-1.0 / (tauSeconds * sampleRate));
}

/** Small 32-bit generator (PCG-XSH-RR): same stream everywhere, unlike the library's engines. */
class Random
{
public:
    explicit Random (std::uint64_t seed)
    {
        state = 0;
        next();
        state += seed;
        next();
    }

    std::uint32_t next()
    {
        const std::uint64_t old = state;
        state = old * 6364136223846793005ULL + 1442695040888963407ULL;
        const auto xorShifted = std::uint32_t (((old >> 18u) ^ old) >> 27u);
        const auto rotation = std::uint32_t (old >> 59u);
        return (xorShifted >> rotation) | (xorShifted << ((32u - rotation) & 31u));
    }

    /** Uniform in [0, 1), exactly representable. */
    double unit() { return double (next()) * (1.0 / 4294967296.0); }

    /** Uniform in [-1, 1). */
    double bipolar() { return 2.0 * unit() - 1.0; }

    double between (double low, double high) { return low + (high - low) * unit(); }

    /** Log-uniform in [low, high): even spread per octave. */
    double betweenLog (double low, double high) { return low * expDet (unit() * logDet (high / low)); }

private:
    std::uint64_t state;
};
} // namespace ResourceSynth
