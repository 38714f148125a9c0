/*
 * Gives each thread its own generator stream, starting from seed 1.
 */
#include "ClassicRand.h"

namespace ClassicRand
{
Stream& thisThread() noexcept
{
    thread_local Stream stream;
    return stream;
}
} // namespace ClassicRand
