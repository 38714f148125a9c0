#pragma once

#include <cstddef>
#include <type_traits>

/** Zeroed memory whose pages are all mapped when it is made.

    Fresh memory is mapped a page at a time, on first touch, and each of those faults costs
    microseconds. Clearing a large buffer at creation pays one fault per page; leaving it to the
    audio thread puts the faults there. Large blocks are instead mapped and zeroed by the kernel
    in one call, which is many times cheaper; small ones come from the heap and are touched here.
*/
class PopulatedMemory
{
public:
    PopulatedMemory() noexcept = default;
    explicit PopulatedMemory (size_t bytes);
    ~PopulatedMemory();

    PopulatedMemory (PopulatedMemory&& other) noexcept;
    PopulatedMemory& operator= (PopulatedMemory&& other) noexcept;
    PopulatedMemory (const PopulatedMemory&) = delete;
    PopulatedMemory& operator= (const PopulatedMemory&) = delete;

    void* get() const noexcept { return data; }
    size_t size() const noexcept { return bytes; }

private:
    void release() noexcept;

    void* data = nullptr;
    size_t bytes = 0;
    bool mapped = false;
};

/** A fixed number of zeroed values in PopulatedMemory. */
template <typename T>
class PopulatedArray
{
    static_assert (std::is_trivially_copyable_v<T> && std::is_trivially_destructible_v<T>,
                   "the values are zero bytes and are never destroyed");

public:
    PopulatedArray() noexcept = default;
    explicit PopulatedArray (size_t count) : memory (count * sizeof (T)) {}

    T* data() noexcept { return static_cast<T*> (memory.get()); }
    const T* data() const noexcept { return static_cast<const T*> (memory.get()); }
    size_t size() const noexcept { return memory.size() / sizeof (T); }

    T& operator[] (size_t i) noexcept { return data()[i]; }
    const T& operator[] (size_t i) const noexcept { return data()[i]; }

    T* begin() noexcept { return data(); }
    T* end() noexcept { return data() + size(); }
    const T* begin() const noexcept { return data(); }
    const T* end() const noexcept { return data() + size(); }

private:
    PopulatedMemory memory;
};
