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

#if defined(_WIN32)
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>

namespace
{
// MinGW's thread_local variables are allocated on first use, through malloc, which would come back
// here: the counter keeps its two per-thread numbers in Windows' own thread slots instead, made
// when the first count starts (before that nothing is counted).
DWORD depthSlot = TLS_OUT_OF_INDEXES;
DWORD countSlot = TLS_OUT_OF_INDEXES;

void makeSlots()
{
    static const bool made = []
    {
        countSlot = TlsAlloc();
        depthSlot = TlsAlloc();
        return true;
    }();
    (void) made;
}

int64_t read(DWORD slot) { return (int64_t) (intptr_t) TlsGetValue(slot); }
void write(DWORD slot, int64_t value) { TlsSetValue(slot, (void*) (intptr_t) value); }

inline void noteAllocation()
{
    if (depthSlot != TLS_OUT_OF_INDEXES && read(depthSlot) > 0)
        write(countSlot, read(countSlot) + 1);
}
} // namespace

ScopedAllocationCount::ScopedAllocationCount()
{
    makeSlots();
    start = read(countSlot);
    write(depthSlot, read(depthSlot) + 1);
}
ScopedAllocationCount::~ScopedAllocationCount() { write(depthSlot, read(depthSlot) - 1); }
int64_t ScopedAllocationCount::allocations() const { return read(countSlot) - start; }
#else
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
#endif
bool ScopedAllocationCount::isAvailable() { return VELLMOR_COUNT_ALLOCATIONS != 0; }

#if VELLMOR_COUNT_ALLOCATIONS && defined(_WIN32)
// On Windows the C library is a DLL whose malloc cannot be replaced; the test program is linked
// with --wrap for the malloc family instead (tests/CMakeLists.txt), so that every call from the
// statically linked code (libstdc++'s operator new and JUCE's heap blocks included) comes here.
extern "C"
{
    void* __real_malloc(size_t);
    void* __real_calloc(size_t, size_t);
    void* __real_realloc(void*, size_t);

    void* __wrap_malloc(size_t size)
    {
        noteAllocation();
        return __real_malloc(size);
    }
    void* __wrap_calloc(size_t count, size_t size)
    {
        noteAllocation();
        return __real_calloc(count, size);
    }
    void* __wrap_realloc(void* p, size_t size)
    {
        noteAllocation();
        return __real_realloc(p, size);
    }
}
#elif VELLMOR_COUNT_ALLOCATIONS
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
