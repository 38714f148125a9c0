/*
 * Builds a tom slot of three voices that share one set of work buffers.
 */
#include "TomSlot.h"

#include "TomVoice.h"
#include "core/DrumType.h"

namespace
{
constexpr int kTomVoices = 3;
}

std::unique_ptr<SlotContents> buildTomSlot (const SlotBuildContext& context)
{
    auto contents = std::make_unique<SlotContents> (DrumType::kTom);
    // One work memory for all three voices; each render fully rewrites what it then reads.
    const auto work = TomVoice::makeWorkMemory();

    for (int n = 0; n < kTomVoices; ++n)
    {
        const auto name = "tom voice " + juce::String (context.slotIndex) + "_" + juce::String (n);
        contents->voices.push_back (std::make_shared<TomVoice> (context.model, context.slotIndex, name, work));
    }

    return contents;
}
