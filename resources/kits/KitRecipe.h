#pragma once

#include "core/DrumType.h"

#include <juce_core/juce_core.h>

#include <utility>
#include <vector>

/**
    How a factory kit is made: the slot types, the parameters that differ from each type's
    defaults, the chosen transients and samples, routing, mixer and sends, and the patterns.
    The generator applies a recipe to a fresh instrument and keeps the state document it writes.
*/
struct KitRecipe
{
    struct SlotRecipe
    {
        int type = DrumType::kEmpty;
        std::vector<std::pair<int, double>> params; // offset in the slot's block, value
        juce::String thump;                          // a kick's stored transient
        juce::String grain;                          // a snare's, hi-hat's or cymbal's grain source
        juce::String sample;                         // a sample slot's compiled-in resource
        int group = 0;                               // 0: group 1, 1: group 2
        double volume = 0.5, pan = 0.5;
    };

    /** One pattern: per slot a row of sixteen steps, "x" a hit, "o" an open hi-hat, "." none. */
    struct Pattern
    {
        int index = 0;
        std::vector<std::pair<int, const char*>> rows;
    };

    juce::String name;
    std::vector<SlotRecipe> slots; // slot 0 upwards; slots not named keep the default kit's
    std::vector<std::pair<int, double>> globals; // absolute parameter index, value
    std::vector<Pattern> patterns;
    float shuffle = 0.0f;
};

/** The twelve factory kits, in the order hosts list them. */
std::vector<KitRecipe> factoryKitRecipes();
