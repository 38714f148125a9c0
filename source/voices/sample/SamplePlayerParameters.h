#pragma once

#include "../common/VoiceParameter.h"

namespace SamplePlayerParameters
{
enum Offset
{
    kLowEq = 0,
    kMidEq = 1,
    kHighEq = 2,
    kDist = 3,
    kDistType = 4
};

inline constexpr VoiceParameter kTable[] = {
    { kLowEq, "low eq", kKeepValue },
    { kMidEq, "mid eq", kKeepValue },
    { kHighEq, "high eq", kKeepValue },
    { kDist, "dist", kKeepValue },
    { kDistType, "dist type", kKeepValue },
};
} // namespace SamplePlayerParameters
