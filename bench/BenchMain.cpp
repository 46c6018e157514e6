// The benchmark program's main. Like the tests, the program runs in a scratch home of its own,
// made before anything asks for a folder, so that the processors it makes find their preset,
// Clicks, settings and temporary folders there and never touch the user's.

#include <juce_core/juce_core.h>

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include <unistd.h>

namespace
{
namespace fs = std::filesystem;

fs::path makeScratchHome(const char* argv0)
{
    const auto home = fs::absolute(fs::path(argv0)).parent_path() / "scratch" / std::to_string(getpid());
    fs::remove_all(home);
    fs::create_directories(home / "tmp");
    const auto in = [&](const char* child) { return (home / child).string(); };
    setenv("HOME", home.c_str(), 1);
    setenv("XDG_CONFIG_HOME", in(".config").c_str(), 1);
    setenv("XDG_DATA_HOME", in(".local/share").c_str(), 1);
    setenv("XDG_CACHE_HOME", in(".cache").c_str(), 1);
    setenv("TMPDIR", in("tmp").c_str(), 1);
    return home;
}
} // namespace

int main(int argc, char** argv)
{
    const auto home = makeScratchHome(argv[0]);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    std::error_code ignored;
    fs::remove_all(home, ignored);
    return 0;
}
