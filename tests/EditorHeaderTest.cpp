#include "tests/EditorFixtures.h"

#include <gtest/gtest.h>

using namespace editor_fixtures;

namespace
{
using EditorHeader = EditorTest;

EnvelopeSet kickEndingAt(float hz)
{
    EnvelopeSet set;
    set.pitch.points = { { 0.0f, 400.0f, 0.0f }, { 0.4f, hz, 0.0f } };
    return set;
}

float rootNoteOf(const TamberloProcessor& processor)
{
    return processor.getEnvelopes()->getBaseNote(processor.readParameters());
}
} // namespace

TEST_F(EditorHeader, InitReturnsToTheInitialPatchAsOneUndoStep)
{
    processor.setParameterValue(ParamIDs::distAmt, 0.9f);
    processor.setParameterValue(ParamIDs::length, 300.0f);
    processor.setEnvelopes(kickEndingAt(70.0f));
    editor->initButton.onClick();

    EXPECT_NEAR(processor.readParameters().length, 600.0f, 0.01f);
    EXPECT_EQ(processor.readParameters().distAmt, ParameterSnapshot {}.distAmt);
    EXPECT_EQ(processor.getEnvelopes()->pitch.points.back().v, EnvelopeSet {}.pitch.points.back().v);
    EXPECT_EQ(processor.presetName, "");
    EXPECT_EQ(processor.undoStack.size(), 1);
}

TEST_F(EditorHeader, PlayAndThePlainSpaceKeyQueueAPreviewNote)
{
    EXPECT_FALSE(nextBlockSounds());
    editor->playButton.onClick();
    EXPECT_TRUE(nextBlockSounds());

    processor.reset();
    EXPECT_TRUE(editor->keyPressed(juce::KeyPress(juce::KeyPress::spaceKey)));
    EXPECT_TRUE(nextBlockSounds());
}

TEST_F(EditorHeader, SpaceWithAModifierOrAnyOtherKeyPassesOn)
{
    for (const auto& key : { juce::KeyPress(juce::KeyPress::spaceKey, juce::ModifierKeys::commandModifier, 0),
                             juce::KeyPress(juce::KeyPress::spaceKey, juce::ModifierKeys::shiftModifier, 0),
                             juce::KeyPress(juce::KeyPress::spaceKey, juce::ModifierKeys::altModifier, 0),
                             juce::KeyPress(juce::KeyPress::returnKey), juce::KeyPress('p') })
        EXPECT_FALSE(editor->keyPressed(key)) << key.getTextDescription();
    EXPECT_FALSE(nextBlockSounds());
}

TEST_F(EditorHeader, UndoAndRedoArrowsMoveTheShape)
{
    processor.pushUndoSnapshot();
    processor.setEnvelopes(kickEndingAt(70.0f));

    editor->undoButton.onClick();
    EXPECT_EQ(processor.getEnvelopes()->pitch.points.back().v, EnvelopeSet {}.pitch.points.back().v);
    editor->redoButton.onClick();
    EXPECT_EQ(processor.getEnvelopes()->pitch.points.back().v, 70.0f);
}

TEST_F(EditorHeader, ATabShowsItsCurveMarksOnlyItselfAndRendersAPreview)
{
    for (const auto& tab : editor->curveTabs)
    {
        editor->previewBuffer.setSize(0, 0);
        tab.button->onClick();
        EXPECT_EQ(editor->envelopeEditor.getCurveIndex(), tab.curve);
        for (const auto& other : editor->curveTabs)
            EXPECT_EQ(other.button->getToggleState(), other.curve == tab.curve);
        finishPreview();
        EXPECT_GT(editor->previewBuffer.getNumSamples(), 0);
    }

    // The tab in use, clicked again, renders again.
    editor->previewBuffer.setSize(0, 0);
    editor->harmTab.onClick();
    finishPreview();
    EXPECT_GT(editor->previewBuffer.getNumSamples(), 0);
}

TEST_F(EditorHeader, LengthLabelShowsWholeMilliseconds)
{
    EXPECT_EQ(editor->lengthValueLabel.getText(), "600 ms");
    editor->lengthSlider.setValue(75.8, juce::sendNotificationSync);
    EXPECT_EQ(editor->lengthValueLabel.getText(), "75 ms");
}

TEST_F(EditorHeader, TypedRootSetsThePitchOffsetForThatNote)
{
    processor.setEnvelopes(kickEndingAt(55.0f)); // note 33
    editor->rootValueLabel.setText("F1", juce::sendNotificationSync);
    EXPECT_NEAR(rootNoteOf(processor), 41.0f, 0.01f);
    EXPECT_EQ(processor.undoStack.size(), 1);

    editor->rootValueLabel.setText("60 Hz", juce::sendNotificationSync);
    EXPECT_NEAR(rootNoteOf(processor), 34.506f, 0.01f);
}

TEST_F(EditorHeader, TypedTextThatNamesNoNoteChangesNothing)
{
    processor.setParameterValue(ParamIDs::pitchOffset, 2.0f);
    for (const char* text : { "H1", "C-2", "10 Hz", "nan", "inf", "1e999", "hz" })
    {
        editor->rootValueLabel.setText(text, juce::sendNotificationSync);
        EXPECT_FLOAT_EQ(pitchOffset(), 2.0f) << text;
    }
    EXPECT_TRUE(processor.undoStack.isEmpty());

    tick();
    EXPECT_EQ(editor->rootValueLabel.getText(), "A0  +35 ct");
}

TEST_F(EditorHeader, ZeroCentsSnapsTheRootToTheNearestNote)
{
    editor->snapCentsButton.onClick();
    EXPECT_NEAR(pitchOffset(), -0.35f, 0.001f);
    tick();
    EXPECT_EQ(editor->rootValueLabel.getText(), "G0");
}

TEST_F(EditorHeader, AfterPlayTheWindowHasTheFocusSoSpacePlaysAgain)
{
    if (!hasDisplay())
        GTEST_SKIP() << "needs a display (xvfb-run)";
    HostWindow window(*editor);
    auto* peer = window.getPeer();
    ASSERT_NE(peer, nullptr);
    pumpUntil([&] { return peer->isFocused(); }, 2000);
    if (!peer->isFocused())
        GTEST_SKIP() << "the display gives the window no focus";

    editor->rootValueLabel.grabKeyboardFocus();
    editor->playButton.onClick();
    EXPECT_TRUE(editor->hasKeyboardFocus(false));
    EXPECT_TRUE(nextBlockSounds());

    processor.reset();
    EXPECT_TRUE(peer->handleKeyPress(juce::KeyPress(juce::KeyPress::spaceKey)));
    EXPECT_TRUE(nextBlockSounds());
}
