/*
 * rebuildImportedTop ignores its arguments and always returns false.
 */
#include "engine/TamberloProcessor.h"

bool TamberloProcessor::rebuildImportedTop(const juce::File&, float, int)
{
    return false;
}
