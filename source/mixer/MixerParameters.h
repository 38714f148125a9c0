#pragma once

#include "core/ParameterArray.h"

/** One value of a mixer block: its offset in the block of 50, the mixer page's label and the
    default every new instance starts from. */
struct MixerParameter
{
    int offset;
    const char* label;
    double defaultValue;
};

/** The blocks of the two group strips and the master strip. */
namespace StripParameters
{
enum Offset
{
    kReverbSend = 0,
    kEchoSend = 1,
    kDistortion = 2,
    kDistortionType = 3,
    kDrive = 4,
    kLimiter = 5,
    kCompressor = 6,
    kEqLow = 7,
    kEqMid = 8,
    kEqHigh = 9,
    kVelocityDepth = 10
};

inline constexpr MixerParameter kGroup1Table[] = {
    { kReverbSend, "reverb", 0.05 },
    { kEchoSend, "echo", 0.0 },
    { kDistortion, "dist", 0.4 },
    { kDistortionType, nullptr, 0.02 }, // "tube"
    { kDrive, "drive", 0.55 },
    { kLimiter, "limiter", 0.25 },
};

inline constexpr MixerParameter kGroup2Table[] = {
    { kReverbSend, "reverb", 0.15 },
    { kEchoSend, "echo", 0.0 },
    { kDistortion, "dist", 0.2 },
    { kDistortionType, nullptr, 0.02 },
    { kDrive, "drive", 0.55 },
    { kLimiter, "limiter", 0.25 },
};

// The master's input gain has no control: it stays at 0.5 (gain 1).
inline constexpr MixerParameter kMasterTable[] = {
    { kDistortion, "dist", 0.1 },
    { kDistortionType, nullptr, 0.02 },
    { kDrive, nullptr, 0.5 },
    { kLimiter, "limiter", 0.1 },
    { kCompressor, "comp.", 0.1 },
    { kEqLow, "kGroupEqLow", 0.5 },
    { kEqMid, "kGroupEqMid", 0.5 },
    { kEqHigh, "kGroupEqHigh", 0.5 },
    { kVelocityDepth, "veloc.", 0.5 },
};
} // namespace StripParameters

/** The reverb's block. */
namespace ReverbParameters
{
enum Offset
{
    kSize = 0,
    kColor = 1,
    kGate = 2,
    kDucking = 3
};

inline constexpr MixerParameter kTable[] = {
    { kSize, "size", 0.2 },
    { kColor, "color", 0.4 },
    { kGate, "gate", 0.0 },
    { kDucking, "ducking", 0.45 },
};
} // namespace ReverbParameters

/** The echo's block. */
namespace EchoParameters
{
enum Offset
{
    kFeedback = 0,
    kTime = 1,
    kStereo = 2,
    kColor = 3
};

inline constexpr MixerParameter kTable[] = {
    { kFeedback, "feedback", 0.5 },
    { kTime, "time", 0.5 },
    { kStereo, "stereo", 0.5 },
    { kColor, "color", 0.5 },
};
} // namespace EchoParameters

/** Writes the defaults of the group, master, reverb and echo blocks. Message thread. */
inline void writeMixerDefaults (ParameterArray& params) noexcept
{
    using namespace ParamLayout;

    auto write = [&params] (int block, const auto& table)
    {
        for (auto& entry : table)
            params.store (index (block, entry.offset), asHostValue (entry.defaultValue));
    };

    write (kGroup1Block, StripParameters::kGroup1Table);
    write (kGroup2Block, StripParameters::kGroup2Table);
    write (kMasterBlock, StripParameters::kMasterTable);
    write (kReverbBlock, ReverbParameters::kTable);
    write (kEchoBlock, EchoParameters::kTable);
}
