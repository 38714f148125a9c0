#pragma once

#include <cstdint>

/**
    The classic C runtime integer generator: x = x * 214013 + 2531011, result (x >> 16) & 0x7fff,
    seed 1. Each thread has its own stream, so renders are repeatable and no two audio threads
    share state.
*/
namespace ClassicRand
{
constexpr int kMax = 32767;

/** One generator stream. Loops that draw per sample fetch their thread's stream once. */
class Stream
{
public:
    int next() noexcept
    {
        state = state * 214013u + 2531011u;
        return static_cast<int> ((state >> 16) & 0x7fffu);
    }

    void seed (uint32_t newSeed) noexcept { state = newSeed; }

private:
    uint32_t state = 1;
};

/** The calling thread's stream. Any thread. */
Stream& thisThread() noexcept;

/** Next value of the calling thread's stream, 0 to kMax. Any thread. */
inline int next() noexcept { return thisThread().next(); }

/**
    While it lives, the calling thread's stream starts again from seed; afterwards it goes on
    where it was. Work that draws random numbers while it builds something (a grain texture, a
    slot's voices) then builds the same thing every time, and leaves the thread's other draws
    as they would have been.
*/
class ScopedSequence
{
public:
    explicit ScopedSequence (uint32_t seed) noexcept : stream (thisThread()), outer (stream) { stream.seed (seed); }
    ~ScopedSequence() { stream = outer; }

    ScopedSequence (const ScopedSequence&) = delete;
    ScopedSequence& operator= (const ScopedSequence&) = delete;

private:
    Stream& stream;
    const Stream outer;
};
} // namespace ClassicRand
