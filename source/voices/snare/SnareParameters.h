/*
 * Lists the snare's parameters: the ten tom offsets its body shares, then the snare's own offsets,
 * each paired in kTable with a display name and kKeepValue.
 */
#pragma once

#include "voices/tom/TomParameters.h"

/** The snare's own parameters; its body uses the tom's offsets 1 to 10. */
namespace SnareParameters
{
// The values are given explicitly; this enum jumps from 37 to 40, skipping 38 and 39.
enum Offset
{
    kClapTone = 29,
    kRattleNoise = 30,
    kGrainLevel = 31,
    kGrain = 32,
    kGrainEnv = 33,
    kBodyLevel = 34,
    kLowEq = 35,
    kMidEq = 36,
    kHighEq = 37,
    kNrOfClaps = 40,
    kClapLength = 41,
    kClapLengthRandom = 42,
    kClapSpacing = 43,
    kClapVolume = 44,
    kClapSpacingRandom = 45
};

// The tom's ten body offsets come first, then the snare's own in enum order; each entry pairs an
// offset with its display label and kKeepValue.
inline constexpr VoiceParameter kTable[] = {
    { TomParameters::kDecay, "decay", kKeepValue },
    { TomParameters::kDecayRandom, "decay random", kKeepValue },
    { TomParameters::kFm, "FM", kKeepValue },
    { TomParameters::kFmRandom, "FM random", kKeepValue },
    { TomParameters::kTune, "tune", kKeepValue },
    { TomParameters::kTuneRandom, "tune random", kKeepValue },
    { TomParameters::kDist, "dist", kKeepValue },
    { TomParameters::kDistType, "dist type", kKeepValue },
    { TomParameters::kNoise, "noise", kKeepValue },
    { TomParameters::kPitch, "pitch", kKeepValue },
    { kClapTone, "clap tone", kKeepValue },
    { kRattleNoise, "rattle noise", kKeepValue },
    { kGrainLevel, "grain level", kKeepValue },
    { kGrain, "grain", kKeepValue },
    { kGrainEnv, "grain env", kKeepValue },
    { kBodyLevel, "body level", kKeepValue },
    { kLowEq, "low eq", kKeepValue },
    { kMidEq, "mid eq", kKeepValue },
    { kHighEq, "high eq", kKeepValue },
    { kNrOfClaps, "nr of claps", kKeepValue },
    { kClapLength, "clap length", kKeepValue },
    { kClapLengthRandom, "clap l. random", kKeepValue },
    { kClapSpacing, "clap spacing", kKeepValue },
    { kClapVolume, "clap volume", kKeepValue },
    { kClapSpacingRandom, "clap sp. random", kKeepValue },
};
} // namespace SnareParameters
