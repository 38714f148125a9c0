#pragma once

#include <array>
#include <random>

/** Small helpers the voices and strips share. */
namespace VoiceMath
{
constexpr double kTwoPi = 6.283185307179586476925286766559;
constexpr double kPi = 3.1415926535897932384626433832795;
constexpr float kTwoPiF = static_cast<float> (kTwoPi);
constexpr float kPiF = static_cast<float> (kPi);

/** Per-sample coefficient of a one-pole smoother or low-pass at f Hz: 1 − exp(−2π·f/sr). */
double onePoleCoefficient (double frequencyHz, double sampleRate) noexcept;

/** Per-sample factor of an exponential release at f Hz: exp(−2π·f/sr). */
double releaseFactor (double frequencyHz, double sampleRate) noexcept;

/** The same as floats, for loops that run in float. */
inline float onePoleCoefficientF (double frequencyHz, double sampleRate) noexcept
{
    return static_cast<float> (onePoleCoefficient (frequencyHz, sampleRate));
}

inline float releaseFactorF (double frequencyHz, double sampleRate) noexcept
{
    return static_cast<float> (releaseFactor (frequencyHz, sampleRate));
}

/** The frequency whose one-pole coefficient at 44.1 kHz is k: −ln(1 − k)·44100 / 2π. */
double frequencyOfCoefficientAt44k (double k) noexcept;

/** 128 equal-tempered note frequencies, note 69 = 440 Hz. */
const std::array<double, 128>& noteFrequencies() noexcept;

/** Snaps a phase increment (cycles per sample at 44.1 kHz) to the first note strictly above it
    (note 0 when none is). */
double lockToNote (double increment) noexcept;

/** The first note whose frequency lies strictly above frequencyHz (0 when none does). */
int noteAbove (double frequencyHz) noexcept;

/** The frequency lockToNote snaps to, for read-outs. */
double lockedFrequency (double frequencyHz) noexcept;

/** A truncated normal random number in [0, 1], mean 0.5, deviation 0.25. Any thread (each
    thread has its own generator, unless a ScopedUnitRandom lends it another). */
double randomUnit() noexcept;

/** The generator randomUnit draws from: a Mersenne Twister with its standard seed feeding a
    normal distribution (which keeps a drawn value for the next call). */
struct UnitRandom
{
    std::mt19937 generator;
    std::normal_distribution<double> distribution { 0.5, 0.25 };
};

/**
    While it lives, randomUnit on the calling thread draws from own (one instance's generator);
    afterwards from what it drew from before. An instance that renders on a thread shared with
    other instances then draws what it would draw alone.
*/
class ScopedUnitRandom
{
public:
    explicit ScopedUnitRandom (UnitRandom& own) noexcept;
    ~ScopedUnitRandom();

    ScopedUnitRandom (const ScopedUnitRandom&) = delete;
    ScopedUnitRandom& operator= (const ScopedUnitRandom&) = delete;

private:
    UnitRandom* const outer;
};
} // namespace VoiceMath
