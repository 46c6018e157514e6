/*
 * Gives each fuzz process a scratch folder of its own: the first initialiseOnce call empties a
 * folder named by the process id under a base folder, points HOME, the XDG folders and TMPDIR into
 * it, records it for scratchFolder and starts the message manager.
 */
#include "tests/fuzz/FuzzSupport.h"

#include <cstdlib>
#include <unistd.h>

namespace fuzz_support
{
namespace
{
juce::File& scratch()
{
    static juce::File folder;
    return folder;
}
} // namespace

void initialiseOnce()
{
    static bool done = false;
    if (done)
        return;
    done = true;

    const char* base = std::getenv("VELLMOR_FUZZ_SCRATCH");
    const juce::File root(base != nullptr ? juce::String(base) : juce::String("/tmp/vellmor-fuzz"));
    // Named by process id so fuzz processes sharing a base folder keep apart; leftovers under the
    // same id are deleted first.
    auto folder = root.getChildFile(juce::String(getpid()));
    folder.deleteRecursively();
    folder.getChildFile("tmp").createDirectory();
    setenv("HOME", folder.getFullPathName().toRawUTF8(), 1);
    setenv("XDG_CONFIG_HOME", folder.getChildFile(".config").getFullPathName().toRawUTF8(), 1);
    setenv("XDG_DATA_HOME", folder.getChildFile(".local/share").getFullPathName().toRawUTF8(), 1);
    setenv("TMPDIR", folder.getChildFile("tmp").getFullPathName().toRawUTF8(), 1);
    scratch() = folder;

    juce::MessageManager::getInstance();
}

juce::File scratchFolder() { return scratch(); }
} // namespace fuzz_support
