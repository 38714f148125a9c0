// Small offline DSP blocks for the sample generator. Everything runs in double precision and
// uses only the deterministic math of DeterministicMath.h.

#pragma once

#include "DeterministicMath.h"

#include <vector>

namespace ResourceSynth
{
using Signal = std::vector<double>;

/** RBJ-cookbook biquad, transposed direct form II. */
class Biquad
{
public:
    enum class Type
    {
        lowPass,
        highPass,
        bandPass, // 0 dB at the centre
        peak
    };

    Biquad() = default;

    Biquad (Type type, double frequency, double q, double sampleRate, double gainDb = 0.0)
    {
        // Keep the design below Nyquist so that a recipe written for 44.1 kHz stays stable.
        const double safeFrequency = std::fmin (frequency, 0.45 * sampleRate);
        const double w = kTwoPi * safeFrequency / sampleRate;
        const double cw = cosRadians (w);
        const double alpha = sinRadians (w) / (2.0 * q);
        double a0 = 1.0;

        switch (type)
        {
            case Type::lowPass:
                b0 = (1.0 - cw) * 0.5;
                b1 = 1.0 - cw;
                b2 = b0;
                a0 = 1.0 + alpha;
                a1 = -2.0 * cw;
                a2 = 1.0 - alpha;
                break;

            case Type::highPass:
                b0 = (1.0 + cw) * 0.5;
                b1 = -(1.0 + cw);
                b2 = b0;
                a0 = 1.0 + alpha;
                a1 = -2.0 * cw;
                a2 = 1.0 - alpha;
                break;

            case Type::bandPass:
                b0 = alpha;
                b1 = 0.0;
                b2 = -alpha;
                a0 = 1.0 + alpha;
                a1 = -2.0 * cw;
                a2 = 1.0 - alpha;
                break;

            case Type::peak:
            {
                const double amplitude = powDet (10.0, gainDb / 40.0);
                b0 = 1.0 + alpha * amplitude;
                b1 = -2.0 * cw;
                b2 = 1.0 - alpha * amplitude;
                a0 = 1.0 + alpha / amplitude;
                a1 = -2.0 * cw;
                a2 = 1.0 - alpha / amplitude;
                break;
            }
        }

        b0 /= a0;
        b1 /= a0;
        b2 /= a0;
        a1 /= a0;
        a2 /= a0;
    }

    double process (double x)
    {
        const double y = b0 * x + z1;
        z1 = b1 * x - a1 * y + z2;
        z2 = b2 * x - a2 * y;
        return y;
    }

    void processInPlace (Signal& signal)
    {
        for (auto& x : signal)
            x = process (x);
    }

private:
    double b0 = 1.0, b1 = 0.0, b2 = 0.0, a1 = 0.0, a2 = 0.0;
    double z1 = 0.0, z2 = 0.0;
};

/** One-pole low-pass; the high-pass output is the input minus it. */
class OnePole
{
public:
    OnePole (double frequency, double sampleRate)
        : coefficient (1.0 - expDet (-kTwoPi * frequency / sampleRate))
    {
    }

    double lowPass (double x)
    {
        state += coefficient * (x - state);
        return state;
    }

    double highPass (double x) { return x - lowPass (x); }

private:
    double coefficient;
    double state = 0.0;
};

/** A decaying sinusoid computed by complex rotation: one mode of a struck body, no sin per sample. */
class DampedPartial
{
public:
    DampedPartial (double frequency, double tauSeconds, double amplitude, double phaseCycles, double sampleRate)
    {
        const double radius = decayPerSample (tauSeconds, sampleRate);
        const double step = frequency / sampleRate;
        stepRe = radius * cosCycles (step);
        stepIm = radius * sinCycles (step);
        re = amplitude * cosCycles (phaseCycles);
        im = amplitude * sinCycles (phaseCycles);
    }

    double next()
    {
        const double out = im;
        const double newRe = re * stepRe - im * stepIm;
        im = re * stepIm + im * stepRe;
        re = newRe;
        return out;
    }

private:
    double stepRe = 1.0, stepIm = 0.0, re = 0.0, im = 0.0;
};

/** Band-limited square (polyBLEP), the raw material of metallic clusters. */
class SquareOscillator
{
public:
    SquareOscillator (double frequency, double phaseCycles, double sampleRate)
        : increment (frequency / sampleRate), phase (phaseCycles - std::floor (phaseCycles))
    {
    }

    double next()
    {
        double out = phase < 0.5 ? 1.0 : -1.0;
        out += blep (phase);
        out -= blep (std::fmod (phase + 0.5, 1.0));
        phase += increment;

        if (phase >= 1.0)
            phase -= 1.0;

        return out;
    }

private:
    double blep (double t) const
    {
        if (t < increment)
        {
            t /= increment;
            return t + t - t * t - 1.0;
        }

        if (t > 1.0 - increment)
        {
            t = (t - 1.0) / increment;
            return t * t + t + t + 1.0;
        }

        return 0.0;
    }

    double increment;
    double phase;
};

/** Attack-decay envelope value at time t: a short linear rise, then an exponential fall. */
inline double attackDecay (double t, double attackSeconds, double tauSeconds)
{
    const double rise = attackSeconds > 0.0 && t < attackSeconds ? t / attackSeconds : 1.0;
    return rise * expDet (-t / tauSeconds);
}

inline int samplesFor (double seconds, double sampleRate) { return int (seconds * sampleRate + 0.5); }

inline void addInto (Signal& destination, const Signal& source, double gain)
{
    for (size_t i = 0; i < destination.size() && i < source.size(); ++i)
        destination[i] += gain * source[i];
}
} // namespace ResourceSynth
