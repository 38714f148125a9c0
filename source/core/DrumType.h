#pragma once

/** The drum type numbers of the slot table, the state and the parameter names. */
namespace DrumType
{
constexpr int kKick = 0;
constexpr int kHiHat = 1;
constexpr int kTom = 2;
constexpr int kSnare = 3;
constexpr int kCymbal = 4;
constexpr int kSample = 5;
constexpr int kMorpha = 6;
constexpr int kEmpty = 7;
constexpr int kNumTypes = 8;

constexpr bool isValid (int type) noexcept { return type >= 0 && type < kNumTypes; }

/** "kick", "hihat", …, "dummy", or "unknown". */
const char* name (int type) noexcept;
} // namespace DrumType
