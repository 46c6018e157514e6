#include "engine/files/AudioFileReading.h"
#include "engine/files/ClickData.h"
#include "engine/files/ClickLibrary.h"
#include "engine/processor/TamberloProcessor.h"

namespace
{
constexpr double maxFileSeconds = 4.0;
const juce::String factoryPrefix = "factory:";

namespace Props
{
const juce::Identifier clickSamplePath = "clickSamplePath";
const juce::Identifier clickData = "clickData";
const juce::Identifier clickScale = "clickScale";
const juce::Identifier clickName = "clickName";
const juce::Identifier importedTop = "importedTop";
const juce::Identifier importLP = "importLP";
const juce::Identifier importMode = "importMode";
} // namespace Props

constexpr float defaultImportSplitHz = 600.0f;
constexpr int defaultImportMode = 0;

// The existing file (not a folder) a stored path names, or a non-existent File.
juce::File existingFileAt(const juce::String& path)
{
    if (!juce::File::isAbsolutePath(path))
        return {};
    const juce::File file(path);
    return file.existsAsFile() ? file : juce::File();
}
} // namespace

bool TamberloProcessor::loadAudioFileMono(const juce::File& file, juce::AudioBuffer<float>& out,
                                          double& sampleRate, juce::String& name)
{
    auto reader = openAudioFile(file, formatManager);
    if (reader == nullptr)
        return false;

    // The first 4 seconds at the file's own rate; the rest is never read.
    const auto cap = (juce::int64)(reader->getSampleRate() * maxFileSeconds);
    const int numSamples = (int) std::min(cap, reader->getLengthInSamples());

    juce::AudioBuffer<float> mono;
    if (!reader->readMono(numSamples, true, mono))
        return false;

    out = std::move(mono);
    sampleRate = reader->getSampleRate();
    name = file.getFileNameWithoutExtension();
    return true;
}

void TamberloProcessor::storeClickState(std::shared_ptr<ClickSample> click, const juce::String& path)
{
    if (click == nullptr)
        click = builtInClick;

    // The built-in click is regenerated and a factory click found by name: neither is stored.
    const bool storesAudio =
        click != builtInClick && !path.startsWith(factoryPrefix) && click->buffer.getNumSamples() >= 1;
    float scale = 1.0f;
    const auto text = storesAudio ? encodeClickData(*click, scale) : juce::String();

    {
        // A host may be saving the state on another thread.
        const juce::ScopedLock lock(stateTreeLock);
        auto& state = parameters.state;
        clickName = click->name;

        if (path.isNotEmpty())
            state.setProperty(Props::clickSamplePath, path, nullptr);
        else
            state.removeProperty(Props::clickSamplePath, nullptr);

        if (storesAudio)
        {
            state.setProperty(Props::clickData, text, nullptr);
            state.setProperty(Props::clickScale, (double) scale, nullptr);
            state.setProperty(Props::clickName, click->name, nullptr);
        }
        else
        {
            state.removeProperty(Props::clickData, nullptr);
            state.removeProperty(Props::clickScale, nullptr);
            state.removeProperty(Props::clickName, nullptr);
        }
    }

    publishClick(std::move(click));
    ++stateVersion;
}

void TamberloProcessor::clearImportedTop()
{
    removeStateProperty(Props::importedTop);
    storeClickState(builtInClick, {});
}

bool TamberloProcessor::loadClickFile(const juce::File& file)
{
    auto click = std::make_shared<ClickSample>();
    if (!loadAudioFileMono(file, click->buffer, click->sampleRate, click->name))
        return false;

    // Naming the click needs only where the folder is, not the folder itself made ready.
    const auto clicksFolder = clicksFolderPath();
    if (file.isAChildOf(clicksFolder))
        click->name = userClickNameFor(file, clicksFolder);

    removeStateProperty(Props::importedTop);
    storeClickState(std::move(click), file.getFullPathName());
    return true;
}

bool TamberloProcessor::loadUserClickByName(const juce::String& name)
{
    const auto file = findUserClick(name);
    return file.existsAsFile() && loadClickFile(file);
}

bool TamberloProcessor::loadFactoryClick(const juce::String& name)
{
    auto click = readFactoryClick(name);
    if (click == nullptr)
        return false;

    removeStateProperty(Props::importedTop);
    storeClickState(std::move(click), factoryPrefix + name);
    return true;
}

void TamberloProcessor::restoreClickFromState()
{
    const juce::ScopedLock lock(stateTreeLock);
    const auto& state = parameters.state;
    const auto importedTop = state.getProperty(Props::importedTop).toString();
    const auto path = state.getProperty(Props::clickSamplePath).toString();
    const auto data = state.getProperty(Props::clickData).toString();

    // Embedded audio wins over every reference; the properties stay as they were read.
    if (!path.startsWith(factoryPrefix) && data.isNotEmpty())
    {
        const auto name = state.getProperty(Props::clickName).toString();
        const auto scale = (float) (double) state.getProperty(Props::clickScale, 1.0);
        if (auto click = decodeClickData(data, scale, name))
        {
            clickName = click->name;
            publishClick(std::move(click));
            return;
        }
    }

    const auto kickFile = existingFileAt(importedTop);
    if (kickFile != juce::File())
    {
        // On failure the click in use stays, as after a failed import.
        const auto splitHz =
            (float) (double) state.getProperty(Props::importLP, (double) defaultImportSplitHz);
        const auto topMode = (int) state.getProperty(Props::importMode, defaultImportMode);
        rebuildImportedTop(kickFile, splitHz, topMode);
        return;
    }

    if (path.startsWith(factoryPrefix))
    {
        if (!loadFactoryClick(path.fromFirstOccurrenceOf(factoryPrefix, false, false)))
            storeClickState(builtInClick, {});
        return;
    }

    const auto clickFile = existingFileAt(path);
    if (clickFile == juce::File())
    {
        storeClickState(builtInClick, {});
        return;
    }

    // A named file that cannot be read gives the built-in click rather than keeping the previous
    // state's click, which this state never had. The tree keeps the state's click properties: the
    // file may be readable again later (a network drive, a permission), and the next save must not
    // lose the reference.
    if (!loadClickFile(clickFile))
        playBuiltInClick();
}

void TamberloProcessor::playBuiltInClick()
{
    clickName = builtInClick->name;
    publishClick(builtInClick);
}
