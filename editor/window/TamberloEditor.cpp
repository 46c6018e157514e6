/*
 * Builds the plug-in window and wires it to the processor: the processor's createEditor returns a
 * new editor, and its constructor connects every control to a parameter attachment or to a handler
 * defined elsewhere in the class. The editor listens to every ranged parameter so that any change
 * from any thread bumps the processor's stateVersion, and the destructor removes those listeners
 * before anything else. The constructor's order matters: attachments exist before the parameter
 * listeners are added, focus is taken off buttons and boxes only once all children exist, and the
 * timer starts last.
 */
#include "editor/window/TamberloEditor.h"

#include "engine/processor/TamberloProcessor.h"
#include "resources/ResourceTable.h"

namespace
{
// The four step buttons of the preset and click menus share these face and text colours.
constexpr juce::uint32 stepButtonColour = Palette::panelColour;
constexpr juce::uint32 stepTextColour = Palette::textColour;

// Sets only the normal face and the off-state text colour; the on-state colours keep the look and
// feel's values.
void setButtonColours(juce::Button& button, juce::uint32 face, juce::uint32 text)
{
    button.setColour(juce::TextButton::buttonColourId, juce::Colour(face));
    button.setColour(juce::TextButton::textColourOffId, juce::Colour(text));
}

// The text is set without notification, so no onTextChange handler runs for a caption.
void setCaptionStyle(juce::Label& caption, const juce::String& text)
{
    caption.setText(text, juce::dontSendNotification);
    caption.setFont(makeSmallFont());
    caption.setColour(juce::Label::textColourId, juce::Colour(Palette::mutedTextColour));
}
} // namespace

// The returned editor is owned and deleted by the caller, as for any AudioProcessor editor.
juce::AudioProcessorEditor* TamberloProcessor::createEditor()
{
    return new TamberloEditor(*this);
}

// Each knob is given the parameter tree, its parameter ID, its caption and this editor; members
// are built in their header order, not in the order of this list.
TamberloEditor::TamberloEditor(TamberloProcessor& p)
    : juce::AudioProcessorEditor(p),
      processor(p),
      exportButton(p),
      envelopeEditor(p),
      oscHarmKnob(p.parameters, ParamIDs::oscHarm, "HARM", *this),
      oscDriveKnob(p.parameters, ParamIDs::oscDrive, "DRIVE", *this),
      oscPhaseKnob(p.parameters, ParamIDs::oscPhase, "PHASE", *this),
      oscGainKnob(p.parameters, ParamIDs::oscGain, "GAIN", *this),
      oscH2Knob(p.parameters, ParamIDs::oscH2, "H2", *this),
      oscH3Knob(p.parameters, ParamIDs::oscH3, "H3", *this),
      oscH4Knob(p.parameters, ParamIDs::oscH4, "H4", *this),
      pitchOffsetKnob(p.parameters, ParamIDs::pitchOffset, "PITCH", *this),
      clickGainKnob(p.parameters, ParamIDs::clickGain, "GAIN", *this),
      clickPitchKnob(p.parameters, ParamIDs::clickPitch, "PITCH", *this),
      clickStartKnob(p.parameters, ParamIDs::clickStart, "START", *this),
      clickLengthKnob(p.parameters, ParamIDs::clickLength, "LENGTH", *this),
      clickHPKnob(p.parameters, ParamIDs::clickHP, "HP", *this),
      clickLPKnob(p.parameters, ParamIDs::clickLP, "LP", *this),
      distAmtKnob(p.parameters, ParamIDs::distAmt, "AMOUNT", *this),
      distMixKnob(p.parameters, ParamIDs::distMix, "MIX", *this),
      distGainKnob(p.parameters, ParamIDs::distGain, "GAIN", *this),
      distHPKnob(p.parameters, ParamIDs::distHP, "HP", *this),
      distLPKnob(p.parameters, ParamIDs::distLP, "LP", *this),
      velocityKnob(p.parameters, ParamIDs::velocity, "VELO", *this),
      outGainKnob(p.parameters, ParamIDs::outGain, "OUTPUT", *this),
      eqShapeKnob(p.parameters, ParamIDs::eqShape, "SHAPE", *this)
{
    // The editor uses its own lookAndFeel member, so the destructor resets this to nullptr before
    // that member goes.
    setLookAndFeel(&lookAndFeel);
    // The window takes keyboard focus so that keyPressed receives the space and curve keys.
    setWantsKeyboardFocus(true);
    setOpaque(true);

    wordmark = juce::ImageCache::getFromMemory(BinaryData::ruvurodorididevev_ave, BinaryData::ruvurodorididevev_aveSize);

    // All 22 ParamKnob members, in the order of the knob columns, gathered so that other parts of
    // the class can walk them in one loop.
    knobs = { &oscHarmKnob,   &oscDriveKnob,   &oscPhaseKnob,    &oscGainKnob,  &oscH2Knob,   &oscH3Knob,
              &oscH4Knob,     &pitchOffsetKnob, &clickGainKnob,  &clickPitchKnob, &clickStartKnob, &clickLengthKnob,
              &clickHPKnob,   &clickLPKnob,    &distAmtKnob,     &distMixKnob,  &distGainKnob, &distHPKnob,
              &distLPKnob,    &velocityKnob,   &outGainKnob,     &eqShapeKnob };

    // Header.
    playButton.setColour(juce::TextButton::buttonColourId, KickLookAndFeel::getAccentColour());
    playButton.setColour(juce::TextButton::textColourOffId, KickLookAndFeel::getAccentTextColour());
    playButton.setTooltip("Trigger (space)");
    // The handlers capture this; the buttons are members, so no callback outlives the editor.
    playButton.onClick = [this] { onPlayClicked(); };
    initButton.onClick = [this] { onInitClicked(); };

    undoButton.setTooltip("Undo (cmd+Z)");
    redoButton.setTooltip("Redo (cmd+shift+Z)");
    undoButton.onClick = [this] { onUndoClicked(); };
    redoButton.onClick = [this] { onRedoClicked(); };
    addAndMakeVisible(undoButton);
    addAndMakeVisible(redoButton);

    presetBox.setTextWhenNothingSelected("Preset");
    presetBox.setTextWhenNoChoicesAvailable("No presets");
    presetBox.onChange = [this] { onPresetChosen(); };
    saveButton.onClick = [this] { onSaveClicked(); };
    addAndMakeVisible(presetBox);
    addAndMakeVisible(saveButton);

    // Each of the four arrow buttons gets the step colours; what they do is set one by one below.
    for (auto* step : { &prevPresetButton, &nextPresetButton, &prevClickButton, &nextClickButton })
    {
        setButtonColours(*step, stepButtonColour, stepTextColour);
        addAndMakeVisible(*step);
    }
    prevPresetButton.setTooltip("Previous preset");
    prevPresetButton.onClick = [this] { stepPreset(-1); };
    nextPresetButton.setTooltip("Next preset");
    nextPresetButton.onClick = [this] { stepPreset(+1); };
    prevClickButton.setTooltip("Previous click");
    prevClickButton.onClick = [this] { stepClick(-1); };
    nextClickButton.setTooltip("Next click");
    nextClickButton.onClick = [this] { stepClick(+1); };

    rebuildPresetMenu();

    importButton.setTooltip("Import a kick sample: the sub becomes the pitch and amp curves, the top goes to the "
                            "click layer. Same as dropping a WAV on the window.");
    importButton.onClick = [this] { onImportClicked(); };
    addAndMakeVisible(initButton);
    addAndMakeVisible(importButton);
    addAndMakeVisible(playButton);
    addAndMakeVisible(exportButton);
    // A failed export reports the target file and the reason, which showExportFailure puts in an
    // alert inside the window.
    exportButton.onExportFailed = [this](const juce::File& target, const juce::String& reason)
    { showExportFailure(target, reason); };

    // Curve tabs: their toggle state marks the tab in use and is set only by selectCurveTab.
    curveTabs.addArray({ CurveTab { &pitchTab, pitchCurve }, CurveTab { &ampTab, ampCurve },
                         CurveTab { &clickTab, clickAmpCurve }, CurveTab { &distTab, distCurve },
                         CurveTab { &harmTab, harmCurve } });
    // Clicking a tab never flips its toggle state, and both faces are transparent, so only the
    // text colour marks the tab selected by selectCurveTab.
    for (const auto& tab : curveTabs)
    {
        tab.button->setClickingTogglesState(false);
        tab.button->setColour(juce::TextButton::buttonColourId, juce::Colour(Palette::transparent));
        tab.button->setColour(juce::TextButton::buttonOnColourId, juce::Colour(Palette::transparent));
        tab.button->setColour(juce::TextButton::textColourOffId, juce::Colour(Palette::mutedTextColour));
        tab.button->setColour(juce::TextButton::textColourOnId, juce::Colour(Palette::textColour));
        // The curve index is copied out so that the lambda captures an int rather than a reference
        // into curveTabs.
        const int curve = tab.curve;
        tab.button->onClick = [this, curve] { onTabClicked(curve); };
        addAndMakeVisible(*tab.button);
    }
    distTab.setTooltip("Curve over time for the distortion mix (scales the MIX knob)");
    harmTab.setTooltip("Curve over time for the harmonics (scales the HARM knob)");

    // Length and root row.
    setCaptionStyle(rootCaption, "ROOT");
    rootValueLabel.setFont(makeUiFont(12.0f, juce::Font::plain));
    rootValueLabel.setColour(juce::Label::textColourId, juce::Colour(Palette::textColour));
    rootValueLabel.setColour(juce::Label::backgroundWhenEditingColourId, juce::Colour(Palette::wellColour));
    rootValueLabel.setColour(juce::Label::textWhenEditingColourId, juce::Colour(Palette::textColour));
    // Edits on double-click only, and a loss of focus keeps the typed text, so clicking away still
    // commits the entry.
    rootValueLabel.setEditable(false, true, false);
    rootValueLabel.setTooltip("Root note of the kick. Double-click to type a note (F1, G#0) or a frequency in Hz.");
    // Runs after an edit is committed.
    rootValueLabel.onTextChange = [this] { onRootTextEntered(); };
    snapCentsButton.setTooltip("Snap the root to exactly 0 cents");
    snapCentsButton.onClick = [this] { onSnapCentsClicked(); };
    addAndMakeVisible(rootCaption);
    addAndMakeVisible(rootValueLabel);
    addAndMakeVisible(snapCentsButton);

    setCaptionStyle(lengthCaption, "LENGTH");
    lengthValueLabel.setFont(makeUiFont(12.0f, juce::Font::plain));
    lengthValueLabel.setJustificationType(juce::Justification::centredLeft);
    lengthSlider.setSliderStyle(juce::Slider::LinearHorizontal);
    lengthSlider.setTextBoxStyle(juce::Slider::NoTextBox, true, 0, 0);
    lengthSlider.onValueChange = [this] { onLengthChanged(); };
    // A drag on the length slider opens a gesture and its release closes it, which groups the
    // changes into one undo step.
    lengthSlider.onDragStart = [this] { onLengthGestureStarted(); };
    lengthSlider.onDragEnd = [this] { onLengthGestureEnded(); };
    // The attachment moves the slider to the parameter's current value and keeps the two in step
    // from now on.
    lengthAttachment = std::make_unique<juce::AudioProcessorValueTreeState::SliderAttachment>(
        processor.parameters, ParamIDs::length, lengthSlider);
    // Runs the handler once by hand, so the length label shows the attached value even when
    // attaching did not move the slider.
    lengthSlider.onValueChange();
    addAndMakeVisible(lengthCaption);
    addAndMakeVisible(lengthSlider);
    addAndMakeVisible(lengthValueLabel);

    keytrackAttachment = std::make_unique<juce::AudioProcessorValueTreeState::ButtonAttachment>(
        processor.parameters, ParamIDs::keytrack, keytrackToggle);
    addAndMakeVisible(keytrackToggle);
    addAndMakeVisible(envelopeEditor);

    // The three knob columns.
    oscAttachment = std::make_unique<juce::AudioProcessorValueTreeState::ButtonAttachment>(processor.parameters,
                                                                                          ParamIDs::oscOn, oscToggle);
    addAndMakeVisible(oscToggle);
    oscHarmKnob.slider.setTooltip("Harmonics amount = the peak of the HARM curve. Turning the knob scales the curve; "
                                  "editing the curve moves the knob.");
    distMixKnob.slider.setTooltip("Distortion mix = the peak of the DIST curve. Turning the knob scales the curve; "
                                  "editing the curve moves the knob.");
    eqShapeKnob.slider.setTooltip(
        "Shape: up = bell boost at 5 kHz, down = shelf cut at 10 kHz. Last stage of the chain.");
    eqShapeKnob.valueLabel.setFont(makeUiFont(10.5f, juce::Font::plain));
    eqShapeKnob.captionLabel.setFont(makeUiFont(9.5f, juce::Font::bold).withExtraKerningFactor(0.1f));
    oscH2Knob.slider.setTooltip("Level of the 2nd harmonic (octave)");
    oscH3Knob.slider.setTooltip("Level of the 3rd harmonic (octave + fifth)");
    oscH4Knob.slider.setTooltip("Level of the 4th harmonic (two octaves)");
    distGainKnob.slider.setTooltip("Level of the clipped signal, after the clipper");

    clickAttachment = std::make_unique<juce::AudioProcessorValueTreeState::ButtonAttachment>(
        processor.parameters, ParamIDs::clickOn, clickToggle);
    clickBox.setTextWhenNothingSelected("Built-in click");
    clickBox.setTooltip("Click / top layer. Built-in click, your Clicks folder, or the top of an imported kick. "
                        "Drop WAVs in the Clicks folder to build a library.");
    clickBox.onChange = [this] { onClickChosen(); };
    rebuildClickMenu();
    addAndMakeVisible(clickToggle);
    addAndMakeVisible(clickBox);

    distTypeBox.addItemList({ "Dist off", "Soft", "Hard", "Tube", "Fold" }, 1);
    distHPKnob.slider.setTooltip(
        "Low edge of the band that gets distorted. Outside the band the signal stays dry.");
    distLPKnob.slider.setTooltip(
        "High edge of the band that gets distorted. Outside the band the signal stays dry.");
    distTypeAttachment = std::make_unique<juce::AudioProcessorValueTreeState::ComboBoxAttachment>(
        processor.parameters, ParamIDs::distType, distTypeBox);
    addAndMakeVisible(distTypeBox);

    // Added after all attachments exist; from here on, every parameter change counts in
    // stateVersion.
    listenToAllParameters();

    scaleButton.setTooltip("Interface size (50-150 %)");
    setButtonColours(scaleButton, Palette::transparent, Palette::mutedTextColour);
    scaleButton.onClick = [this] { onScaleClicked(); };
    addAndMakeVisible(scaleButton);

    // A click on a button or a box leaves the keyboard with the window, so the curve keys and
    // the space key keep working (a focused button would also take Return as a click).
    for (auto* child : getChildren())
        if (dynamic_cast<juce::Button*>(child) != nullptr || dynamic_cast<juce::ComboBox*>(child) != nullptr)
            child->setWantsKeyboardFocus(false);

    // Read before the first layout; applyGuiScale then clamps it, so a stored 2.0 opens at 1.5 and
    // a stored 0.2 at 0.5.
    const float initialScale = readInitialGuiScale();
    // The pitch curve is the tab shown when the window opens.
    selectCurveTab(pitchCurve);
    // persist is false: opening the window applies the scale without writing it back.
    applyGuiScale(juce::jlimit(0.5f, 1.5f, initialScale), false);

    // The tip is a rounded box: the window must show through its corners. Its outline is the one
    // the palette gives boxes.
    tooltipWindow.setOpaque(false);
    tooltipWindow.setColour(juce::TooltipWindow::outlineColourId, juce::Colour(Palette::outlineColour));
    // Added hidden; the TooltipWindow shows itself when a tip is due.
    addChildComponent(tooltipWindow);
    // Removed again in the destructor, since the desktop would otherwise keep calling a deleted
    // editor.
    juce::Desktop::getInstance().addFocusChangeListener(this);
    // The 50 ms tick drives previews, knob texts, menu rescans and focus recovery.
    startTimer(timerIntervalMs);
}

TamberloEditor::~TamberloEditor()
{
    // First of all: no parameter change may reach this editor once its members start to go.
    for (const auto& id : listenedParameterIds)
        processor.parameters.removeParameterListener(id, this);
    // Follows the parameter listeners, so no desktop focus callback can arrive during destruction
    // either.
    juce::Desktop::getInstance().removeFocusChangeListener(this);
    // Children must stop pointing at the lookAndFeel member before it is destroyed with the
    // editor.
    setLookAndFeel(nullptr);
}

// Only ranged parameters have an ID to listen by; any other kind is skipped. The IDs are kept so
// that the destructor removes exactly the listeners added here.
void TamberloEditor::listenToAllParameters()
{
    for (auto* parameter : processor.getParameters())
    {
        if (auto* ranged = dynamic_cast<juce::RangedAudioParameter*>(parameter))
        {
            listenedParameterIds.add(ranged->getParameterID());
            processor.parameters.addParameterListener(ranged->getParameterID(), this);
        }
    }
}

// May run on the audio thread under host automation, so it does nothing but count the change; the
// ID and value are not needed for that.
void TamberloEditor::parameterChanged(const juce::String&, float)
{
    ++processor.stateVersion;
}
