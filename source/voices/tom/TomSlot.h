#pragma once

#include "voices/SlotContents.h"

/** A tom slot: three tom voices named "tom voice <slot>_<n>", nothing shared. Message thread. */
std::unique_ptr<SlotContents> buildTomSlot (const SlotBuildContext& context);
