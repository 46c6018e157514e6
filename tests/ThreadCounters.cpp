#include "tests/ThreadCounters.h"

#include <cerrno>
#include <cstddef>

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define VELLMOR_COUNT_CALLS 0
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
#define VELLMOR_COUNT_CALLS 0
#endif
#endif
#ifndef VELLMOR_COUNT_CALLS
#define VELLMOR_COUNT_CALLS 1
#endif

#if defined(_WIN32)
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>

namespace
{
// MinGW's thread_local variables are allocated on first use, through malloc, which would come back
// here: the counter keeps its per-thread numbers in Windows' own thread slots instead, made when
// the first count starts (before that nothing is counted).
DWORD depthSlot = TLS_OUT_OF_INDEXES;
DWORD countSlots[ScopedThreadCounts::numKinds] = {TLS_OUT_OF_INDEXES, TLS_OUT_OF_INDEXES, TLS_OUT_OF_INDEXES,
                                                  TLS_OUT_OF_INDEXES};

void makeSlots()
{
    static const bool made = []
    {
        for (auto& slot : countSlots)
            slot = TlsAlloc();
        depthSlot = TlsAlloc();
        return true;
    }();
    (void) made;
}

int64_t read(DWORD slot)
{
    return (int64_t) (intptr_t) TlsGetValue(slot);
}
void write(DWORD slot, int64_t value)
{
    TlsSetValue(slot, (void*) (intptr_t) value);
}
int64_t countOf(int kind)
{
    return read(countSlots[kind]);
}

inline void note(int kind)
{
    if (depthSlot != TLS_OUT_OF_INDEXES && read(depthSlot) > 0)
        write(countSlots[kind], read(countSlots[kind]) + 1);
}
void enterCounting()
{
    makeSlots();
    write(depthSlot, read(depthSlot) + 1);
}
void leaveCounting()
{
    write(depthSlot, read(depthSlot) - 1);
}
} // namespace
#else
namespace
{
thread_local int countingDepth = 0;
thread_local int64_t counts[ScopedThreadCounts::numKinds] = {};

int64_t countOf(int kind)
{
    return counts[kind];
}
[[maybe_unused]] inline void note(int kind)
{
    if (countingDepth > 0)
        ++counts[kind];
}
void enterCounting()
{
    ++countingDepth;
}
void leaveCounting()
{
    --countingDepth;
}
} // namespace
#endif

ScopedThreadCounts::ScopedThreadCounts()
{
    enterCounting();
    for (int kind = 0; kind < numKinds; ++kind)
        start[kind] = countOf(kind);
}
ScopedThreadCounts::~ScopedThreadCounts()
{
    leaveCounting();
}
int64_t ScopedThreadCounts::allocations() const
{
    return countOf(allocation) - start[allocation];
}
int64_t ScopedThreadCounts::frees() const
{
    return countOf(release) - start[release];
}
int64_t ScopedThreadCounts::lockWaits() const
{
    return countOf(lockWait) - start[lockWait];
}
int64_t ScopedThreadCounts::folderReads() const
{
    return countOf(folderRead) - start[folderRead];
}
bool ScopedThreadCounts::countsHeap()
{
    return VELLMOR_COUNT_CALLS != 0;
}

#if VELLMOR_COUNT_CALLS && defined(_WIN32)
bool ScopedThreadCounts::countsLocksAndFolders()
{
    return false;
}

// On Windows the C library is a DLL whose malloc cannot be replaced; the test program is linked
// with --wrap for the malloc family instead (tests/CMakeLists.txt), so that every call from the
// statically linked code (libstdc++'s operator new and JUCE's heap blocks included) comes here.
extern "C"
{
    void* __real_malloc(size_t);
    void* __real_calloc(size_t, size_t);
    void* __real_realloc(void*, size_t);
    void __real_free(void*);

    void* __wrap_malloc(size_t size)
    {
        note(ScopedThreadCounts::allocation);
        return __real_malloc(size);
    }
    void* __wrap_calloc(size_t count, size_t size)
    {
        note(ScopedThreadCounts::allocation);
        return __real_calloc(count, size);
    }
    void* __wrap_realloc(void* p, size_t size)
    {
        note(ScopedThreadCounts::allocation);
        return __real_realloc(p, size);
    }
    void __wrap_free(void* p)
    {
        if (p != nullptr)
            note(ScopedThreadCounts::release);
        __real_free(p);
    }
}
#elif VELLMOR_COUNT_CALLS
#include <dirent.h>
#include <dlfcn.h>
#include <pthread.h>
#include <sched.h>

#include <atomic>

bool ScopedThreadCounts::countsLocksAndFolders()
{
    return true;
}

namespace
{
// The C library's own function of that name, found once on first use.
template <typename Function> Function next(std::atomic<Function>& cached, const char* name)
{
    auto function = cached.load(std::memory_order_acquire);
    if (function == nullptr)
    {
        function = reinterpret_cast<Function>(dlsym(RTLD_NEXT, name));
        cached.store(function, std::memory_order_release);
    }
    return function;
}

std::atomic<int (*)(pthread_mutex_t*)> mutexLock{nullptr};
std::atomic<int (*)()> yield{nullptr};
std::atomic<DIR* (*) (const char*)> openFolder{nullptr};
} // namespace

// The program's own malloc family, which every library of the process (libstdc++'s operator new
// and JUCE's heap blocks included) calls instead of the C library's; each forwards to glibc. The
// same for the lock, yield and folder functions.
extern "C"
{
    void* __libc_malloc(size_t);
    void* __libc_calloc(size_t, size_t);
    void* __libc_realloc(void*, size_t);
    void* __libc_memalign(size_t, size_t);
    void __libc_free(void*);

    void* malloc(size_t size)
    {
        note(ScopedThreadCounts::allocation);
        return __libc_malloc(size);
    }
    void* calloc(size_t count, size_t size)
    {
        note(ScopedThreadCounts::allocation);
        return __libc_calloc(count, size);
    }
    void* realloc(void* p, size_t size)
    {
        note(ScopedThreadCounts::allocation);
        return __libc_realloc(p, size);
    }
    void* memalign(size_t alignment, size_t size)
    {
        note(ScopedThreadCounts::allocation);
        return __libc_memalign(alignment, size);
    }
    void* aligned_alloc(size_t alignment, size_t size)
    {
        note(ScopedThreadCounts::allocation);
        return __libc_memalign(alignment, size);
    }
    int posix_memalign(void** result, size_t alignment, size_t size)
    {
        note(ScopedThreadCounts::allocation);
        *result = __libc_memalign(alignment, size);
        return *result != nullptr ? 0 : ENOMEM;
    }
    void free(void* p)
    {
        if (p != nullptr)
            note(ScopedThreadCounts::release);
        __libc_free(p);
    }

    // std::mutex, the framework's CriticalSection and libstdc++'s locks for atomic shared pointers.
    int pthread_mutex_lock(pthread_mutex_t* mutex)
    {
        note(ScopedThreadCounts::lockWait);
        return next(mutexLock, "pthread_mutex_lock")(mutex);
    }
    // The framework's SpinLock yields while it waits.
    int sched_yield()
    {
        note(ScopedThreadCounts::lockWait);
        return next(yield, "sched_yield")();
    }
    // Every folder walk of the framework and of std::filesystem.
    DIR* opendir(const char* name)
    {
        note(ScopedThreadCounts::folderRead);
        return next(openFolder, "opendir")(name);
    }
}
#else
bool ScopedThreadCounts::countsLocksAndFolders()
{
    return false;
}
#endif
