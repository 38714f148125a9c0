#include "OscillatorTables.h"

#include <cmath>

namespace OscillatorTables
{
const Table& square() noexcept
{
    static const Table table = []
    {
        constexpr double pi = 3.1415926535897932384626433832795;
        Table t {};

        for (int k = 0; k < kSize; ++k)
        {
            const auto theta = 2.0 * pi * k / kSize;
            const auto sum = std::sin (theta) + std::sin (3.0 * theta) / 3.0 + 0.6 * std::sin (5.0 * theta) / 5.0
                             + 0.2 * std::sin (7.0 * theta) / 7.0;
            t[(size_t) k] = static_cast<float> (-4.0 / pi * sum);
        }

        return t;
    }();

    return table;
}
} // namespace OscillatorTables
