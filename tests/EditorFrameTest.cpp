// The editor window as a component: what it holds, where everything sits, what it paints and how
// it counts parameter changes. None of this needs a display.

#include "tests/EditorFixtures.h"

#include <gtest/gtest.h>

using namespace editor_fixtures;

namespace
{
// Each test gets its own processor and an editor that the processor itself makes and registers, as
// a host would open it. Members are built in declaration order, so the processor exists before the
// editor. They are destroyed in reverse order, so the editor closes, with editorBeingDeleted,
// before its processor goes.
struct EditorFixture : ::testing::Test
{
    TamberloProcessor processor;
    OpenEditor editor { processor };
    // A reference to the editor the unique_ptr holds. Once a test calls editor.close() it dangles,
    // so tests that close the editor stop using e from then on.
    TamberloEditor& e = *editor;
};

using EditorLayout = EditorFixture;
using EditorContent = EditorFixture;
using EditorPainting = EditorFixture;
using EditorStateVersion = EditorFixture;

// Shorthand so the expected bounds below read as x, y, width, height.
juce::Rectangle<int> rect(int x, int y, int w, int h)
{
    return { x, y, w, h };
}
} // namespace

TEST_F(EditorLayout, EveryComponentSitsAtItsPlace)
{
    // Checked first because every expected rectangle below is in unscaled logical pixels of a 980
    // by 724 editor.
    ASSERT_EQ(e.getWidth(), 980);
    ASSERT_EQ(e.getHeight(), 724);

    // Exact bounds in editor coordinates. Neighbours leave fixed gaps: the preset box ends at 216
    // + 160 = 376, and the previous button starts 4 px later at 380. The next button sits at 380 +
    // 24 + 2 = 406.
    const std::pair<juce::Component*, juce::Rectangle<int>> expected[] = {
        { &e.presetBox, rect(216, 10, 160, 24) },
        { &e.prevPresetButton, rect(380, 10, 24, 24) },
        { &e.nextPresetButton, rect(406, 10, 24, 24) },
        { &e.saveButton, rect(436, 10, 60, 24) },
        { &e.undoButton, rect(510, 10, 28, 24) },
        { &e.redoButton, rect(538, 10, 28, 24) },
        { &e.initButton, rect(580, 10, 60, 24) },
        { &e.importButton, rect(646, 10, 84, 24) },
        { &e.playButton, rect(744, 10, 72, 24) },
        { &e.exportButton, rect(822, 10, 84, 24) },
        { &e.scaleButton, rect(914, 10, 52, 24) },
        { &e.pitchTab, rect(14, 54, 62, 26) },
        { &e.ampTab, rect(76, 54, 54, 26) },
        { &e.clickTab, rect(130, 54, 62, 26) },
        { &e.distTab, rect(192, 54, 62, 26) },
        { &e.harmTab, rect(254, 54, 62, 26) },
        { &e.eqShapeKnob.slider, rect(920, 50, 30, 30) },
        { &e.eqShapeKnob.valueLabel, rect(904, 80, 62, 16) },
        { &e.eqShapeKnob.captionLabel, rect(904, 96, 62, 14) },
        { &e.lengthCaption, rect(14, 116, 54, 26) },
        { &e.lengthSlider, rect(72, 116, 516, 26) },
        { &e.lengthValueLabel, rect(592, 116, 60, 26) },
        { &e.rootCaption, rect(664, 116, 44, 26) },
        { &e.rootValueLabel, rect(708, 116, 92, 26) },
        { &e.snapCentsButton, rect(806, 118, 52, 22) },
        { &e.keytrackToggle, rect(870, 116, 96, 26) },
        { &e.envelopeEditor, rect(14, 148, 952, 300) },
        { &e.oscToggle, rect(14, 460, 70, 24) },
        { &e.clickToggle, rect(338, 460, 76, 24) },
        { &e.clickBox, rect(418, 461, 168, 22) },
        { &e.prevClickButton, rect(592, 461, 24, 22) },
        { &e.nextClickButton, rect(618, 461, 24, 22) },
        { &e.distTypeBox, rect(702, 460, 110, 24) },
    };
    for (const auto& [component, bounds] : expected)
    {
        // The message prints the component's name and its actual bounds, so a failing entry can be
        // told apart.
        EXPECT_EQ(component->getBounds(), bounds) << component->getName() << " " << component->getBounds().toString();
        // Each must be a direct child of the editor; otherwise getBounds would be relative to some
        // other parent and the table would not hold.
        EXPECT_EQ(component->getParentComponent(), &e);
        EXPECT_TRUE(component->isVisible());
    }

    // The layout's named areas tile the window. Header 0 to 44, top panel 44 to 148, curves 148 to
    // 448, three 304-wide columns at 14, 338 and 662 with 20 px gaps, and the footer from 690 to
    // the bottom at 724.
    const std::pair<juce::Rectangle<int>, juce::Rectangle<int>> areas[] = {
        { e.headerArea, rect(0, 0, 980, 44) },     { e.topPanelArea, rect(0, 44, 980, 104) },
        { e.curveArea, rect(14, 148, 952, 300) },  { e.oscColumn, rect(14, 460, 304, 230) },
        { e.clickColumn, rect(338, 460, 304, 230) }, { e.fxColumn, rect(662, 460, 304, 230) },
        { e.footerArea, rect(0, 690, 980, 34) },
    };
    for (const auto& [area, bounds] : areas)
        EXPECT_EQ(area, bounds);
}

// Cells of a row: the knob a 66-px square at the cell's top, centred; value text and caption below.
TEST_F(EditorLayout, KnobRowsShareTheirColumnsWidth)
{
    // A row of knob cells: the units from left to right, the top left of the first cell, and the
    // width each cell gets.
    struct Row
    {
        std::vector<ParamKnob*> units;
        int x, y, cell;
    };
    // Four cells of 76 fill a 304 px column exactly, as do two of 152. Three of 101 take 303.
    const Row rows[] = {
        { { &e.oscHarmKnob, &e.oscDriveKnob, &e.oscPhaseKnob, &e.oscGainKnob }, 14, 490, 76 },
        { { &e.oscH2Knob, &e.oscH3Knob, &e.oscH4Knob, &e.pitchOffsetKnob }, 14, 586, 76 },
        { { &e.clickGainKnob, &e.clickPitchKnob, &e.clickStartKnob, &e.clickLengthKnob }, 338, 490, 76 },
        { { &e.clickHPKnob, &e.clickLPKnob }, 338, 586, 152 },
        { { &e.distAmtKnob, &e.distMixKnob, &e.distGainKnob, &e.distHPKnob }, 662, 490, 76 },
        { { &e.distLPKnob, &e.velocityKnob, &e.outGainKnob }, 662, 586, 101 },
    };
    for (const auto& row : rows)
    {
        int x = row.x;
        for (auto* unit : row.units)
        {
            SCOPED_TRACE(unit->captionLabel.getText());
            // The knob is centred by integer division. For a 76 cell, (76 - 66) / 2 = 5. For a 101
            // cell, 35 / 2 = 17, which puts the first FX knob of the second row at 662 + 17 = 679.
            EXPECT_EQ(unit->slider.getBounds(), rect(x + (row.cell - 66) / 2, row.y, 66, 66));
            EXPECT_EQ(unit->valueLabel.getBounds(), rect(x, row.y + 66, row.cell, 16));
            EXPECT_EQ(unit->captionLabel.getBounds(), rect(x, row.y + 82, row.cell, 14));
            // Cells sit side by side with no gap, so the next cell starts where this one ends.
            x += row.cell;
        }
    }
    // Three cells of 101 in 304 px: the knobs at 679, 780 and 881, the last pixel column empty.
    EXPECT_EQ(e.distLPKnob.slider.getX(), 679);
    EXPECT_EQ(e.velocityKnob.slider.getX(), 780);
    EXPECT_EQ(e.outGainKnob.slider.getX(), 881);
    // 662 + 3 × 101 = 965, one short of the column's right edge at 966; that is the empty pixel
    // column.
    EXPECT_EQ(e.outGainKnob.captionLabel.getRight(), 965);
}

TEST_F(EditorLayout, ScaleMagnifiesWithoutMovingAnything)
{
    // Child bounds are recorded before scaling, to show that scaling moves no child.
    std::vector<juce::Rectangle<int>> before;
    for (auto* child : e.getChildren())
        before.push_back(child->getBounds());

    for (float scale : { 0.5f, 1.25f, 1.5f })
    {
        // Scaling works only through the editor's transform: the size stays 980 by 724 and the
        // children keep their bounds.
        e.applyGuiScale(scale, false);
        EXPECT_EQ(e.getWidth(), 980);
        EXPECT_EQ(e.getHeight(), 724);
        EXPECT_EQ(e.getTransform(), juce::AffineTransform::scale(scale));
        EXPECT_FLOAT_EQ(e.guiScale, scale);
        // Compared by child index, so this also relies on the child order staying the same across
        // scale changes.
        for (size_t i = 0; i < before.size(); ++i)
            EXPECT_EQ(e.getChildren()[(int) i]->getBounds(), before[i]);
    }
    // The loop ended on 1.5, so the button shows the last scale as a percentage.
    EXPECT_EQ(e.scaleButton.getButtonText(), "150%");
    e.applyGuiScale(0.9f, false);
    EXPECT_EQ(e.scaleButton.getButtonText(), "90%");
}

TEST(ParamKnobLayout, CaptionAndValueTakeTheHeightFirst)
{
    // A bare processor and parent component: the knob unit adds its three components to the parent
    // it is given.
    TamberloProcessor processor;
    juce::Component parent;
    ParamKnob unit(processor.parameters, ParamIDs::oscDrive, "DRIVE", parent);

    struct Case
    {
        juce::Rectangle<int> area, knob, value, caption;
    };
    // Caption (14) and value (16) take their heights from the bottom first, and the knob gets the
    // rest as a square. A 76 by 96 cell leaves 66, centred at (76 - 66) / 2 = 5. A 200-wide cell
    // centres the knob at 10 + 67 = 77. A 40-wide cell gets a 40 square at (66 - 40) / 2 = 13.
    const Case cases[] = {
        // The usual cell.
        { rect(0, 0, 76, 96), rect(5, 0, 66, 66), rect(0, 66, 76, 16), rect(0, 82, 76, 14) },
        // Wider than high: as high as the rest, centred horizontally.
        { rect(10, 20, 200, 96), rect(77, 20, 66, 66), rect(10, 86, 200, 16), rect(10, 102, 200, 14) },
        // Narrow: as wide as the area, centred vertically in the rest.
        { rect(0, 0, 40, 96), rect(0, 13, 40, 40), rect(0, 66, 40, 16), rect(0, 82, 40, 14) },
        // At most 30 high: no knob.
        { rect(0, 0, 62, 30), rect(31, 0, 0, 0), rect(0, 0, 62, 16), rect(0, 16, 62, 14) },
        // At most 14 high: only the caption, at the area's height.
        { rect(0, 0, 62, 10), rect(31, 0, 0, 0), rect(0, 0, 62, 0), rect(0, 0, 62, 10) },
    };
    for (const auto& c : cases)
    {
        // The same unit is laid out again for each case. Every call sets all three bounds, so no
        // earlier case carries over.
        layoutParamKnob(unit, c.area);
        EXPECT_EQ(unit.slider.getBounds(), c.knob) << c.area.toString();
        EXPECT_EQ(unit.valueLabel.getBounds(), c.value) << c.area.toString();
        EXPECT_EQ(unit.captionLabel.getBounds(), c.caption) << c.area.toString();
    }
}

TEST_F(EditorContent, CaptionsAndTooltips)
{
    struct Case
    {
        juce::Component* component;
        const char* caption;
        const char* tooltip;
    };
    // An empty string stands for a button with no tooltip.
    const Case buttons[] = {
        { &e.initButton, "INIT", "" },
        { &e.importButton, "IMPORT",
          "Import a kick sample: the sub becomes the pitch and amp curves, the top goes to the click layer. Same as "
          "dropping a WAV on the window." },
        { &e.playButton, "PLAY", "Trigger (space)" },
        { &e.undoButton, "undo", "Undo (cmd+Z)" }, // the arrows draw no text; their names are their texts
        { &e.redoButton, "redo", "Redo (cmd+shift+Z)" },
        { &e.saveButton, "SAVE", "" },
        { &e.prevPresetButton, "\xe2\x80\xb9", "Previous preset" },
        { &e.nextPresetButton, "\xe2\x80\xba", "Next preset" },
        { &e.prevClickButton, "\xe2\x80\xb9", "Previous click" },
        { &e.nextClickButton, "\xe2\x80\xba", "Next click" },
        { &e.exportButton, "EXPORT", "Click: save as WAV.  Drag: drop straight into your DAW." },
        { &e.pitchTab, "PITCH", "" },
        { &e.ampTab, "AMP", "" },
        { &e.clickTab, "CLICK", "" },
        { &e.distTab, "DIST", "Curve over time for the distortion mix (scales the MIX knob)" },
        { &e.harmTab, "HARM", "Curve over time for the harmonics (scales the HARM knob)" },
        { &e.snapCentsButton, "0 CT", "Snap the root to exactly 0 cents" },
        { &e.keytrackToggle, "KEYTRACK", "" },
        { &e.oscToggle, "OSC", "" },
        { &e.clickToggle, "CLICK", "" },
        { &e.scaleButton, "100%", "Interface size (50-150 %)" },
    };
    for (const auto& c : buttons)
    {
        // Stops the test if an entry is not a button, since the next lines call button methods on
        // it.
        auto* button = dynamic_cast<juce::Button*>(c.component);
        ASSERT_NE(button, nullptr);
        // The caption is read as UTF-8, so entries with escaped bytes compare as text.
        EXPECT_EQ(button->getButtonText(), juce::CharPointer_UTF8(c.caption));
        EXPECT_EQ(button->getTooltip(), c.tooltip) << c.caption;
    }

    EXPECT_EQ(e.lengthCaption.getText(), "LENGTH");
    EXPECT_EQ(e.rootCaption.getText(), "ROOT");
    EXPECT_EQ(e.rootValueLabel.getTooltip(),
              "Root note of the kick. Double-click to type a note (F1, G#0) or a frequency in Hz.");
    // The root value can be typed into only after a double-click, never after a single click.
    EXPECT_TRUE(e.rootValueLabel.isEditableOnDoubleClick());
    EXPECT_FALSE(e.rootValueLabel.isEditableOnSingleClick());
    EXPECT_EQ(e.clickBox.getTooltip(), "Click / top layer. Built-in click, your Clicks folder, or the top of an "
                                       "imported kick. Drop WAVs in the Clicks folder to build a library.");
    EXPECT_EQ(e.presetBox.getTextWhenNothingSelected(), "Preset");
    EXPECT_EQ(e.presetBox.getTextWhenNoChoicesAvailable(), "No presets");
    EXPECT_EQ(e.clickBox.getTextWhenNothingSelected(), "Built-in click");

    // Item IDs are the index plus one; a JUCE ComboBox cannot use 0 as an ID.
    ASSERT_EQ(e.distTypeBox.getNumItems(), 5);
    const char* types[] = { "Dist off", "Soft", "Hard", "Tube", "Fold" };
    for (int i = 0; i < 5; ++i)
    {
        EXPECT_EQ(e.distTypeBox.getItemText(i), types[i]);
        EXPECT_EQ(e.distTypeBox.getItemId(i), i + 1);
    }
}

TEST_F(EditorContent, ColoursOfTheirOwn)
{
    // findColour gives the component's own colour if set, else the one inherited through its
    // parents and look and feel.
    auto colour = [](juce::Component& c, int id) { return c.findColour(id).getARGB(); };
    EXPECT_EQ(colour(e.playButton, juce::TextButton::buttonColourId), 0xff4cc4a6u);
    EXPECT_EQ(colour(e.playButton, juce::TextButton::textColourOffId), 0xff10231cu);
    for (auto* step : { &e.prevPresetButton, &e.nextPresetButton, &e.prevClickButton, &e.nextClickButton })
    {
        EXPECT_EQ(colour(*step, juce::TextButton::buttonColourId), 0xff2e3136u);
        EXPECT_EQ(colour(*step, juce::TextButton::textColourOffId), 0xffe8eaedu);
    }
    for (auto* tab : { &e.pitchTab, &e.ampTab, &e.clickTab, &e.distTab, &e.harmTab })
    {
        // Tabs have transparent fills, so only their text colour and the painted underline mark
        // the selected one.
        EXPECT_EQ(colour(*tab, juce::TextButton::buttonColourId), 0u);
        EXPECT_EQ(colour(*tab, juce::TextButton::buttonOnColourId), 0u);
        EXPECT_EQ(colour(*tab, juce::TextButton::textColourOffId), 0xff9aa0a6u);
        EXPECT_EQ(colour(*tab, juce::TextButton::textColourOnId), 0xffe8eaedu);
        // Clicking does not toggle a tab by itself; selection goes through the editor, as
        // selectCurveTab shows later.
        EXPECT_FALSE(tab->getClickingTogglesState());
    }
    EXPECT_EQ(colour(e.scaleButton, juce::TextButton::buttonColourId), 0u);
    EXPECT_EQ(colour(e.scaleButton, juce::TextButton::textColourOffId), 0xff9aa0a6u);
    EXPECT_EQ(colour(e.lengthCaption, juce::Label::textColourId), 0xff9aa0a6u);
    EXPECT_EQ(colour(e.rootCaption, juce::Label::textColourId), 0xff9aa0a6u);
    EXPECT_EQ(colour(e.rootValueLabel, juce::Label::backgroundWhenEditingColourId), 0xff1b1d20u);
    EXPECT_EQ(e.lengthCaption.getFont(), makeSmallFont());
    EXPECT_EQ(e.lengthValueLabel.getFont(), makeUiFont(12.0f, juce::Font::plain));

    // Labels are drawn in the fonts they were given: captions small and bold, SHAPE's smaller still.
    auto& look = e.lookAndFeel;
    // The look and feel answers with each label's own font: captions small, values plain at 12,
    // and SHAPE's smaller with extra kerning.
    EXPECT_EQ(look.getLabelFont(e.oscDriveKnob.captionLabel), makeSmallFont());
    EXPECT_EQ(look.getLabelFont(e.oscDriveKnob.valueLabel), makeUiFont(12.0f, juce::Font::plain));
    EXPECT_EQ(look.getLabelFont(e.eqShapeKnob.captionLabel),
              makeUiFont(9.5f, juce::Font::bold).withExtraKerningFactor(0.1f));
    EXPECT_EQ(look.getLabelFont(e.eqShapeKnob.valueLabel), makeUiFont(10.5f, juce::Font::plain));
    EXPECT_EQ(look.getLabelFont(e.rootCaption), makeSmallFont());
    EXPECT_EQ(e.tooltipWindow.findColour(juce::TooltipWindow::backgroundColourId).getARGB(), Palette::panelColour);
    EXPECT_EQ(e.tooltipWindow.findColour(juce::TooltipWindow::textColourId).getARGB(), Palette::textColour);
    EXPECT_EQ(e.tooltipWindow.findColour(juce::TooltipWindow::outlineColourId).getARGB(), Palette::outlineColour);

    // Buttons without colours of their own take the look and feel's.
    EXPECT_EQ(&e.initButton.getLookAndFeel(), &e.lookAndFeel);
    // With no colour of its own, INIT gets the look and feel's button colour, which matches the
    // step buttons' colour.
    EXPECT_EQ(colour(e.initButton, juce::TextButton::buttonColourId), 0xff2e3136u);
}

TEST_F(EditorContent, KnobUnitsAreBoundToTheirParameters)
{
    struct Unit
    {
        ParamKnob* knob;
        const char* id;
        const char* caption;
    };
    // Listed in the order of the editor's knobs vector, which the loop compares index by index.
    const Unit units[] = {
        { &e.oscHarmKnob, "oscHarm", "HARM" },        { &e.oscDriveKnob, "oscDrive", "DRIVE" },
        { &e.oscPhaseKnob, "oscPhase", "PHASE" },     { &e.oscGainKnob, "oscGain", "GAIN" },
        { &e.oscH2Knob, "oscH2", "H2" },              { &e.oscH3Knob, "oscH3", "H3" },
        { &e.oscH4Knob, "oscH4", "H4" },              { &e.pitchOffsetKnob, "pitchOffset", "PITCH" },
        { &e.clickGainKnob, "clickGain", "GAIN" },    { &e.clickPitchKnob, "clickPitch", "PITCH" },
        { &e.clickStartKnob, "clickStart", "START" }, { &e.clickLengthKnob, "clickLength", "LENGTH" },
        { &e.clickHPKnob, "clickHP", "HP" },          { &e.clickLPKnob, "clickLP", "LP" },
        { &e.distAmtKnob, "distAmt", "AMOUNT" },      { &e.distMixKnob, "distMix", "MIX" },
        { &e.distGainKnob, "distGain", "GAIN" },      { &e.distHPKnob, "distHP", "HP" },
        { &e.distLPKnob, "distLP", "LP" },            { &e.velocityKnob, "velocity", "VELO" },
        { &e.outGainKnob, "outGain", "OUTPUT" },      { &e.eqShapeKnob, "eqShape", "SHAPE" },
    };
    // Asserted so the loop's 22 indices never run past the vector.
    ASSERT_EQ(e.knobs.size(), 22);
    for (int i = 0; i < 22; ++i)
    {
        const auto& u = units[i];
        SCOPED_TRACE(u.id);
        EXPECT_EQ(e.knobs[i], u.knob);
        EXPECT_EQ(u.knob->captionLabel.getText(), u.caption);
        ASSERT_NE(u.knob->parameter, nullptr);
        EXPECT_EQ(u.knob->parameter->getParameterID(), u.id);
        EXPECT_EQ(u.knob->slider.getSliderStyle(), juce::Slider::RotaryHorizontalVerticalDrag);
        EXPECT_EQ(u.knob->slider.getTextBoxPosition(), juce::Slider::NoTextBox);

        // The host moves the parameter: the knob and its text follow.
        auto* parameter = u.knob->parameter;
        const auto& range = parameter->getNormalisableRange();
        // The host sets the value at 80 % of the normalised range. The slider is compared with the
        // value snapped to the range's steps, since a stepped parameter stores the snapped value.
        const float target = range.convertFrom0to1(0.8f);
        processor.setParameterValue(u.id, target);
        EXPECT_NEAR(u.knob->slider.getValue(), range.snapToLegalValue(target), 1e-4);
        // The expected text is the parameter's own text, plus one blank and its label when it has
        // one.
        auto text = parameter->getText(parameter->getValue(), 0);
        if (parameter->getLabel().isNotEmpty())
            text << " " << parameter->getLabel();
        EXPECT_EQ(u.knob->valueLabel.getText(), text);

        // The user turns the knob: the parameter follows.
        u.knob->slider.setValue(range.convertFrom0to1(0.25f), juce::sendNotificationSync);
        EXPECT_NEAR(parameter->getValue(), 0.25f, 0.02f);
    }

    // The toggles, the length slider and the distortion type.
    processor.setParameterValue(ParamIDs::keytrack, 1.0f);
    EXPECT_TRUE(e.keytrackToggle.getToggleState());
    processor.setParameterValue(ParamIDs::oscOn, 0.0f);
    EXPECT_FALSE(e.oscToggle.getToggleState());
    processor.setParameterValue(ParamIDs::clickOn, 0.0f);
    EXPECT_FALSE(e.clickToggle.getToggleState());
    // The type value 3 selects ID 4, Tube, so the box's ID is always the parameter value plus one.
    processor.setParameterValue(ParamIDs::distType, 3.0f);
    EXPECT_EQ(e.distTypeBox.getSelectedId(), 4);
    EXPECT_EQ(e.distTypeBox.getText(), "Tube");
    processor.setParameterValue(ParamIDs::length, 75.8f);
    // The length label shows the slider's value rounded to whole milliseconds, so 75.8 is never
    // shown with its fraction.
    EXPECT_EQ(e.lengthValueLabel.getText(),
              juce::String(juce::roundToInt(e.lengthSlider.getValue())) + " ms");
}

TEST(ParamKnobText, SnappedValueAndUnitLabel)
{
    TamberloProcessor processor;
    juce::Component parent;

    // A label of its own: value text, one blank, the label.
    ParamKnob gain(processor.parameters, ParamIDs::oscGain, "GAIN", parent);
    processor.setParameterValue(ParamIDs::oscGain, -6.0f);
    // The value text, one blank, then the unit label.
    EXPECT_EQ(gain.valueLabel.getText(), gain.parameter->getText(gain.parameter->getValue(), 0) + " dB");
    EXPECT_TRUE(gain.valueLabel.getText().endsWith(" dB"));

    // No label: no trailing blank.
    ParamKnob velocity(processor.parameters, ParamIDs::velocity, "VELO", parent);
    EXPECT_EQ(velocity.parameter->getLabel(), "");
    EXPECT_FALSE(velocity.valueLabel.getText().endsWithChar(' '));
    EXPECT_EQ(velocity.valueLabel.getText(), velocity.parameter->getText(velocity.parameter->getValue(), 0));

    // A slider value between two legal steps shows the nearest legal value.
    ParamKnob type(processor.parameters, ParamIDs::distType, "TYPE", parent);
    auto& range = type.parameter->getNormalisableRange();
    // The slider's step is set to 0 so it can hold 2.4, which the parameter's own range would not
    // allow.
    type.slider.setNormalisableRange({ range.start, range.end, 0.0 }); // free movement between steps
    // No notification, so the parameter keeps its value and only the label is refreshed, by hand.
    // The text expected is the parameter's text for 2, the nearest legal step.
    type.slider.setValue(2.4, juce::dontSendNotification);
    type.refreshValueText();
    EXPECT_EQ(type.valueLabel.getText(), type.parameter->getText(range.convertTo0to1(2.0f), 0));

    // An ID the tree does not hold: no parameter, an empty text that stays as it is.
    ParamKnob unknown(processor.parameters, "noSuchParameter", "NONE", parent);
    // An unknown ID leaves the unit without a parameter. Moving its slider then leaves the label
    // text untouched.
    EXPECT_EQ(unknown.parameter, nullptr);
    EXPECT_EQ(unknown.valueLabel.getText(), "");
    unknown.valueLabel.setText("kept", juce::dontSendNotification);
    unknown.slider.setValue(0.7);
    EXPECT_EQ(unknown.valueLabel.getText(), "kept");

    // Four units were made on this parent, three components each, added as slider, value label,
    // caption.
    EXPECT_EQ(parent.getNumChildComponents(), 12);
    EXPECT_EQ(parent.getChildComponent(0), &gain.slider);
    EXPECT_EQ(parent.getChildComponent(1), &gain.valueLabel);
    EXPECT_EQ(parent.getChildComponent(2), &gain.captionLabel);
}

TEST_F(EditorContent, OpensOnThePitchTabWithTheLengthShown)
{
    EXPECT_TRUE(e.pitchTab.getToggleState());
    for (auto* tab : { &e.ampTab, &e.clickTab, &e.distTab, &e.harmTab })
        EXPECT_FALSE(tab->getToggleState());
    // The label text is rebuilt from the parameter's current normalised value converted to
    // milliseconds and rounded.
    EXPECT_EQ(e.lengthValueLabel.getText(),
              juce::String(juce::roundToInt(
                  processor.parameters.getParameter(ParamIDs::length)
                      ->convertFrom0to1(processor.parameters.getParameter(ParamIDs::length)->getValue()))) +
                  " ms");
    EXPECT_TRUE(e.isOpaque());
    EXPECT_TRUE(e.getWantsKeyboardFocus());
    EXPECT_TRUE(e.wordmark.isValid());
    // The wordmark image is drawn scaled down; its width sets the scale used in the footer test.
    EXPECT_EQ(e.wordmark.getWidth(), 2269);

    // The knob units' components are the editor's first children, in knob order.
    for (int i = 0; i < 22; ++i)
    {
        // Children 0 to 65 are the knob units' components, three per knob in knob order; all other
        // children come after them.
        EXPECT_EQ(e.getChildComponent(3 * i), &e.knobs[i]->slider);
        EXPECT_EQ(e.getChildComponent(3 * i + 1), &e.knobs[i]->valueLabel);
        EXPECT_EQ(e.getChildComponent(3 * i + 2), &e.knobs[i]->captionLabel);
    }

    e.selectCurveTab(harmCurve);
    EXPECT_TRUE(e.harmTab.getToggleState());
    EXPECT_FALSE(e.pitchTab.getToggleState());
    // triggerClick posts the click to the message queue, so messages are pumped before the tab's
    // state is read.
    e.ampTab.triggerClick();
    editor_fixtures::pumpMessages(20);
    EXPECT_TRUE(e.ampTab.getToggleState());
    EXPECT_FALSE(e.harmTab.getToggleState());
}

TEST_F(EditorContent, InitialScaleFromStateThenSettingsFile)
{
    // The fixture's editor is closed so each case below opens its own on the same processor.
    editor.close();
    auto settings = TamberloEditor::getSettingsFile();
    settings.getParentDirectory().createDirectory();

    struct Case
    {
        juce::var state;
        const char* file; // null: no settings file
        float expected;
    };
    // The state property wins over the settings file, and a state of 0 falls through to the file.
    // Out-of-range values land in 0.5 to 1.5: 2.0 gives 1.5, and a file with 0.3 or junk gives
    // 0.5. With neither source the scale is 1.
    const Case cases[] = {
        { juce::var(), nullptr, 1.0f },
        { juce::var(1.25), "0.8", 1.25f },
        { juce::var(2.0), nullptr, 1.5f },
        { juce::var("0.9"), nullptr, 0.9f },
        { juce::var(0.0), "0.75", 0.75f },
        { juce::var(), "0.3", 0.5f },
        { juce::var(), "junk", 0.5f },
    };
    for (const auto& c : cases)
    {
        // The file is removed first so an earlier case's value cannot carry over.
        settings.deleteFile();
        if (c.file != nullptr)
        {
            // Scoped so the properties file is destroyed, and thereby saved, before the editor
            // opens and reads it.
            juce::PropertiesFile file(settings, {});
            file.setValue("guiScale", c.file);
        }
        if (c.state.isVoid())
            processor.removeStateProperty("guiScale");
        else
            processor.setStateProperty("guiScale", c.state);

        // The file's bytes before opening, to prove that opening and closing write nothing to it.
        const auto fileBefore = settings.loadFileAsString();

        OpenEditor opened(processor);
        EXPECT_FLOAT_EQ(opened->guiScale, c.expected) << c.state.toString() << " " << (c.file ? c.file : "-");
        EXPECT_EQ(opened->getTransform(), juce::AffineTransform::scale(c.expected));
        EXPECT_EQ(opened->scaleButton.getButtonText(), juce::String(juce::roundToInt(c.expected * 100.0f)) + "%");

        // Opening writes nothing: the state and the settings file are as they were.
        opened.close();
        EXPECT_EQ(settings.existsAsFile(), c.file != nullptr);
        EXPECT_EQ(settings.loadFileAsString(), fileBefore);
        // Type and value must both match, so the string "0.9" must not come back as a number.
        EXPECT_TRUE(processor.getStateProperty("guiScale").equalsWithSameType(c.state));
    }
}

TEST_F(EditorStateVersion, EveryParameterChangeCountsOnceWhileOpen)
{
    // All 27 parameter IDs are listened to, which the loop below confirms one by one against the
    // processor's parameters.
    ASSERT_EQ(e.listenedParameterIds.size(), 27);
    for (auto* parameter : processor.getParameters())
    {
        auto* ranged = dynamic_cast<juce::RangedAudioParameter*>(parameter);
        ASSERT_NE(ranged, nullptr);
        SCOPED_TRACE(ranged->getParameterID());
        EXPECT_TRUE(e.listenedParameterIds.contains(ranged->getParameterID()));

        const auto before = processor.stateVersion.load();
        // Jumping to the far end ensures the value really changes: above 0.5 goes to 0, otherwise
        // to 1.
        ranged->setValueNotifyingHost(ranged->getValue() > 0.5f ? 0.0f : 1.0f);
        // Exactly one step per change: the change is counted once, not once per listener.
        EXPECT_EQ(processor.stateVersion.load(), before + 1);
    }

    // Once the editor is closed, parameter changes no longer move the version.
    editor.close();
    for (auto* parameter : processor.getParameters())
    {
        const auto before = processor.stateVersion.load();
        parameter->setValueNotifyingHost(parameter->getValue() > 0.5f ? 0.0f : 1.0f);
        EXPECT_EQ(processor.stateVersion.load(), before);
    }
}

TEST_F(EditorStateVersion, AReopenedWindowCountsOnceNotTwice)
{
    editor.close();
    // The first editor's listeners are gone, so one change must still add exactly one.
    OpenEditor second(processor);
    const auto before = processor.stateVersion.load();
    processor.setParameterValue(ParamIDs::clickGain, -3.0f);
    EXPECT_EQ(processor.stateVersion.load(), before + 1);
}

TEST_F(EditorPainting, PixelsWhereTheLayoutPutsThem)
{
    // Scale 1, so pixel coordinates equal the layout coordinates above.
    const auto image = snapshot(e);
    ASSERT_EQ(image.getWidth(), 980);

    struct Spot
    {
        int x, y;
        juce::uint32 argb;
        const char* what;
    };
    // Separators are 1 px wide at x 328 and 652, midway in the 20 px gaps, from y 460 to 689. The
    // PITCH tab spans 14 to 76; its underline covers 22 to 67 on rows 79 and 80, so it starts 8 px
    // in and stops 9 px short of the right edge.
    const Spot spots[] = {
        { 600, 80, Palette::windowColour, "background of the top panel" },
        { 500, 44, Palette::ruleColour, "rule under the header" },
        { 0, 44, Palette::ruleColour, "rule under the header, left end" },
        { 979, 44, Palette::ruleColour, "rule under the header, right end" },
        { 500, 690, Palette::ruleColour, "rule above the footer" },
        { 50, 710, Palette::footerColour, "footer" },
        { 50, 723, Palette::footerColour, "footer, last row" },
        { 328, 600, Palette::outlineColour, "separator OSC / CLICK" },
        { 328, 460, Palette::outlineColour, "separator top" },
        { 328, 689, Palette::outlineColour, "separator bottom" },
        { 652, 600, Palette::outlineColour, "separator CLICK / FX" },
        { 327, 600, Palette::windowColour, "beside the separator" },
        { 329, 600, Palette::windowColour, "beside the separator" },
        { 328, 459, Palette::windowColour, "above the separator" },
        { 750, 22, Palette::accentColour, "PLAY face" },
        { 22, 79, Palette::accentColour, "PITCH underline, first row" },
        { 67, 80, Palette::accentColour, "PITCH underline, second row" },
        { 21, 80, Palette::windowColour, "left of the underline" },
        { 68, 80, Palette::windowColour, "right of the underline" },
        { 40, 81, Palette::windowColour, "below the underline" },
        { 100, 80, Palette::windowColour, "no underline under AMP" },
    };
    for (const auto& s : spots)
        EXPECT_EQ(argbAt(image, s.x, s.y), s.argb) << s.what << " at " << s.x << ", " << s.y;

    // The header's gradient, from 0xff3b3e44 at the top to 0xff2a2d31 at its bottom.
    const auto top = image.getPixelAt(500, 0), bottom = image.getPixelAt(500, 43);
    // One level of tolerance per channel allows for the gradient's rounding at its first and last
    // rows.
    EXPECT_NEAR(top.getRed(), 0x3b, 1);
    EXPECT_NEAR(top.getBlue(), 0x44, 1);
    EXPECT_NEAR(bottom.getRed(), 0x2a, 1);
    EXPECT_NEAR(bottom.getBlue(), 0x31, 1);
}

TEST_F(EditorPainting, OnlyTheSelectedTabIsUnderlined)
{
    e.selectCurveTab(distCurve);
    // A hovered tab is the case that must not look selected.
    e.ampTab.setState(juce::Button::buttonOver); // hovering does not underline
    const auto image = snapshot(e);

    int underlined = 0;
    // Each tab is sampled at its centre on row 80, a row of the underline.
    for (auto* tab : { &e.pitchTab, &e.ampTab, &e.clickTab, &e.distTab, &e.harmTab })
        if (argbAt(image, tab->getBounds().getCentreX(), 80) == Palette::accentColour)
            ++underlined;
    EXPECT_EQ(underlined, 1);
    // The DIST tab starts at 192, so this checks that its underline keeps the same 8 and 9 px
    // insets as PITCH's.
    EXPECT_EQ(argbAt(image, 192 + 8, 79), Palette::accentColour);
    EXPECT_EQ(argbAt(image, 192 + 62 - 9, 80), Palette::accentColour);
    EXPECT_EQ(argbAt(image, 192 + 62 - 8, 80), Palette::windowColour);
}

TEST_F(EditorPainting, WordmarkInTheMiddleOfTheFooter)
{
    // Drawn 110 px wide, the mark's height is scaled by 110 / 2269: 196 × 110 / 2269 ≈ 9.5 px.
    // Centred on y 707, the rows run from floor(702.25) = 702 to ceil(711.75) = 712.
    const float h = 196.0f * 110.0f / 2269.0f;
    const int top = (int) std::floor(707.0f - h * 0.5f), bottom = (int) std::ceil(707.0f + h * 0.5f);

    // Counts footer pixels below the rule (rows 691 to 723) that differ from the fill, split into
    // those inside the box and those outside it.
    auto footerPixelsOtherThanFill = [&](const juce::Image& image, juce::Rectangle<int> inside) {
        int inBox = 0, outside = 0;
        for (int y = 691; y < 724; ++y)
            for (int x = 0; x < 980; ++x)
                if (argbAt(image, x, y) != Palette::footerColour)
                    ++(inside.contains(x, y) ? inBox : outside);
        return std::make_pair(inBox, outside);
    };

    // 110 wide from 435, centred on x 490, the middle of the 980 px window.
    const auto box = juce::Rectangle<int>(435, top, 110, bottom - top);
    const auto [inBox, outside] = footerPixelsOtherThanFill(snapshot(e), box);
    EXPECT_GT(inBox, 100);
    EXPECT_EQ(outside, 0);

    // Drawn at opacity 0.55: the brightest footer pixel is the mark's brightest colour a little over
    // half way from the footer's fill.
    int markBrightest = 0;
    for (int y = 0; y < e.wordmark.getHeight(); ++y)
        for (int x = 0; x < e.wordmark.getWidth(); ++x)
            if (e.wordmark.getPixelAt(x, y).getAlpha() == 255)
                markBrightest = std::max(markBrightest, (int) e.wordmark.getPixelAt(x, y).getRed());
    // Used as the red channel of the footer's fill.
    const int fill = 0x22;
    int brightest = 0;
    const auto image = snapshot(e);
    for (int y = top; y < bottom; ++y)
        for (int x = 435; x < 545; ++x)
            brightest = std::max(brightest, (int) image.getPixelAt(x, y).getRed());
    // At most 55 % of the way from the fill to the mark's brightest red, plus 2 of slack; more
    // than 30 % shows the mark is really drawn. If the brightest red were 255, the range would be
    // 100 < r ≤ 34 + 122 + 2 = 158.
    EXPECT_LE(brightest, fill + (int) std::ceil((markBrightest - fill) * 0.55) + 2);
    EXPECT_GT(brightest, fill + (int) ((markBrightest - fill) * 0.3));

    // Without a wordmark: only the fill and the rule.
    e.wordmark = juce::Image();
    const auto [inBoxNone, outsideNone] = footerPixelsOtherThanFill(snapshot(e), box);
    EXPECT_EQ(inBoxNone + outsideNone, 0);
}

TEST_F(EditorPainting, TitleAndDotInTheHeader)
{
    const auto image = snapshot(e);
    // Measured with the header font; above 60 px shows that the measure found real glyph widths.
    const float titleWidth = makeHeaderFont().getStringWidthFloat("VELLMOR");
    EXPECT_GT(titleWidth, 60.0f);

    // Some title pixels in the muted text colour's direction, left of the dot; the dot in the accent.
    int titlePixels = 0;
    // The title is taken to start at x 16, between rows 14 and 29; pixels brighter than 0.45 there
    // count as title ink against the dark header.
    for (int y = 14; y < 30; ++y)
        for (int x = 16; x < 16 + (int) titleWidth; ++x)
            if (image.getPixelAt(x, y).getBrightness() > 0.45f)
                ++titlePixels;
    EXPECT_GT(titlePixels, 20);

    // Sampled just right of the measured title, at the header's middle row. Green well above red
    // is taken as the accent, not the text or the background.
    const auto dot = image.getPixelAt((int) (16.0f + titleWidth + 2.0f + 1.75f), 22);
    EXPECT_GT(dot.getGreen(), dot.getRed() + 40);
}
