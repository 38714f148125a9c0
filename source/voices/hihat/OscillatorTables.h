#pragma once

#include <array>

/**
    The process-wide oscillator waveforms. Each table is built once per process, on first use,
    thread-safely, and is read-only afterwards; owners fetch (or copy) it on the message thread
    when they are constructed, so no table is ever built on the audio thread. Any thread.
*/
namespace OscillatorTables
{
constexpr int kSize = 1024;
constexpr int kMask = kSize - 1;

using Table = std::array<float, kSize>;

/** A band-limited square wave over one period with its upper harmonics tapered:
    −(4/π)·(sin θ + sin 3θ/3 + 0.6·sin 5θ/5 + 0.2·sin 7θ/7), θ = 2π·k/kSize. */
const Table& square() noexcept;
} // namespace OscillatorTables
