#include "engine/processor/TamberloProcessor.h"

#include "engine/files/ClickLibrary.h"

#include <cmath>
#include <utility>

namespace
{
const char* const listenedParameters[] = { ParamIDs::length, ParamIDs::pitchOffset, ParamIDs::oscHarm,
                                           ParamIDs::distMix };

constexpr float peakTolerance = 0.0001f;
constexpr float lengthTolerance = 0.01f;
constexpr float minRescaledTime = 0.0005f;

// How often what the audio thread let go of is freed while nothing new is published.
constexpr int releaseIntervalMs = 250;
} // namespace

TamberloProcessor::TamberloProcessor()
    : AudioProcessor(BusesProperties().withOutput("Output", juce::AudioChannelSet::stereo(), true)),
      parameters(*this, nullptr, "TamberloState", createParameterLayout()),
      currentEnvelopes(std::make_shared<const EnvelopeSet>())
{
    formatManager.registerBasicFormats();
    offlineEngine.prepare(44100.0, offlineBlockSize);

    for (auto* id : listenedParameters)
        parameters.addParameterListener(id, this);

    lastLengthMs = readParameters().length;

    builtInClick = generateBuiltInClick();
    clickName = "Built-in click";
    publishClick(builtInClick);

    getClicksFolder(); // creates the user preset folder, bringing a legacy one over, and its Clicks folder
    loadDefaultPreset();
    startTimer(releaseIntervalMs);
}

TamberloProcessor::~TamberloProcessor()
{
    stopTimer();
    for (auto* id : listenedParameters)
        parameters.removeParameterListener(id, this);
    cancelPendingUpdate();
}

void TamberloProcessor::prepareToPlay(double sampleRate, int maximumExpectedSamplesPerBlock)
{
    const bool rateMoved = std::abs(preparedSampleRate.load() - sampleRate) > 0.5;
    preparedSampleRate.store(sampleRate);

    liveEngine.prepare(sampleRate, maximumExpectedSamplesPerBlock);

    // Phase-lock segments are exact only for the rate they were derived at. The copy is taken
    // inside publishLock so that a set the message thread publishes meanwhile is not replaced by
    // the older one.
    if (rateMoved)
    {
        const juce::ScopedLock publishing(publishLock);
        setEnvelopes(*getEnvelopes());
    }

    {
        const juce::ScopedLock lock(offlineEngineLock);
        offlineEngine.prepare(sampleRate, offlineBlockSize);
    }

    setLatencySamples(liveEngine.getDeclickLength());
}

void TamberloProcessor::processBlock(juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midiMessages)
{
    juce::ScopedNoDenormals noDenormals;
    buffer.clear();

    const juce::MidiBuffer* previewNotes = nullptr;
    if (previewMidiLock.tryEnter())
    {
        if (!previewMidiQueue.isEmpty())
        {
            previewNotesForBlock.swapWith(previewMidiQueue);
            previewNotes = &previewNotesForBlock;
        }
        previewMidiLock.exit();
    }

    takePublishedCurvesAndClick();
    if (audioEnvelopes != nullptr)
        renderLiveBlock(buffer, midiMessages, previewNotes);

    previewNotesForBlock.clear();
}

void TamberloProcessor::takePublishedCurvesAndClick()
{
    // The publisher may have dropped its own reference already: what is let go of here can be the
    // last holder, so it is queued rather than dropped.
    if (envelopeLock.tryEnter())
    {
        if (audioEnvelopes != currentEnvelopes && audioReleases.hasRoom())
            audioReleases.push(std::exchange(audioEnvelopes, currentEnvelopes));
        envelopeLock.exit();
    }

    if (clickLock.tryEnter())
    {
        if (liveEngine.getClickSample() != clickSample.get() && audioReleases.hasRoom())
            audioReleases.push(liveEngine.swapClickSample(clickSample));
        clickLock.exit();
    }
}

void TamberloProcessor::timerCallback()
{
    audioReleases.releaseAll();
}

ClickSamplePtr TamberloProcessor::getCurrentClick() const
{
    const juce::SpinLock::ScopedLockType lock(clickLock);
    return clickSample;
}

void TamberloProcessor::publishClick(ClickSamplePtr click)
{
    // Emptied here too, so that the queue keeps room where no message loop runs the timer.
    audioReleases.releaseAll();
    {
        const juce::SpinLock::ScopedLockType lock(clickLock);
        std::swap(clickSample, click);
    }
    // The previous click is released here, outside the spin lock, unless the audio thread holds it.
}

void TamberloProcessor::renderLiveBlock(juce::AudioBuffer<float>& buffer, const juce::MidiBuffer& midi,
                                        const juce::MidiBuffer* previewNotes)
{
    const auto params = readParameters();
    const int total = buffer.getNumSamples();
    const int piece = liveEngine.getMaxBlockSize();
    if (piece <= 0)
        return; // not prepared: silence

    // A host may deliver more samples than it announced; those blocks are rendered in pieces
    // that fit the engine's buffers. An empty block is one empty piece, so its notes still start.
    int start = 0;
    do
    {
        const int count = std::min(piece, total - start);
        liveEngine.renderSection(buffer, start, count, midi, previewNotes, start == 0, start + count >= total,
                                 params, *audioEnvelopes);
        start += count;
    } while (start < total);
}

bool TamberloProcessor::isBusesLayoutSupported(const BusesLayout& layouts) const
{
    const auto& output = layouts.getMainOutputChannelSet();
    return output == juce::AudioChannelSet::mono() || output == juce::AudioChannelSet::stereo();
}

void TamberloProcessor::queuePreviewNote(float velocity)
{
    const juce::ScopedLock lock(previewMidiLock);
    // Nothing empties the queue while no audio runs, and a held space key repeats.
    if (previewMidiQueue.getNumEvents() >= maxWaitingPreviewNotes)
        return;
    const int v = juce::jlimit(0, 127, juce::roundToInt(velocity * 127.0f));
    previewMidiQueue.addEvent(juce::MidiMessage::noteOn(1, baseNote, (juce::uint8) v), 0);
}

int TamberloProcessor::getNumWaitingPreviewNotes() const
{
    const juce::ScopedLock lock(previewMidiLock);
    return previewMidiQueue.getNumEvents();
}

EnvelopeSetPtr TamberloProcessor::getEnvelopes() const
{
    const juce::SpinLock::ScopedLockType lock(envelopeLock);
    return currentEnvelopes;
}

void TamberloProcessor::setEnvelopes(EnvelopeSet set)
{
    float harmPeak = 0.0f, distPeak = 0.0f;
    {
        const juce::ScopedLock publishing(publishLock);
        const float lengthSeconds = kickLengthSeconds(readParameters());
        set.pitch.computePhaseLockSegments(lengthSeconds, preparedSampleRate.load(), set.phaseLocks, nullptr);
        harmPeak = set.harm.peak();
        distPeak = set.dist.peak();

        EnvelopeSetPtr published = std::make_shared<const EnvelopeSet>(std::move(set));
        audioReleases.releaseAll();
        {
            const juce::SpinLock::ScopedLockType lock(envelopeLock);
            std::swap(currentEnvelopes, published);
        }
        // The previous set is released here, outside the spin lock, unless a reader still holds it.
    }

    if (std::abs(parameters.getRawParameterValue(ParamIDs::oscHarm)->load() - harmPeak) > peakTolerance)
        setParameterValue(ParamIDs::oscHarm, harmPeak);
    if (std::abs(parameters.getRawParameterValue(ParamIDs::distMix)->load() - distPeak) > peakTolerance)
        setParameterValue(ParamIDs::distMix, distPeak);
}

void TamberloProcessor::parameterChanged(const juce::String&, float)
{
    triggerAsyncUpdate();
}

void TamberloProcessor::handleAsyncUpdate()
{
    const float newLength = readParameters().length;
    EnvelopeSet set = *getEnvelopes();

    if (std::abs(newLength - lastLengthMs) > lengthTolerance)
    {
        rescaleCurveTimes(set, newLength);
        lastLengthMs = newLength;
    }

    const float harm = parameters.getRawParameterValue(ParamIDs::oscHarm)->load();
    if (std::abs(harm - set.harm.peak()) > peakTolerance)
        set.harm.rescaleToPeak(harm);
    const float dist = parameters.getRawParameterValue(ParamIDs::distMix)->load();
    if (std::abs(dist - set.dist.peak()) > peakTolerance)
        set.dist.rescaleToPeak(dist);

    setEnvelopes(std::move(set));
    ++stateVersion;
}

void TamberloProcessor::rescaleCurveTimes(EnvelopeSet& set, float newLengthMs) const
{
    // Old length over new: a point keeps its time in ms when t becomes r * t.
    const float r = lastLengthMs / std::max(newLengthMs, 1.0f);

    for (int index = 0; index < numCurves; ++index)
    {
        auto& curve = set.curve(index);
        auto& pts = curve.points;
        const size_t n = pts.size();
        if (n < 2)
            continue;

        float endValue = pts.back().v;
        if (index == distCurve || index == harmCurve)
            endValue = curve.valueAt(std::min(1.0f / r, 1.0f)); // the old curve at the new end

        for (size_t i = 0; i < n; ++i)
        {
            auto& p = pts[i];
            if (i == 0)
                p.t = 0.0f;
            else if (index == pitchCurve)
                p.t = std::max(r * p.t, minRescaledTime); // may pass the end; the segment towards it still sounds
            else if (i == n - 1)
            {
                p.t = 1.0f;
                p.v = endValue;
            }
            else
            {
                const float x = r * p.t;
                p.t = x < minRescaledTime ? minRescaledTime
                                          : std::min(x, 1.0f - (float) (n - i) * minRescaledTime);
            }
        }
        curve.sortByTime();
    }
}

void TamberloProcessor::renderOffline(juce::AudioBuffer<float>& out, float velocity)
{
    const juce::ScopedLock lock(offlineEngineLock);
    offlineEngine.setClickSample(getCurrentClick());
    const auto envelopes = getEnvelopes();
    const auto params = readParameters();
    offlineEngine.renderNote(out, velocity, params, *envelopes);
}

juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    return new TamberloProcessor();
}
