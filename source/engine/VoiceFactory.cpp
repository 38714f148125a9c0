/*
 * Maps a drum type code to what the engine needs for that type. buildSlotContents hands the code
 * to the builder of the type, and parameterTableOf returns the table of parameters the type names
 * and defaults. The two switches list the same seven types, so a type has to be added to both: a
 * type known to only one would build voices whose parameter table is empty. Any other code falls
 * to the empty slot and an empty table.
 */
#include "VoiceFactory.h"

#include "core/DrumType.h"
#include "voices/empty/EmptySlot.h"
#include "voices/hihat/HiHatParameters.h"
#include "voices/hihat/HiHatSlot.h"
#include "voices/kick/KickSlot.h"
#include "voices/kick/ThudraParameters.h"
#include "voices/morpha/MorphaParameters.h"
#include "voices/morpha/MorphaSlot.h"
#include "voices/sample/SamplePlayerParameters.h"
#include "voices/sample/SampleSlot.h"
#include "voices/snare/SnareParameters.h"
#include "voices/snare/SnareSlot.h"
#include "voices/tom/TomParameters.h"
#include "voices/tom/TomSlot.h"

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

        // Unknown codes, the empty type among them, land here rather than failing, so a state
        // naming a type outside the switch still yields a slot.
        default:
            return buildEmptySlot (context);
    }
}

VoiceParameterTable parameterTableOf (int type) noexcept
{
    switch (type)
    {
        case DrumType::kKick: return VoiceParameterTable::of (ThudraParameters::kTable);
        case DrumType::kHiHat: return VoiceParameterTable::of (HiHatParameters::kTable);
        case DrumType::kTom: return VoiceParameterTable::of (TomParameters::kTable);
        case DrumType::kSnare: return VoiceParameterTable::of (SnareParameters::kTable);
        case DrumType::kCymbal: return VoiceParameterTable::of (CymbalParameters::kTable);
        case DrumType::kSample: return VoiceParameterTable::of (SamplePlayerParameters::kTable);
        case DrumType::kMorpha: return VoiceParameterTable::of (MorphaParameters::kTable);
        default: return {};
    }
}
