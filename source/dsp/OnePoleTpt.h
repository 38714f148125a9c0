#pragma once

/** A one-pole filter in trapezoidal form. Low-pass and high-pass share the one state, so an
    owner that wants both runs the low-pass and then the high-pass over its result. */
class OnePoleTpt
{
public:
    float lowCoefficient = 0.0f;  // per-sample, 0 to 1
    float highCoefficient = 0.0f; // per-sample, 0 to 1

    float lowPassSample (float x) noexcept { return step (x, gainOf (lowCoefficient), z); }
    float highPassSample (float x) noexcept { return x - step (x, gainOf (highCoefficient), z); }

    void lowPass (float* samples, int count) noexcept
    {
        const auto gain = gainOf (lowCoefficient);
        auto state = z; // a local state: the samples could alias the member
        for (int i = 0; i < count; ++i)
            samples[i] = step (samples[i], gain, state);
        z = state;
    }

    void highPass (float* samples, int count) noexcept
    {
        const auto gain = gainOf (highCoefficient);
        auto state = z;
        for (int i = 0; i < count; ++i)
            samples[i] = samples[i] - step (samples[i], gain, state);
        z = state;
    }

    /** lowPass / highPass of two filters over their own samples in one loop, so that their
        latencies overlap; the same results as one after the other. */
    static void lowPassPair (OnePoleTpt& a, float* x, OnePoleTpt& b, float* y, int count) noexcept
    {
        const auto gainA = gainOf (a.lowCoefficient), gainB = gainOf (b.lowCoefficient);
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
        const auto gainA = gainOf (a.highCoefficient), gainB = gainOf (b.highCoefficient);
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
    /** g/(g + 1) with g = coefficient/2: the division is paid once per block, not per sample. */
    static float gainOf (float coefficient) noexcept
    {
        const auto g = coefficient * 0.5f;
        return g / (g + 1.0f);
    }

    static float step (float x, float gain, float& z) noexcept
    {
        const auto v = (x - z) * gain;
        const auto y = z + v;
        z = y + v;
        return y;
    }

    float z = 0.0f;
};
