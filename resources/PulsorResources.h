#pragma once

#include <cstddef>

/** The compiled-in samples and images, generated at build time by resources/generator. */
namespace PulsorResources
{
/** Bytes and size of the named resource, or nullptr (and size 0) for an unknown name. Any thread. */
const char* getNamedResource (const char* name, int& sizeInBytes);

/** Number of resources and their names in table order. */
extern const int namedResourceListSize;
extern const char* const namedResourceList[];
} // namespace PulsorResources
