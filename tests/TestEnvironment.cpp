/*
 * Sets, reads and restores this process's environment variables so that tests can point the user
 * and temporary folders at scratch places. It also finds the built standalone program, starts
 * child programs with extra variables, and holds a file open (Windows) or immutable (Linux) for a
 * test's duration. ScopedVariable saves the old value through variable() before setVariable
 * changes it, and puts it back when destroyed. ScopedVariables and setVariables take "NAME=value"
 * entries, the form that userFolderVariables and temporaryFolderVariables build, and split each
 * one at its first "=".
 */
#include "tests/TestEnvironment.h"

#include <cstdlib>

#if JUCE_WINDOWS
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>
#else
#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <unistd.h>
#endif

namespace test_environment
{
void setVariable(const char* name, const char* value)
{
#if JUCE_WINDOWS
    // The C library keeps a copy of the environment; the framework asks Windows.
    _putenv_s(name, value != nullptr ? value : "");
    SetEnvironmentVariableA(name, value);
#else
    // The overwrite flag of 1 replaces a value the variable already has instead of keeping it.
    if (value != nullptr)
        setenv(name, value, 1);
    else
        unsetenv(name);
#endif
}

std::optional<std::string> variable(const char* name)
{
    if (const char* value = std::getenv(name))
        return std::string(value);
    return std::nullopt;
}

// previous is read in the initialiser, before setVariable runs, so it holds the value from before
// this object; nullopt means the variable was absent, and the destructor then removes it again.
ScopedVariable::ScopedVariable(const char* nameToSet, const char* value)
    : name(nameToSet), previous(variable(nameToSet))
{
    setVariable(nameToSet, value);
}

ScopedVariable::~ScopedVariable()
{
    setVariable(name.c_str(), previous ? previous->c_str() : nullptr);
}

namespace
{
// For "A=b=c" the name is "A" and the value is "b=c"; an entry with no "=" yields the whole text
// as the name and an empty value.
std::string nameOf(const juce::String& assignment)
{
    return assignment.upToFirstOccurrenceOf("=", false, false).toStdString();
}

std::string valueOf(const juce::String& assignment)
{
    return assignment.fromFirstOccurrenceOf("=", false, false).toStdString();
}
} // namespace

ScopedVariables::ScopedVariables(const juce::StringArray& variables)
{
    // Entries are set in list order, so a later entry with the same name overwrites an earlier
    // one.
    for (const auto& v : variables)
        scoped.push_back(std::make_unique<ScopedVariable>(nameOf(v).c_str(), valueOf(v).c_str()));
}

juce::StringArray userFolderVariables(const juce::File& home)
{
    const auto path = [&](const char* child) { return home.getChildFile(child).getFullPathName(); };
#if JUCE_WINDOWS
    return {"USERPROFILE=" + home.getFullPathName(), "HOME=" + home.getFullPathName(),
            "APPDATA=" + path("AppData/Roaming"), "LOCALAPPDATA=" + path("AppData/Local")};
#else
    // With home /h this gives HOME=/h, XDG_CONFIG_HOME=/h/.config, XDG_DATA_HOME=/h/.local/share
    // and XDG_CACHE_HOME=/h/.cache.
    return {"HOME=" + home.getFullPathName(), "XDG_CONFIG_HOME=" + path(".config"),
            "XDG_DATA_HOME=" + path(".local/share"), "XDG_CACHE_HOME=" + path(".cache")};
#endif
}

juce::StringArray temporaryFolderVariables(const juce::File& folder)
{
#if JUCE_WINDOWS
    return {"TEMP=" + folder.getFullPathName(), "TMP=" + folder.getFullPathName()};
#else
    return {"TMPDIR=" + folder.getFullPathName()};
#endif
}

void setVariables(const juce::StringArray& variables)
{
    for (const auto& v : variables)
        setVariable(nameOf(v).c_str(), valueOf(v).c_str());
}

// Matches the folder that userFolderVariables points APPDATA or XDG_CONFIG_HOME at.
juce::File userApplicationDataIn(const juce::File& home)
{
#if JUCE_WINDOWS
    return home.getChildFile("AppData/Roaming");
#else
    return home.getChildFile(".config");
#endif
}

bool runsUnderWine()
{
#if JUCE_WINDOWS
    const auto ntdll = GetModuleHandleW(L"ntdll.dll");
    // ntdll exports wine_get_version only when Wine provides it, so a null result means real
    // Windows.
    return ntdll != nullptr && GetProcAddress(ntdll, "wine_get_version") != nullptr;
#else
    return false;
#endif
}

juce::File builtStandalone()
{
#if JUCE_WINDOWS
    const char* name = "Vellmor.exe";
#else
    const char* name = "Vellmor";
#endif
    // The two parent steps go from the test executable's folder in <build>/tests up to <build>.
    return juce::File::getSpecialLocation(juce::File::currentExecutableFile)
        .getParentDirectory()
        .getParentDirectory()
        .getChildFile("plugin/Vellmor_artefacts/Release/Standalone")
        .getChildFile(name);
}

juce::File homeForStartedProgram(const juce::String& name)
{
#if JUCE_WINDOWS
    juce::ignoreUnused(name);
    return juce::File::getSpecialLocation(juce::File::userHomeDirectory);
#else
    auto folder = juce::File::getSpecialLocation(juce::File::tempDirectory).getChildFile(name);
    // Any folder left by an earlier run is removed first, so every call returns an empty folder.
    folder.deleteRecursively();
    folder.createDirectory();
    return folder;
#endif
}

bool startProgram(juce::ChildProcess& child, const juce::File& program, const juce::StringArray& variables)
{
#if JUCE_WINDOWS
    // A child takes a copy of this process's environment when it starts.
    const ScopedVariables scoped(variables);
    return child.start(juce::StringArray{program.getFullPathName()}, 0);
#else
    // The command runs as "env NAME=value … program", which gives the variables to the child only
    // and leaves this process's environment unchanged.
    juce::StringArray command{"env"};
    command.addArray(variables);
    command.add(program.getFullPathName());
    return child.start(command, 0);
#endif
}

#if JUCE_WINDOWS
// A share mode of 0 lets nobody else open the file; FILE_SHARE_READ allows readers only.
// FILE_FLAG_BACKUP_SEMANTICS lets a folder be opened at all. With OPEN_EXISTING a missing path
// leaves INVALID_HANDLE_VALUE, which isOpen reports.
ScopedFileInUse::ScopedFileInUse(const juce::File& file, bool exclusively)
    : handle(CreateFileW(file.getFullPathName().toWideCharPointer(), GENERIC_READ,
                         exclusively ? 0 : FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                         FILE_ATTRIBUTE_NORMAL | FILE_FLAG_BACKUP_SEMANTICS, nullptr))
{
}

ScopedFileInUse::~ScopedFileInUse()
{
    if (isOpen())
        CloseHandle(handle);
}

bool ScopedFileInUse::isOpen() const
{
    return handle != INVALID_HANDLE_VALUE;
}
#else
namespace
{
bool setImmutable(const juce::File& file, bool immutable)
{
    // A read-only descriptor is enough for the flag ioctls; a failed open reports false.
    const int fd = open(file.getFullPathName().toRawUTF8(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return false;
    int flags = 0;
    bool done = ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
    if (done)
    {
        // The current flags are read and only the immutable bit is changed, so the file's other
        // attributes stay as they were.
        flags = immutable ? (flags | FS_IMMUTABLE_FL) : (flags & ~FS_IMMUTABLE_FL);
        done = ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
    }
    // The descriptor is closed whether or not either ioctl succeeded.
    close(fd);
    return done;
}
} // namespace

ScopedImmutable::ScopedImmutable(const juce::File& fileToMark) : file(fileToMark), set(setImmutable(file, true))
{
}

ScopedImmutable::~ScopedImmutable()
{
    // The mark is cleared only when the constructor managed to set it.
    if (set)
        setImmutable(file, false);
}
#endif
} // namespace test_environment
