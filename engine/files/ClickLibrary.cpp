#include "engine/files/ClickLibrary.h"

#include "engine/files/AudioFileReading.h"
#include "engine/files/Presets.h"
#include "resources/ResourceTable.h"

#include <juce_audio_formats/juce_audio_formats.h>

namespace
{
juce::String withoutExtension(const juce::String& relativePath)
{
    const int dot = relativePath.lastIndexOfChar('.');
    return dot > relativePath.lastIndexOfChar('/') ? relativePath.substring(0, dot) : relativePath;
}

// All digits of the name read as one decimal number; the factory names carry small numbers, so
// the value saturates rather than overflows for absurd ones.
juce::uint64 digitValue(const juce::String& name)
{
    juce::uint64 value = 0;
    for (auto c : name)
    {
        if (c >= '0' && c <= '9')
            value = value > (UINT64_MAX - 9) / 10 ? UINT64_MAX : value * 10 + (juce::uint64)(c - '0');
    }
    return value;
}
} // namespace

juce::File getClicksFolder()
{
    return getClicksFolderIn(getUserPresetFolder());
}

juce::File getClicksFolderIn(const juce::File& userPresetFolder)
{
    if (userPresetFolder == juce::File())
        return {};

    auto folder = userPresetFolder.getChildFile("Clicks");
    folder.createDirectory();
    return folder;
}

juce::StringArray listUserClicks()
{
    return listFilesRecursive(getClicksFolder(), userClickPatterns);
}

juce::String userClickNameFor(const juce::File& file, const juce::File& clicksFolder)
{
    return withoutExtension(file.getRelativePathFrom(clicksFolder).replaceCharacter('\\', '/'));
}

juce::File findUserClick(const juce::String& name)
{
    const auto folder = getClicksFolder();
    juce::StringArray wildcards;
    wildcards.addTokens(userClickPatterns, ";", {});

    // Two files may share a listed name ("Dup.wav" and "Dup.aiff"). The folder search returns them
    // in the file system's own order, so the one loaded is chosen by its path instead: the same
    // file on every machine, the one that sorts first.
    juce::File found;
    juce::String foundPath;
    for (const auto& file :
         folder.findChildFiles(juce::File::findFiles, true, "*", juce::File::FollowSymlinks::noCycles))
    {
        const auto fileName = file.getFileName();
        const bool matches = std::any_of(wildcards.begin(), wildcards.end(),
                                         [&](const juce::String& wildcard)
                                         { return fileName.matchesWildcard(wildcard, true); });
        if (!matches || userClickNameFor(file, folder) != name)
            continue;
        const auto path = file.getRelativePathFrom(folder).replaceCharacter('\\', '/');
        const int order = found == juce::File() ? -1 : path.compareIgnoreCase(foundPath);
        if (order < 0 || (order == 0 && path.compare(foundPath) < 0))
        {
            found = file;
            foundPath = path;
        }
    }
    return found;
}

juce::StringArray listFactoryClicks()
{
    juce::StringArray names;
    for (int i = 0; i < BinaryData::namedResourceListSize; ++i)
    {
        const juce::String fileName(BinaryData::originalFilenames[i]);
        if (fileName.endsWithIgnoreCase(".wav"))
            names.add(fileName.dropLastCharacters(4));
    }
    std::sort(names.begin(), names.end(), naturalLess);
    return names;
}

bool naturalLess(const juce::String& a, const juce::String& b)
{
    const auto numberA = digitValue(a), numberB = digitValue(b);
    if (numberA != numberB)
        return numberA < numberB;
    return a.compare(b) < 0;
}

std::shared_ptr<ClickSample> readFactoryClick(const juce::String& name)
{
    for (int i = 0; i < BinaryData::namedResourceListSize; ++i)
    {
        if (juce::String(BinaryData::originalFilenames[i]) != name + ".wav")
            continue;

        int size = 0;
        const char* data = BinaryData::getNamedResource(BinaryData::namedResourceList[i], size);
        juce::WavAudioFormat wav;
        auto reader = CheckedAudioReader::open(
            wav, std::make_unique<juce::MemoryInputStream>(data, (size_t) size, false));
        if (reader == nullptr)
            return nullptr;

        auto click = std::make_shared<ClickSample>();
        if (!reader->readMono((int) reader->getLengthInSamples(), true, click->buffer))
            return nullptr;
        click->sampleRate = reader->getSampleRate();
        click->name = name;
        return click;
    }
    return nullptr;
}
