#pragma once

#include <algorithm>
#include <cmath>
#include <complex>
#include <vector>

/** Measures of rendered audio for tests that judge a sound by its output. */
namespace AudioMeasures
{
/** Frequency from the rising zero crossings of x[from, to), interpolated between samples; 0
    with fewer than two crossings. */
inline double zeroCrossingFrequency (const float* x, int from, int to, double sampleRate)
{
    double first = -1.0, last = -1.0;
    int crossings = 0;

    for (int i = std::max (from, 0) + 1; i < to; ++i)
    {
        const auto a = x[i - 1], b = x[i];

        if (a < 0.0f && b >= 0.0f)
        {
            const auto t = (i - 1) + a / (double) (a - b);

            if (first < 0.0)
                first = t;

            last = t;
            ++crossings;
        }
    }

    return crossings > 1 ? (crossings - 1) * sampleRate / (last - first) : 0.0;
}

/** Samples from the start to the last one at or above peak · 10^(−dB/20); 0 for silence. */
inline int lengthToLevel (const float* x, int n, double dB = 60.0)
{
    float peak = 0.0f;

    for (int i = 0; i < n; ++i)
        peak = std::max (peak, std::abs (x[i]));

    if (peak <= 0.0f)
        return 0;

    const auto threshold = peak * static_cast<float> (std::pow (10.0, -dB / 20.0));

    for (int i = n - 1; i >= 0; --i)
        if (std::abs (x[i]) >= threshold)
            return i + 1;

    return 0;
}

/** Power spectrum (bins 0 to size/2) of a Hann-windowed stretch of size samples, size a power
    of two; missing samples count as zeros. */
inline std::vector<double> powerSpectrum (const float* x, int available, int size)
{
    constexpr double pi = 3.14159265358979323846;
    std::vector<std::complex<double>> a ((size_t) size);

    for (int i = 0; i < size; ++i)
    {
        const auto w = 0.5 - 0.5 * std::cos (2.0 * pi * i / size);
        a[(size_t) i] = i < available ? w * x[i] : 0.0;
    }

    for (int i = 1, j = 0; i < size; ++i)
    {
        auto bit = size >> 1;

        for (; j & bit; bit >>= 1)
            j ^= bit;

        j ^= bit;

        if (i < j)
            std::swap (a[(size_t) i], a[(size_t) j]);
    }

    for (int len = 2; len <= size; len <<= 1)
    {
        const auto angle = -2.0 * pi / len;
        const std::complex<double> wl (std::cos (angle), std::sin (angle));

        for (int i = 0; i < size; i += len)
        {
            std::complex<double> w (1.0);

            for (int k = 0; k < len / 2; ++k)
            {
                const auto u = a[(size_t) (i + k)];
                const auto v = a[(size_t) (i + k + len / 2)] * w;
                a[(size_t) (i + k)] = u + v;
                a[(size_t) (i + k + len / 2)] = u - v;
                w *= wl;
            }
        }
    }

    std::vector<double> power ((size_t) size / 2 + 1);

    for (size_t k = 0; k < power.size(); ++k)
        power[k] = std::norm (a[k]);

    return power;
}

/** Power-weighted mean frequency in Hz of the first size samples (up to maxHz). */
inline double spectralCentroid (const float* x, int available, double sampleRate, int size = 8192, double maxHz = 1.0e9)
{
    const auto power = powerSpectrum (x, available, size);
    double weighted = 0.0, total = 0.0;

    for (size_t k = 1; k < power.size(); ++k)
    {
        const auto f = k * sampleRate / size;

        if (f > maxHz)
            break;

        weighted += f * power[k];
        total += power[k];
    }

    return total > 0.0 ? weighted / total : 0.0;
}

/** Share of the power (up to maxHz) between lowHz and highHz. */
inline double bandShare (const float* x, int available, double sampleRate, double lowHz, double highHz, int size = 8192,
                         double maxHz = 1.0e9)
{
    const auto power = powerSpectrum (x, available, size);
    double inBand = 0.0, total = 0.0;

    for (size_t k = 1; k < power.size(); ++k)
    {
        const auto f = k * sampleRate / size;

        if (f > maxHz)
            break;

        total += power[k];

        if (f >= lowHz && f <= highHz)
            inBand += power[k];
    }

    return total > 0.0 ? inBand / total : 0.0;
}

inline double rms (const float* x, int n)
{
    double sum = 0.0;

    for (int i = 0; i < n; ++i)
        sum += (double) x[i] * x[i];

    return n > 0 ? std::sqrt (sum / n) : 0.0;
}
} // namespace AudioMeasures
