#pragma once

#include <cstddef>
#include <string>

/**
    Counts heap allocations made by threads that asked for it, to prove that real-time code
    does not allocate.

    The test binary replaces the global operator new and delete (every form) and, where the C
    library allows it, malloc, calloc, realloc and the aligned allocators (JUCE's HeapBlock uses
    those). An allocation is counted only on a thread inside a Scope, so the test's own set-up,
    other threads and the message thread are never counted. The first counted allocation keeps
    its call stack, to say where it came from.

    Under a sanitizer the C allocation functions are left to the sanitizer and only operator
    new and delete are counted. Valgrind replaces every allocation function itself, so under
    valgrind nothing is counted (the counter's own test then fails and says so).
*/
namespace AllocationCounter
{
/** Counts the current thread's allocations while it lives. Scopes may nest. */
class Scope
{
public:
    Scope() noexcept;
    ~Scope() noexcept;

    Scope (const Scope&) = delete;
    Scope& operator= (const Scope&) = delete;
};

/** Allocations (and reallocations) counted since the last reset, on all threads. */
size_t allocations() noexcept;

/** Deallocations counted since the last reset, on all threads. */
size_t deallocations() noexcept;

/** True when malloc and its relatives are counted as well as operator new. */
bool countsCAllocations() noexcept;

/** Clears the counts and the recorded stack. */
void reset() noexcept;

/** The call stack of the first counted allocation since the last reset, one frame a line
    (symbolised where the binary allows), or an empty string. Call outside a Scope. */
std::string firstAllocationStack();
} // namespace AllocationCounter
