#pragma once

#include "ThumpData.h"

#include <vector>

/**
    The lists of compiled-in samples the choosers and players offer, built once on first use and
    shared afterwards. Any thread.
*/
namespace ThumpCatalogue
{
/** Every resource, in table order, under its full name without "_wav" ("kick_16"). */
const std::vector<ThumpData>& all();

/** hihat_1 … hihat_5, kick_1 … kick_22, misc_1 … misc_7, snare_1 … snare_11: the kick's
    chooser; the first entry is every new player's initial thump. */
const std::vector<ThumpData>& plain();

/** The hi-hat, snare and cymbal sources, named after their first underscore ("hat1"). */
const std::vector<ThumpData>& hihat();
const std::vector<ThumpData>& snare();
const std::vector<ThumpData>& cymbal();

/** The first record of all() whose name is exactly name, or nullptr. */
const ThumpData* findByName (const juce::String& name);

/** A name as the choosers show it: the first "_stretched" removed. */
juce::String displayName (const juce::String& name);
} // namespace ThumpCatalogue
