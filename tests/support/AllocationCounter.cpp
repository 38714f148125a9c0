/*
 * Replaces every global operator new and delete and, on glibc without a sanitizer, malloc and its
 * relatives, so each allocation passes a counting hook before reaching the real allocator.
 * Counting depends on a thread-local depth that Scope raises and lowers, and a second thread-local
 * flag stops the hook counting its own allocations. The counts are process-wide atomics, and the
 * first counted allocation after a reset records its backtrace once. A test resets, opens a Scope
 * around the code under test, closes it, and then reads the counts and the symbolised stack.
 */
#include "AllocationCounter.h"

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cxxabi.h>
#include <execinfo.h>
#include <new>

#if defined(__has_feature)
    #if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer) || __has_feature(memory_sanitizer)
        // Clang reports sanitizers through __has_feature, and GCC through the __SANITIZE_* macros
        // below.
        #define PULSOR_SANITIZED_HEAP 1
    #endif
#endif

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    #define PULSOR_SANITIZED_HEAP 1
#endif

#if defined(__GLIBC__) && ! defined(PULSOR_SANITIZED_HEAP)
    // The C functions are replaced only on glibc and only when no sanitizer already owns malloc.
    #define PULSOR_COUNT_C_ALLOCATIONS 1
#else
    #define PULSOR_COUNT_C_ALLOCATIONS 0
#endif

#if PULSOR_COUNT_C_ALLOCATIONS
// glibc's own allocator under its internal names: the replacements below count and forward.
extern "C"
{
    // Forwarding to these internal entry points reaches glibc's allocator without calling back
    // into the replacements below.
    void* __libc_malloc (size_t);
    void* __libc_calloc (size_t, size_t);
    void* __libc_realloc (void*, size_t);
    void* __libc_memalign (size_t, size_t);
    void __libc_free (void*);
}
#endif

namespace
{
constexpr int kMaxFrames = 48;

// Plain thread-locals with constant initialisation: safe to touch inside malloc.
thread_local int countingDepth = 0;
thread_local bool insideHook = false;

std::atomic<size_t> allocationCount { 0 };
std::atomic<size_t> deallocationCount { 0 };
std::atomic<bool> stackTaken { false };
void* firstStack[kMaxFrames];
std::atomic<int> firstStackSize { 0 };

bool counting() noexcept
{
    return countingDepth > 0 && ! insideHook;
}

void noteAllocation() noexcept
{
    if (! counting())
        return;

    insideHook = true; // backtrace() may allocate the first time it runs

    allocationCount.fetch_add (1, std::memory_order_relaxed);

    // Only the thread that wins the exchange writes firstStack, so the stack stays that of the
    // first allocation until reset.
    if (! stackTaken.exchange (true))
        firstStackSize.store (backtrace (firstStack, kMaxFrames));

    insideHook = false;
}

void noteDeallocation (void* p) noexcept
{
    // Freeing null is not counted, since nothing is released.
    if (p != nullptr && counting())
        deallocationCount.fetch_add (1, std::memory_order_relaxed);
}

void* rawAllocate (size_t size) noexcept
{
#if PULSOR_COUNT_C_ALLOCATIONS
    // A zero size is raised to 1, so operator new(0) still returns a distinct, non-null pointer.
    return __libc_malloc (size == 0 ? 1 : size);
#else
    return std::malloc (size == 0 ? 1 : size);
#endif
}

void* rawAllocateAligned (size_t size, size_t alignment) noexcept
{
    // Alignments below pointer size are raised to it, because posix_memalign rejects them.
    if (alignment < sizeof (void*))
        alignment = sizeof (void*);

#if PULSOR_COUNT_C_ALLOCATIONS
    return __libc_memalign (alignment, size == 0 ? 1 : size);
#else
    void* p = nullptr;
    return posix_memalign (&p, alignment, size == 0 ? 1 : size) == 0 ? p : nullptr;
#endif
}

void rawFree (void* p) noexcept
{
#if PULSOR_COUNT_C_ALLOCATIONS
    __libc_free (p);
#else
    std::free (p);
#endif
}

void* allocateOrThrow (size_t size)
{
    // The allocation is noted once before the loop, so retries after the new-handler are not
    // counted again.
    noteAllocation();

    for (;;)
    {
        if (auto* p = rawAllocate (size))
            return p;

        // This is the standard new loop: while a handler is installed, call it and retry; without
        // one, throw std::bad_alloc.
        if (auto handler = std::get_new_handler())
            handler();
        else
            throw std::bad_alloc();
    }
}

void* allocateAlignedOrThrow (size_t size, std::align_val_t alignment)
{
    noteAllocation();

    for (;;)
    {
        if (auto* p = rawAllocateAligned (size, static_cast<size_t> (alignment)))
            return p;

        if (auto handler = std::get_new_handler())
            handler();
        else
            throw std::bad_alloc();
    }
}

void release (void* p) noexcept
{
    noteDeallocation (p);
    rawFree (p);
}
} // namespace

//==============================================================================
void* operator new (size_t size) { return allocateOrThrow (size); }
void* operator new[] (size_t size) { return allocateOrThrow (size); }
void* operator new (size_t size, std::align_val_t a) { return allocateAlignedOrThrow (size, a); }
void* operator new[] (size_t size, std::align_val_t a) { return allocateAlignedOrThrow (size, a); }

// The nothrow forms run no new-handler loop; they return null on failure.
void* operator new (size_t size, const std::nothrow_t&) noexcept
{
    noteAllocation();
    return rawAllocate (size);
}

void* operator new[] (size_t size, const std::nothrow_t&) noexcept
{
    noteAllocation();
    return rawAllocate (size);
}

void* operator new (size_t size, std::align_val_t a, const std::nothrow_t&) noexcept
{
    noteAllocation();
    return rawAllocateAligned (size, static_cast<size_t> (a));
}

void* operator new[] (size_t size, std::align_val_t a, const std::nothrow_t&) noexcept
{
    noteAllocation();
    return rawAllocateAligned (size, static_cast<size_t> (a));
}

// Every delete form goes through release; the size and alignment arguments are ignored, because
// the underlying free accepts any block from these allocators.
void operator delete (void* p) noexcept { release (p); }
void operator delete[] (void* p) noexcept { release (p); }
void operator delete (void* p, size_t) noexcept { release (p); }
void operator delete[] (void* p, size_t) noexcept { release (p); }
void operator delete (void* p, const std::nothrow_t&) noexcept { release (p); }
void operator delete[] (void* p, const std::nothrow_t&) noexcept { release (p); }
void operator delete (void* p, std::align_val_t) noexcept { release (p); }
void operator delete[] (void* p, std::align_val_t) noexcept { release (p); }
void operator delete (void* p, size_t, std::align_val_t) noexcept { release (p); }
void operator delete[] (void* p, size_t, std::align_val_t) noexcept { release (p); }
void operator delete (void* p, std::align_val_t, const std::nothrow_t&) noexcept { release (p); }
void operator delete[] (void* p, std::align_val_t, const std::nothrow_t&) noexcept { release (p); }

//==============================================================================
#if PULSOR_COUNT_C_ALLOCATIONS
extern "C"
{
    void* malloc (size_t size) noexcept
    {
        noteAllocation();
        // Unlike rawAllocate, this passes the size through unchanged, so malloc(0) behaves as
        // glibc defines.
        return __libc_malloc (size);
    }

    void* calloc (size_t count, size_t size) noexcept
    {
        noteAllocation();
        return __libc_calloc (count, size);
    }

    void* realloc (void* p, size_t size) noexcept
    {
        noteAllocation();
        // A reallocation counts as one allocation, whatever the old pointer.
        return __libc_realloc (p, size);
    }

    void free (void* p) noexcept
    {
        noteDeallocation (p);
        __libc_free (p);
    }

    void* memalign (size_t alignment, size_t size) noexcept
    {
        noteAllocation();
        return __libc_memalign (alignment, size);
    }

    void* aligned_alloc (size_t alignment, size_t size) noexcept
    {
        noteAllocation();
        // aligned_alloc uses the same glibc routine as memalign.
        return __libc_memalign (alignment, size);
    }

    int posix_memalign (void** result, size_t alignment, size_t size) noexcept
    {
        // The alignment must be a power of two of at least pointer size, which also makes it a
        // multiple of that size. A bad alignment is rejected before counting, so it adds nothing
        // to the count.
        if (alignment < sizeof (void*) || (alignment & (alignment - 1)) != 0)
            return EINVAL;

        noteAllocation();

        if (auto* p = __libc_memalign (alignment, size))
        {
            *result = p;
            return 0;
        }

        // On failure *result is left untouched, as the error code alone reports it.
        return ENOMEM;
    }
}
#endif

//==============================================================================
namespace AllocationCounter
{
// Each Scope adds one to the thread's depth, so nested scopes keep counting until the outermost
// one ends.
Scope::Scope() noexcept { ++countingDepth; }
Scope::~Scope() noexcept { --countingDepth; }

size_t allocations() noexcept { return allocationCount.load(); }
size_t deallocations() noexcept { return deallocationCount.load(); }
bool countsCAllocations() noexcept { return PULSOR_COUNT_C_ALLOCATIONS != 0; }

void reset() noexcept
{
    allocationCount = 0;
    deallocationCount = 0;
    firstStackSize = 0;
    // stackTaken is cleared last, after the size, so the next counted allocation records a fresh
    // stack.
    stackTaken = false;
}

std::string firstAllocationStack()
{
    const auto frames = firstStackSize.load();

    if (frames <= 0)
        return {};

    std::string text;
    // backtrace_symbols returns one malloc'd block holding every string, freed with a single free
    // below. A null result makes each frame print as "?".
    char** symbols = backtrace_symbols (firstStack, frames);

    for (int i = 0; i < frames; ++i)
    {
        std::string line = symbols != nullptr ? symbols[i] : "?";

        // "binary(mangled+0x12) [0x...]": demangle the name where there is one.
        const auto open = line.find ('(');
        // If there is no '(', the search starts at npos and finds nothing, so the line is kept as
        // it is.
        const auto plus = line.find ('+', open);

        // For example, "app(_ZN3foo3barEv+0x12) [0x4005]" gives the name "_ZN3foo3barEv" and
        // becomes "app(foo::bar()+0x12) [0x4005]". An empty name, "(+0x12)", is skipped by the
        // last test here.
        if (open != std::string::npos && plus != std::string::npos && plus > open + 1)
        {
            int status = 0;
            const auto mangled = line.substr (open + 1, plus - open - 1);

            // __cxa_demangle returns a malloc'd string and sets status to 0 only on success;
            // otherwise the mangled name stays.
            if (char* demangled = abi::__cxa_demangle (mangled.c_str(), nullptr, nullptr, &status); status == 0 && demangled != nullptr)
            {
                line = line.substr (0, open + 1) + demangled + line.substr (plus);
                std::free (demangled);
            }
        }

        text += "    " + line + "\n";
    }

    std::free (symbols);
    return text;
}
} // namespace AllocationCounter
