#pragma once

/** A one-pole filter in trapezoidal form. Low-pass and high-pass share the one state, so an
    owner that wants both runs the low-pass and then the high-pass over its result. */
class OnePoleTpt
{
public:
    float lowCoefficient = 0.0f;  // per-sample, 0 to 1
    float highCoefficient = 0.0f; // per-sample, 0 to 1

    float lowPassSample (float x) noexcept { return step (x, lowCoefficient * 0.5f); }
    float highPassSample (float x) noexcept { return x - step (x, highCoefficient * 0.5f); }

    void lowPass (float* samples, int count) noexcept
    {
        const auto g = lowCoefficient * 0.5f;
        for (int i = 0; i < count; ++i)
            samples[i] = step (samples[i], g);
    }

    void highPass (float* samples, int count) noexcept
    {
        const auto g = highCoefficient * 0.5f;
        for (int i = 0; i < count; ++i)
            samples[i] = samples[i] - step (samples[i], g);
    }

    void reset() noexcept { z = 0.0f; }

private:
    float step (float x, float g) noexcept
    {
        const auto v = (x - z) * g / (g + 1.0f);
        const auto y = z + v;
        z = y + v;
        return y;
    }

    float z = 0.0f;
};
