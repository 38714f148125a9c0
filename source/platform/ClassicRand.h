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

/** Half the range: a draw / kHalfMax − 1 is uniform noise in [−1, 1]. */
constexpr float kHalfMax = kMax / 2.0f;

/** One generator stream. Loops that draw per sample fetch their thread's stream once. */
class Stream
{
public:
    int next() noexcept { return valueAfter (state); }

    void seed (uint32_t newSeed) noexcept { state = newSeed; }
    uint32_t getState() const noexcept { return state; }

    /** The state after steps further draws, without drawing them (the recurrence is affine,
        so a jump composes its powers). */
    static uint32_t stateAfter (uint32_t state, uint32_t steps) noexcept
    {
        uint32_t multiplier = kMultiplier, increment = kIncrement;

        for (; steps > 0; steps >>= 1)
        {
            if ((steps & 1u) != 0)
                state = state * multiplier + increment;

            increment = increment * multiplier + increment;
            multiplier *= multiplier;
        }

        return state;
    }

    /** The value a draw from the given state gives, and the state it leaves. */
    static int valueAfter (uint32_t& state) noexcept
    {
        state = state * kMultiplier + kIncrement;
        return static_cast<int> ((state >> 16) & 0x7fffu);
    }

    static constexpr uint32_t kMultiplier = 214013u;
    static constexpr uint32_t kIncrement = 2531011u;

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

/**
    While it lives, the calling thread draws from own (one instance's stream), which keeps where
    the draws left it; afterwards the thread's stream is as it was. An instance that renders on a
    thread shared with other instances then draws what it would draw alone.
*/
class ScopedStream
{
public:
    explicit ScopedStream (Stream& ownStream) noexcept : own (ownStream), stream (thisThread()), outer (stream) { stream = own; }

    ~ScopedStream()
    {
        own = stream;
        stream = outer;
    }

    ScopedStream (const ScopedStream&) = delete;
    ScopedStream& operator= (const ScopedStream&) = delete;

private:
    Stream& own;
    Stream& stream;
    const Stream outer;
};
} // namespace ClassicRand
