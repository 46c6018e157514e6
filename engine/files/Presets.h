#pragma once

#include <juce_core/juce_core.h>

#include <functional>
#include <vector>

// Preset folders, names and listings: no processor state, message thread. The functions that
// take folders are the whole logic; the ones without arguments apply it to the real folders.

// Documents/Quintelle Audio/Vellmor, created (after bringing a legacy folder over) when missing.
// An empty File when the Documents folder cannot be had.
juce::File getUserPresetFolder();

// Documents/Quintelle Audio, as a path: nothing is looked at or created. An empty File when the
// Documents folder cannot be had.
juce::File getUserMakerFolder();

// The user folder "Vellmor" inside a maker folder, as a path: nothing is looked at, moved or
// created. An empty File for an empty maker folder.
juce::File userPresetFolderIn(const juce::File& makerFolder);

// The user folder "Vellmor" inside the maker folder, created when missing. When it holds no
// preset and the sibling legacy folder "Tamberlo" holds some, the legacy content is brought over
// first: the whole folder is moved when nothing is in the way, otherwise item by item, and no
// file already in the user folder is ever replaced or removed. The check walks both folders; a
// thread that finds another one at it skips it rather than wait. Any thread.
juce::File prepareUserPresetFolder(const juce::File& makerFolder);

// Common application data/Quintelle Audio/Vellmor; never created. Empty File without a base.
juce::File getFactoryPresetFolder();

// Relative names ("Bass/Deep") of the files below folder matching any of the ";"-separated
// wildcards, which ignore letter case; sorted ignoring case. A missing folder gives none.
juce::StringArray listFilesRecursive(const juce::File& folder, const juce::String& pattern);

// The same, giving up as soon as shouldStop answers true (asked before every file); what was
// found until then is returned. Any thread.
juce::StringArray listFilesRecursive(const juce::File& folder, const juce::String& pattern,
                                     const std::function<bool()>& shouldStop);

// A file a listing found, under its listed name.
struct ListedFile
{
    juce::String name;
    juce::File file;
};

// The files listFilesRecursive names, each with its name, in the same order; files of one name
// follow their relative paths ignoring case, then with case. Any thread.
std::vector<ListedFile> listFilesWithNames(const juce::File& folder, const juce::String& pattern,
                                           const std::function<bool()>& shouldStop);

// User preset names, then the factory names the user folder does not have (case counts there),
// sorted ignoring case.
juce::StringArray listPresetsIn(const juce::File& userFolder, const juce::File& factoryFolder);
juce::StringArray listPresetsIn(const juce::File& userFolder, const juce::File& factoryFolder,
                                const std::function<bool()>& shouldStop);

// False for a name that could reach outside the folder it is looked up in: an absolute or
// home-relative path, a drive or stream colon, a "." or ".." part, or an empty last part.
bool isSafePresetName(const juce::String& name);

// A name as typed, as it is saved: "\\" taken as "/", white space trimmed around every part.
juce::String cleanPresetName(const juce::String& typedName);

// Why a typed name cannot be saved under, in a sentence for the user; empty when it can. Besides
// names that reach outside the folder, it refuses on every platform what Windows cannot store,
// so that preset folders move between machines: < > : " | ? * and control characters, a part
// ending in a dot or a space, a device name such as CON or LPT1 (with an extension too).
juce::String presetNameProblem(const juce::String& typedName);

// The file a preset name stands for in a folder; an empty File for an unsafe name or no folder.
juce::File presetFileIn(const juce::File& folder, const juce::String& name);

// Whether the file system can name the preset file (and the temporary file it is first written
// as) below folder: no part longer than the file system's 255 units, nor, on Windows, a path
// longer than its file calls take.
bool presetFileNameFits(const juce::File& folder, const juce::String& name);

// The name a file below folder is listed under: its relative path without the extension, with
// "/" between folders.
juce::String nameInFolder(const juce::File& file, const juce::File& folder);

// The preset file of that name in a folder as it exists there: the listing takes the extension in
// any letter case, so "Deep.TBPRESET" is the file of the name "Deep" when "Deep.tbpreset" is not
// there, and where names ignore letter case (Windows) so is the file of "deep". A non-existent
// File when there is none.
juce::File existingPresetFileIn(const juce::File& folder, const juce::String& name);

// The user's file when it exists, else the factory's when that exists, else the user's (its
// extension in any letter case, as listed).
juce::File resolvePresetFileIn(const juce::String& name, const juce::File& userFolder,
                               const juce::File& factoryFolder);
juce::File resolvePresetFile(const juce::String& name);

// Writes a preset file as the framework writes XML (through a temporary file that then replaces
// the target), saying why in a sentence for the user when it cannot: a folder in the way, a
// folder that takes no file, or an existing file that could not be replaced.
juce::Result writePresetFile(const juce::XmlElement& xml, const juce::File& file);

// The document element of a preset file, or nullptr when it is missing, larger than any preset,
// unreadable or not safe, well-formed XML.
std::unique_ptr<juce::XmlElement> readPresetXml(const juce::File& file);
