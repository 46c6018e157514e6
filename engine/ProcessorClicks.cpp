/*
 * Click handling for the processor. loadAudioFileMono always returns false and
 * restoreClickFromState does nothing.
 */
#include "engine/TamberloProcessor.h"

bool TamberloProcessor::loadAudioFileMono(const juce::File&, juce::AudioBuffer<float>&, double&, juce::String&)
{
    return false;
}

void TamberloProcessor::storeClickState(std::shared_ptr<ClickSample> click, const juce::String&)
{
    // A null click falls back to the built-in click for both the name and the stored sample. The
    // pointer is published with atomic_store, and stateVersion is increased only after that.
    clickName = click != nullptr ? click->name : builtInClick->name;
    std::atomic_store(&clickSample, click != nullptr ? ClickSamplePtr(std::move(click)) : ClickSamplePtr(builtInClick));
    ++stateVersion;
}

void TamberloProcessor::restoreClickFromState() {}
