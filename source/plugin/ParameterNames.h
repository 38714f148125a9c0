#pragma once

#include <juce_core/juce_core.h>

/**
    The names the host sees. A slot parameter's name follows the slot's current type
    ("3.tom decay", "1.kickpan", "1.kick_12"); the send and group blocks are numbered
    ("param15_10", "group 1 4"); everything else is "empty param". Any thread; allocates.
*/
juce::String composeParameterName (int index, int slotTypeOfIndex);
