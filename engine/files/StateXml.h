#pragma once

#include "engine/dsp/Envelope.h"

#include <juce_data_structures/juce_data_structures.h>

#include <memory>

// The saved state's names, its curve nodes and its binary block.

namespace StateIDs
{
inline const juce::Identifier presetName { "presetName" };
inline const juce::Identifier importedTop { "importedTop" };
inline const juce::Identifier importLP { "importLP" };
inline const juce::Identifier importMode { "importMode" };
inline const juce::Identifier clickSamplePath { "clickSamplePath" };
inline const juce::Identifier clickData { "clickData" };
inline const juce::Identifier clickName { "clickName" };
inline const juce::Identifier clickScale { "clickScale" };
inline const juce::Identifier guiScale { "guiScale" };
inline const juce::Identifier envelopes { "envelopes" };
} // namespace StateIDs

// Highest pitch-curve value a state may carry: far above any kick, low enough that transposing
// it can never overflow the oscillator's arithmetic.
inline constexpr float maxStoredPitchHz = 20000.0f;

// The curve read from a state node, or a copy of the fallback when the node is invalid or has
// fewer than two points. Numbers that are not finite read as missing (0); curvatures are limited
// to -1..1, values to 0..1 (0..maxStoredPitchHz on the pitch curve).
Envelope envelopeFromValueTree(const juce::ValueTree& node, const Envelope& fallback);

// Rewrites the "envelopes" child of a state tree (appending one when there is none) from a set.
void writeEnvelopesTo(juce::ValueTree& state, const EnvelopeSet& set);

// The five curves of a state tree's "envelopes" child, with the fallbacks for missing curves
// (dist and harm fall back to flat 1.0); no phase-lock segments.
EnvelopeSet readEnvelopesFrom(const juce::ValueTree& state);

// Removes what a state must not carry before it is installed: parameter values (on every child,
// whatever its tag), numeric state properties and curve-point numbers (of the first "envelopes"
// child, named exactly so) that are not finite single-precision numbers, so that they read as
// missing; repeats of those attributes; and text content, which a state tree cannot hold.
void removeUnusableStateValues(juce::XmlElement& state);

// The block layout: "VC2!", the little-endian length of the text, the one-line XML, a zero byte.
void writeStateBlock(const juce::XmlElement& xml, juce::MemoryBlock& destData);

// The state XML of a block, or nullptr when the block is too short, has another magic number, a
// length of 0 or with the top bit set, text that is not UTF-8, or text that parseXmlSafely refuses.
// A length beyond the block is cut to the bytes present.
std::unique_ptr<juce::XmlElement> readStateBlock(const void* data, int sizeInBytes);
