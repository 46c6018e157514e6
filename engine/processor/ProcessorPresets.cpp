#include "engine/files/Presets.h"
#include "engine/files/StateXml.h"
#include "engine/processor/TamberloProcessor.h"

#include <optional>

juce::Result TamberloProcessor::savePreset(const juce::String& name)
{
    if (const auto problem = presetNameProblem(name); problem.isNotEmpty())
        return juce::Result::fail(problem);
    const auto folder = getUserPresetFolder();
    auto savedName = cleanPresetName(name);
    auto file = presetFileIn(folder, savedName);
    if (file == juce::File())
        return juce::Result::fail("Could not write the preset file. Can the preset folder be written?");
    if (!presetFileNameFits(folder, savedName))
        return juce::Result::fail("The name is too long for the file system. Use a shorter one.");

    // Replacing a preset writes over the file it was listed from, whatever the letter case of its
    // extension (or, where names ignore case, of its name), and takes the name the listing shows.
    if (const auto existing = existingPresetFileIn(folder, savedName); existing.existsAsFile())
    {
        file = existing;
        savedName = nameInFolder(existing, folder);
    }

    const juce::ScopedLock lock(stateTreeLock);

    // The file is made from a copy of the tree, so that a failed write leaves the live tree and
    // presetName as they were; the live tree takes the same changes once the file is written.
    auto state = copyStateWithCurves();
    state.setProperty(StateIDs::presetName, savedName, nullptr);
    auto xml = state.createXml();
    xml->removeAttribute(StateIDs::guiScale);

    if (const auto written = writePresetFile(*xml, file); written.failed())
        return written;

    presetName = savedName;
    writeEnvelopesToState();
    parameters.state.setProperty(StateIDs::presetName, presetName, nullptr);
    return juce::Result::ok();
}

bool TamberloProcessor::loadPreset(const juce::String& name)
{
    const auto xml = readPresetXml(resolvePresetFile(name));
    const juce::ScopedLock lock(stateTreeLock);
    if (xml == nullptr || !xml->getTagName().equalsIgnoreCase(parameters.state.getType().toString()))
        return false;

    pushUndoSnapshot();

    // A preset never changes the interface scale: the live value (or its absence) is put back.
    const auto* liveScale = parameters.state.getPropertyPointer(StateIDs::guiScale);
    const auto scale = liveScale != nullptr ? std::optional<juce::var>(*liveScale) : std::nullopt;

    applyStateXml(*xml);

    if (scale.has_value())
        parameters.state.setProperty(StateIDs::guiScale, *scale, nullptr);
    else
        parameters.state.removeProperty(StateIDs::guiScale, nullptr);

    presetName = name;
    return true;
}

juce::StringArray TamberloProcessor::listPresets() const
{
    return listPresetsIn(getUserPresetFolder(), getFactoryPresetFolder());
}

void TamberloProcessor::loadDefaultPreset()
{
    for (const auto& name : listPresets())
    {
        if (name.fromLastOccurrenceOf("/", false, false).equalsIgnoreCase("default"))
        {
            loadPreset(name);
            undoStack.clear();
            return;
        }
    }
}

void TamberloProcessor::clearPresetName()
{
    const juce::ScopedLock lock(stateTreeLock);
    presetName.clear();
}
