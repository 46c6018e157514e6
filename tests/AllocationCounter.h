#pragma once

#include <cstdint>

// Counts the heap allocations the current thread makes while a ScopedAllocationCount is alive.
// The test program replaces malloc and its relatives for this, which sanitizer builds cannot do:
// there `isAvailable` is false and nothing is counted.
class ScopedAllocationCount
{
public:
    ScopedAllocationCount();
    ~ScopedAllocationCount();
    int64_t allocations() const;

    static bool isAvailable();

private:
    int64_t start;
};
