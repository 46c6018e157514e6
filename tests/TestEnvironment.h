#pragma once

// The test program's surroundings on Linux and on Windows (where the cross-built suite runs under
// Wine): environment variables, the scratch user folders, the built standalone program, and tests
// of what exists on Linux only.

#include <juce_core/juce_core.h>

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace test_environment
{
// Sets a variable of this process, or removes it for a null value, where both the C library and
// the framework read it.
void setVariable(const char* name, const char* value);
std::optional<std::string> variable(const char* name);

// Sets or removes a variable and puts the old value back when it goes.
class ScopedVariable
{
public:
    ScopedVariable(const char* name, const char* value);
    ~ScopedVariable();
    ScopedVariable(const ScopedVariable&) = delete;
    ScopedVariable& operator=(const ScopedVariable&) = delete;

private:
    std::string name;
    std::optional<std::string> previous;
};

// Sets every "NAME=value" of a list for the life of the object.
class ScopedVariables
{
public:
    explicit ScopedVariables(const juce::StringArray& variables);

private:
    std::vector<std::unique_ptr<ScopedVariable>> scoped;
};

// "NAME=value" for the variables through which the framework finds the user's folders, pointed
// into `home`: HOME and the XDG folders on Linux; on Windows the profile and the roaming and local
// application data, which the shell's folders follow.
juce::StringArray userFolderVariables(const juce::File& home);

// "NAME=value" for the variables that name the temporary folder: TMPDIR on Linux, TEMP and TMP on
// Windows.
juce::StringArray temporaryFolderVariables(const juce::File& folder);

// Sets every "NAME=value" of the list in this process.
void setVariables(const juce::StringArray& variables);

// Where the framework puts the user's application data inside such a home: ".config" on Linux,
// "AppData/Roaming" on Windows.
juce::File userApplicationDataIn(const juce::File& home);

// The built standalone program: tests/VellmorTests sits in <build>/tests, the program in
// <build>/plugin ("Vellmor.exe" on Windows).
juce::File builtStandalone();

// A home for a program that a test starts, whose user folders go there: on Linux a fresh folder of
// that name in the temporary folder; on Windows, where a program's folders come from its user's
// profile, the test program's own home, which every program it starts shares.
juce::File homeForStartedProgram(const juce::String& name);

// Starts a program with the given further variables ("NAME=value") in its environment.
bool startProgram(juce::ChildProcess& child, const juce::File& program, const juce::StringArray& variables);

// Whether the program runs under Wine, not Windows itself.
bool runsUnderWine();

#if JUCE_WINDOWS
// Holds a file (or a folder) open the way a program reading it does on Windows: others may read
// it, but not write, rename, replace or delete it until the object goes. Held exclusively, as a
// program writing it may, others cannot even read it.
class ScopedFileInUse
{
public:
    explicit ScopedFileInUse(const juce::File& file, bool exclusively = false);
    ~ScopedFileInUse();
    ScopedFileInUse(const ScopedFileInUse&) = delete;
    ScopedFileInUse& operator=(const ScopedFileInUse&) = delete;
    bool isOpen() const;

private:
    void* handle;
};
#else
// Marks a file or folder immutable (the "i" attribute of Linux's file systems) until the object
// goes: then nobody, the superuser included, may change, rename, replace or delete it, nor add
// an item to a folder or take one out. Setting the mark takes the superuser's right and a file
// system that keeps it: isSet says whether it took.
class ScopedImmutable
{
public:
    explicit ScopedImmutable(const juce::File& file);
    ~ScopedImmutable();
    ScopedImmutable(const ScopedImmutable&) = delete;
    ScopedImmutable& operator=(const ScopedImmutable&) = delete;
    bool isSet() const { return set; }

private:
    juce::File file;
    bool set = false;
};
#endif
} // namespace test_environment

// Ends a test of something that exists on Linux only, with the reason it has no Windows form.
#if JUCE_WINDOWS
#define SKIP_ON_WINDOWS(reason) GTEST_SKIP() << "Linux only: " << reason
#else
#define SKIP_ON_WINDOWS(reason) static_cast<void>(0)
#endif

// Ends a test of something Windows does and Wine does not, with the reason.
#define SKIP_UNDER_WINE(reason)                                                                              \
    if (test_environment::runsUnderWine())                                                                   \
    GTEST_SKIP() << "not under Wine: " << reason
