#pragma once

#include "VoiceMath.h"

/**
    A one-pole filter in trapezoidal form. Low-pass and high-pass share the one state, so an
    owner that wants both runs the low-pass and then the high-pass over its result.

    The corners are set in Hz (a per-sample coefficient 1 − exp(−2π·f/sr)); the setters derive
    the gains the loops read, so that a block pays no division. Both corners start at 0 Hz,
    where the low-pass holds its state and the high-pass passes everything. One owner at a time.
*/
class OnePoleTpt
{
public:
    void setLowPassHz (double frequencyHz, double sampleRate) noexcept
    {
        lowGain = Gains::of (VoiceMath::onePoleCoefficientF (frequencyHz, sampleRate));
    }

    void setHighPassHz (double frequencyHz, double sampleRate) noexcept
    {
        highGain = Gains::of (VoiceMath::onePoleCoefficientF (frequencyHz, sampleRate));
    }

    float lowPassSample (float x) noexcept { return step (x, lowGain, z); }
    float highPassSample (float x) noexcept { return x - step (x, highGain, z); }

    void lowPass (float* samples, int count) noexcept
    {
        const auto gain = lowGain;
        auto state = z; // a local state: the samples could alias the member
        for (int i = 0; i < count; ++i)
            samples[i] = step (samples[i], gain, state);
        z = state;
    }

    void highPass (float* samples, int count) noexcept
    {
        const auto gain = highGain;
        auto state = z;
        for (int i = 0; i < count; ++i)
            samples[i] = samples[i] - step (samples[i], gain, state);
        z = state;
    }

    /** lowPass / highPass of two filters over their own samples in one loop, so that their
        latencies overlap; the same results as one after the other. */
    static void lowPassPair (OnePoleTpt& a, float* x, OnePoleTpt& b, float* y, int count) noexcept
    {
        const auto gainA = a.lowGain, gainB = b.lowGain;
        auto za = a.z, zb = b.z;

        for (int i = 0; i < count; ++i)
        {
            x[i] = step (x[i], gainA, za);
            y[i] = step (y[i], gainB, zb);
        }

        a.z = za;
        b.z = zb;
    }

    static void highPassPair (OnePoleTpt& a, float* x, OnePoleTpt& b, float* y, int count) noexcept
    {
        const auto gainA = a.highGain, gainB = b.highGain;
        auto za = a.z, zb = b.z;

        for (int i = 0; i < count; ++i)
        {
            x[i] = x[i] - step (x[i], gainA, za);
            y[i] = y[i] - step (y[i], gainB, zb);
        }

        a.z = za;
        b.z = zb;
    }

    void reset() noexcept { z = 0.0f; }

private:
    /** What a step multiplies by, from G = g/(g + 1) with g = coefficient/2. */
    struct Gains
    {
        float keep = 1.0f;  // 1 − 2G
        float twice = 0.0f; // 2G

        static Gains of (float coefficient) noexcept
        {
            const auto g = coefficient * 0.5f;
            const auto gain = g / (g + 1.0f);
            return { 1.0f - 2.0f * gain, 2.0f * gain };
        }
    };

    /** The trapezoidal step v = G·(x − z), y = z + v, z' = y + v, written as z' = (1 − 2G)·z + 2G·x
        and y = (z + z')/2: one sample waits for the last through one product and one sum. */
    static float step (float x, Gains gains, float& z) noexcept
    {
        const auto next = gains.keep * z + gains.twice * x;
        const auto y = 0.5f * (z + next);
        z = next;
        return y;
    }

    Gains lowGain, highGain;
    float z = 0.0f;
};
