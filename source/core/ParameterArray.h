#pragma once

#include "SlotCounts.h"

#include <array>
#include <atomic>
#include <cfloat>
#include <cmath>

/** Layout of the parameter array: index = block * kParamsPerBlock + parameter. */
namespace ParamLayout
{
constexpr int kNumParameters = 2048;
constexpr int kParamsPerBlock = 50;
constexpr int kReverbBlock = 15;
constexpr int kEchoBlock = 16;
constexpr int kGroup1Block = 20;
constexpr int kGroup2Block = 21;
constexpr int kMasterBlock = 22;

/** Parameters of every user slot, whatever its type. */
constexpr int kSlotStereo = 39;
constexpr int kSlotPan = 46;
constexpr int kSlotVolume = 47;
constexpr int kSlotGroup = 49;

/** Parameters from here to the end of a block change gains rather than refresh the block. */
constexpr int kFirstGainParameter = 45;

constexpr int kReverbSize = kReverbBlock * kParamsPerBlock;
constexpr int kEchoFeedback = kEchoBlock * kParamsPerBlock;
constexpr int kGroup1Reverb = kGroup1Block * kParamsPerBlock;
constexpr int kGroup1Echo = kGroup1Reverb + 1;
constexpr int kGroup2Reverb = kGroup2Block * kParamsPerBlock;
constexpr int kGroup2Echo = kGroup2Reverb + 1;
constexpr int kVelocityDepth = kMasterBlock * kParamsPerBlock + 10;

constexpr int index (int block, int parameter) noexcept { return block * kParamsPerBlock + parameter; }
constexpr bool isValidIndex (int i) noexcept { return i >= 0 && i < kNumParameters; }

/** v as a host holds a parameter: a float (v itself when no float holds it). Defaults are stored
    this way, and a restored state stores every parameter this way, so that a restored instance
    holds exactly what the saved one held. */
inline double asHostValue (double v) noexcept
{
    return std::isfinite (v) && std::abs (v) <= FLT_MAX ? static_cast<double> (static_cast<float> (v)) : v;
}

/** A choice stored as index / 100. */
inline int decodeChoice (double value) noexcept { return static_cast<int> (value * 100.0 + 0.5); }
constexpr double encodeChoice (int choice) noexcept { return choice / 100.0; }
} // namespace ParamLayout

/**
    The instrument's 2048 parameters. Values are stored exactly as given, so that they save and
    restore unchanged; everything that makes sound reads them through value(), clamped to 0..1,
    because a finite value outside that range would otherwise give NaN or endless voices.
    Any thread: each entry is one relaxed atomic double.
*/
class ParameterArray
{
public:
    ParameterArray() { fill (0.5); }

    /** The value as stored, for the host and the state. */
    double raw (int i) const noexcept
    {
        return ParamLayout::isValidIndex (i) ? values[(size_t) i].load (std::memory_order_relaxed) : 0.0;
    }

    /** The value as the sound engine uses it: clamped to 0..1. */
    double value (int i) const noexcept
    {
        const auto v = values[(size_t) i].load (std::memory_order_relaxed);
        return v < 0.0 ? 0.0 : (v > 1.0 ? 1.0 : v);
    }

    float valueF (int i) const noexcept { return static_cast<float> (value (i)); }

    /** Stores v; an index outside the array or a value that is not finite is refused. */
    bool store (int i, double v) noexcept
    {
        if (! ParamLayout::isValidIndex (i) || ! std::isfinite (v))
            return false;

        values[(size_t) i].store (v, std::memory_order_relaxed);
        return true;
    }

    void fill (double v) noexcept
    {
        for (auto& x : values)
            x.store (v, std::memory_order_relaxed);
    }

private:
    std::array<std::atomic<double>, ParamLayout::kNumParameters> values;
};

/** One block of the array seen from its owner (a slot's voices, a strip). Any thread. */
class ParameterBlock
{
public:
    ParameterBlock (const ParameterArray& array, int block) noexcept
        : params (&array), base (block * ParamLayout::kParamsPerBlock) {}

    double operator[] (int p) const noexcept { return params->value (base + p); }
    float getFloat (int p) const noexcept { return params->valueF (base + p); }
    int choice (int p) const noexcept { return ParamLayout::decodeChoice (params->value (base + p)); }

    const ParameterArray& all() const noexcept { return *params; }
    int firstIndex() const noexcept { return base; }

private:
    const ParameterArray* params;
    int base;
};
