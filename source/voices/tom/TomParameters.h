#pragma once

#include "voices/common/VoiceParameter.h"

/** The tom's parameters; the snare's body uses the same offsets. */
namespace TomParameters
{
enum Offset
{
    kDecay = 1,
    kDecayRandom = 2,
    kFm = 3,
    kFmRandom = 4,
    kTune = 5,
    kTuneRandom = 6,
    kDist = 7,
    kDistType = 8,
    kNoise = 9,
    kPitch = 10
};

/** The pitch for a (randomised) "tune" value t: 32 + 265·t² Hz. The snare's body shares it. */
constexpr float pitchHz (double t) noexcept
{
    return static_cast<float> (32.0 + 265.0 * t * t);
}

inline constexpr VoiceParameter kTable[] = {
    { kDecay, "decay", kKeepValue },
    { kDecayRandom, "decay random", kKeepValue },
    { kFm, "FM", kKeepValue },
    { kFmRandom, "FM random", kKeepValue },
    { kTune, "tune", kKeepValue },
    { kTuneRandom, "tune random", kKeepValue },
    { kDist, "dist", kKeepValue },
    { kDistType, "dist type", kKeepValue },
    { kNoise, "noise", kKeepValue },
    { kPitch, "pitch", kKeepValue },
};
} // namespace TomParameters
