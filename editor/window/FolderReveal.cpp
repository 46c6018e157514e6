#include "editor/window/FolderReveal.h"

#if JUCE_LINUX
#include <cerrno>
#include <sys/wait.h>
#include <unistd.h>
#endif

#if JUCE_LINUX
namespace
{
juce::File findOnPath(const juce::String& program)
{
    juce::StringArray folders;
    folders.addTokens(juce::SystemStats::getEnvironmentVariable("PATH", {}), ":", {});
    for (const auto& folder : folders)
    {
        if (!juce::File::isAbsolutePath(folder))
            continue;
        const auto candidate = juce::File(folder).getChildFile(program);
        if (candidate.existsAsFile() && access(candidate.getFullPathName().toRawUTF8(), X_OK) == 0)
            return candidate;
    }
    return {};
}
} // namespace
#endif

void revealFolderToUser(const juce::File& folder)
{
#if JUCE_LINUX
    if (!folder.isDirectory())
        return;
    const auto opener = findOnPath("xdg-open");
    if (opener == juce::File())
        return;

    // Everything the child needs is made before forking: a host is multi-threaded, and after
    // fork only async-signal-safe calls are allowed.
    const std::string openerPath = opener.getFullPathName().toStdString();
    const std::string folderPath = folder.getFullPathName().toStdString();
    char* const argv[] = { const_cast<char*>(openerPath.c_str()), const_cast<char*>(folderPath.c_str()),
                           nullptr };

    // The child starts the opener in a grandchild and ends at once, so the grandchild belongs to
    // the system, not to the host, and no zombie is left when it finishes.
    const pid_t child = fork();
    if (child == 0)
    {
        setsid();
        if (fork() == 0)
        {
            execv(argv[0], argv);
            _exit(127);
        }
        _exit(0);
    }
    if (child > 0)
        while (waitpid(child, nullptr, 0) < 0 && errno == EINTR)
        {
        }
#else
    folder.revealToUser();
#endif
}
