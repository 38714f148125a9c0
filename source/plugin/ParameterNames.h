#pragma once

#include <juce_core/juce_core.h>

/**
    The names the host sees, in words. A slot parameter's name follows the slot's current type
    ("3.tom decay", "1.kick pan"), and one the type does not use says so ("1.kick (unused)");
    the sends, groups and master are named after the mixer's controls ("reverb size",
    "group 1 drive", "master comp"); every other block is "empty param". Any thread; allocates.
*/
juce::String composeParameterName (int index, int slotTypeOfIndex);

/** composeParameterName's name, from a table composed once per process: hosts ask for every
    name of every instance, several times over. Any thread; allocates on the first call only
    (and for a type that is not valid). */
juce::String parameterName (int index, int slotTypeOfIndex);
