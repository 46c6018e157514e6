/*
 * Reads and stores the remembered interface scale in an XML properties file, checking the file's
 * size and XML shape before the framework parses it. It also picks a new window's opening scale,
 * works out the largest menu scale a window fits at, builds the scale menu, and moves a window
 * back inside a display's work area.
 */
#include "editor/window/InterfaceScale.h"

#include "engine/files/SafeXml.h"

#include <algorithm>
#include <cmath>

namespace
{
// The one key both the reader and the writer use, so a stored choice is found again.
const juce::String settingsScaleKey{"guiScale"};

// A settings file holds a handful of keys; anything far larger is not one of ours.
constexpr juce::int64 maxSettingsFileBytes = 1 << 20;

// The framework's properties reader parses XML recursively and without limits, so a file it
// would read is first checked for the shape of a plain properties file. A missing file is fine.
bool isSafeToOpen(const juce::File& file)
{
    // A missing file counts as safe, so the first store can create it.
    if (!file.exists())
        return true;
    // A folder or an oversized file at this path is refused without being read.
    if (!file.existsAsFile() || file.getSize() > maxSettingsFileBytes)
        return false;
    return hasSafeXmlShape(file.loadFileAsString(), maxXmlNesting);
}
} // namespace

juce::PropertiesFile::Options getSettingsFileOptions()
{
    juce::PropertiesFile::Options options;
    options.storageFormat = juce::PropertiesFile::storeAsXML;
    return options;
}

double readSettingsScale(const juce::File& settingsFile)
{
    // An unsafe file is never handed to the framework's reader.
    if (!isSafeToOpen(settingsFile))
        return 1.0;
    const juce::PropertiesFile settings(settingsFile, getSettingsFileOptions());
    const auto stored = settings.getDoubleValue(settingsScaleKey, 1.0);
    return std::isfinite(stored) ? stored : 1.0;
}

bool storeSettingsScale(const juce::File& settingsFile, float scale)
{
    // A file that cannot be read holds nothing to keep: the choice replaces it.
    if (!isSafeToOpen(settingsFile) && !(settingsFile.existsAsFile() && settingsFile.deleteFile()))
        return false;
    // The folder is made first, so the first save in a fresh profile can succeed.
    settingsFile.getParentDirectory().createDirectory();
    juce::PropertiesFile settings(settingsFile, getSettingsFileOptions());
    settings.setValue(settingsScaleKey, (double) scale);
    return settings.saveIfNeeded();
}

float chooseInitialScale(const juce::var& stateScale, const juce::File& settingsFile)
{
    // A state without the property casts to 0 and so falls back to the settings file.
    auto scale = (double) stateScale;
    if (!std::isfinite(scale) || scale <= 0.0)
        scale = readSettingsScale(settingsFile);
    // A stored 2.0, say, opens at 1.5.
    return (float) juce::jlimit((double) InterfaceScale::minScale, (double) InterfaceScale::maxScale, scale);
}

juce::String scaleCaption(float scale)
{
    return juce::String(juce::roundToInt(scale * 100.0f)) + "%";
}

bool windowFits(juce::Point<int> baseSize, float scale, juce::BorderSize<int> decoration,
                juce::Rectangle<int> workArea)
{
    // The framework rounds a magnified size outwards.
    const auto width = (int) std::ceil((float) baseSize.x * scale) + decoration.getLeftAndRight();
    // For example, a width of 601 at 1.25 gives 751.25, counted as 752 plus the frame.
    const auto height = (int) std::ceil((float) baseSize.y * scale) + decoration.getTopAndBottom();
    return width <= workArea.getWidth() && height <= workArea.getHeight();
}

float largestScaleThatFits(float wanted, juce::Point<int> baseSize, juce::BorderSize<int> decoration,
                           juce::Rectangle<int> workArea)
{
    if (windowFits(baseSize, wanted, decoration, workArea))
        return wanted;
    // The menu sizes are tried from largest to smallest; a wanted 1.3 that does not fit skips 150
    // and tries 125 first.
    for (auto percent = std::rbegin(InterfaceScale::menuPercents);
         percent != std::rend(InterfaceScale::menuPercents); ++percent)
    {
        const float scale = (float) *percent / 100.0f;
        if (scale < wanted && windowFits(baseSize, scale, decoration, workArea))
            return scale;
    }
    // Reached when no size fits, so this may still overflow a very small display.
    return InterfaceScale::minScale;
}

juce::PopupMenu makeScaleMenu(float currentScale, float largestFitting)
{
    const int current = juce::roundToInt(currentScale * 100.0f);
    const int largest = juce::roundToInt(largestFitting * 100.0f);
    juce::PopupMenu menu;
    for (const int percent : InterfaceScale::menuPercents)
        menu.addItem(percent, juce::String(percent) + " %", percent <= largest, percent == current);
    return menu;
}

juce::Rectangle<int> placeInsideArea(juce::Rectangle<int> window, juce::Rectangle<int> area)
{
    // The outer max wins over the min, which keeps a too-wide window's left edge on the area; with
    // area x 0, width 1000, a window at x 900, width 300 goes to x 700.
    const int x = std::max(area.getX(), std::min(window.getX(), area.getRight() - window.getWidth()));
    const int y = std::max(area.getY(), std::min(window.getY(), area.getBottom() - window.getHeight()));
    return window.withPosition(x, y);
}
