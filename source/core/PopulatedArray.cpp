/*
 * Allocates zeroed memory whose pages are already backed when the constructor returns. On Linux,
 * blocks of 64 KiB or more come from an anonymous mmap with MAP_POPULATE; all others come from
 * calloc followed by a memset. The mapped flag records which path was taken, so release() frees
 * with the matching call. Moves hand over all three fields and leave the source empty.
 */
#include "PopulatedArray.h"

#include <cstdlib>
#include <cstring>
#include <new>
#include <utility>

#if defined(__linux__)
 #include <sys/mman.h>
#endif

namespace
{
// Below this the heap serves the block; its pages are often mapped already.
constexpr size_t kMappedFrom = 64 * 1024;

#if defined(__linux__)
void* mapPopulated (size_t bytes) noexcept
{
    auto* p = mmap (nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_POPULATE, -1, 0);
    return p == MAP_FAILED ? nullptr : p;
}
#endif
} // namespace

PopulatedMemory::PopulatedMemory (size_t size) : bytes (size)
{
    if (bytes == 0)
        return;

#if defined(__linux__)
    // If the mapping fails, the block falls through to the heap path.
    if (bytes >= kMappedFrom && (data = mapPopulated (bytes)) != nullptr)
    {
        mapped = true;
        return;
    }
#endif

    data = std::calloc (1, bytes);

    // Only the heap path can throw, after any failed mapping has already fallen back to it.
    if (data == nullptr)
        throw std::bad_alloc();

    // calloc may hand over pages that are not mapped yet: touch them here.
    std::memset (data, 0, bytes);
}

PopulatedMemory::~PopulatedMemory()
{
    release();
}

PopulatedMemory::PopulatedMemory (PopulatedMemory&& other) noexcept
    : data (std::exchange (other.data, nullptr)),
      bytes (std::exchange (other.bytes, 0)),
      mapped (std::exchange (other.mapped, false))
{
}

PopulatedMemory& PopulatedMemory::operator= (PopulatedMemory&& other) noexcept
{
    // The guard keeps a self-move from releasing the memory it is about to keep.
    if (this != &other)
    {
        release();
        data = std::exchange (other.data, nullptr);
        bytes = std::exchange (other.bytes, 0);
        mapped = std::exchange (other.mapped, false);
    }

    return *this;
}

void PopulatedMemory::release() noexcept
{
#if defined(__linux__)
    // An empty or moved-from object has data null and mapped false, and free(nullptr) does
    // nothing.
    if (mapped)
        munmap (data, bytes);
    else
#endif
        std::free (data);

    data = nullptr;
    bytes = 0;
    mapped = false;
}
