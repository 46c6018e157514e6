#include "engine/files/TempExports.h"

#if JUCE_WINDOWS
#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>
#else
#include <fcntl.h>
#include <unistd.h>
#endif

namespace
{
// Creates the file only if nothing of its name exists: the file system decides, so another
// program's file that appears after a look at the folder is not opened either.
bool createExclusively(const juce::File& file)
{
#if JUCE_WINDOWS
    const int fd = _wopen(file.getFullPathName().toWideCharPointer(),
                          _O_CREAT | _O_EXCL | _O_WRONLY | _O_BINARY, _S_IREAD | _S_IWRITE);
    if (fd < 0)
        return false;
    _close(fd);
#else
    const int fd = ::open(file.getFullPathName().toRawUTF8(), O_CREAT | O_EXCL | O_WRONLY | O_CLOEXEC, 0644);
    if (fd < 0)
        return false;
    ::close(fd);
#endif
    return true;
}
} // namespace

juce::File getTempExportFolder()
{
    return juce::File::getSpecialLocation(juce::File::tempDirectory).getChildFile("Vellmor");
}

juce::File createNewExportFile(const juce::File& folder, const juce::String& prefix, int firstNumber)
{
    if (folder == juce::File())
        return {};
    const int start = (firstNumber % exportNumberModulo + exportNumberModulo) % exportNumberModulo;
    for (int k = 0; k < exportNumberModulo; ++k)
    {
        const auto file =
            folder.getChildFile(prefix + juce::String((start + k) % exportNumberModulo) + ".wav");
        if (file.exists())
            continue;
        if (createExclusively(file))
            return file;
        // Taken since the look: try the next. Still free: the folder takes no file at all.
        if (!file.exists())
            return {};
    }
    return {};
}
