#pragma once

#include "SlotContents.h"

#include <memory>

class DrumSlot;

/** What a drum type is built from. */
struct SlotBuildContext
{
    InstrumentModel& model;
    DrumSlot& slot; // its timer runs the voices' delayed calls
    int slotIndex;
};

/** Builds the voices and shared objects of a drum type; unknown types build the empty slot.
    Message thread; allocates. */
std::unique_ptr<SlotContents> buildSlotContents (int type, const SlotBuildContext& context);
