#pragma once

#include "core/ParameterArray.h"
#include "voices/common/VoiceParameter.h"

namespace MorphaParameters
{
enum Offset
{
    kLowEq = 0,
    kMidEq = 1,
    kHighEq = 2,
    kDist = 3,
    kDistType = 4,
    kLength = 5,
    kPitch = 6,
    kLockToNote = 7
};

inline constexpr VoiceParameter kTable[] = {
    { kLowEq, "low eq", 0.5 },
    { kMidEq, "mid eq", 0.5 },
    { kHighEq, "high eq", 0.5 },
    { kDist, "dist", 0.0 },
    { kDistType, "dist type", 0.02 },
    { kLength, "length", 0.5 },
    { kPitch, "pitch", kKeepValue },
    { kLockToNote, "lock to note", kKeepValue },
    { ParamLayout::kSlotStereo, nullptr, 0.01 },
    { ParamLayout::kSlotPan, nullptr, 0.5 },
    { ParamLayout::kSlotVolume, nullptr, 0.5 },
};

/** Note length in seconds for the "length" value: 10 ms to 2 s. */
constexpr float lengthInSeconds (double p) noexcept { return static_cast<float> (0.01 + 1.99 * p); }

/** Frequency at the top of the pitch shape for the "pitch" value: 100 Hz to 20 kHz. */
constexpr float topPitchInHz (double p) noexcept { return static_cast<float> (100.0 + 19900.0 * p * p * p); }
} // namespace MorphaParameters
