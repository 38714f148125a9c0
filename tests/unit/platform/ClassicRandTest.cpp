// The runtime's integer generator as every render depends on it: the classic sequence from seed
// 1, one stream per thread, and jumps that land where single draws would.

#include "platform/ClassicRand.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

TEST (ClassicRand, FirstDrawsFromSeedOneAreTheClassicSequence)
{
    ClassicRand::Stream stream;
    const int expected[] = { 41, 18467, 6334, 26500, 19169, 15724, 11478, 29358, 26962, 24464 };

    for (auto value : expected)
        EXPECT_EQ (stream.next(), value);

    // Every thread starts its own stream at seed 1, whatever other threads drew.
    std::vector<int> otherThread;
    std::thread ([&] { for (int i = 0; i < 4; ++i) otherThread.push_back (ClassicRand::next()); }).join();
    EXPECT_EQ (otherThread, (std::vector<int> { 41, 18467, 6334, 26500 }));
}

TEST (ClassicRand, AJumpLandsWhereSingleDrawsLand)
{
    for (uint32_t seed : { 1u, 12345u, 0xffffffffu })
    {
        ClassicRand::Stream stream;
        stream.seed (seed);

        for (uint32_t steps = 0; steps <= 5000; ++steps)
        {
            ASSERT_EQ (ClassicRand::Stream::stateAfter (seed, steps), stream.getState()) << "seed " << seed << ", " << steps << " steps";
            stream.next();
        }

        // A long jump composes as two shorter ones.
        const auto far = ClassicRand::Stream::stateAfter (seed, 3000000000u);
        EXPECT_EQ (far, ClassicRand::Stream::stateAfter (ClassicRand::Stream::stateAfter (seed, 1000000000u), 2000000000u)) << seed;
    }
}
