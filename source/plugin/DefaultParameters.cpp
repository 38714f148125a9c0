#include "DefaultParameters.h"

namespace
{
struct Default
{
    int index;
    double value;
};

using namespace ParamLayout;

constexpr Default kMixerDefaults[] = {
    // group 1: reverb, echo, dist, dist type ("tube"), drive, limiter
    { index (kGroup1Block, 0), 0.05 },
    { index (kGroup1Block, 1), 0.0 },
    { index (kGroup1Block, 2), 0.4 },
    { index (kGroup1Block, 3), 0.02 },
    { index (kGroup1Block, 4), 0.55 },
    { index (kGroup1Block, 5), 0.25 },
    // group 2
    { index (kGroup2Block, 0), 0.15 },
    { index (kGroup2Block, 1), 0.0 },
    { index (kGroup2Block, 2), 0.2 },
    { index (kGroup2Block, 3), 0.02 },
    { index (kGroup2Block, 4), 0.55 },
    { index (kGroup2Block, 5), 0.25 },
    // master: dist, dist type, input gain, limiter, compressor, eq low/mid/high, velocity depth
    { index (kMasterBlock, 2), 0.1 },
    { index (kMasterBlock, 3), 0.02 },
    { index (kMasterBlock, 4), 0.5 },
    { index (kMasterBlock, 5), 0.1 },
    { index (kMasterBlock, 6), 0.1 },
    { index (kMasterBlock, 7), 0.5 },
    { index (kMasterBlock, 8), 0.5 },
    { index (kMasterBlock, 9), 0.5 },
    { index (kMasterBlock, 10), 0.5 },
    // reverb: size, colour, gate, ducking; echo: feedback, time, stereo, colour
    { index (kReverbBlock, 0), 0.2 },
    { index (kReverbBlock, 1), 0.4 },
    { index (kReverbBlock, 2), 0.0 },
    { index (kReverbBlock, 3), 0.45 },
    { index (kEchoBlock, 0), 0.5 },
    { index (kEchoBlock, 1), 0.5 },
    { index (kEchoBlock, 2), 0.5 },
    { index (kEchoBlock, 3), 0.5 },
};

constexpr double kStereoChoice = 0.01;
} // namespace

void writeDefaultParameters (ParameterArray& params)
{
    params.fill (0.5);

    for (int slot = 0; slot < kNumEngineSlots; ++slot)
        params.store (index (slot, kSlotStereo), kStereoChoice);

    for (auto& d : kMixerDefaults)
        params.store (d.index, d.value);
}
