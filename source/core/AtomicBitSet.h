#pragma once

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>

/**
    A fixed set of flags that any thread may raise without locks or allocation, and one thread
    takes all at once. Raising a flag that is already up changes nothing, so a storm of raises
    never fills anything up.
*/
template <int NumBits>
class AtomicBitSet
{
public:
    static constexpr int kNumBits = NumBits;

    /** Raises flag i; out-of-range indices are ignored. Any thread. */
    void set (int i) noexcept
    {
        if (i >= 0 && i < NumBits)
            words[(std::size_t) (i / kBitsPerWord)].fetch_or (std::uint64_t (1) << (i % kBitsPerWord), std::memory_order_acq_rel);
    }

    /** Lowers every raised flag and calls f (index) for each, in index order. One thread. */
    template <typename Function>
    void drain (Function&& f)
    {
        for (std::size_t w = 0; w < words.size(); ++w)
        {
            auto bits = words[w].exchange (0, std::memory_order_acq_rel);

            for (int b = 0; bits != 0; ++b, bits >>= 1)
                if ((bits & 1) != 0)
                    f ((int) w * kBitsPerWord + b);
        }
    }

private:
    static constexpr int kBitsPerWord = 64;
    std::array<std::atomic<std::uint64_t>, (NumBits + kBitsPerWord - 1) / kBitsPerWord> words {};
};
