#pragma once

#include "engine/dsp/ClickSample.h"
#include "engine/dsp/Envelope.h"
#include "engine/dsp/Parameters.h"
#include "engine/dsp/SynthEngine.h"

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_events/juce_events.h>

#include <functional>
#include <memory>
#include <mutex>
#include <optional>

class TamberloProcessor;

// Renders the window's preview of the kick on a thread of its own, so that the message thread never
// waits for a render: a long kick at a high rate takes tens of milliseconds, more than a drag step
// may. The window asks for the kick as it stands and hears back on the message thread when a
// preview is ready. A request made while a render runs waits for it and replaces any older waiting
// request, so a drag that changes the kick on every step still sees a preview after every render.
class PreviewRenderer : private juce::Thread, private juce::AsyncUpdater
{
public:
    // Everything the render depends on, taken on the message thread.
    struct Request
    {
        ParameterSnapshot params;
        std::shared_ptr<const EnvelopeSet> envelopes;
        ClickSamplePtr click;
        double sampleRate = 44100.0;
    };

    struct Preview
    {
        juce::AudioBuffer<float> buffer; // from the note-on, the kick length plus 50 ms
        float lengthSeconds = 0.0f;      // the kick length that normalised time 1 stands for
        double sampleRate = 44100.0;
    };

    // onReady runs on the message thread after a preview was finished; takeFinished gives it.
    explicit PreviewRenderer(std::function<void()> onReady);
    // Waits for a render under way.
    ~PreviewRenderer() override;

    // The kick as the processor plays it now, at velocity 1: what its offline render would render.
    static Request requestFor(const TamberloProcessor& processor);
    void request(Request kick);
    // The newest preview finished since the last call, if any.
    std::optional<Preview> takeFinished();

    // Until no request waits or renders, at most the given time; true when idle.
    bool waitUntilIdle(int timeoutMilliseconds);

private:
    void run() override;
    void handleAsyncUpdate() override;

    std::function<void()> onReady;
    std::mutex slots;
    std::optional<Request> waiting;
    std::optional<Preview> finished;
    juce::WaitableEvent idle{true};

    // The render thread's own: the processor's engines belong to the audio thread and to renders
    // made on the message thread.
    SynthEngine engine;
    double engineRate = 0.0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(PreviewRenderer)
};
