#include "editor/controls/SavePanel.h"
#include "WindowTestSupport.h"
#include "editor/controls/KickLookAndFeel.h"

#include <gtest/gtest.h>

namespace
{
void pumpMessages(int milliseconds = 20)
{
    juce::MessageManager::getInstance()->runDispatchLoopUntil(milliseconds);
}
} // namespace

TEST(SavePanel, HoldsCaptionNameFieldAndSaveButtonInItsColours)
{
    SavePanel panel;

    ASSERT_EQ(panel.getNumChildComponents(), 3);
    EXPECT_EQ(panel.getChildComponent(0), &panel.caption);
    EXPECT_EQ(panel.getChildComponent(1), &panel.nameEditor);
    EXPECT_EQ(panel.getChildComponent(2), &panel.panelSaveButton);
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
}

TEST(SavePanel, LaysOutCaptionOverTheEntryRowAtAnySize)
{
    struct Case
    {
        int width, height;
        juce::Rectangle<int> caption, nameEditor, button;
    };
    const Case cases[] = {
        { 280, 96, { 14, 12, 252, 16 }, { 14, 28, 174, 28 }, { 196, 28, 70, 28 } }, // its own size
        { 400, 50, { 14, 12, 372, 16 }, { 14, 28, 294, 10 }, { 316, 28, 70, 10 } }, // a low row
        { 100, 96, { 14, 12, 72, 16 }, { 14, 28, 0, 28 }, { 16, 28, 70, 28 } },     // no room for the field
        { 20, 30, { 14, 12, 0, 6 }, { 14, 18, 0, 0 }, { 14, 18, 0, 0 } }, // smaller than the margins
    };

    SavePanel panel;
    EXPECT_EQ(panel.getBounds(), juce::Rectangle<int>(0, 0, 280, 96));
    for (const auto& c : cases)
    {
        panel.setSize(c.width, c.height);
        EXPECT_EQ(panel.caption.getBounds(), c.caption) << c.width << " x " << c.height;
        EXPECT_EQ(panel.nameEditor.getBounds(), c.nameEditor) << c.width << " x " << c.height;
        EXPECT_EQ(panel.panelSaveButton.getBounds(), c.button) << c.width << " x " << c.height;
    }
}

TEST(SavePanel, PaintsItsBackgroundInThePanelColour)
{
    KickLookAndFeel lookAndFeel;
    SavePanel panel;
    panel.setLookAndFeel(&lookAndFeel);
    const auto image = panel.createComponentSnapshot(panel.getLocalBounds());

    for (const auto& [x, y] : { std::pair{ 2, 2 }, { 277, 93 }, { 190, 40 }, { 100, 70 } })
        EXPECT_EQ(image.getPixelAt(x, y).getARGB(), Palette::panelColour) << x << ", " << y;
    panel.setLookAndFeel(nullptr);
}

TEST(SavePanel, SaveButtonAndReturnKeyRunTheSameActionOnTheTypedName)
{
    SavePanel panel;
    juce::StringArray saved;
    panel.setSaveAction([&] { saved.add(panel.nameEditor.getText()); });

    panel.nameEditor.setText("Kicks/Deep", false);
    panel.panelSaveButton.triggerClick();
    pumpMessages();
    EXPECT_EQ(saved, juce::StringArray("Kicks/Deep"));

    panel.nameEditor.setText("Kicks/Round", false);
    EXPECT_TRUE(panel.nameEditor.keyPressed(juce::KeyPress(juce::KeyPress::returnKey)));
    pumpMessages();
    EXPECT_EQ(saved, juce::StringArray("Kicks/Deep", "Kicks/Round"));
}

// The component the panel is opened from, standing for the SAVE button of a window.
struct Anchor : juce::Component
{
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
        launchSavePanel("Bass/Deep", anchor, lookAndFeel, [&](const juce::String& name) { saved.add(name); });
    juce::Component::SafePointer<juce::CallOutBox> safeBox(&box);
    auto* panel = dynamic_cast<SavePanel*>(box.getChildComponent(0));
    ASSERT_NE(panel, nullptr);

    EXPECT_TRUE(box.isOnDesktop());
    EXPECT_EQ(&box.getLookAndFeel(), &lookAndFeel);
    EXPECT_EQ(&panel->nameEditor.getLookAndFeel(), &lookAndFeel);
    EXPECT_EQ(panel->nameEditor.getText(), "Bass/Deep");
    // The field takes the focus once the box's window has the display's focus, which another
    // program on a shared display may be holding.
    pumpMessages(50);
    if (box.getPeer() != nullptr && box.getPeer()->isFocused())
    {
        EXPECT_TRUE(panel->nameEditor.hasKeyboardFocus(false));
    }

    panel->nameEditor.setText("Kicks/Deep", false);
    panel->panelSaveButton.onClick();
    EXPECT_EQ(saved, juce::StringArray("Kicks/Deep"));
    pumpMessages(50);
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
    auto& box = launchSavePanel("Kick", *anchor, lookAndFeel, [&](const juce::String&) { ++saves; });
    juce::Component::SafePointer<juce::CallOutBox> safeBox(&box);
    auto* panel = dynamic_cast<SavePanel*>(box.getChildComponent(0));
    ASSERT_NE(panel, nullptr);

    EXPECT_EQ(&box.getLookAndFeel(), &lookAndFeel);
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
