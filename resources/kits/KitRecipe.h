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
    /** A point of a drawn shape (x from the start to the end of the note, y 0 at the top),
        reached from the previous point along a line or a cubic through two control points. */
    struct ShapePoint
    {
        double x = 0.0, y = 0.0;
        bool curved = false;
        double cp1x = 0.0, cp1y = 0.0, cp2x = 0.0, cp2y = 0.0;
    };

    struct SlotRecipe
    {
        int type = DrumType::kEmpty;
        std::vector<std::pair<int, double>> params; // offset in the slot's block, value
        juce::String thump;                          // a kick's stored transient
        juce::String grain;                          // a snare's, hi-hat's or cymbal's grain source
        juce::String sample;                         // a sample slot's compiled-in resource
        int group = 0;                               // 0: group 1, 1: group 2
        double volume = 0.5, pan = 0.5;
        std::vector<ShapePoint> ampShape, pitchShape; // a Morpha drum's shapes; none: the default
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

/** A factory drum preset: one slot's sound, made on the first slot of a fresh instrument. */
struct DrumPresetRecipe
{
    juce::String name;
    KitRecipe::SlotRecipe slot;
};

/** The factory drum presets, grouped by type, in the order the drum pages list them. */
std::vector<DrumPresetRecipe> factoryDrumPresetRecipes();
