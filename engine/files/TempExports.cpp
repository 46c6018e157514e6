#include "engine/files/TempExports.h"

juce::File getTempExportFolder()
{
    return juce::File::getSpecialLocation(juce::File::tempDirectory).getChildFile("Vellmor");
}

int removeTempExportsOlderThan(const juce::File& folder, juce::Time cutoff, const juce::StringArray& keep)
{
    int removed = 0;
    for (const auto& file : folder.findChildFiles(juce::File::findFiles, false, "Vellmor_*.wav"))
    {
        if (file.getLastModificationTime() >= cutoff || keep.contains(file.getFullPathName()))
            continue;
        if (file.deleteFile())
            ++removed;
    }
    return removed;
}
