#include "engine/files/Presets.h"

#include "engine/files/SafeXml.h"

#include <algorithm>

namespace
{
const char* const presetPattern = "*.tbpreset";
const char* const presetExtension = ".tbpreset";

// A preset with a long embedded click is well under a megabyte; a larger file is not a preset.
constexpr juce::int64 maxPresetFileBytes = 32 * 1024 * 1024;

juce::File makerFolderIn(juce::File::SpecialLocationType base)
{
    const auto folder = juce::File::getSpecialLocation(base);
    if (folder == juce::File())
        return {};
    return folder.getChildFile("Quintelle Audio");
}

bool holdsPresets(const juce::File& folder)
{
    return !listFilesRecursive(folder, presetPattern).isEmpty();
}

// Carries every item of `from` into `to`, files before folders, recursing into folders both
// hold. Items are moved when moveItems is set and the move works, copied otherwise; an item
// whose name is already taken in `to` stays where it is. Stops, false, at the first item that
// can be neither moved nor copied. Emptied folders of `from` are removed when moving.
bool carryOver(const juce::File& from, const juce::File& to, bool moveItems)
{
    for (const int kind : { juce::File::findFiles, juce::File::findDirectories })
    {
        for (const auto& item : from.findChildFiles(kind, false, "*", juce::File::FollowSymlinks::no))
        {
            const auto target = to.getChildFile(item.getFileName());
            if (kind == juce::File::findDirectories)
            {
                if (target.exists() && !target.isDirectory())
                    continue;
                if (!target.exists() && moveItems && item.moveFileTo(target))
                    continue;
                if (item.isSymbolicLink())
                    continue; // a link is moved as it stands, never followed into
                if (!target.createDirectory() || !carryOver(item, target, moveItems))
                    return false;
            }
            else if (!target.exists())
            {
                if (!(moveItems && item.moveFileTo(target)) && !item.copyFileTo(target))
                    return false;
            }
        }
    }
    if (moveItems)
        from.deleteFile(); // only ever removes an empty folder
    return true;
}

void bringLegacyFolderOver(const juce::File& legacy, const juce::File& user)
{
    if (!user.exists() && legacy.moveFileTo(user))
        return;

    // Something is in the way (the user's own Clicks folder, say) or the move failed: carry the
    // content over. Items move when the user folder was already there, so the legacy folder
    // empties; after a failed move they are copied and the legacy folder stays as it was.
    const bool moveItems = user.isDirectory();
    if (user.createDirectory())
        carryOver(legacy, user, moveItems);
}
} // namespace

juce::File getUserPresetFolder()
{
    const auto maker = getUserMakerFolder();
    return maker == juce::File() ? juce::File() : prepareUserPresetFolder(maker);
}

juce::File getUserMakerFolder()
{
    return makerFolderIn(juce::File::userDocumentsDirectory);
}

juce::File userPresetFolderIn(const juce::File& makerFolder)
{
    return makerFolder == juce::File() ? juce::File() : makerFolder.getChildFile("Vellmor");
}

juce::File prepareUserPresetFolder(const juce::File& makerFolder)
{
    const auto user = userPresetFolderIn(makerFolder);
    const auto legacy = makerFolder.getChildFile("Tamberlo");

    // The window's rescans check on their own thread while the message thread may check too: one
    // check at a time, so that no two threads carry the same files over.
    static juce::CriticalSection checking;
    if (const juce::ScopedTryLock oneAtATime(checking); oneAtATime.isLocked())
        if (legacy.isDirectory() && !holdsPresets(user) && holdsPresets(legacy))
            bringLegacyFolderOver(legacy, user);

    user.createDirectory();
    return user;
}

juce::File getFactoryPresetFolder()
{
    const auto maker = makerFolderIn(juce::File::commonApplicationDataDirectory);
    return maker == juce::File() ? juce::File() : maker.getChildFile("Vellmor");
}

juce::StringArray listFilesRecursive(const juce::File& folder, const juce::String& pattern)
{
    return listFilesRecursive(folder, pattern, [] { return false; });
}

juce::StringArray listFilesRecursive(const juce::File& folder, const juce::String& pattern,
                                     const std::function<bool()>& shouldStop)
{
    juce::StringArray names;
    for (auto& listed : listFilesWithNames(folder, pattern, shouldStop))
        names.add(std::move(listed.name));
    return names;
}

std::vector<ListedFile> listFilesWithNames(const juce::File& folder, const juce::String& pattern,
                                           const std::function<bool()>& shouldStop)
{
    struct Found
    {
        ListedFile listed;
        juce::String relativePath;
    };
    std::vector<Found> found;
    if (folder == juce::File() || !folder.isDirectory())
        return {};

    juce::StringArray wildcards;
    wildcards.addTokens(pattern, ";", "");
    wildcards.trim();
    wildcards.removeEmptyStrings();

    // Every file is matched here rather than by the search, whose match follows the platform's
    // letter-case rule; cycles through links are not followed.
    for (const auto& entry : juce::RangedDirectoryIterator(folder, true, "*", juce::File::findFiles,
                                                           juce::File::FollowSymlinks::noCycles))
    {
        if (shouldStop())
            break;
        const auto file = entry.getFile();
        const auto fileName = file.getFileName();
        const bool matches =
            std::any_of(wildcards.begin(), wildcards.end(),
                        [&](const juce::String& w) { return fileName.matchesWildcard(w, true); });
        if (!matches)
            continue;
        auto relativePath = file.getRelativePathFrom(folder).replaceCharacter('\\', '/');
        auto name = relativePath.upToLastOccurrenceOf(".", false, false);
        found.push_back({ { std::move(name), file }, std::move(relativePath) });
    }

    // Two files of one name ("Dup.wav", "Dup.aiff") come in the file system's own order: their
    // paths set the order instead, the same on every machine.
    std::sort(found.begin(), found.end(),
              [](const Found& a, const Found& b)
              {
                  if (const int byName = a.listed.name.compareIgnoreCase(b.listed.name); byName != 0)
                      return byName < 0;
                  if (const int byPath = a.relativePath.compareIgnoreCase(b.relativePath); byPath != 0)
                      return byPath < 0;
                  return a.relativePath.compare(b.relativePath) < 0;
              });

    std::vector<ListedFile> listed;
    listed.reserve(found.size());
    for (auto& f : found)
        listed.push_back(std::move(f.listed));
    return listed;
}

juce::StringArray listPresetsIn(const juce::File& userFolder, const juce::File& factoryFolder)
{
    return listPresetsIn(userFolder, factoryFolder, [] { return false; });
}

juce::StringArray listPresetsIn(const juce::File& userFolder, const juce::File& factoryFolder,
                                const std::function<bool()>& shouldStop)
{
    auto names = listFilesRecursive(userFolder, presetPattern, shouldStop);
    for (const auto& name : listFilesRecursive(factoryFolder, presetPattern, shouldStop))
        if (!names.contains(name))
            names.add(name);
    names.sort(true);
    return names;
}

bool isSafePresetName(const juce::String& name)
{
    if (name.isEmpty() || name.startsWithChar('/') || name.startsWithChar('\\') || name.startsWithChar('~') ||
        name.containsChar(':'))
        return false;

    juce::StringArray parts;
    parts.addTokens(name, "/\\", "");
    if (parts[parts.size() - 1].isEmpty())
        return false;

    // Windows drops trailing dots and spaces from a name, so "..." or ".. " would act as "..".
    return std::none_of(parts.begin(), parts.end(),
                        [](const juce::String& part)
                        { return part.isNotEmpty() && part.trimCharactersAtEnd(". ").isEmpty(); });
}

juce::String cleanPresetName(const juce::String& typedName)
{
    return typedName.trim().replaceCharacter('\\', '/');
}

juce::String presetNameProblem(const juce::String& typedName)
{
    const auto name = cleanPresetName(typedName);
    if (name.isEmpty())
        return "Type a name for the preset.";
    if (isSafePresetName(name))
        return {};
    if (name.endsWithChar('/'))
        return "Add a name after the last \"/\".";
    return "Use Name or Folder/Name, without \":\", \"..\", \"~\" or a leading \"/\".";
}

juce::File presetFileIn(const juce::File& folder, const juce::String& name)
{
    if (folder == juce::File() || !isSafePresetName(name))
        return {};
    const auto file = folder.getChildFile(name + presetExtension);
    return file.isAChildOf(folder) ? file : juce::File();
}

juce::File existingPresetFileIn(const juce::File& folder, const juce::String& name)
{
    const auto file = presetFileIn(folder, name);
    if (file == juce::File() || (file.existsAsFile() && juce::File::areFileNamesCaseSensitive()))
        return file;

    // "Deep.TBPRESET" is listed as "Deep" too. Where names ignore letter case (Windows) the file is
    // taken as it is spelled on disk, so that replacing it keeps that spelling.
    const auto leaf = file.getFileNameWithoutExtension();
    const auto sameLeaf = [&](const juce::String& other)
    { return juce::File::areFileNamesCaseSensitive() ? other == leaf : other.equalsIgnoreCase(leaf); };
    for (const auto& entry : juce::RangedDirectoryIterator(file.getParentDirectory(), false, "*",
                                                           juce::File::findFiles))
    {
        const auto candidate = entry.getFile();
        if (sameLeaf(candidate.getFileNameWithoutExtension()) &&
            candidate.getFileExtension().equalsIgnoreCase(presetExtension))
            return candidate;
    }
    return {};
}

juce::File resolvePresetFileIn(const juce::String& name, const juce::File& userFolder,
                               const juce::File& factoryFolder)
{
    if (const auto userFile = existingPresetFileIn(userFolder, name); userFile.existsAsFile())
        return userFile;
    if (const auto factoryFile = existingPresetFileIn(factoryFolder, name); factoryFile.existsAsFile())
        return factoryFile;
    return presetFileIn(userFolder, name);
}

juce::File resolvePresetFile(const juce::String& name)
{
    return resolvePresetFileIn(name, getUserPresetFolder(), getFactoryPresetFolder());
}

std::unique_ptr<juce::XmlElement> readPresetXml(const juce::File& file)
{
    if (!file.existsAsFile() || file.getSize() > maxPresetFileBytes)
        return nullptr;
    return parseXmlSafely(file.loadFileAsString());
}
