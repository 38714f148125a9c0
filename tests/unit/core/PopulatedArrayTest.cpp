/*
 * Checks that PopulatedArray hands out a zero-filled block of the requested count and keeps what
 * is written to it, and that moving it, by construction or by assignment, passes on the same block
 * while the source is left null and empty; a default-constructed array has no block and an empty
 * range.
 */
#include "core/PopulatedArray.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <utility>

// Sizes on both sides of the point where the kernel maps the block instead of the heap.
TEST (PopulatedArray, StartsZeroedKeepsWhatIsWrittenAndMovesItsValues)
{
    for (const size_t count : { size_t { 1 }, size_t { 1000 }, size_t { 16383 }, size_t { 16384 }, size_t { 352800 } })
    {
        SCOPED_TRACE (count);
        PopulatedArray<float> values (count);
        ASSERT_NE (values.data(), nullptr);
        ASSERT_EQ (values.size(), count);
        EXPECT_TRUE (std::all_of (values.begin(), values.end(), [] (float x) { return x == 0.0f; }));

        for (size_t i = 0; i < count; ++i)
            values[i] = (float) i;

        const auto* block = values.data();
        PopulatedArray<float> moved (std::move (values));
        EXPECT_EQ (values.data(), nullptr);
        EXPECT_EQ (values.size(), 0u);
        EXPECT_EQ (moved.data(), block);
        EXPECT_EQ (moved[count - 1], (float) (count - 1));

        // The target already holds eight values; after the assignment it holds the moved block
        // instead.
        PopulatedArray<float> assigned (8);
        assigned = std::move (moved);
        EXPECT_EQ (assigned.data(), block);
        EXPECT_EQ (assigned.size(), count);
    }

    const PopulatedArray<float> none;
    EXPECT_EQ (none.data(), nullptr);
    EXPECT_EQ (none.begin(), none.end());
}
