/*
 * Holds the shared helpers: the one-pole coefficient is one minus the release factor, the note
 * table is built once and searched in order by the note lookups, and randomUnit draws from a
 * generator lent by the innermost live ScopedUnitRandom, or else from the thread's own.
 */
#include "VoiceMath.h"

#include <cmath>
#include <random>

namespace VoiceMath
{
double onePoleCoefficient (double frequencyHz, double sampleRate) noexcept
{
    // At 0 Hz the factor is 1, so the coefficient is 0.
    return 1.0 - releaseFactor (frequencyHz, sampleRate);
}

double releaseFactor (double frequencyHz, double sampleRate) noexcept
{
    return std::exp (-kTwoPi * frequencyHz / sampleRate);
}

double frequencyOfCoefficientAt44k (double k) noexcept
{
    // Inverts onePoleCoefficient at a rate of 44100.
    return -std::log (1.0 - k) * 44100.0 / kTwoPi;
}

const std::array<double, 128>& noteFrequencies() noexcept
{
    // Built on first call only, under the language's guarded static initialisation.
    static const auto table = []
    {
        std::array<double, 128> t {};

        for (size_t n = 0; n < t.size(); ++n)
            t[n] = 8.175798915643709 * std::pow (1.0594630943592953, (double) n);

        return t;
    }();

    return table;
}

int noteAbove (double frequencyHz) noexcept
{
    const auto& notes = noteFrequencies();

    for (size_t n = 0; n < notes.size(); ++n)
        if (notes[n] > frequencyHz)
            return (int) n;

    return 0;
}

double lockedFrequency (double frequencyHz) noexcept
{
    return noteFrequencies()[(size_t) noteAbove (frequencyHz)];
}

double lockToNote (double increment) noexcept
{
    // The table is in Hz at the fixed reference rate, in both directions.
    return lockedFrequency (increment * 44100.0) / 44100.0;
}

namespace
{
UnitRandom& threadUnitRandom() noexcept
{
    thread_local UnitRandom random;
    return random;
}

thread_local UnitRandom* lentUnitRandom = nullptr;
} // namespace

// Keeping the previous lender lets nested scopes restore it in reverse order.
ScopedUnitRandom::ScopedUnitRandom (UnitRandom& own) noexcept : outer (lentUnitRandom)
{
    lentUnitRandom = &own;
}

ScopedUnitRandom::~ScopedUnitRandom()
{
    lentUnitRandom = outer;
}

double randomUnit() noexcept
{
    auto& random = lentUnitRandom != nullptr ? *lentUnitRandom : threadUnitRandom();

    // Draws outside [0, 1] are thrown away and drawn again, which truncates the normal
    // distribution.
    for (;;)
    {
        const auto r = random.distribution (random.generator);

        if (r >= 0.0 && r <= 1.0)
            return r;
    }
}
} // namespace VoiceMath
