#include "ParameterNames.h"

#include "core/DrumType.h"
#include "core/ParameterArray.h"
#include "engine/VoiceFactory.h"
#include "mixer/MixerParameters.h"

#include <array>

namespace
{
constexpr const char* kUnused = " (unused)";

const char* sharedSlotParameterName (int p)
{
    switch (p)
    {
        case ParamLayout::kSlotStereo: return "stereo";
        case ParamLayout::kSlotPan: return "pan";
        case ParamLayout::kSlotVolume: return "volume";
        default: return nullptr;
    }
}

juce::String slotParameterName (int slot, int p, int type)
{
    auto name = juce::String (slot + 1) + "." + DrumType::name (type);

    for (auto& entry : parameterTableOf (type))
        if (entry.offset == p && entry.hostName != nullptr)
            return name + " " + entry.hostName;

    // Every drum is panned, levelled and set to mono or stereo; the empty slot has nothing to
    // set, and the engine reads no "group" value (the routing is the mixer's).
    if (auto* shared = sharedSlotParameterName (p); shared != nullptr && DrumType::isValid (type) && type != DrumType::kEmpty)
        return name + " " + shared;

    return name + kUnused;
}

/** The strips' values in words; the mixer page labels some by their control only. */
const char* stripWord (int p)
{
    using namespace StripParameters;

    switch (p)
    {
        case kReverbSend: return "reverb";
        case kEchoSend: return "echo";
        case kDistortion: return "dist";
        case kDistortionType: return "dist type";
        case kDrive: return "drive";
        case kLimiter: return "limiter";
        case kCompressor: return "comp";
        case kEqLow: return "low eq";
        case kEqMid: return "mid eq";
        case kEqHigh: return "high eq";
        case kVelocityDepth: return "velocity";
        default: return nullptr;
    }
}

template <size_t N>
juce::String mixerParameterName (const char* blockName, int p, const MixerParameter (&table)[N], bool labelIsWord)
{
    for (auto& entry : table)
        if (entry.offset == p)
            return juce::String (blockName) + " " + (labelIsWord ? entry.label : stripWord (p));

    return juce::String (blockName) + kUnused;
}
} // namespace

juce::String parameterName (int index, int slotTypeOfIndex)
{
    // Every name a host can be shown, composed once per process: each instance's wrapper asks
    // for all of them, several times, when it is created and whenever slot types change.
    struct Table
    {
        Table()
        {
            using namespace ParamLayout;

            for (int type = 0; type < DrumType::kNumTypes; ++type)
                for (int i = 0; i < kNumUserSlots * kParamsPerBlock; ++i)
                    slotNames[(size_t) type].add (composeParameterName (i, type));

            for (int i = kNumUserSlots * kParamsPerBlock; i < kNumParameters; ++i)
                otherNames.add (composeParameterName (i, DrumType::kEmpty));
        }

        std::array<juce::StringArray, DrumType::kNumTypes> slotNames;
        juce::StringArray otherNames;
    };

    static const Table table;
    constexpr int kSlotParameters = kNumUserSlots * ParamLayout::kParamsPerBlock;

    if (! ParamLayout::isValidIndex (index))
        return {};

    if (index >= kSlotParameters)
        return table.otherNames.getReference (index - kSlotParameters);

    // The table knows the valid types; any other is named as composeParameterName names it.
    if (! DrumType::isValid (slotTypeOfIndex))
        return composeParameterName (index, slotTypeOfIndex);

    return table.slotNames[(size_t) slotTypeOfIndex].getReference (index);
}

juce::String composeParameterName (int index, int slotTypeOfIndex)
{
    using namespace ParamLayout;

    if (! isValidIndex (index))
        return {};

    const auto block = index / kParamsPerBlock;
    const auto p = index % kParamsPerBlock;

    if (block < kNumUserSlots)
        return slotParameterName (block, p, slotTypeOfIndex);

    switch (block)
    {
        case kReverbBlock: return mixerParameterName ("reverb", p, ReverbParameters::kTable, true);
        case kEchoBlock: return mixerParameterName ("echo", p, EchoParameters::kTable, true);
        case kGroup1Block: return mixerParameterName ("group 1", p, StripParameters::kGroup1Table, false);
        case kGroup2Block: return mixerParameterName ("group 2", p, StripParameters::kGroup2Table, false);
        case kMasterBlock: return mixerParameterName ("master", p, StripParameters::kMasterTable, false);
        default: return "empty param";
    }
}
