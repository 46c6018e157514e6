/*
 * Finds and reads the two click sources: user files under a "Clicks" folder inside the user preset
 * folder, and WAV resources built into the program. User clicks come from listFilesWithNames as
 * names paired with files in a stable order, and a lookup takes the first exact name. Factory
 * clicks are matched by resource file name, sorted with naturalLess, and decoded through
 * CheckedAudioReader with all channels averaged into one.
 */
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
    // A dot counts only after the last slash. In "Kits/v1.2/Snap" the dot at 7 comes before the
    // slash at 9, so the name stays whole. In "Kits/Snap.wav" the dot at 9 follows the slash at 4,
    // giving "Kits/Snap". With no dot, -1 never exceeds the slash index.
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
    const auto folder = clicksFolderPathIn(userPresetFolder);
    // An empty preset folder gives an empty File, and nothing is created; a failed createDirectory
    // is not reported.
    if (folder != juce::File())
        folder.createDirectory();
    return folder;
}

juce::File clicksFolderPathIn(const juce::File& userPresetFolder)
{
    return userPresetFolder == juce::File() ? juce::File() : userPresetFolder.getChildFile("Clicks");
}

juce::File clicksFolderPath()
{
    return clicksFolderPathIn(userPresetFolderIn(getUserMakerFolder()));
}

juce::StringArray listUserClicks()
{
    return listFilesRecursive(getClicksFolder(), userClickPatterns);
}

UserClickListing listUserClicksIn(const juce::File& clicksFolder, const std::function<bool()>& shouldStop)
{
    UserClickListing listing;
    for (const auto& listed : listFilesWithNames(clicksFolder, userClickPatterns, shouldStop))
    {
        listing.names.add(listed.name);
        listing.paths.add(listed.file.getFullPathName());
    }
    return listing;
}

UserClickListing listUserClickFiles()
{
    // The stop function never answers true, so the whole folder is listed.
    return listUserClicksIn(getClicksFolder(), [] { return false; });
}

juce::String userClickNameFor(const juce::File& file, const juce::File& clicksFolder)
{
    // Backslashes become "/" before the extension is cut, so the name has the form the listing
    // uses.
    return withoutExtension(file.getRelativePathFrom(clicksFolder).replaceCharacter('\\', '/'));
}

juce::File findUserClick(const juce::String& name)
{
    // The listing puts files of one name in the order of their paths: the same file on every machine.
    const auto listing = listUserClickFiles();
    const int index = listing.names.indexOf(name);
    return index < 0 ? juce::File() : juce::File(listing.paths[index]);
}

juce::StringArray listFactoryClicks()
{
    juce::StringArray names;
    for (int i = 0; i < BinaryData::namedResourceListSize; ++i)
    {
        const juce::String fileName(BinaryData::originalFilenames[i]);
        // Any letter case of ".wav" is accepted here, and dropping four characters removes exactly
        // that extension.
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
        // A resource whose header fails the checks, or whose data ends early, gives null rather
        // than a partial click.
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
