#include "engine/files/StateXml.h"
#include "engine/processor/TamberloProcessor.h"

#include <cmath>
#include <map>

// Thread rule: a host may save on a thread of its own while the message thread changes the state
// tree. Everything here that reads or writes the tree, and presetName, holds stateTreeLock; the
// parameter tree's own lock still guards its parameter nodes inside copyState and replaceState.

namespace
{
// The parameter tree's names for a parameter node's attributes.
const juce::Identifier paramID { "id" };
const juce::Identifier paramValue { "value" };

// The framework restores a value through its normalised form, and on a skewed range that does
// not always lead back to the same float (about one value in 500). A normalised value a few
// steps away nearly always does; setting that one makes a restored state save what it was given.
void settleRestoredValue(juce::RangedAudioParameter& parameter, std::atomic<float>& restored, float stored)
{
    constexpr int maxSteps = 8;
    if (restored.load() == stored)
        return;

    // What the parameter tree holds after the parameter is set to normalised value n.
    const auto reached = [&parameter](float n)
    { return parameter.convertFrom0to1(parameter.convertTo0to1(parameter.convertFrom0to1(n))); };
    float up = parameter.convertTo0to1(stored), down = up;
    for (int step = 0; step <= maxSteps; ++step)
    {
        if (reached(up) == stored || reached(down) == stored)
        {
            parameter.setValueNotifyingHost(reached(up) == stored ? up : down);
            return;
        }
        up = std::nextafter(up, 2.0f);
        down = std::nextafter(down, -1.0f);
    }
}

// The parameter tree takes each parameter's value from the last child whose "id" names it,
// whatever the child's tag; a node without a value gives the default, which needs no settling.
void settleRestoredValues(juce::AudioProcessorValueTreeState& parameters, const juce::XmlElement& state)
{
    std::map<juce::String, const juce::XmlElement*> appliedNodes;
    for (const auto* node : state.getChildIterator())
    {
        const auto id = node->getStringAttribute(paramID);
        if (parameters.getParameter(id) != nullptr)
            appliedNodes[id] = node;
    }

    for (const auto& [id, node] : appliedNodes)
        if (node->hasAttribute(paramValue.toString()))
            settleRestoredValue(*parameters.getParameter(id), *parameters.getRawParameterValue(id),
                                (float) node->getDoubleAttribute(paramValue));
}
} // namespace

void TamberloProcessor::getStateInformation(juce::MemoryBlock& destData)
{
    writeStateBlock(*createStateXml(), destData);
}

void TamberloProcessor::setStateInformation(const void* data, int sizeInBytes)
{
    if (auto xml = readStateBlock(data, sizeInBytes))
        applyStateXml(*xml);
}

std::unique_ptr<juce::XmlElement> TamberloProcessor::createStateXml()
{
    const juce::ScopedLock lock(stateTreeLock);

    // The framework's timer writes parameter values into the live tree on the message thread,
    // under a lock of its own. So only the message thread refreshes the live tree here; a host
    // saving on another thread gets the same state built in a copy.
    if (!juce::MessageManager::existsAndIsCurrentThread())
        return copyStateWithCurves().createXml();

    writeEnvelopesToState();
    parameters.state.setProperty(StateIDs::presetName, presetName, nullptr);
    return parameters.copyState().createXml();
}

juce::ValueTree TamberloProcessor::copyStateWithCurves()
{
    const juce::ScopedLock lock(stateTreeLock);
    auto state = parameters.copyState();
    writeEnvelopesTo(state, *getEnvelopes());
    state.setProperty(StateIDs::presetName, presetName, nullptr);
    return state;
}

bool TamberloProcessor::applyStateXml(const juce::XmlElement& xml)
{
    const juce::ScopedLock lock(stateTreeLock);
    if (!xml.getTagName().equalsIgnoreCase(parameters.state.getType().toString()))
        return false;

    juce::XmlElement usable(xml);
    removeUnusableStateValues(usable);
    parameters.replaceState(juce::ValueTree::fromXml(usable));
    settleRestoredValues(parameters, usable);

    // The curves come with the state already scaled to its length.
    lastLengthMs = readParameters().length;
    presetName = parameters.state.getProperty(StateIDs::presetName).toString();
    readEnvelopesFromState();
    restoreClickFromState();
    ++stateVersion;
    return true;
}

void TamberloProcessor::writeEnvelopesToState()
{
    const auto published = getEnvelopes();
    const juce::ScopedLock lock(stateTreeLock);
    writeEnvelopesTo(parameters.state, *published);
}

void TamberloProcessor::readEnvelopesFromState()
{
    EnvelopeSet set;
    {
        const juce::ScopedLock lock(stateTreeLock);
        set = readEnvelopesFrom(parameters.state);
    }
    setEnvelopes(std::move(set));
}

void TamberloProcessor::setStateProperty(const juce::Identifier& name, const juce::var& value)
{
    const juce::ScopedLock lock(stateTreeLock);
    parameters.state.setProperty(name, value, nullptr);
}

void TamberloProcessor::removeStateProperty(const juce::Identifier& name)
{
    const juce::ScopedLock lock(stateTreeLock);
    parameters.state.removeProperty(name, nullptr);
}

juce::var TamberloProcessor::getStateProperty(const juce::Identifier& name) const
{
    const juce::ScopedLock lock(stateTreeLock);
    return parameters.state.getProperty(name);
}
