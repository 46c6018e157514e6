/*
 * Checks SavePanel, a caption, a one-line name field, a save button and a message line. The tests
 * cover its child order, fonts and colours, its layout at several sizes and its background paint.
 * They also check that the button and the Return key run one save action, and that an answer stays
 * shown until the name is edited. The SavePanelBox tests open the panel in a CallOutBox through
 * launchSavePanel and need a display. One checks focus and closing after a save; the other checks
 * that deleting the anchor closes the box without saving.
 */
#include "editor/controls/SavePanel.h"
#include "WindowTestSupport.h"
#include "editor/controls/KickLookAndFeel.h"
#include "tests/EditorFixtures.h"

#include <gtest/gtest.h>

namespace
{
void pumpMessages(int milliseconds = 20)
{
    juce::MessageManager::getInstance()->runDispatchLoopUntil(milliseconds);
}
} // namespace

TEST(SavePanel, HoldsCaptionNameFieldSaveButtonAndMessageLineInTheirColours)
{
    SavePanel panel;

    // The child order is part of what is checked: caption, field, button, message.
    ASSERT_EQ(panel.getNumChildComponents(), 4);
    EXPECT_EQ(panel.getChildComponent(0), &panel.caption);
    EXPECT_EQ(panel.getChildComponent(1), &panel.nameEditor);
    EXPECT_EQ(panel.getChildComponent(2), &panel.panelSaveButton);
    EXPECT_EQ(panel.getChildComponent(3), &panel.message);
    for (auto* child : panel.getChildren())
        EXPECT_TRUE(child->isVisible());

    EXPECT_EQ(panel.caption.getText(), "PRESET NAME   (Folder/Name makes a category)");
    EXPECT_EQ(panel.caption.getFont(), makeSmallFont());
    EXPECT_EQ(panel.caption.findColour(juce::Label::textColourId).getARGB(), 0xff9aa0a6u);

    EXPECT_FALSE(panel.nameEditor.isMultiLine());
    EXPECT_EQ(panel.nameEditor.getFont(), makeUiFont(13.0f, juce::Font::plain));
    EXPECT_EQ(panel.nameEditor.findColour(juce::TextEditor::backgroundColourId).getARGB(), 0xff1b1d20u);
    EXPECT_EQ(panel.nameEditor.findColour(juce::TextEditor::textColourId).getARGB(), 0xffe8eaedu);
    EXPECT_EQ(panel.nameEditor.findColour(juce::TextEditor::outlineColourId).getARGB(), 0xff3a3e44u);
    EXPECT_EQ(panel.nameEditor.findColour(juce::TextEditor::focusedOutlineColourId).getARGB(), 0xff4cc4a6u);

    EXPECT_EQ(panel.panelSaveButton.getButtonText(), "SAVE");
    EXPECT_EQ(panel.panelSaveButton.findColour(juce::TextButton::buttonColourId).getARGB(), 0xff4cc4a6u);
    EXPECT_EQ(panel.panelSaveButton.findColour(juce::TextButton::textColourOffId).getARGB(), 0xff10231cu);

    EXPECT_EQ(panel.message.getText(), "");
    EXPECT_EQ(panel.message.findColour(juce::Label::textColourId).getARGB(), 0xffe8eaedu);
}

TEST(SavePanel, LaysOutCaptionOverTheEntryRowAtAnySize)
{
    struct Case
    {
        int width, height;
        juce::Rectangle<int> caption, nameEditor, button, message;
    };
    // With 14-pixel side margins, the caption runs from y 12 at height 16 and the entry row starts
    // at 28. The button is 70 wide and right-aligned, and the field fills what is left minus an
    // 8-pixel gap (14 + 174 + 8 = 196). The message starts 4 below the row and ends 12 above the
    // bottom. At 100 wide the field clamps to 0 and the button still sits at 100 - 14 - 70 = 16.
    // At 20 x 30 every size clamps to zero, except the caption's leftover height of 6.
    const Case cases[] = {
        // its own size
        { 280, 96, { 14, 12, 252, 16 }, { 14, 28, 174, 28 }, { 196, 28, 70, 28 }, { 14, 60, 252, 24 } },
        // a low row
        { 400, 50, { 14, 12, 372, 16 }, { 14, 28, 294, 10 }, { 316, 28, 70, 10 }, { 14, 38, 372, 0 } },
        // no room for the field
        { 100, 96, { 14, 12, 72, 16 }, { 14, 28, 0, 28 }, { 16, 28, 70, 28 }, { 14, 60, 72, 24 } },
        // smaller than the margins
        { 20, 30, { 14, 12, 0, 6 }, { 14, 18, 0, 0 }, { 14, 18, 0, 0 }, { 14, 18, 0, 0 } },
    };

    SavePanel panel;
    // A new panel starts at 280 x 96, the first case's size.
    EXPECT_EQ(panel.getBounds(), juce::Rectangle<int>(0, 0, 280, 96));
    for (const auto& c : cases)
    {
        panel.setSize(c.width, c.height);
        EXPECT_EQ(panel.caption.getBounds(), c.caption) << c.width << " x " << c.height;
        EXPECT_EQ(panel.nameEditor.getBounds(), c.nameEditor) << c.width << " x " << c.height;
        EXPECT_EQ(panel.panelSaveButton.getBounds(), c.button) << c.width << " x " << c.height;
        EXPECT_EQ(panel.message.getBounds(), c.message) << c.width << " x " << c.height;
    }
}

TEST(SavePanel, PaintsItsBackgroundInThePanelColour)
{
    KickLookAndFeel lookAndFeel;
    SavePanel panel;
    panel.setLookAndFeel(&lookAndFeel);
    const auto image = panel.createComponentSnapshot(panel.getLocalBounds());

    // The points lie in the margins, in the 8-pixel gap between field and button (x 190), and
    // inside the empty message line. There the test expects only the panel's own fill.
    for (const auto& [x, y] : { std::pair{ 2, 2 }, { 277, 93 }, { 190, 40 }, { 100, 70 } })
        EXPECT_EQ(image.getPixelAt(x, y).getARGB(), Palette::panelColour) << x << ", " << y;
    // The look and feel is detached before it goes out of scope, because it is declared before the
    // panel and so destroyed after it.
    panel.setLookAndFeel(nullptr);
}

TEST(SavePanel, SaveButtonAndReturnKeyRunTheSameActionOnTheTypedName)
{
    SavePanel panel;
    juce::StringArray saved;
    panel.setSaveAction([&] { saved.add(panel.nameEditor.getText()); });

    panel.nameEditor.setText("Kicks/Deep", false);
    panel.panelSaveButton.triggerClick();
    // Pumping lets anything the click posts to the message loop run before the result is checked.
    pumpMessages();
    EXPECT_EQ(saved, juce::StringArray("Kicks/Deep"));

    panel.nameEditor.setText("Kicks/Round", false);
    // keyPressed must report Return as handled, and the second save must use the newly typed name.
    EXPECT_TRUE(panel.nameEditor.keyPressed(juce::KeyPress(juce::KeyPress::returnKey)));
    pumpMessages();
    EXPECT_EQ(saved, juce::StringArray("Kicks/Deep", "Kicks/Round"));
}

TEST(SavePanel, AnswersShowInThePanelUntilTheNameIsEdited)
{
    SavePanel panel;
    struct Step
    {
        const char* what;
        std::function<void()> act;
        const char* button;
        const char* message;
        bool asking;
    };
    // The steps run in order on one panel, so each one starts from the state the previous step
    // left behind.
    const Step steps[] = {
        { "a taken name", [&] { panel.showAnswer({ SaveAnswer::Kind::askToReplace, "\"A\" exists already." }); },
          "REPLACE", "\"A\" exists already.", true },
        { "an edit", [&] { panel.nameEditor.setText("B", true); }, "SAVE", "", false },
        { "a refusal", [&] { panel.showAnswer({ SaveAnswer::Kind::refused, "Could not write." }); }, "SAVE",
          "Could not write.", false },
        { "another edit", [&] { panel.nameEditor.insertTextAtCaret("C"); }, "SAVE", "", false },
        { "a text set without a change message is no edit",
          [&]
          {
              panel.showAnswer({ SaveAnswer::Kind::askToReplace, "Taken." });
              // setText with notification off must not count as an edit, so the replace question
              // and its message stay up.
              panel.nameEditor.setText("BC", false);
          },
          "REPLACE", "Taken.", true },
    };
    for (const auto& step : steps)
    {
        step.act();
        pumpMessages();
        EXPECT_EQ(panel.panelSaveButton.getButtonText(), step.button) << step.what;
        EXPECT_EQ(panel.message.getText(), step.message) << step.what;
        EXPECT_EQ(panel.isAskingToReplace(), step.asking) << step.what;
    }
}

// The component the panel is opened from, standing for the SAVE button of a window.
struct Anchor : juce::Component
{
    // The fixed bounds give the box a definite place on screen to point at.
    Anchor() { setBounds(200, 200, 60, 24); }
};

TEST(SavePanelBox, OpensWithTheNameFocusedAndClosesAfterSaving)
{
    if (!windowTestsCanRun())
        GTEST_SKIP() << "needs a display";

    KickLookAndFeel lookAndFeel;
    Anchor anchor;
    juce::StringArray saved;
    auto& box =
        launchSavePanel("Bass/Deep", anchor, nullptr, lookAndFeel,
                        [&](const juce::String& name, bool) -> SaveAnswer
                        {
                            saved.add(name);
                            return {};
                        });
    // The SafePointer turns null once the box deletes itself, which is how closing is detected.
    juce::Component::SafePointer<juce::CallOutBox> safeBox(&box);
    // launchSavePanel is expected to put the SavePanel as the box's first child.
    auto* panel = dynamic_cast<SavePanel*>(box.getChildComponent(0));
    ASSERT_NE(panel, nullptr);

    EXPECT_TRUE(box.isOnDesktop());
    EXPECT_EQ(&box.getLookAndFeel(), &lookAndFeel);
    EXPECT_EQ(&panel->nameEditor.getLookAndFeel(), &lookAndFeel);
    EXPECT_EQ(panel->nameEditor.getText(), "Bass/Deep");
    // Typing replaces the proposed name rather than adding to it.
    EXPECT_EQ(panel->nameEditor.getHighlightedText(), "Bass/Deep");
    // The field takes the focus once the box's window has the display's focus.
    ASSERT_NE(box.getPeer(), nullptr);
    // If the window system never focuses the box's window, the test skips instead of failing,
    // because keyboard focus cannot follow.
    if (!editor_fixtures::pumpUntil([&] { return box.getPeer()->isFocused(); }, editor_fixtures::focusWaitMilliseconds))
        GTEST_SKIP() << "the display gives the box's window no focus";
    EXPECT_TRUE(editor_fixtures::pumpUntil([&] { return panel->nameEditor.hasKeyboardFocus(false); }));

    panel->nameEditor.setText("Kicks/Deep", false);
    // onClick is called directly, so the save callback runs before any message pumping.
    panel->panelSaveButton.onClick();
    EXPECT_EQ(saved, juce::StringArray("Kicks/Deep"));
    pumpMessages(50);
    // After a save whose answer is the default SaveAnswer, the box is expected to delete itself
    // within the 50 ms pump.
    EXPECT_EQ(safeBox.getComponent(), nullptr);
}

TEST(SavePanelBox, ClosesWithoutSavingWhenTheComponentItWasOpenedFromIsDeleted)
{
    if (!windowTestsCanRun())
        GTEST_SKIP() << "needs a display";

    KickLookAndFeel defaultLook; // the first one alive is also the framework's default
    KickLookAndFeel lookAndFeel;
    auto anchor = std::make_unique<Anchor>();
    int saves = 0;
    auto& box = launchSavePanel("Kick", *anchor, nullptr, lookAndFeel,
                                [&](const juce::String&, bool) -> SaveAnswer
                                {
                                    ++saves;
                                    return {};
                                });
    juce::Component::SafePointer<juce::CallOutBox> safeBox(&box);
    auto* panel = dynamic_cast<SavePanel*>(box.getChildComponent(0));
    ASSERT_NE(panel, nullptr);

    EXPECT_EQ(&box.getLookAndFeel(), &lookAndFeel);
    // Destroying the anchor must hide the box at once and switch it off the given look and feel,
    // so it no longer refers to it.
    anchor.reset();
    EXPECT_FALSE(box.isVisible());
    EXPECT_NE(&box.getLookAndFeel(), &lookAndFeel);
    EXPECT_TRUE(panel->isOrphaned());

    // A press that was already on its way still arrives.
    panel->panelSaveButton.onClick();
    EXPECT_EQ(saves, 0);
    pumpMessages(50);
    EXPECT_EQ(safeBox.getComponent(), nullptr);
}
