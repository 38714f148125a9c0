/*
 * Maps drum type numbers to their names and their parameter tables; numbers outside the known
 * types get "unknown" and a default-constructed table.
 */
#include "DrumType.h"

#include "voices/hihat/HiHatParameters.h"
#include "voices/kick/ThudraParameters.h"
#include "voices/morpha/MorphaParameters.h"
#include "voices/sample/SamplePlayerParameters.h"
#include "voices/snare/SnareParameters.h"
#include "voices/tom/TomParameters.h"

namespace DrumType
{
const char* name (int type) noexcept
{
    switch (type)
    {
        case kKick: return "kick";
        case kHiHat: return "hihat";
        case kTom: return "tom";
        case kSnare: return "snare";
        case kCymbal: return "cymbal";
        case kSample: return "sample";
        case kMorpha: return "morpha";
        // The empty slot's name is "dummy", not "empty".
        case kEmpty: return "dummy";
        default: return "unknown";
    }
}

VoiceParameterTable parameterTable (int type) noexcept
{
    switch (type)
    {
        case kKick: return VoiceParameterTable::of (ThudraParameters::kTable);
        case kHiHat: return VoiceParameterTable::of (HiHatParameters::kTable);
        case kTom: return VoiceParameterTable::of (TomParameters::kTable);
        case kSnare: return VoiceParameterTable::of (SnareParameters::kTable);
        case kCymbal: return VoiceParameterTable::of (CymbalParameters::kTable);
        case kSample: return VoiceParameterTable::of (SamplePlayerParameters::kTable);
        case kMorpha: return VoiceParameterTable::of (MorphaParameters::kTable);
        // kEmpty gets a default-constructed table, the same as any number that is not a known
        // type.
        default: return {};
    }
}
} // namespace DrumType
