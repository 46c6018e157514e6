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

// The first preset found answers: the rest of the folder (its Clicks among it) is not walked.
bool holdsPresets(const juce::File& folder)
{
    if (!folder.isDirectory())
        return false;
    for (const auto& entry : juce::RangedDirectoryIterator(folder, true, "*", juce::File::findFiles,
                                                           juce::File::FollowSymlinks::noCycles))
        if (entry.getFile().getFileName().matchesWildcard(presetPattern, true))
            return true;
    return false;
}

// Carries every item of `from` into `to`, files before folders, recursing into folders both
// hold. Items are moved when moveItems is set and the move works, copied otherwise; an item
// whose name is already taken in `to` stays where it is. An item that can be neither moved nor
// copied (a file another program holds open, say) stays too, and the rest still goes: left
// behind, it would hide every later item for good, since the legacy folder is looked at only
// while the user folder holds no preset. Emptied folders of `from` are removed when moving.
void carryOver(const juce::File& from, const juce::File& to, bool moveItems)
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
                if (target.createDirectory())
                    carryOver(item, target, moveItems);
            }
            else if (!target.exists() && !(moveItems && item.moveFileTo(target)))
            {
                item.copyFileTo(target);
            }
        }
    }
    if (moveItems)
        from.deleteFile(); // only ever removes an empty folder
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
        auto name = nameInFolder(file, folder);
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
    juce::StringArray parts;
    parts.addTokens(typedName.replaceCharacter('\\', '/'), "/", "");
    parts.trim();
    // "Bass / / Sub" is "Bass/Sub" as the listing will name it; an empty first or last part stays,
    // so that "/Deep" and "Bass/" are refused for what they are.
    for (int i = parts.size() - 2; i >= 1; --i)
        if (parts[i].isEmpty())
            parts.remove(i);
    return parts.joinIntoString("/");
}

namespace
{
// What Windows cannot store in a name; refused everywhere, so that preset folders move between
// machines.
const char* const charactersWindowsRefuses = "<>:\"|?*";

bool isWindowsDeviceName(const juce::String& part)
{
    // Windows takes "CON", "con.txt" and "CON .x" alike for the device.
    const auto stem = part.upToFirstOccurrenceOf(".", false, false).trimCharactersAtEnd(" ").toUpperCase();
    if (stem == "CON" || stem == "PRN" || stem == "AUX" || stem == "NUL")
        return true;
    const auto number = stem.getLastCharacter();
    return stem.length() == 4 && (stem.startsWith("COM") || stem.startsWith("LPT")) &&
           ((number >= '1' && number <= '9') || number == U'\u00b9' || number == U'\u00b2' || number == U'\u00b3');
}

juce::String windowsNameProblem(const juce::String& part)
{
    for (const auto c : part)
    {
        if (c < 32)
            return "Leave out control characters: file names cannot hold them.";
        if (juce::String(charactersWindowsRefuses).containsChar(c))
            return "Leave out \"" + juce::String::charToString(c) +
                   "\": file names on Windows cannot hold < > : \" | ? *";
    }
    if (part.endsWithChar('.') || part.endsWithChar(' '))
        return "End \"" + part + "\" without a dot or a space: Windows drops them.";
    if (isWindowsDeviceName(part))
        return "\"" + part + "\" is a device name on Windows and cannot name a file.";
    return {};
}
} // namespace

juce::String presetNameProblem(const juce::String& typedName)
{
    const auto name = cleanPresetName(typedName);
    if (name.isEmpty())
        return "Type a name for the preset.";
    if (name.endsWithChar('/'))
        return "Add a name after the last \"/\".";

    juce::StringArray parts;
    parts.addTokens(name, "/", "");
    for (const auto& part : parts)
        if (const auto problem = windowsNameProblem(part); problem.isNotEmpty())
            if (!part.trimCharactersAtEnd(".").isEmpty()) // "." and ".." are said below
                return problem;

    if (!isSafePresetName(name))
        return "Use Name or Folder/Name, without \"..\", \"~\" or a leading \"/\".";
    return {};
}

namespace
{
// One name of a path may have 255 units on the file systems presets live on (ext4, NTFS, APFS):
// bytes of UTF-8, and UTF-16 units on Windows, where a whole path also stays below 260 (248 for
// a folder) for the framework's file calls.
constexpr int maxNameUnits = 255;
#if JUCE_WINDOWS
constexpr int maxPathUnits = 259;
constexpr int maxFolderPathUnits = 247;
#endif
// The temporary file a preset is first written as is named "<name>_temp<8 hex digits><extension>".
const juce::String temporaryNameDecoration = "_temp00000000";

int nameUnits(const juce::String& text)
{
#if JUCE_WINDOWS
    return (int) juce::CharPointer_UTF16::getBytesRequiredFor(text.getCharPointer()) / 2;
#else
    return (int) text.getNumBytesAsUTF8();
#endif
}
} // namespace

bool presetFileNameFits(const juce::File& folder, const juce::String& name)
{
    const auto file = presetFileIn(folder, name);
    if (file == juce::File())
        return false;
    const auto temporary = file.getSiblingFile(file.getFileNameWithoutExtension() + temporaryNameDecoration +
                                               file.getFileExtension());
    if (nameUnits(temporary.getFileName()) > maxNameUnits)
        return false;
    for (auto parent = file.getParentDirectory(); parent.isAChildOf(folder); parent = parent.getParentDirectory())
    {
        if (nameUnits(parent.getFileName()) > maxNameUnits)
            return false;
#if JUCE_WINDOWS
        if (nameUnits(parent.getFullPathName()) > maxFolderPathUnits)
            return false;
#endif
    }
#if JUCE_WINDOWS
    if (nameUnits(temporary.getFullPathName()) > maxPathUnits)
        return false;
#endif
    return true;
}

juce::File presetFileIn(const juce::File& folder, const juce::String& name)
{
    if (folder == juce::File() || !isSafePresetName(name))
        return {};
    const auto file = folder.getChildFile(name + presetExtension);
    return file.isAChildOf(folder) ? file : juce::File();
}

juce::String nameInFolder(const juce::File& file, const juce::File& folder)
{
    return file.getRelativePathFrom(folder).upToLastOccurrenceOf(".", false, false).replaceCharacter('\\', '/');
}

namespace
{
// The child of the kind asked for that `matches` accepts, its exact spelling first, then the one
// whose name sorts first; a non-existent File when there is none.
juce::File findChild(const juce::File& folder, int kind, const juce::String& exactName,
                     const std::function<bool(const juce::String&)>& matches)
{
    juce::File found;
    for (const auto& entry : juce::RangedDirectoryIterator(folder, false, "*", kind))
    {
        const auto child = entry.getFile();
        const auto childName = child.getFileName();
        if (childName == exactName)
            return child;
        if (matches(childName) && (found == juce::File() || childName < found.getFileName()))
            found = child;
    }
    return found;
}
} // namespace

juce::File existingPresetFileIn(const juce::File& folder, const juce::String& name)
{
    const auto file = presetFileIn(folder, name);
    const bool caseCounts = juce::File::areFileNamesCaseSensitive();
    if (file == juce::File() || (file.existsAsFile() && caseCounts))
        return file;

    // "Deep.TBPRESET" is listed as "Deep" too, and where names ignore letter case (Windows)
    // "bass/deep" is "Bass/Deep.tbpreset" as well. The file is taken as it is spelled on disk, so
    // that replacing it keeps that spelling and it goes by the name the listing shows.
    const auto same = [caseCounts](const juce::String& a, const juce::String& b)
    { return caseCounts ? a == b : a.equalsIgnoreCase(b); };
    juce::StringArray parts;
    parts.addTokens(file.getRelativePathFrom(folder), juce::File::getSeparatorString(), "");
    auto found = folder;
    for (int i = 0; i < parts.size() - 1 && found.isDirectory(); ++i)
        found = findChild(found, juce::File::findDirectories, parts[i],
                          [&](const juce::String& child) { return same(child, parts[i]); });
    if (!found.isDirectory())
        return {};

    const auto leaf = file.getFileNameWithoutExtension();
    return findChild(found, juce::File::findFiles, file.getFileName(),
                     [&](const juce::String& child)
                     {
                         const auto candidate = found.getChildFile(child);
                         return same(candidate.getFileNameWithoutExtension(), leaf) &&
                                candidate.getFileExtension().equalsIgnoreCase(presetExtension);
                     });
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

juce::Result writePresetFile(const juce::XmlElement& xml, const juce::File& file)
{
    const auto couldNotWrite =
        juce::Result::fail("Could not write the preset file. Can the preset folder be written?");
    // A folder where the file would go is the user's and stays: some platforms' replace calls
    // (Wine's) move it aside instead of refusing.
    if (file.isDirectory())
        return juce::Result::fail("A folder of that name is in the way.");
    const bool replacing = file.existsAsFile();

    // As the framework's own file writing does, through a temporary file that replaces the
    // target once whole, but telling a folder that takes no file from a file that stays.
    file.getParentDirectory().createDirectory();
    juce::TemporaryFile temporary(file);
    {
        juce::FileOutputStream out(temporary.getFile());
        if (!out.openedOk())
            return couldNotWrite;
        xml.writeTo(out);
        out.flush();
        if (out.getStatus().failed())
            return couldNotWrite;
    }
    if (!temporary.overwriteTargetFileWithTemporary())
        return replacing ? juce::Result::fail("Could not replace the preset file. It may be read-only or in use.")
                         : couldNotWrite;
    return juce::Result::ok();
}

std::unique_ptr<juce::XmlElement> readPresetXml(const juce::File& file)
{
    if (!file.existsAsFile() || file.getSize() > maxPresetFileBytes)
        return nullptr;
    return parseXmlSafely(file.loadFileAsString());
}
