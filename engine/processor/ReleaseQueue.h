#pragma once

#include <juce_core/juce_core.h>

#include <array>
#include <atomic>
#include <memory>

// What the audio thread lets go of (a replaced curve set or click sample, up to several MB), kept
// until a thread that may free memory empties the queue. The audio thread alone pushes, without
// waiting, allocating or freeing; any other thread empties it.
class ReleaseQueue
{
public:
    static constexpr int capacity = 32;

    ReleaseQueue() = default;
    ~ReleaseQueue();

    // Audio thread: whether push can take one more object now. Only emptying changes a false.
    bool hasRoom() const noexcept;
    // Audio thread, after hasRoom said yes: keeps the object (an empty pointer takes no slot).
    void push(std::shared_ptr<const void> object) noexcept;

    // Any thread but the audio thread: frees everything pushed so far.
    void releaseAll();

    // Objects pushed and not yet released.
    int size() const noexcept;

private:
    std::array<std::shared_ptr<const void>, capacity> slots;
    // Counts of pushed and of released objects; a slot is index modulo capacity.
    std::atomic<uint32_t> pushed{0}, released{0};
    // Two threads that empty the queue at once take turns; the audio thread never takes it.
    juce::CriticalSection emptying;

    JUCE_DECLARE_NON_COPYABLE(ReleaseQueue)
};
