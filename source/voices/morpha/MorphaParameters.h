#pragma once

#include "../common/VoiceParameter.h"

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
    { kLowEq, "low eq", kKeepValue },
    { kMidEq, "mid eq", kKeepValue },
    { kHighEq, "high eq", kKeepValue },
    { kDist, "dist", kKeepValue },
    { kDistType, "dist type", kKeepValue },
    { kLength, "length", kKeepValue },
    { kPitch, "pitch", kKeepValue },
    { kLockToNote, "lock to note", kKeepValue },
};
} // namespace MorphaParameters
