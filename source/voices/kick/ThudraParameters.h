#pragma once

#include "voices/common/VoiceParameter.h"

/** The kick's parameters. Its defaults vary by slot and are written by the voice itself. */
namespace ThudraParameters
{
enum Offset
{
    kStartPitch = 0,
    kEndPitch = 1,
    kPitchSpeed = 2,
    kTime = 3,
    kDist = 4,
    kNoiseVol = 5,
    kNoiseLength = 6,
    kNoiseColor = 7,
    kClick = 8,
    kThumpVol = 9,
    kThumpLength = 10,
    kThumpColor = 11,
    kInvertPhase = 13,
    kLockToNote = 14,
    kLowEq = 15,
    kMidEq = 16,
    kHighEq = 17,
    kSubMix = 18,
    kPm = 19,
    kTune = 20,
    kEnv = 21,
    kVelocity = 23,
    kDistType = 24,
    kPitchShape = 25,
    kBodyType = 26,
    kReserved27 = 27
};

// The values in their units, as the voice uses them and the page and host show them.

/** "start pitch": where the body's glide starts, 100 + 2400·v² Hz. */
constexpr double startPitchHz (double v) noexcept { return 100.0 + 2400.0 * v * v; }

/** "end pitch": where the glide ends, 24 + 46·v Hz (before any lock to a note). */
constexpr double endPitchHz (double v) noexcept { return 24.0 + 46.0 * v; }

/** "noise color": the noise band-pass, 50 + 9950·v² Hz. */
constexpr double noiseColourHz (double v) noexcept { return 50.0 + 9950.0 * v * v; }

/** "tune": the second oscillator runs at the body's frequency / (2 − v): an octave below at 0,
    in tune at 1. */
constexpr float subDivisor (float v) noexcept { return (1.0f - v) + 1.0f; }

inline constexpr VoiceParameter kTable[] = {
    { kStartPitch, "start pitch", kKeepValue },
    { kEndPitch, "end pitch", kKeepValue },
    { kPitchSpeed, "pitch speed", kKeepValue },
    { kTime, "time", kKeepValue },
    { kDist, "dist", kKeepValue },
    { kNoiseVol, "noise vol", kKeepValue },
    { kNoiseLength, "noise length", kKeepValue },
    { kNoiseColor, "noise color", kKeepValue },
    { kClick, "click", kKeepValue },
    { kThumpVol, "thump vol", kKeepValue },
    { kThumpLength, "thump length", kKeepValue },
    { kThumpColor, "thump color", kKeepValue },
    { kInvertPhase, "invert phase", kKeepValue },
    { kLockToNote, "lock to note", kKeepValue },
    { kLowEq, "low eq", kKeepValue },
    { kMidEq, "mid eq", kKeepValue },
    { kHighEq, "high eq", kKeepValue },
    { kSubMix, nullptr, kKeepValue },
    { kPm, nullptr, kKeepValue },
    { kTune, nullptr, kKeepValue },
    { kEnv, nullptr, kKeepValue },
    { kVelocity, "velocity", kKeepValue },
    { kDistType, nullptr, kKeepValue },
    { kPitchShape, nullptr, kKeepValue },
    { kBodyType, "body type", kKeepValue },
};
} // namespace ThudraParameters
