#pragma once

/** The factory kits: state documents made at build time by resources/kits from the recipes
    there. Only the layers above the processor link them. */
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
} // namespace FactoryKitData
