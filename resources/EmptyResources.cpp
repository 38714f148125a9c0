/*
 * Answers every resource lookup with nothing: a null pointer, zero size and an empty name list.
 */
#include "PulsorResources.h"

namespace PulsorResources
{
const char* getNamedResource (const char*, int& sizeInBytes)
{
    sizeInBytes = 0;
    return nullptr;
}

const int namedResourceListSize = 0;
const char* const namedResourceList[] = { nullptr };
} // namespace PulsorResources
