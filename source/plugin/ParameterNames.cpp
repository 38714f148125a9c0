#include "ParameterNames.h"

#include "core/DrumType.h"
#include "core/ParameterArray.h"
#include "engine/VoiceFactory.h"

namespace
{
const char* sharedSlotParameterName (int p)
{
    switch (p)
    {
        case ParamLayout::kSlotStereo: return "stereo";
        case ParamLayout::kSlotPan: return "pan";
        case ParamLayout::kSlotVolume: return "volume";
        case ParamLayout::kSlotGroup: return "group";
        default: return nullptr;
    }
}

juce::String slotParameterName (int slot, int p, int type)
{
    auto name = juce::String (slot + 1) + "." + DrumType::name (type);

    for (auto& entry : parameterTableOf (type))
        if (entry.offset == p && entry.hostName != nullptr)
            return name + " " + entry.hostName;

    if (auto* shared = sharedSlotParameterName (p))
        return name + shared;

    return name + "_" + juce::String (p);
}
} // namespace

juce::String composeParameterName (int index, int slotTypeOfIndex)
{
    using namespace ParamLayout;

    if (! isValidIndex (index))
        return {};

    const auto block = index / kParamsPerBlock;
    const auto p = index % kParamsPerBlock;

    if (block < kNumUserSlots)
        return slotParameterName (block, p, slotTypeOfIndex);

    if (block == kReverbBlock || block == kEchoBlock)
        return "param" + juce::String (block) + "_" + juce::String (p);

    if (block == kGroup1Block)
        return "group 1 " + juce::String (p);

    if (block == kGroup2Block)
        return "group 2 " + juce::String (p);

    return "empty param";
}
