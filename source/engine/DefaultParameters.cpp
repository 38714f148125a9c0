/*
 * Fills the parameter array with 0.5, then resets each slot's block through
 * writeFreshSlotDefaults, and writes the mixer defaults last so that they override the fill.
 */
#include "DefaultParameters.h"

#include "mixer/MixerParameters.h"

namespace
{
constexpr double kStereoChoice = 0.01;
} // namespace

void writeDefaultParameters (ParameterArray& params)
{
    params.fill (0.5);

    for (int slot = 0; slot < kNumEngineSlots; ++slot)
        writeFreshSlotDefaults (params, slot);

    writeMixerDefaults (params);
}

void writeFreshSlotDefaults (ParameterArray& params, int slot)
{
    for (int p = 0; p < ParamLayout::kParamsPerBlock; ++p)
        params.store (ParamLayout::index (slot, p), p == ParamLayout::kSlotStereo ? ParamLayout::asHostValue (kStereoChoice) : 0.5);
}
