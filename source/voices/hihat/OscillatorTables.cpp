/*
 * Builds the process-wide square table on first call, through a function-local static that C++
 * initialises once, even under concurrent first calls.
 */
#include "OscillatorTables.h"

#include "dsp/VoiceMath.h"

#include <cmath>

namespace OscillatorTables
{
const Table& square() noexcept
{
    static const Table table = []
    {
        Table t {};

        for (int k = 0; k < kSize; ++k)
        {
            const auto theta = 2.0 * VoiceMath::kPi * k / kSize;
            const auto sum = std::sin (theta) + std::sin (3.0 * theta) / 3.0 + 0.6 * std::sin (5.0 * theta) / 5.0
                             + 0.2 * std::sin (7.0 * theta) / 7.0;
            // The −4/π factor scales the tapered harmonic sum and inverts the wave's sign.
            t[(size_t) k] = static_cast<float> (-4.0 / VoiceMath::kPi * sum);
        }

        return t;
    }();

    return table;
}
} // namespace OscillatorTables
