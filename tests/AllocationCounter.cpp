#include "tests/AllocationCounter.h"

#include <cerrno>
#include <cstddef>

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define VELLMOR_COUNT_ALLOCATIONS 0
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
#define VELLMOR_COUNT_ALLOCATIONS 0
#endif
#endif
#ifndef VELLMOR_COUNT_ALLOCATIONS
#define VELLMOR_COUNT_ALLOCATIONS 1
#endif

namespace
{
thread_local int countingDepth = 0;
thread_local int64_t allocationCount = 0;

inline void noteAllocation()
{
    if (countingDepth > 0)
        ++allocationCount;
}
} // namespace

ScopedAllocationCount::ScopedAllocationCount() : start(allocationCount) { ++countingDepth; }
ScopedAllocationCount::~ScopedAllocationCount() { --countingDepth; }
int64_t ScopedAllocationCount::allocations() const { return allocationCount - start; }
bool ScopedAllocationCount::isAvailable() { return VELLMOR_COUNT_ALLOCATIONS != 0; }

#if VELLMOR_COUNT_ALLOCATIONS
// The program's own malloc family, which every library of the process (libstdc++'s operator new
// and JUCE's heap blocks included) calls instead of the C library's; each forwards to glibc.
extern "C"
{
    void* __libc_malloc(size_t);
    void* __libc_calloc(size_t, size_t);
    void* __libc_realloc(void*, size_t);
    void* __libc_memalign(size_t, size_t);
    void __libc_free(void*);

    void* malloc(size_t size)
    {
        noteAllocation();
        return __libc_malloc(size);
    }
    void* calloc(size_t count, size_t size)
    {
        noteAllocation();
        return __libc_calloc(count, size);
    }
    void* realloc(void* p, size_t size)
    {
        noteAllocation();
        return __libc_realloc(p, size);
    }
    void* memalign(size_t alignment, size_t size)
    {
        noteAllocation();
        return __libc_memalign(alignment, size);
    }
    void* aligned_alloc(size_t alignment, size_t size)
    {
        noteAllocation();
        return __libc_memalign(alignment, size);
    }
    int posix_memalign(void** result, size_t alignment, size_t size)
    {
        noteAllocation();
        *result = __libc_memalign(alignment, size);
        return *result != nullptr ? 0 : ENOMEM;
    }
    void free(void* p) { __libc_free(p); }
}
#endif
