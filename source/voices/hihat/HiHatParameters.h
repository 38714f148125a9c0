/*
 * The hi-hat and cymbal parameter offsets and default tables. Both tables name offsets 4 to 9
 * through the hi-hat enum, so either voice type reads its mixes and noise settings from the same
 * slot positions.
 */
#pragma once

#include "core/ParameterArray.h"
#include "voices/common/VoiceParameter.h"

/** The hi-hat's and the cymbal's parameters; offsets 4 to 9 are common to both. */
namespace HiHatParameters
{
// Offsets 0 to 3 are the hi-hat's two decays; the cymbal reuses 0 and 1 for its single decay and
// leaves 2 and 3 unnamed.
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

// Entries marked kKeepValue carry no numeric default here, unlike the entries given a number.
inline constexpr VoiceParameter kTable[] = {
    { kOpenDecay, "open decay", kKeepValue },
    { kOpenDecayRandom, "o. d. random", kKeepValue },
    { kClosedDecay, "closed decay", kKeepValue },
    { kClosedDecayRandom, "close d. random", kKeepValue },
    { kGrainMix, "grain mix", 0.15 },
    { kAnalogMix, "analog mix", 0.75 },
    { kNoiseMix, "noise mix", kKeepValue },
    { kAnalogComplexity, "analog complexity", 0.8 },
    { kNoise, "noise", 0.2 },
    { kNoiseColor, "noise color", 0.65 },
    // Named by the slot, defaulted by the type.
    { ParamLayout::kSlotStereo, nullptr, 0.01 },
    { ParamLayout::kSlotPan, nullptr, 0.5 },
    { ParamLayout::kSlotVolume, nullptr, 0.5 },
};
} // namespace HiHatParameters

namespace CymbalParameters
{
// These share offsets 0 and 1 with kOpenDecay and kOpenDecayRandom, so a slot changed between hat
// and cymbal finds the open decay under the cymbal's decay.
enum Offset
{
    kDecay = 0,
    kDecayRandom = 1
};

// It differs from the hi-hat table in keeping the analog mix and in a noise colour of 0.75 rather
// than 0.65.
inline constexpr VoiceParameter kTable[] = {
    { kDecay, "decay", kKeepValue },
    { kDecayRandom, "decay random", kKeepValue },
    { HiHatParameters::kGrainMix, "grain mix", 0.15 },
    { HiHatParameters::kAnalogMix, "analog mix", kKeepValue },
    { HiHatParameters::kNoiseMix, "noise mix", kKeepValue },
    { HiHatParameters::kAnalogComplexity, "analog complexity", 0.8 },
    { HiHatParameters::kNoise, "noise", 0.2 },
    { HiHatParameters::kNoiseColor, "noise color", 0.75 },
    // Named by the slot, defaulted by the type.
    { ParamLayout::kSlotStereo, nullptr, 0.01 },
    { ParamLayout::kSlotPan, nullptr, 0.5 },
    { ParamLayout::kSlotVolume, nullptr, 0.5 },
};
} // namespace CymbalParameters
