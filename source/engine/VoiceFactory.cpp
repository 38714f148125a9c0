#include "VoiceFactory.h"

#include "DrumType.h"
#include "DummyDrum.h"
#include "voices/hihat/HiHatSlot.h"
#include "voices/kick/KickSlot.h"
#include "voices/morpha/MorphaSlot.h"
#include "voices/sample/SampleSlot.h"
#include "voices/snare/SnareSlot.h"
#include "voices/tom/TomSlot.h"

namespace
{
std::unique_ptr<SlotContents> buildEmptySlot (const SlotBuildContext& context)
{
    auto contents = std::make_unique<SlotContents> (DrumType::kEmpty);
    contents->voices.push_back (std::make_shared<DummyDrum> (context.model, context.slotIndex));
    return contents;
}
} // namespace

std::unique_ptr<SlotContents> buildSlotContents (int type, const SlotBuildContext& context)
{
    switch (type)
    {
        case DrumType::kKick: return buildKickSlot (context);
        case DrumType::kHiHat: return buildHiHatSlot (context);
        case DrumType::kTom: return buildTomSlot (context);
        case DrumType::kSnare: return buildSnareSlot (context);
        case DrumType::kCymbal: return buildCymbalSlot (context);
        case DrumType::kSample: return buildSampleSlot (context);
        case DrumType::kMorpha: return buildMorphaSlot (context);

        default:
            return buildEmptySlot (context);
    }
}
