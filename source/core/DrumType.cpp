/*
 * Maps each drum type number to a lowercase name. The empty type is named "dummy", and any other
 * number gives "unknown".
 */
#include "DrumType.h"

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
        case kEmpty: return "dummy";
        default: return "unknown";
    }
}
} // namespace DrumType
