/*
 * A single-producer ring of shared pointers. push fills slot pushed % capacity and then publishes
 * the new count. releaseAll resets each slot from released up to the count it read, and advances
 * released after each reset. The slot push writes to is therefore always already empty.
 */
#include "engine/processor/ReleaseQueue.h"

ReleaseQueue::~ReleaseQueue()
{
    releaseAll();
}

bool ReleaseQueue::hasRoom() const noexcept
{
    return size() < capacity;
}

void ReleaseQueue::push(std::shared_ptr<const void> object) noexcept
{
    if (object == nullptr)
        return;
    const auto index = pushed.load(std::memory_order_relaxed);
    jassert(index - released.load(std::memory_order_acquire) < (uint32_t) capacity);
    // The slot is empty: the emptying thread cleared it before counting it released.
    slots[index % capacity] = std::move(object);
    pushed.store(index + 1, std::memory_order_release);
}

void ReleaseQueue::releaseAll()
{
    const juce::ScopedLock lock(emptying);
    const auto end = pushed.load(std::memory_order_acquire);
    for (auto index = released.load(std::memory_order_relaxed); index != end; ++index)
    {
        slots[index % capacity].reset();
        released.store(index + 1, std::memory_order_release);
    }
}

int ReleaseQueue::size() const noexcept
{
    // Unsigned subtraction survives counter wraparound: pushed 2 after wrapping minus released
    // 4294967295 gives 3.
    return (int) (pushed.load(std::memory_order_acquire) - released.load(std::memory_order_acquire));
}
