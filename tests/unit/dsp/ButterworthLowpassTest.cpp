#include "dsp/ButterworthLowpass.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace
{
constexpr double kPi = 3.14159265358979323846;

std::vector<float> sine (double hz, double rate, int n)
{
    std::vector<float> x ((size_t) n);

    for (int i = 0; i < n; ++i)
        x[(size_t) i] = (float) std::sin (2.0 * kPi * hz * i / rate);

    return x;
}

double rms (const std::vector<float>& x, int from)
{
    double sum = 0.0;

    for (size_t i = (size_t) from; i < x.size(); ++i)
        sum += (double) x[i] * x[i];

    return std::sqrt (sum / (double) (x.size() - (size_t) from));
}

/** Gain in dB of a fresh filter for a sine, measured after it has settled. */
double gainDb (double rate, double cutoff, double hz)
{
    ButterworthLowpass filter;
    filter.setup (rate, cutoff);
    const auto n = (int) rate;
    auto x = sine (hz, rate, n);
    const auto in = rms (x, n / 2);
    filter.process (x.data(), n);
    return 20.0 * std::log10 (rms (x, n / 2) / in);
}
} // namespace

TEST (ButterworthLowpass, FourthOrderResponse)
{
    struct Case
    {
        double rate, cutoff, hz;
    };

    for (auto c : { Case { 44100.0, 1000.0, 100.0 },
                    Case { 44100.0, 1000.0, 1000.0 },
                    Case { 44100.0, 1000.0, 2000.0 },
                    Case { 44100.0, 5000.0, 5000.0 },
                    Case { 44100.0, 5000.0, 10000.0 },
                    Case { 48000.0, 2500.0, 625.0 },
                    Case { 96000.0, 10000.0, 10000.0 },
                    Case { 96000.0, 10000.0, 20000.0 },
                    Case { 8000.0, 10000.0, 100.0 } }) // a cut-off above half the rate is limited
    {
        // |H|² = 1 / (1 + (f / fc)^8) on the pre-warped frequency axis: −3 dB at the cut-off.
        const auto fc = std::min (c.cutoff, 0.49 * c.rate);
        const auto ratio = std::tan (kPi * c.hz / c.rate) / std::tan (kPi * fc / c.rate);
        const auto expectedDb = -10.0 * std::log10 (1.0 + std::pow (ratio, 8.0));

        EXPECT_NEAR (gainDb (c.rate, c.cutoff, c.hz), expectedDb, 0.05 + 0.01 * std::abs (expectedDb))
            << c.hz << " Hz through " << c.cutoff << " Hz at " << c.rate;
    }
}

TEST (ButterworthLowpass, ChangesGlideOverSixteenSamples)
{
    // Settled on a 5 kHz sine behind a 300 Hz cut-off, then opened to 15 kHz: the output moves
    // toward the open filter's over the glide instead of jumping at once.
    constexpr double rate = 44100.0;
    const auto x = sine (5000.0, rate, 8192);

    ButterworthLowpass closed;
    closed.setup (rate, 300.0);
    auto settled = x;
    closed.process (settled.data(), 4096);

    auto gliding = closed; // same history
    gliding.setup (rate, 15000.0);

    std::vector<float> stayed (x.begin() + 4096, x.end()), opened = stayed;
    closed.process (stayed.data(), (int) stayed.size());
    gliding.process (opened.data(), (int) opened.size());

    const auto firstStep = std::abs (opened[0] - stayed[0]);
    const auto laterStep = std::abs (opened[15] - stayed[15]);
    EXPECT_LT (firstStep, 0.2f * laterStep) << "the first sample still sounds mostly like the old filter";

    // Once glided and settled, the filter passes the sine at full level and stays stable.
    const std::vector<float> tail (opened.begin() + 1024, opened.end());
    EXPECT_NEAR (rms (tail, 0), std::sqrt (0.5), 0.01);
}
