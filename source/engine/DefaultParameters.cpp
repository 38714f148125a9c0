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
        params.store (ParamLayout::index (slot, ParamLayout::kSlotStereo), ParamLayout::asHostValue (kStereoChoice));

    writeMixerDefaults (params);
}
