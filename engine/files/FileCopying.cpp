#include "engine/files/FileCopying.h"

namespace
{
// The framework's stream copy counts the bytes it read, not the ones the disk took: the stream's
// status and the copy's size tell whether it is whole.
bool copyWhole(const juce::File& source, const juce::File& destination)
{
    juce::FileInputStream in(source);
    if (in.failedToOpen())
        return false;
    const auto expectedBytes = in.getTotalLength();
    {
        juce::FileOutputStream out(destination);
        if (out.failedToOpen())
            return false;
        out.writeFromInputStream(in, -1);
        out.flush();
        if (out.getStatus().failed())
            return false;
    }
    return destination.getSize() == expectedBytes;
}
} // namespace

bool copyFileReplacingTarget(const juce::File& source, const juce::File& target)
{
    if (source == target)
        return source.existsAsFile();
    if (!source.existsAsFile() || target.isDirectory())
        return false;
    juce::TemporaryFile temp(target);
    return copyWhole(source, temp.getFile()) && temp.overwriteTargetFileWithTemporary();
}
