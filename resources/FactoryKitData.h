#pragma once

/** The factory kits and drum presets: state documents made at build time by resources/kits from
    the recipes there. Only the layers above the processor link them. */
namespace FactoryKitData
{
struct Kit
{
    const char* name;
    const char* data; // the document's UTF-8 bytes
    int size;
};

extern const int numKits;
extern const Kit kits[];

/** The factory drum presets: one slot's sound each, as PluginState::writeSlot writes it. */
struct DrumPreset
{
    const char* name;
    int type; // the drum type
    const char* data;
    int size;
};

extern const int numDrumPresets;
extern const DrumPreset drumPresets[];
} // namespace FactoryKitData
