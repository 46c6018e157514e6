/*
 * Records when the watched component last got a vertical blank and, on Windows, flushes the
 * pending repaints of every visible desktop window from its own timer once blanks stop. The
 * attachment's callback only stamps the time. timerCallback compares that stamp with silenceMs to
 * switch between looking every 250 ms and painting every 16 ms.
 */
#include "editor/window/VBlankFallback.h"

namespace
{
constexpr int lookIntervalMs = (int) VBlankFallback::silenceMs;
constexpr int paintIntervalMs = 16;
} // namespace

VBlankFallback::VBlankFallback(juce::Component& watched)
    : attachment(&watched, [this] { lastBlankMs = juce::Time::getMillisecondCounter(); })
{
#if JUCE_WINDOWS
    lastBlankMs = juce::Time::getMillisecondCounter();
    startTimer(lookIntervalMs);
#endif
}

VBlankFallback::~VBlankFallback()
{
    stopTimer();
}

void VBlankFallback::timerCallback()
{
    // Unsigned subtraction gives the right elapsed time even when the millisecond counter wraps.
    const bool silent = juce::Time::getMillisecondCounter() - lastBlankMs >= silenceMs;
    if (silent != painting)
    {
        painting = silent;
        // The timer is restarted only when the mode changes, so a steady state keeps its interval.
        startTimer(painting ? paintIntervalMs : lookIntervalMs);
    }
    if (!painting)
        return;

    auto& desktop = juce::Desktop::getInstance();
    for (int i = desktop.getNumComponents(); --i >= 0;)
        if (auto* window = desktop.getComponent(i); window != nullptr && window->isVisible())
            if (auto* peer = window->getPeer())
                peer->performAnyPendingRepaintsNow();
}
