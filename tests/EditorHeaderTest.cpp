#include "engine/files/Presets.h"
#include "tests/EditorFixtures.h"
#include "tests/RealInput.h"
#include "tests/SyntheticMouse.h"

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

// The nearest whole millisecond: a length stored as 450 comes back from its normalised value a
// hair below, and must not read 449.
TEST_F(EditorHeader, LengthLabelShowsTheNearestWholeMillisecond)
{
    EXPECT_EQ(editor->lengthValueLabel.getText(), "600 ms");
    for (const float stored : {450.0f, 50.0f, 3000.0f, 333.0f, 1234.0f, 2999.0f})
    {
        processor.setParameterValue(ParamIDs::length, stored);
        EXPECT_EQ(editor->lengthValueLabel.getText(), juce::String((int) stored) + " ms");
    }

    struct Case
    {
        double sliderValue;
        const char* shown;
    };
    for (const auto& c : {Case{75.8, "76 ms"}, Case{75.4, "75 ms"}, Case{449.9999, "450 ms"}})
    {
        editor->lengthSlider.setValue(c.sliderValue, juce::sendNotificationSync);
        EXPECT_EQ(editor->lengthValueLabel.getText(), c.shown) << c.sliderValue;
    }
}

namespace
{
// The user's hand on the LENGTH slider, with the processor's reaction to each new length delivered
// at once, as the message loop delivers it between two events.
class LengthSliderHand
{
public:
    LengthSliderHand(TamberloEditor& e, TamberloProcessor& p) : editor(e), processor(p) {}

    juce::Point<float> at(float ms) const
    {
        return {(float) editor.lengthSlider.getPositionOfValue(ms), editor.lengthSlider.getHeight() * 0.5f};
    }

    void press(float ms, int clicks = 1)
    {
        down = at(ms);
        editor.lengthSlider.mouseDown(event(down, clicks));
        react();
    }
    void moveTo(float ms)
    {
        editor.lengthSlider.mouseDrag(event(at(ms)));
        react();
    }
    void release(float ms, int clicks = 1) { editor.lengthSlider.mouseUp(event(at(ms), clicks)); }

    void drag(std::initializer_list<float> path)
    {
        press(*path.begin());
        for (const float ms : path)
            moveTo(ms);
        release(*std::rbegin(path));
    }

    void doubleClick(float ms)
    {
        press(ms);
        release(ms);
        press(ms, 2);
        release(ms, 2);
        editor.lengthSlider.mouseDoubleClick(event(at(ms), 2));
        react();
    }

    void wheel(int steps)
    {
        juce::MouseWheelDetails details{};
        details.deltaY = 0.1f;
        for (int i = 0; i < steps; ++i)
        {
            editor.lengthSlider.mouseWheelMove(event(at(600.0f), 0, ++wheelTicks), details);
            react();
        }
    }

private:
    juce::MouseEvent event(juce::Point<float> position, int clicks = 1, int ticks = 0) const
    {
        // A wheel event carries no button; the slider takes each one whose time is new.
        const auto mods = juce::ModifierKeys(clicks > 0 ? juce::ModifierKeys::leftButtonModifier : 0);
        return synthetic_mouse::event(editor.lengthSlider, position, mods, down, std::max(clicks, 1),
                                      juce::Time(juce::Time::currentTimeMillis() + ticks));
    }

    void react() { processor.handleAsyncUpdate(); }

    TamberloEditor& editor;
    TamberloProcessor& processor;
    juce::Point<float> down;
    int wheelTicks = 0;
};

void expectSameShape(const TamberloProcessor& processor, const UndoSnapshot& shape, const std::string& what)
{
    EXPECT_NEAR(processor.readParameters().length, shape.length, 0.01f) << what;
    const auto now = processor.getEnvelopes();
    for (const int curve : {pitchCurve, ampCurve, clickAmpCurve, distCurve, harmCurve})
    {
        const auto& a = now->curve(curve).points;
        const auto& b = shape.envelopes.curve(curve).points;
        ASSERT_EQ(a.size(), b.size()) << what << ", curve " << curve;
        for (size_t i = 0; i < a.size(); ++i)
        {
            EXPECT_EQ(a[i].t, b[i].t) << what << ", curve " << curve << ", point " << i;
            EXPECT_EQ(a[i].v, b[i].v) << what << ", curve " << curve << ", point " << i;
        }
    }
}
} // namespace

// Exploring LENGTH rescales the curves, and points past a shorter end are pressed against it for
// good: each gesture on the slider is one undo step, which gives back the length and all five
// curves. Host automation is no step.
TEST_F(EditorHeader, EachLengthGestureIsOneUndoStep)
{
    struct Case
    {
        const char* what;
        float startMs; // set as the host sets it
        std::function<void(LengthSliderHand&)> gesture;
        int steps;
    };
    const Case cases[] = {
        {"a drag down to 230 ms and back", 600.0f,
         [](LengthSliderHand& hand) {
             hand.drag({600.0f, 400.0f, 230.0f, 400.0f, 600.0f});
         },
         1},
        {"a double-click back to 600 ms", 230.0f, [](LengthSliderHand& hand) { hand.doubleClick(1500.0f); },
         1},
        {"a turn of the wheel", 600.0f, [](LengthSliderHand& hand) { hand.wheel(6); }, 1},
        {"a press on the thumb let go", 600.0f, [](LengthSliderHand& hand) { hand.drag({600.0f}); }, 0},
        {"two drags apart in time", 600.0f,
         [](LengthSliderHand& hand)
         {
             hand.drag({600.0f, 230.0f});
             juce::Thread::sleep(juce::MouseEvent::getDoubleClickTimeout() + 100);
             hand.drag({230.0f, 1200.0f});
         },
         2},
    };
    for (const auto& c : cases)
    {
        TamberloProcessor p;
        TamberloEditor e(p);
        p.setParameterValue(ParamIDs::length, c.startMs);
        p.handleAsyncUpdate();
        const auto before = p.takeSnapshot();
        ASSERT_TRUE(p.undoStack.isEmpty()) << c.what << ": host automation is no undo step";

        LengthSliderHand hand(e, p);
        c.gesture(hand);
        EXPECT_EQ(p.undoStack.size(), c.steps) << c.what;
        if (p.undoStack.size() != c.steps)
            continue;
        if (c.steps > 0)
        {
            EXPECT_FALSE(samePoints(p.getEnvelopes()->amp.points, before.envelopes.amp.points)) << c.what;
        }
        for (int i = 0; i < c.steps; ++i)
            EXPECT_TRUE(e.keyPressed(juce::KeyPress('z', juce::ModifierKeys::commandModifier, 0))) << c.what;
        expectSameShape(p, before, c.what);
        EXPECT_EQ(e.envelopeEditor.getCurrentEnvelope().points.size(),
                  before.envelopes.curve(e.envelopeEditor.getCurveIndex()).points.size())
            << c.what;
    }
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
    pumpUntil([&] { return peer->isFocused(); }, focusWaitMilliseconds);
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

namespace
{
// The editor in a window on the display, driven by pointer and keys through the window system.
class EditorKeysInAWindow
{
public:
    explicit EditorKeysInAWindow(TamberloEditor& e) : editor(e), window(e) {}

    // Whether real input reaches the window and the window has the keyboard focus.
    bool ready()
    {
        auto* peer = window.getPeer();
        return hands.isAvailable() && peer != nullptr &&
               pumpUntil([peer] { return peer->isFocused(); }, focusWaitMilliseconds);
    }

    void click(juce::Component& target) { clickAt(target.getScreenBounds().getCentre()); }

    void clickAt(juce::Point<int> screen)
    {
        hands.click(screen);
        pumpMessages(60); // the press and the release are handled in turn
    }

    // Strokes a key and waits until what it should do has happened; whether it did.
    template <typename Done> bool stroke(const char* key, std::initializer_list<const char*> held, Done done)
    {
        hands.stroke(key, held);
        return pumpUntil(done);
    }

    // Every key of the window works: space queues a note; Ctrl+A, Escape and Delete edit the
    // curve's points; Ctrl+Z and Ctrl+Shift+Z undo and redo.
    void expectEveryKeyWorks(TamberloProcessor& processor, const std::string& after)
    {
        SCOPED_TRACE(after);
        // The window takes the keyboard back on its next tick after a menu has closed; a person's
        // first key comes later than that, however slow the machine.
        ASSERT_TRUE(pumpUntil([&] { return window.getPeer()->isFocused() && editor.hasKeyboardFocus(true); }))
            << "the keys are not back with the window";
        const int notes = processor.getNumWaitingPreviewNotes();
        EXPECT_TRUE(stroke("space", {}, [&] { return processor.getNumWaitingPreviewNotes() == notes + 1; }))
            << "space";

        // A pitch curve with one inner point to select.
        EnvelopeSet threePoints;
        threePoints.pitch.points = {{0.0f, 400.0f, 0.0f}, {0.2f, 100.0f, 0.0f}, {0.4f, 60.0f, 0.0f}};
        processor.setEnvelopes(threePoints);
        editor.selectCurveTab(pitchCurve);
        const auto& selection = editor.envelopeEditor.getSelection();
        auto points = [&] { return processor.getEnvelopes()->pitch.points.size(); };

        EXPECT_TRUE(stroke("a", {"Control_L"}, [&] { return selection.size() == 1; })) << "Ctrl+A";
        EXPECT_TRUE(stroke("Escape", {}, [&] { return selection.empty(); })) << "Escape";
        stroke("a", {"Control_L"}, [&] { return selection.size() == 1; });
        EXPECT_TRUE(stroke("Delete", {}, [&] { return points() == 2; })) << "Delete";
        EXPECT_TRUE(stroke("z", {"Control_L"}, [&] { return points() == 3; })) << "Ctrl+Z";
        EXPECT_TRUE(stroke("z", {"Control_L", "Shift_L"}, [&] { return points() == 2; })) << "Ctrl+Shift+Z";
    }

    // The open popup menu (on Windows its drop shadows are desktop windows of their own too).
    juce::Component* visibleMenu() const { return findMenuWindow(editor); }

    TamberloEditor& editor;
    HostWindow window;
    RealInput hands;
};
} // namespace

// A click on any button, box, knob or label leaves the keys with the window.
TEST_F(EditorHeader, KeysWorkAfterAClickOnAnyControl)
{
    if (!hasDisplay())
        GTEST_SKIP() << "needs a display (xvfb-run)";
    EditorKeysInAWindow keys(*editor);
    if (!keys.ready())
        GTEST_SKIP() << "needs real input on the display (XTEST) and a window with the focus";

    struct Case
    {
        const char* name;
        juce::Component* control;
    };
    const Case cases[] = {
        {"a curve tab", &editor->ampTab},
        {"PLAY", &editor->playButton},
        {"INIT", &editor->initButton},
        {"undo", &editor->undoButton},
        {"next click", &editor->nextClickButton},
        {"next preset", &editor->nextPresetButton},
        {"0 CT", &editor->snapCentsButton},
        {"KEYTRACK", &editor->keytrackToggle},
        {"OSC", &editor->oscToggle},
        {"a knob", &editor->oscDriveKnob.slider},
        {"the LENGTH slider", &editor->lengthSlider},
        {"the ROOT label", &editor->rootValueLabel},
    };
    for (const auto& c : cases)
    {
        keys.click(*c.control);
        keys.expectEveryKeyWorks(processor, std::string("a click on ") + c.name);
        nextBlockSounds(); // takes the queued notes
    }

    keys.clickAt(editor->localPointToGlobal(juce::Point<int>(50, 710)));
    keys.expectEveryKeyWorks(processor, "a click on the footer");
}

// A choice in a box's or button's popup menu leaves the keys with the window too.
TEST_F(EditorHeader, KeysWorkAfterAChoiceInAPopupMenu)
{
    if (!hasDisplay())
        GTEST_SKIP() << "needs a display (xvfb-run)";
    ASSERT_TRUE(processor.savePreset("Keys test"));
    editor->rebuildPresetMenu();
    EditorKeysInAWindow keys(*editor);
    if (!keys.ready())
        GTEST_SKIP() << "needs real input on the display (XTEST) and a window with the focus";

    struct Case
    {
        const char* name;
        juce::Component* opener;
        int item;
    };
    const Case cases[] = {
        {"the preset box", &editor->presetBox, 0},
        {"the click box", &editor->clickBox, 2},
        {"the distortion box", &editor->distTypeBox, 2},
        {"the scale button", &editor->scaleButton, 2}, // 100 %, the size in force
    };
    for (const auto& c : cases)
    {
        // A click that never reached the opener opens nothing, and is made once more, as a person
        // clicks again; never while the menu is on its way (a box opens it a message later), which
        // a second click would close.
        const auto menuOnItsWay = [&]
        {
            auto* box = dynamic_cast<juce::ComboBox*>(c.opener);
            return keys.visibleMenu() != nullptr || (box != nullptr && box->isPopupActive());
        };
        keys.click(*c.opener);
        if (!pumpUntil(menuOnItsWay, 20000))
            keys.click(*c.opener);
        ASSERT_TRUE(pumpUntil([&] { return keys.visibleMenu() != nullptr; })) << c.name;
        auto* menu = keys.visibleMenu();
        auto* item = menu->getChildComponent(c.item);
        ASSERT_NE(item, nullptr) << c.name;
        pumpMessages(300); // a menu ignores a release in its first 250 ms
        keys.click(*item);
        ASSERT_TRUE(pumpUntil([&] { return keys.visibleMenu() == nullptr; })) << c.name;
        keys.expectEveryKeyWorks(processor, std::string("a choice in ") + c.name);
        nextBlockSounds();
    }
    getUserPresetFolder().getChildFile("Keys test.tbpreset").deleteFile();
}

// In a window of its own (the standalone program's), which takes the keyboard itself whenever the
// window system hands it back, the editor's keys work from the start and after the window had it.
TEST_F(EditorHeader, KeysWorkInAWindowOfItsOwnBeforeAnyClick)
{
    if (!hasDisplay())
        GTEST_SKIP() << "needs a display (xvfb-run)";
    RealInput hands;
    if (!hands.isAvailable())
        GTEST_SKIP() << "needs real input on the display (XTEST)";

    juce::Component content;
    content.setSize(TamberloEditor::editorWidth, TamberloEditor::editorHeight);
    content.addAndMakeVisible(*editor);
    juce::DocumentWindow window("Vellmor", juce::Colours::black, juce::DocumentWindow::closeButton);
    window.setContentNonOwned(&content, true);
    window.setTopLeftPosition(40, 40);
    window.addToDesktop();
    window.setVisible(true);
    window.toFront(true);

    ASSERT_TRUE(window.getWantsKeyboardFocus()) << "the window takes the keyboard itself";
    EXPECT_TRUE(pumpUntil([&] { return editor->hasKeyboardFocus(true); }));

    window.grabKeyboardFocus();
    EXPECT_TRUE(pumpUntil([&] { return editor->hasKeyboardFocus(true); }));

    EnvelopeSet threePoints;
    threePoints.pitch.points = {{0.0f, 400.0f, 0.0f}, {0.2f, 100.0f, 0.0f}, {0.4f, 60.0f, 0.0f}};
    processor.setEnvelopes(threePoints);
    editor->selectCurveTab(pitchCurve);
    hands.moveTo(window.getScreenBounds().getCentre());
    // A window just put on the display may miss a key stroked at once; a user's first key
    // comes later. Space is stroked until the window has it.
    const int notes = processor.getNumWaitingPreviewNotes();
    const auto noteQueued = [&] { return processor.getNumWaitingPreviewNotes() > notes; };
    EXPECT_TRUE(pumpUntil(
        [&]
        {
            if (!noteQueued())
            {
                hands.stroke("space");
                pumpUntil(noteQueued, 300);
            }
            return noteQueued();
        }));
    hands.stroke("a", {"Control_L"});
    EXPECT_TRUE(pumpUntil([&] { return editor->envelopeEditor.getSelection().size() == 1; }));
    content.removeAllChildren();
    window.clearContentComponent();
}
