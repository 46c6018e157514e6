#pragma once

#include <juce_core/juce_core.h>

#include <optional>

// The environment variables that drive an editor window from outside (automated tests), and the
// readings of their values. Every value is outside input: what cannot be read changes nothing.
namespace TestHookVariables
{
constexpr const char* stateTest = "VELLMOR_STATETEST";
constexpr const char* stateTestOut = "VELLMOR_STATETEST_OUT";
constexpr const char* import = "VELLMOR_IMPORT";
constexpr const char* tab = "VELLMOR_TAB";
constexpr const char* preset = "VELLMOR_PRESET";
constexpr const char* pitch = "VELLMOR_PITCH";
constexpr const char* screenshot = "VELLMOR_SCREENSHOT";
} // namespace TestHookVariables

// Where the self-test report goes when "VELLMOR_STATETEST_OUT" is not set:
// "/tmp/vellmor-statetest.txt" on Linux, "vellmor-statetest.txt" in the temporary folder elsewhere.
juce::File defaultStateTestReportFile();

// The curve a "VELLMOR_TAB" value names ("amp", "click", "dist", "harm" in any letter case);
// nothing for any other value, "pitch" included.
std::optional<int> curveIndexForTabHook(const juce::String& value);

// The pitch offset in semitones a "VELLMOR_PITCH" value asks for: its leading number, 0 when it
// has none; nothing when that number is not finite or beyond single precision ("nan", "inf",
// "1e999"). The parameter itself limits the value to its range.
std::optional<float> pitchOffsetFromHook(const juce::String& value);

// The file a hook value names; a relative path counts from the working folder. A non-existent
// File without a path for an empty value.
juce::File fileFromHookValue(const juce::String& value);

// Where the self-test report goes: "VELLMOR_STATETEST_OUT" when it is set (even when empty),
// else defaultStateTestReportFile().
juce::File stateTestReportFile();

// Writes the report as UTF-8 text with CRLF line ends through a hidden temporary file beside the
// target, which it then replaces. False (nothing written) for a file without a path or a write
// that fails.
bool writeStateTestReport(const juce::String& report, const juce::File& target);
