#pragma once

#include "voices/SlotContents.h"
#include "voices/common/VoiceParameter.h"

#include <memory>

/** Builds the voices and shared objects of a drum type; unknown types build the empty slot.
    Message thread; allocates. */
std::unique_ptr<SlotContents> buildSlotContents (int type, const SlotBuildContext& context);

/** The parameters a drum type names and defaults; empty for the empty type. Any thread. */
VoiceParameterTable parameterTableOf (int type) noexcept;
