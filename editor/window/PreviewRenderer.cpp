#include "editor/window/PreviewRenderer.h"

#include "engine/processor/TamberloProcessor.h"

#if JUCE_LINUX
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>
#endif

PreviewRenderer::PreviewRenderer(std::function<void()> readyCallback)
    : juce::Thread("Vellmor preview"), onReady(std::move(readyCallback))
{
    // Below the message thread: on a machine with one core a render yields to the window.
    startThread(juce::Thread::Priority::low);
}

PreviewRenderer::~PreviewRenderer()
{
    cancelPendingUpdate();
    signalThreadShouldExit();
    notify();
    stopThread(-1);
}

PreviewRenderer::Request PreviewRenderer::requestFor(const TamberloProcessor& processor)
{
    return {processor.readParameters(), processor.getEnvelopes(), processor.getCurrentClick(),
            processor.getPreparedSampleRate()};
}

void PreviewRenderer::request(Request kick)
{
    {
        const std::lock_guard<std::mutex> lock(slots);
        waiting = std::move(kick);
        idle.reset();
    }
    notify();
}

std::optional<PreviewRenderer::Preview> PreviewRenderer::takeFinished()
{
    std::optional<Preview> taken;
    {
        const std::lock_guard<std::mutex> lock(slots);
        taken.swap(finished);
    }
    return taken;
}

bool PreviewRenderer::waitUntilIdle(int timeoutMilliseconds)
{
    return idle.wait(timeoutMilliseconds);
}

void PreviewRenderer::run()
{
#if JUCE_LINUX
    // The framework's low priority changes nothing for ordinary threads here; a higher nice value
    // gives the window the processor first when the two share one core.
    setpriority(PRIO_PROCESS, (id_t) syscall(SYS_gettid), 10);
#endif
    while (!threadShouldExit())
    {
        std::optional<Request> kick;
        {
            const std::lock_guard<std::mutex> lock(slots);
            kick.swap(waiting);
            if (!kick)
                idle.signal();
        }
        if (!kick)
        {
            wait(-1);
            continue;
        }

        // The same engine code, rate and block size as the processor's offline render, so the
        // preview is the kick that plays.
        if (engineRate != kick->sampleRate)
        {
            engine.prepare(kick->sampleRate, TamberloProcessor::offlineBlockSize);
            engineRate = kick->sampleRate;
        }
        engine.setClickSample(std::move(kick->click));
        Preview preview;
        engine.renderNote(preview.buffer, 1.0f, kick->params, *kick->envelopes);
        preview.lengthSeconds = kick->params.length * 0.001f;
        preview.sampleRate = kick->sampleRate;
        // The curves may be the last reference: freed here, not on the message thread.
        kick.reset();

        {
            const std::lock_guard<std::mutex> lock(slots);
            finished = std::move(preview);
        }
        triggerAsyncUpdate();
    }
}

void PreviewRenderer::handleAsyncUpdate()
{
    if (onReady)
        onReady();
}
