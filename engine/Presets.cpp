/*
 * Gives the user preset folder under Documents, asking for it to be created before returning it.
 */
#include "engine/Presets.h"

juce::File getUserPresetFolder()
{
    auto folder = juce::File::getSpecialLocation(juce::File::userDocumentsDirectory)
                      .getChildFile("Quintelle Audio")
                      .getChildFile("Vellmor");
    folder.createDirectory();
    return folder;
}
