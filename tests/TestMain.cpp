#include "tests/TestEnvironment.h"

#include <gtest/gtest.h>

#include <juce_gui_basics/juce_gui_basics.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include <cstdio>

#if !JUCE_WINDOWS
#include <dlfcn.h>
#include <unistd.h>
#endif

namespace
{
namespace fs = std::filesystem;

#if JUCE_WINDOWS
// On Windows the framework asks the shell for the user's folders, and the shell takes them from
// the user's profile, whatever the environment says. Under Wine every test process is started with
// a scratch profile of its own (cmake/wine-run.sh); anywhere else the tests would touch a real
// user's folders, so the program refuses to run. The profile gets the folders every Windows profile
// has (the shell answers nothing for one that is missing), the variables that name the folders
// point at the same profile, and the temporary folder is made inside it.
fs::path makeScratchHome(const char*)
{
    const auto home = juce::File::getSpecialLocation(juce::File::userHomeDirectory);
    if (!home.getFileName().startsWith("vellmor-scratch-"))
    {
        std::fprintf(stderr, "The user profile %s is not a scratch profile: run the tests through "
                             "cmake/wine-run.sh (ctest does).\n",
                     home.getFullPathName().toRawUTF8());
        std::exit(2);
    }
    for (const char* folder : { "Documents", "Desktop", "AppData/Roaming", "AppData/Local", "tmp" })
        home.getChildFile(folder).createDirectory();
    test_environment::setVariables(test_environment::userFolderVariables(home));
    test_environment::setVariables(test_environment::temporaryFolderVariables(home.getChildFile("tmp")));
    return fs::path(home.getFullPathName().toWideCharPointer());
}
#else
// Points the user folders and the temporary folder at a fresh scratch folder of this process,
// before the framework reads them, so that no test touches the real Documents, settings or
// temporary folders.
fs::path makeScratchHome(const char* argv0)
{
    const auto home = fs::absolute(fs::path(argv0)).parent_path() / "scratch" / std::to_string(getpid());
    fs::remove_all(home);
    fs::create_directories(home / "tmp");
    const juce::File homeFolder(home.string());
    test_environment::setVariables(test_environment::userFolderVariables(homeFolder));
    test_environment::setVariables(test_environment::temporaryFolderVariables(homeFolder.getChildFile("tmp")));
    return home;
}
#endif

// Xlib's default error handler ends the process on any X error, and a bare Xvfb answers some of the
// framework's requests (atoms of desktop features it lacks) with errors that are harmless here. A
// JUCE application installs its own handler; a test program must do it itself, in the same libX11
// that the framework loads later.
void tolerateXErrors()
{
#if !JUCE_WINDOWS
    if (std::getenv("DISPLAY") == nullptr)
        return;
    using ErrorHandler = int (*)(void* display, void* event);
    if (auto* x11 = dlopen("libX11.so.6", RTLD_LAZY | RTLD_GLOBAL))
        if (auto* setHandler = reinterpret_cast<ErrorHandler (*)(ErrorHandler)>(dlsym(x11, "XSetErrorHandler")))
            setHandler([](void*, void*) { return 0; });
#endif
}

// Tests that run beside others share the display with them: a window one of them shows (a popup
// menu, say) can take a click or a key meant for a window test. Where ctest runs a test in parallel
// with the window tests (tests/CMakeLists.txt), it gets no display on Linux; under Windows, where
// every process has the desktop, one that ends with a window of this process still there fails the
// process.
class WindowsLeftOpen : public testing::EmptyTestEventListener
{
public:
    void OnTestEnd(const testing::TestInfo& test) override
    {
        if (juce::ComponentPeer::getNumPeers() == 0)
            return;
        std::fprintf(stderr,
                     "%s.%s left a window on the display, which the tests beside it share: list it among the "
                     "tests that take turns with the display (tests/CMakeLists.txt).\n",
                     test.test_suite_name(), test.name());
        found = true;
    }
    bool found = false;
};
} // namespace

int main(int argc, char** argv)
{
    const char* windows = std::getenv("VELLMOR_TEST_WINDOWS");
    const bool noWindows = windows != nullptr && std::string(windows) == "none";
#if !JUCE_WINDOWS
    if (noWindows)
        unsetenv("DISPLAY");
#endif
    const auto home = makeScratchHome(argv[0]);
    testing::InitGoogleTest(&argc, argv);
    tolerateXErrors();
    WindowsLeftOpen* windowsLeftOpen = nullptr;
    if (noWindows)
    {
        windowsLeftOpen = new WindowsLeftOpen;
        testing::UnitTest::GetInstance()->listeners().Append(windowsLeftOpen); // owned by the list
    }
    int result = 0;
    {
        juce::ScopedJuceInitialiser_GUI juce;
        result = RUN_ALL_TESTS();
        if (result == 0 && windowsLeftOpen != nullptr && windowsLeftOpen->found)
            result = 1;
    }
    std::error_code ignored;
    fs::remove_all(home, ignored);
    return result;
}
