/*
 * Builds an empty slot's contents: an empty-type SlotContents holding a single DummyDrum made from
 * the context's model and slot index.
 */
#include "EmptySlot.h"

#include "core/DrumType.h"

std::unique_ptr<SlotContents> buildEmptySlot (const SlotBuildContext& context)
{
    auto contents = std::make_unique<SlotContents> (DrumType::kEmpty);
    contents->voices.push_back (std::make_shared<DummyDrum> (context.model, context.slotIndex));
    return contents;
}
