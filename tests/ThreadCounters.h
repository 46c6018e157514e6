#pragma once

#include <cstdint>

// Counts what the current thread does while a ScopedThreadCounts is alive, of the things an audio
// thread must never do: heap allocations, heap frees and lock waits (a blocking mutex lock, or a
// yield while spinning for a lock); and the folders it opens for reading. The test program replaces
// the C library's functions for this, which sanitizer builds cannot do: there nothing is counted.
class ScopedThreadCounts
{
public:
    ScopedThreadCounts();
    ~ScopedThreadCounts();
    ScopedThreadCounts(const ScopedThreadCounts&) = delete;
    ScopedThreadCounts& operator=(const ScopedThreadCounts&) = delete;

    int64_t allocations() const;
    int64_t frees() const;
    int64_t lockWaits() const;
    int64_t folderReads() const;

    // Allocations and frees.
    static bool countsHeap();
    // Lock waits and folder reads: Linux only, where every library's calls reach the program's own
    // functions; on Windows the system's locks and folder searches live in DLLs of their own.
    static bool countsLocksAndFolders();

    enum Kind
    {
        allocation,
        release,
        lockWait,
        folderRead,
        numKinds
    };

private:
    int64_t start[numKinds];
};
