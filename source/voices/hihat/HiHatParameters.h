#pragma once

#include "../common/VoiceParameter.h"

/** The hi-hat's and the cymbal's parameters; offsets 4 to 9 are common to both. */
namespace HiHatParameters
{
enum Offset
{
    kOpenDecay = 0,
    kOpenDecayRandom = 1,
    kClosedDecay = 2,
    kClosedDecayRandom = 3,
    kGrainMix = 4,
    kAnalogMix = 5,
    kNoiseMix = 6,
    kAnalogComplexity = 7,
    kNoise = 8,
    kNoiseColor = 9
};

inline constexpr VoiceParameter kTable[] = {
    { kOpenDecay, "open decay", kKeepValue },
    { kOpenDecayRandom, "o. d. random", kKeepValue },
    { kClosedDecay, "closed decay", kKeepValue },
    { kClosedDecayRandom, "close d. random", kKeepValue },
    { kGrainMix, "grain mix", kKeepValue },
    { kAnalogMix, "analog mix", kKeepValue },
    { kNoiseMix, "noise mix", kKeepValue },
    { kAnalogComplexity, "analog complexity", kKeepValue },
    { kNoise, "noise", kKeepValue },
    { kNoiseColor, "noise color", kKeepValue },
};
} // namespace HiHatParameters

namespace CymbalParameters
{
enum Offset
{
    kDecay = 0,
    kDecayRandom = 1
};

inline constexpr VoiceParameter kTable[] = {
    { kDecay, "decay", kKeepValue },
    { kDecayRandom, "decay random", kKeepValue },
    { HiHatParameters::kGrainMix, "grain mix", kKeepValue },
    { HiHatParameters::kAnalogMix, "analog mix", kKeepValue },
    { HiHatParameters::kNoiseMix, "noise mix", kKeepValue },
    { HiHatParameters::kAnalogComplexity, "analog complexity", kKeepValue },
    { HiHatParameters::kNoise, "noise", kKeepValue },
    { HiHatParameters::kNoiseColor, "noise color", kKeepValue },
};
} // namespace CymbalParameters
