#pragma once

#include "core/ParameterArray.h"
#include "voices/common/VoiceParameter.h"

namespace SamplePlayerParameters
{
enum Offset
{
    kLowEq = 0,
    kMidEq = 1,
    kHighEq = 2,
    kDist = 3,
    kDistType = 4,
    kTune = 5,         // speed factor 2^(2p − 1): an octave down to an octave up
    kTuneLockNote = 6  // > 0: the page steps the tune in semitones
};

inline constexpr VoiceParameter kTable[] = {
    { kLowEq, "low eq", 0.5 },
    { kMidEq, "mid eq", 0.5 },
    { kHighEq, "high eq", 0.5 },
    { kDist, "dist", 0.0 },
    { kDistType, "dist type", 0.02 },
    { kTune, "tune", 0.5 },
    { kTuneLockNote, "lock to note", 0.01 },
    { ParamLayout::kSlotStereo, nullptr, 0.01 },
    { ParamLayout::kSlotPan, nullptr, 0.5 },
    { ParamLayout::kSlotVolume, nullptr, 0.5 },
};
} // namespace SamplePlayerParameters
