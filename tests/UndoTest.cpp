/*
 * Checks the processor's undo and redo lists, its init-patch reset and the pitch helpers that turn
 * the last pitch point into a note. editShape publishes an edit as a gesture would: the undo
 * snapshot is pushed first, then the length, the pitch offset and the curves change, so an undo
 * returns to the state before that edit. Results are read back through getEnvelopes,
 * readParameters, stateVersion and the public undoStack and redoStack.
 */
#include "engine/files/StateXml.h"
#include "engine/processor/TamberloProcessor.h"

#include <gtest/gtest.h>

namespace
{
// A default EnvelopeSet whose pitch curve is replaced by two points, 800 at time 0 falling to hz
// at time 0.3; every other curve keeps its defaults.
EnvelopeSet kickEndingAt(float hz)
{
    EnvelopeSet set;
    set.pitch.points = { { 0.0f, 800.0f, -0.5f }, { 0.3f, hz, 0.0f } };
    return set;
}

// Publishes a shape the way an editing gesture does, after pushing its undo snapshot.
void editShape(TamberloProcessor& processor, float endHz, float lengthMs, float pitchOffset)
{
    processor.pushUndoSnapshot();
    // Set together with the length parameter; the first test relies on this when, after
    // handleAsyncUpdate, the pitch point still sits at 0.3.
    processor.lastLengthMs = lengthMs;
    processor.setParameterValue(ParamIDs::length, lengthMs);
    processor.setParameterValue(ParamIDs::pitchOffset, pitchOffset);
    processor.setEnvelopes(kickEndingAt(endHz));
}

float lastPitch(const TamberloProcessor& processor)
{
    return processor.getEnvelopes()->pitch.points.back().v;
}
} // namespace

TEST(Undo, RestoresCurvesLengthAndPitchOffsetAndRedoBringsTheChangeBack)
{
    TamberloProcessor processor;
    editShape(processor, 60.0f, 800.0f, 2.0f);
    editShape(processor, 45.0f, 300.0f, -5.0f);

    // Two edits left two snapshots, the default kick and then the 60 Hz shape; undo restores the
    // latest and must bump stateVersion.
    const auto version = processor.stateVersion.load();
    processor.undo();
    EXPECT_NE(processor.stateVersion.load(), version);
    EXPECT_EQ(lastPitch(processor), 60.0f);
    EXPECT_NEAR(processor.readParameters().length, 800.0f, 0.01f);
    EXPECT_FLOAT_EQ(processor.readParameters().pitchOffset, 2.0f);

    // The length moved with curves made for it: its reaction rescales nothing.
    processor.handleAsyncUpdate();
    EXPECT_EQ(processor.getEnvelopes()->pitch.points[1].t, 0.3f);

    processor.redo();
    EXPECT_EQ(lastPitch(processor), 45.0f);
    EXPECT_NEAR(processor.readParameters().length, 300.0f, 0.01f);
    EXPECT_FLOAT_EQ(processor.readParameters().pitchOffset, -5.0f);

    // After the redo the undo list again holds the default and 60 Hz snapshots, so two undos reach
    // the default kick and leave both later states on the redo list.
    processor.undo();
    processor.undo();
    EXPECT_EQ(processor.getEnvelopes()->pitch.points.back().v, 50.0f); // the default kick
    EXPECT_EQ(processor.redoStack.size(), 2);

    // A new edit after undoing forgets what could have been redone.
    editShape(processor, 70.0f, 600.0f, 0.0f);
    EXPECT_TRUE(processor.redoStack.isEmpty());
}

TEST(Undo, EmptyStacksDoNothing)
{
    TamberloProcessor processor;
    const auto version = processor.stateVersion.load();
    const auto curves = processor.getEnvelopes();
    // With both lists empty neither call may bump stateVersion or publish new curves: the
    // envelopes pointer must still be the same object.
    processor.undo();
    processor.redo();
    EXPECT_EQ(processor.stateVersion.load(), version);
    EXPECT_EQ(processor.getEnvelopes(), curves);
}

TEST(Undo, KeepsAtMostSixtyFourSnapshotsBetweenBothLists)
{
    TamberloProcessor processor;
    // One push more than the limit; each push snapshots the pitch offset set just before it, 0.0,
    // 0.1, 0.2 and so on.
    for (int i = 0; i < maxUndoSnapshots + 1; ++i)
    {
        processor.setParameterValue(ParamIDs::pitchOffset, 0.1f * (float) i);
        processor.pushUndoSnapshot();
    }
    ASSERT_EQ(processor.undoStack.size(), maxUndoSnapshots);
    EXPECT_NEAR(processor.undoStack.getFirst().pitchOffset, 0.1f, 1.0e-4f); // the first push is gone

    for (int i = 0; i < 3; ++i)
    {
        // Each undo moves one snapshot across, so the two lists together stay at the limit.
        processor.undo();
        EXPECT_EQ(processor.undoStack.size() + processor.redoStack.size(), maxUndoSnapshots);
    }
    for (int i = 0; i < 3; ++i)
        processor.redo();
    EXPECT_EQ(processor.undoStack.size(), maxUndoSnapshots);
    EXPECT_TRUE(processor.redoStack.isEmpty());
}

TEST(Init, ResetsEverythingAndUndoBringsBackOnlyTheShape)
{
    TamberloProcessor processor;
    editShape(processor, 42.0f, 1500.0f, 7.0f);
    processor.setParameterValue(ParamIDs::distType, 2.0f);
    processor.setParameterValue(ParamIDs::outGain, -20.0f);
    processor.setStateProperty(StateIDs::importedTop, "/somewhere/kick.wav");
    auto click = std::make_shared<ClickSample>();
    click->buffer.setSize(1, 100);
    click->buffer.clear();
    click->name = "Something";
    processor.storeClickState(click, "/somewhere/click.wav");
    processor.presetName = "Bass/Deep";

    const auto version = processor.stateVersion.load();
    // The reset is itself undoable: afterwards every parameter is at its default, the curves'
    // point values match a fresh EnvelopeSet, the click is built in, and the imported file and
    // preset name are cleared.
    processor.resetToInitPatch();

    EXPECT_NE(processor.stateVersion.load(), version);
    for (auto* parameter : processor.getParameters())
    {
        auto* ranged = dynamic_cast<juce::RangedAudioParameter*>(parameter);
        // Streams paramID so a failure names the parameter; the cast expects every parameter to be
        // ranged.
        EXPECT_FLOAT_EQ(ranged->getValue(), ranged->getDefaultValue()) << ranged->paramID;
    }
    EXPECT_EQ(processor.lastLengthMs, 600.0f);
    const auto curves = processor.getEnvelopes();
    const EnvelopeSet defaults;
    for (int c = 0; c < numCurves; ++c)
    {
        ASSERT_EQ(curves->curve(c).points.size(), defaults.curve(c).points.size());
        for (size_t i = 0; i < defaults.curve(c).points.size(); ++i)
            EXPECT_EQ(curves->curve(c).points[i].v, defaults.curve(c).points[i].v);
    }
    EXPECT_EQ(curves->harm.points[0].v, 0.0f);
    EXPECT_EQ(processor.getClickName(), "Built-in click");
    EXPECT_FALSE(processor.parameters.state.hasProperty(StateIDs::importedTop));
    EXPECT_TRUE(processor.presetName.isEmpty());

    // The snapshot carries only the shape: curves, length and pitch offset come back, while
    // distType keeps its reset value 0 rather than 2 and the click stays built in.
    processor.undo();
    EXPECT_EQ(lastPitch(processor), 42.0f);
    EXPECT_NEAR(processor.readParameters().length, 1500.0f, 0.01f);
    EXPECT_FLOAT_EQ(processor.readParameters().pitchOffset, 7.0f);
    EXPECT_EQ(processor.readParameters().distType, 0);
    EXPECT_EQ(processor.getClickName(), "Built-in click");
}

TEST(PitchFunctions, BaseNoteFollowsTheLastPitchPointAndTheOffset)
{
    ParameterSnapshot params;
    EnvelopeSet set;
    // Note = 69 + 12·log2(f / 440); at 50 Hz log2(50/440) ≈ -3.1375, so 69 - 37.65 ≈ 31.35.
    EXPECT_NEAR(set.getBaseNote(params), 31.35f, 0.01f); // 50 Hz

    set.pitch = kickEndingAt(440.0f).pitch;
    EXPECT_FLOAT_EQ(set.getBaseNote(params), 69.0f);
    params.pitchOffset = 12.0f;
    // A 12 semitone offset adds to the note, giving 81, and doubles the frequency to 880.
    EXPECT_FLOAT_EQ(set.getBaseNote(params), 81.0f);
    EXPECT_FLOAT_EQ(set.getBaseFrequency(params), 880.0f);

    // The last point counts even beyond the end of the kick; an empty curve ends at 50 Hz.
    params.pitchOffset = 0.0f;
    set.pitch.points.push_back({ 1.8f, 110.0f, 0.0f });
    // 110 Hz is two octaves below 440: 69 - 24 = 45.
    EXPECT_FLOAT_EQ(set.getBaseNote(params), 45.0f);
    set.pitch.points.clear();
    EXPECT_FLOAT_EQ(set.getBaseFrequency(params), 50.0f);

    // At or below 1 Hz the note is that of 1 Hz; the frequency keeps no floor.
    set.pitch.points = { { 0.0f, 0.5f, 0.0f } };
    // The note of 1 Hz: 69 + 12·log2(1/440) ≈ 69 - 105.38 = -36.38.
    EXPECT_NEAR(set.getBaseNote(params), -36.38f, 0.01f);
    EXPECT_FLOAT_EQ(set.getBaseFrequency(params), 0.5f);
}

TEST(PitchFunctions, OffsetForANoteIsUndoableAndLimited)
{
    TamberloProcessor processor;
    processor.setEnvelopes(kickEndingAt(440.0f));

    // The offset is the note minus the base note 69, so 69 gives 0, yet a snapshot is still
    // pushed.
    processor.setPitchOffsetForNote(69.0f);
    EXPECT_FLOAT_EQ(processor.readParameters().pitchOffset, 0.0f);
    EXPECT_EQ(processor.undoStack.size(), 1);

    processor.setPitchOffsetForNote(72.0f);
    EXPECT_NEAR(processor.readParameters().pitchOffset, 3.0f, 0.001f);

    // 130 - 69 = 61 clamps to 24; -10 - 69 = -79 clamps to -24.
    processor.setPitchOffsetForNote(130.0f);
    EXPECT_FLOAT_EQ(processor.readParameters().pitchOffset, 24.0f);
    processor.setPitchOffsetForNote(-10.0f);
    EXPECT_FLOAT_EQ(processor.readParameters().pitchOffset, -24.0f);

    // A note that is no number changes nothing and records nothing.
    const int snapshots = processor.undoStack.size();
    processor.setPitchOffsetForNote(std::numeric_limits<float>::quiet_NaN());
    EXPECT_EQ(processor.undoStack.size(), snapshots);
    EXPECT_FLOAT_EQ(processor.readParameters().pitchOffset, -24.0f);

    // Undo returns the offset from before the -10 call, the clamped 24.
    processor.undo();
    EXPECT_FLOAT_EQ(processor.readParameters().pitchOffset, 24.0f);
}

TEST(PitchFunctions, SnapMovesTheDefaultKickToTheNearestNote)
{
    TamberloProcessor processor;
    const auto version = processor.stateVersion.load();
    // The default base note 31.35 rounds to 31, so the offset becomes -0.35, and stateVersion is
    // expected not to move.
    processor.snapPitchToNote();
    EXPECT_NEAR(processor.readParameters().pitchOffset, -0.35f, 1.0e-4f);
    EXPECT_EQ(processor.stateVersion.load(), version);
    EXPECT_NEAR(processor.getEnvelopes()->getBaseNote(processor.readParameters()), 31.0f, 0.01f);
}
