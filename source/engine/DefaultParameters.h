#pragma once

#include "core/ParameterArray.h"

/** Writes the defaults every new instance starts from: 0.5 everywhere, "stereo" on every slot,
    then the group, master and send defaults. The drum types write their own when a slot is
    given its type. */
void writeDefaultParameters (ParameterArray& params);

/** Writes what a slot's block holds before any type wrote its own: 0.5, "stereo". */
void writeFreshSlotDefaults (ParameterArray& params, int slot);
