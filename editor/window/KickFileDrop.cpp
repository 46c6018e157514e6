/*
 * Settings and checks for importing a kick by drop or chooser: the analysis every import uses, the
 * accepted file endings, the first real file of a drop, and a hit test.
 */
#include "editor/window/KickFileDrop.h"

AnalysisOptions editorImportOptions()
{
    AnalysisOptions options;
    options.splitHz = 600.0f;
    options.topMode = (int32_t) TopMode::residual;
    options.maxSeconds = 3.0f;
    return options;
}

bool hasKickFileEnding(const juce::String& path)
{
    for (const char* ending : { ".wav", ".aif", ".aiff", ".flac" })
        if (path.endsWithIgnoreCase(ending))
            return true;
    return false;
}

bool anyKickFileEnding(const juce::StringArray& paths)
{
    for (const auto& path : paths)
        if (hasKickFileEnding(path))
            return true;
    return false;
}

juce::File firstExistingFile(const juce::StringArray& paths)
{
    for (const auto& path : paths)
    {
        // Dropped paths are absolute; anything else names no file of the drop.
        if (!juce::File::isAbsolutePath(path))
            continue;
        const juce::File file(path);
        // A missing path or a folder fails this test, so the loop moves on to the next path.
        if (file.existsAsFile())
            return file;
    }
    return {};
}

bool isInsideArea(const juce::Rectangle<int>& area, int x, int y)
{
    // Half-open: for x 0 and width 10, x 9 lies inside and x 10 does not.
    return x >= area.getX() && y >= area.getY() && x < area.getRight() && y < area.getBottom();
}
