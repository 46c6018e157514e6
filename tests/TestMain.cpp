#include <gtest/gtest.h>

#include <juce_events/juce_events.h>

#include <cstdlib>
#include <dlfcn.h>
#include <filesystem>
#include <string>
#include <unistd.h>

namespace
{
namespace fs = std::filesystem;

// Points the user folders at a fresh scratch folder of this process, before JUCE reads them, so
// that no test touches the real Documents, settings or temporary folders.
fs::path makeScratchHome(const char* argv0)
{
    const auto home = fs::absolute(fs::path(argv0)).parent_path() / "scratch" / std::to_string(getpid());
    fs::remove_all(home);
    fs::create_directories(home / "tmp");
    setenv("HOME", home.c_str(), 1);
    setenv("XDG_CONFIG_HOME", (home / ".config").c_str(), 1);
    setenv("XDG_DATA_HOME", (home / ".local/share").c_str(), 1);
    setenv("XDG_CACHE_HOME", (home / ".cache").c_str(), 1);
    setenv("TMPDIR", (home / "tmp").c_str(), 1);
    return home;
}

// Xlib's default error handler ends the process on any X error, and a bare Xvfb answers some of the
// framework's requests (atoms of desktop features it lacks) with errors that are harmless here. A
// JUCE application installs its own handler; a test program must do it itself, in the same libX11
// that the framework loads later.
void tolerateXErrors()
{
    if (std::getenv("DISPLAY") == nullptr)
        return;
    using ErrorHandler = int (*)(void* display, void* event);
    if (auto* x11 = dlopen("libX11.so.6", RTLD_LAZY | RTLD_GLOBAL))
        if (auto* setHandler = reinterpret_cast<ErrorHandler (*)(ErrorHandler)>(dlsym(x11, "XSetErrorHandler")))
            setHandler([](void*, void*) { return 0; });
}
} // namespace

int main(int argc, char** argv)
{
    const auto home = makeScratchHome(argv[0]);
    testing::InitGoogleTest(&argc, argv);
    tolerateXErrors();
    int result = 0;
    {
        juce::ScopedJuceInitialiser_GUI juce;
        result = RUN_ALL_TESTS();
    }
    std::error_code ignored;
    fs::remove_all(home, ignored);
    return result;
}
