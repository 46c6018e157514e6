/*
 * Turns the values of the test-hook environment variables into curve indices, pitch offsets and
 * files, and writes the self-test report. stateTestReportFile resolves its path through
 * fileFromHookValue, and writeStateTestReport refuses any target whose folder does not already
 * exist.
 */
#include "editor/window/TestHooks.h"

#include "engine/dsp/Envelope.h"

#include <cmath>

std::optional<int> curveIndexForTabHook(const juce::String& value)
{
    const auto name = value.toLowerCase();
    if (name == "amp")
        return ampCurve;
    if (name == "click")
        return clickAmpCurve;
    if (name == "dist")
        return distCurve;
    if (name == "harm")
        return harmCurve;
    return std::nullopt;
}

std::optional<float> pitchOffsetFromHook(const juce::String& value)
{
    const double semitones = value.getDoubleValue();
    // The second test catches a value that is finite as a double but not as a float: "1e300" reads
    // as a finite double, yet casting it to float gives infinity, so it yields nothing.
    if (!std::isfinite(semitones) || !std::isfinite((float) semitones))
        return std::nullopt;
    return (float) semitones;
}

juce::File fileFromHookValue(const juce::String& value)
{
    if (value.isEmpty())
        return {};
    return juce::File::getCurrentWorkingDirectory().getChildFile(value);
}

juce::File defaultStateTestReportFile()
{
#if JUCE_LINUX
    return juce::File("/tmp/vellmor-statetest.txt");
#else
    return juce::File::getSpecialLocation(juce::File::tempDirectory).getChildFile("vellmor-statetest.txt");
#endif
}

juce::File stateTestReportFile()
{
    // The default path is passed as the fallback, so an unset variable gives the default file. A
    // set but empty variable gives a File without a path, which writeStateTestReport then rejects.
    return fileFromHookValue(juce::SystemStats::getEnvironmentVariable(
        TestHookVariables::stateTestOut, defaultStateTestReportFile().getFullPathName()));
}

bool writeStateTestReport(const juce::String& report, const juce::File& target)
{
    // A target without a path, a target that is a folder, or a target whose parent folder is
    // missing is refused before any write is tried.
    if (target == juce::File() || target.isDirectory() || !target.getParentDirectory().isDirectory())
        return false;
    return target.replaceWithText(report, false, false, "\r\n");
}
