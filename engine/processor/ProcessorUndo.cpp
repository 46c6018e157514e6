/*
 * Keeps undo and redo as stacks of snapshots holding the published curves, the length and the
 * pitch offset, and derives the kick's base note from the pitch curve's last point. Each edit
 * pushes the state from before it, which empties redo; undo and redo each push the current state
 * onto the other stack before applying the one they pop. Tuning to a note works in semitones from
 * that base note, limited to ±24.
 */
#include "engine/processor/TamberloProcessor.h"

#include <cmath>

namespace
{
// Base frequency taken when the pitch curve has no points.
constexpr float emptyPitchCurveHz = 50.0f;
constexpr float maxPitchOffset = 24.0f;

float lastPitchValue(const Envelope& pitch)
{
    return pitch.points.empty() ? emptyPitchCurveHz : pitch.points.back().v;
}

// MIDI note of a frequency, A4 = 440 Hz = note 69; anything at or below 1 Hz counts as 1 Hz.
float noteOfFrequency(float hz)
{
    // Example: 880 Hz gives 12 * log2(2) + 69 = 81; 0.5 Hz reads as 1 Hz, about note -36.4.
    return 12.0f * std::log2(std::max(hz, 1.0f) / 440.0f) + 69.0f;
}
} // namespace

float EnvelopeSet::getBaseFrequency(const ParameterSnapshot& params) const
{
    // The last point counts wherever it lies, also beyond the end of the kick.
    return lastPitchValue(pitch) * std::pow(2.0f, params.pitchOffset / 12.0f);
}

float EnvelopeSet::getBaseNote(const ParameterSnapshot& params) const
{
    return noteOfFrequency(getBaseFrequency(params));
}

UndoSnapshot TamberloProcessor::takeSnapshot() const
{
    const auto params = readParameters();
    const auto published = getEnvelopes();
    return { *published, params.length, params.pitchOffset };
}

void TamberloProcessor::pushUndoSnapshot()
{
    pushUndoSnapshot(takeSnapshot());
}

void TamberloProcessor::pushUndoSnapshot(UndoSnapshot before)
{
    undoStack.add(std::move(before));
    // Past maxUndoSnapshots the oldest snapshot, at index 0, is dropped.
    if (undoStack.size() > maxUndoSnapshots)
        undoStack.remove(0);
    // Redo would replay states from a branch this edit has left.
    redoStack.clear();
}

void TamberloProcessor::applySnapshot(const UndoSnapshot& snapshot)
{
    // The length moves with curves already scaled for it, so its reaction must rescale nothing.
    lastLengthMs = snapshot.length;
    setParameterValue(ParamIDs::length, snapshot.length);
    setParameterValue(ParamIDs::pitchOffset, snapshot.pitchOffset);
    setEnvelopes(snapshot.envelopes);
    ++stateVersion;
}

void TamberloProcessor::undo()
{
    if (undoStack.isEmpty())
        return;
    // The current state goes onto redo, so that redo can return to it.
    redoStack.add(takeSnapshot());
    const auto snapshot = undoStack.removeAndReturn(undoStack.size() - 1);
    applySnapshot(snapshot);
}

void TamberloProcessor::redo()
{
    if (redoStack.isEmpty())
        return;
    undoStack.add(takeSnapshot());
    const auto snapshot = redoStack.removeAndReturn(redoStack.size() - 1);
    applySnapshot(snapshot);
}

void TamberloProcessor::resetToInitPatch()
{
    pushUndoSnapshot();
    lastLengthMs = 600.0f;
    for (auto* parameter : getParameters())
        if (auto* ranged = dynamic_cast<juce::RangedAudioParameter*>(parameter))
            ranged->setValueNotifyingHost(ranged->getDefaultValue());
    clearImportedTop();
    setEnvelopes(EnvelopeSet());
    clearPresetName();
    ++stateVersion;
}

void TamberloProcessor::setPitchOffsetForNote(float note)
{
    if (!std::isfinite(note))
        return;

    const auto published = getEnvelopes();
    const auto params = readParameters();
    pushUndoSnapshot();

    const float base = published->getBaseNote(params);
    // The base note already includes the current offset, so it is added back. Example: last pitch
    // point 55 Hz (note 33) with offset 2 gives base 35; note 36 gives 36 - 35 + 2 = 3.
    const float offset = juce::jlimit(-maxPitchOffset, maxPitchOffset, note - base + params.pitchOffset);
    setParameterValue(ParamIDs::pitchOffset, offset);
}

void TamberloProcessor::snapPitchToNote()
{
    const float base = getEnvelopes()->getBaseNote(readParameters());
    // Unless the ±24 limit cuts it, the resulting base note is a whole note.
    setPitchOffsetForNote(std::round(base));
}
