// The resource table while the generated samples are not part of the tree: no resources.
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
