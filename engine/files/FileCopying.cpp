/*
 * Copies a file over another through a temporary sibling. copyFileReplacingTarget checks the
 * source, the target and its folder. copyWhole fills the temporary and confirms the stream status
 * and the final size. Only then does the temporary replace the target, and each failure returns a
 * Result whose message a user can act on.
 */
#include "engine/files/FileCopying.h"

namespace
{
juce::String quoted(const juce::File& file)
{
    return "\"" + file.getFullPathName() + "\"";
}

// The framework's stream copy counts the bytes it read, not the ones the disk took: the stream's
// status and the copy's size tell whether it is whole.
juce::Result copyWhole(const juce::File& source, const juce::File& destination)
{
    juce::FileInputStream in(source);
    if (in.failedToOpen())
        return juce::Result::fail("The rendered kick could not be read back.");
    const auto expectedBytes = in.getTotalLength();
    {
        juce::FileOutputStream out(destination);
        if (out.failedToOpen())
            return juce::Result::fail("The folder " + quoted(destination.getParentDirectory()) +
                                      " cannot be written to (" + out.getStatus().getErrorMessage() + ").");
        // A limit of -1 copies until the input is exhausted.
        out.writeFromInputStream(in, -1);
        // Flushing first makes a write error in the still-buffered bytes show in getStatus below.
        out.flush();
        if (out.getStatus().failed())
            return juce::Result::fail("Writing stopped: " + out.getStatus().getErrorMessage() +
                                      ". The disk may be full.");
    }
    // The output stream closed at the end of the block above, so this size is that of the finished
    // file: if 1000 bytes were read and the disk took 900, the copy fails here.
    if (destination.getSize() != expectedBytes)
        return juce::Result::fail("The file was not written completely. The disk may be full.");
    return juce::Result::ok();
}
} // namespace

juce::Result copyFileReplacingTarget(const juce::File& source, const juce::File& target)
{
    if (!source.existsAsFile())
        return juce::Result::fail("The rendered kick could not be read back.");
    // A source equal to the target succeeds at once and the file is left untouched.
    if (source == target)
        return juce::Result::ok();
    if (target.isDirectory())
        return juce::Result::fail("A folder of that name is in the way.");
    const auto folder = target.getParentDirectory();
    if (!folder.isDirectory())
        return juce::Result::fail("The folder " + quoted(folder) + " does not exist.");

    // The TemporaryFile deletes its file when it goes out of scope, so a failed copy leaves no
    // partial file next to the target.
    juce::TemporaryFile temp(target);
    if (const auto copied = copyWhole(source, temp.getFile()); copied.failed())
        return copied;
    if (!temp.overwriteTargetFileWithTemporary())
        return juce::Result::fail("The existing file could not be replaced. It may be read-only or in use.");
    return juce::Result::ok();
}
