#pragma once

#include "engine/dsp/ClickSample.h"

#include <juce_core/juce_core.h>

#include <memory>

// The click audio stored in the state: Base64 text of a 24-bit mono FLAC stream, kept at a peak of
// at most 1 with the factor that restores its level. Message thread.

// No click stored in the state is longer than this at its own rate; longer data is refused.
constexpr double maxStoredClickSeconds = 4.0;

// The "clickData" text of the click's first channel and, in scaleOut, its "clickScale"
// (max(1, peak)); the empty string when no FLAC writer can be made (for example at a rate FLAC
// cannot carry).
juce::String encodeClickData(const ClickSample& click, float& scaleOut);

// A new click from stored text, scaled up by scale when it exceeds 1; null when the text is not
// Base64, not a readable FLAC stream, holds no samples, claims an implausible rate or more than
// maxStoredClickSeconds, ends before its claimed length, or the scale is not finite.
std::shared_ptr<ClickSample> decodeClickData(const juce::String& base64Text, float scale,
                                             const juce::String& name);
