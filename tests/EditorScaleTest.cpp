#include "editor/window/InterfaceScale.h"
#include "engine/files/Presets.h"
#include "engine/files/StateXml.h"
#include "tests/EditorFixtures.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <optional>
#include <string>
#include <vector>

using namespace editor_fixtures;

namespace
{
// A desktop window holding the editor, as a host's window does.
struct EditorWindow : juce::Component
{
    explicit EditorWindow(juce::Component& editor)
    {
        addAndMakeVisible(editor);
        setSize(editor.getBoundsInParent().getWidth(), editor.getBoundsInParent().getHeight());
        addToDesktop(0);
        setVisible(true);
        // The active window, as one the user clicks in: on Windows a menu of a process whose
        // window is not in front closes at once.
        toFront(true);
    }
    ~EditorWindow() override
    {
        removeAllChildren();
        removeFromDesktop();
    }
};

// Every test starts and ends without a settings file in the scratch home.
class EditorScale : public ::testing::Test
{
protected:
    void SetUp() override { wipe(); }
    void TearDown() override
    {
        wipe();
        getUserPresetFolder().getChildFile("Scale test.tbpreset").deleteFile();
    }

    static void wipe()
    {
        const auto home = juce::File::getSpecialLocation(juce::File::userHomeDirectory);
        ASSERT_NE(home.getFullPathName().indexOf("scratch"), -1) << "tests must only touch the scratch home";
        ASSERT_TRUE(settings().isAChildOf(home));
        settings().getParentDirectory().deleteRecursively();
    }

    static juce::File settings() { return TamberloEditor::getSettingsFile(); }

    static void writeSettingsScale(const juce::String& value)
    {
        settings().getParentDirectory().createDirectory();
        ASSERT_TRUE(settings().replaceWithText("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n\n<PROPERTIES>\n"
                                               "  <VALUE name=\"guiScale\" val=\"" +
                                               value + "\"/>\n</PROPERTIES>\n"));
    }

    static void expectShownAt(TamberloEditor& editor, float scale)
    {
        EXPECT_EQ(editor.guiScale, scale);
        EXPECT_EQ(editor.scaleButton.getButtonText(), scaleCaption(scale));
        EXPECT_TRUE(editor.getTransform() == juce::AffineTransform::scale(scale));
        EXPECT_EQ(editor.getWidth(), 980);
        EXPECT_EQ(editor.getHeight(), 724);
    }
};
} // namespace

// Opening never writes: neither the state nor the settings file changes.
TEST_F(EditorScale, OpensAtTheStateScaleElseTheSettingsFileClamped)
{
    struct Case
    {
        const char* name;
        std::optional<double> state;
        std::optional<juce::String> settings;
        float expected;
    };
    const auto nan = std::numeric_limits<double>::quiet_NaN();
    const Case cases[] = {
        {"state wins", 1.25, juce::String("0.75"), 1.25f},
        {"state between menu sizes", 0.9, std::nullopt, 0.9f},
        {"state above the range", 3.0, std::nullopt, 1.5f},
        {"state below the range", 0.2, std::nullopt, 0.5f},
        {"no state", std::nullopt, juce::String("0.75"), 0.75f},
        {"state 0", 0.0, juce::String("1.25"), 1.25f},
        {"state NaN", nan, juce::String("0.75"), 0.75f},
        {"settings below the range", std::nullopt, juce::String("0.3"), 0.5f},
        {"settings NaN", std::nullopt, juce::String("nan"), 1.0f},
        {"nothing anywhere", std::nullopt, std::nullopt, 1.0f},
    };
    for (const auto& c : cases)
    {
        wipe();
        if (c.settings)
            writeSettingsScale(*c.settings);
        const auto before = settings().loadFileAsString();
        TamberloProcessor processor;
        if (c.state)
            processor.setStateProperty(StateIDs::guiScale, *c.state);

        {
            TamberloEditor editor(processor);
            SCOPED_TRACE(c.name);
            expectShownAt(editor, c.expected);
        }
        EXPECT_EQ(processor.parameters.state.hasProperty(StateIDs::guiScale), c.state.has_value()) << c.name;
        if (c.state && !std::isnan(*c.state))
        {
            EXPECT_EQ((double) processor.getStateProperty(StateIDs::guiScale), *c.state) << c.name;
        }
        EXPECT_EQ(settings().existsAsFile(), c.settings.has_value()) << c.name;
        EXPECT_EQ(settings().loadFileAsString(), before) << c.name;
    }
}

TEST_F(EditorScale, ChoosingASizeAppliesAndStoresItTwice)
{
    TamberloProcessor processor;
    TamberloEditor editor(processor);
    editor.onScaleChosen(125);

    expectShownAt(editor, 1.25f);
    EXPECT_EQ((double) processor.getStateProperty(StateIDs::guiScale), 1.25);
    EXPECT_EQ(readSettingsScale(settings()), 1.25);

    // Dismissing the menu changes nothing, not even the file's time.
    const auto past = juce::Time::getCurrentTime() - juce::RelativeTime::hours(1);
    ASSERT_TRUE(settings().setLastModificationTime(past));
    editor.onScaleChosen(0);
    expectShownAt(editor, 1.25f);
    // The size already in force is applied again and leaves the file as it is.
    editor.onScaleChosen(125);
    EXPECT_EQ(settings().getLastModificationTime().toMilliseconds() / 1000, past.toMilliseconds() / 1000);

    // A new instance without a scale of its own opens at the last choice, and keeps it out of its state.
    TamberloProcessor other;
    TamberloEditor second(other);
    expectShownAt(second, 1.25f);
    EXPECT_FALSE(other.parameters.state.hasProperty(StateIDs::guiScale));
}

// The host's display scale multiplies the user's; each keeps its value when the other changes.
TEST_F(EditorScale, HostDisplayScaleMultipliesTheUsersChoice)
{
    TamberloProcessor processor;
    processor.setStateProperty(StateIDs::guiScale, 1.25);
    TamberloEditor editor(processor);

    editor.setScaleFactor(2.0f);
    EXPECT_EQ(editor.guiScale, 1.25f);
    EXPECT_EQ(editor.scaleButton.getButtonText(), "125%");
    EXPECT_TRUE(editor.getTransform() == juce::AffineTransform::scale(2.5f));

    editor.onScaleChosen(75);
    EXPECT_TRUE(editor.getTransform() == juce::AffineTransform::scale(1.5f));
    EXPECT_EQ((double) processor.getStateProperty(StateIDs::guiScale), 0.75);
    EXPECT_EQ(readSettingsScale(settings()), 0.75) << "the display's scale is not the user's choice";

    editor.setScaleFactor(1.0f);
    expectShownAt(editor, 0.75f);
    EXPECT_EQ(editor.getWidth(), 980);
}

// A host's plug-in wrapper, as the framework's VST3 wrapper does it: it holds the editor in a view of
// the editor's drawn size, and on a new display scale hands the editor back the size it had, taken
// through the old scale and rounded to whole pixels.
struct HostViewStandIn : juce::Component
{
    explicit HostViewStandIn(juce::AudioProcessorEditor& e) : editor(e)
    {
        addAndMakeVisible(editor);
        followEditor();
    }
    ~HostViewStandIn() override { removeAllChildren(); }

    void setHostScale(float scale)
    {
        const auto previous = editor.getLocalArea(this, getLocalBounds());
        editor.setScaleFactor(scale);
        editor.setBounds(previous.withPosition(0, 0));
        followEditor();
    }
    void childBoundsChanged(juce::Component*) override { followEditor(); }
    void followEditor() { setSize(drawnSize().getWidth(), drawnSize().getHeight()); }
    juce::Rectangle<int> drawnSize() const { return getLocalArea(&editor, editor.getLocalBounds()); }

    juce::AudioProcessorEditor& editor;
};

// Whatever the order of display scales and choices, the window is the base size times both.
TEST_F(EditorScale, SizeFollowsAnySequenceOfHostScalesAndChoices)
{
    struct Step
    {
        bool host; // else the user's choice in percent
        float value;
    };
    const auto host = [](float s) { return Step{true, s}; };
    const auto user = [](int percent) { return Step{false, (float) percent}; };
    const std::vector<std::vector<Step>> sequences = {
        {user(125), host(1.5f), host(1.0f), host(1.5f), host(1.0f), host(1.5f), host(1.0f), host(1.5f),
         host(1.0f), host(1.5f), host(1.0f)},
        {user(75), host(1.5f), host(1.0f), host(1.5f), host(1.0f), host(1.5f), host(1.0f)},
        {host(1.25f), user(150), host(1.75f), user(75), host(1.0f), user(125), host(2.0f), user(50),
         host(1.0f)},
        {host(1.5f), user(125), host(1.0f), user(75), host(1.5f), user(100), host(1.25f), user(125),
         host(1.0f)},
    };
    for (const auto& steps : sequences)
    {
        TamberloProcessor processor;
        TamberloEditor editor(processor);
        HostViewStandIn view(editor);
        float hostScale = 1.0f;
        std::string done;
        for (const auto& step : steps)
        {
            if (step.host)
            {
                hostScale = step.value;
                view.setHostScale(hostScale);
            }
            else
            {
                editor.onScaleChosen((int) step.value);
            }
            done += (step.host ? " host " : " user ") + juce::String(step.value).toStdString();
            SCOPED_TRACE("after" + done);
            const float scale = hostScale * editor.guiScale;
            EXPECT_EQ(editor.getWidth(), 980);
            EXPECT_EQ(editor.getHeight(), 724);
            EXPECT_TRUE(editor.getTransform() == juce::AffineTransform::scale(scale));
            EXPECT_LE(std::abs(view.getWidth() - 980.0f * scale), 1.0f);
            EXPECT_LE(std::abs(view.getHeight() - 724.0f * scale), 1.0f);
        }
    }
}

// A preset load keeps the scale; a host restore changes only the next window.
TEST_F(EditorScale, PresetsAndRestoredStatesLeaveTheOpenWindowAlone)
{
    TamberloProcessor processor;
    auto editor = std::make_unique<TamberloEditor>(processor);
    editor->onScaleChosen(75);

    ASSERT_TRUE(processor.savePreset("Scale test"));
    editor->onScaleChosen(125);
    ASSERT_TRUE(processor.loadPreset("Scale test"));
    EXPECT_EQ((double) processor.getStateProperty(StateIDs::guiScale), 1.25);
    expectShownAt(*editor, 1.25f);

    struct Case
    {
        const char* name;
        std::optional<double> restored;
        float nextWindow;
    };
    for (const auto& c :
         {Case{"state with a scale", 0.5, 0.5f}, Case{"state without one", std::nullopt, 1.25f}})
    {
        TamberloProcessor saved;
        if (c.restored)
            saved.setStateProperty(StateIDs::guiScale, *c.restored);
        juce::MemoryBlock block;
        saved.getStateInformation(block);

        processor.setStateInformation(block.getData(), (int) block.getSize());
        SCOPED_TRACE(c.name);
        expectShownAt(*editor, 1.25f);
        editor.reset();
        editor = std::make_unique<TamberloEditor>(processor);
        expectShownAt(*editor, c.nextWindow);
        editor->onScaleChosen(125);
    }
}

TEST_F(EditorScale, WindowIsTheDragContainerOfItsExportButton)
{
    TamberloProcessor processor;
    TamberloEditor editor(processor);
    EXPECT_EQ(juce::DragAndDropContainer::findParentDragContainerFor(&editor.exportButton),
              static_cast<juce::DragAndDropContainer*>(&editor));
    EXPECT_EQ(editor.exportButton.getButtonText(), "EXPORT");
    EXPECT_FALSE(editor.exportButton.onClick);
}

// The scale button's menu on a desktop: drawn in the window's look and feel, the size in force
// ticked, a choice applied; a menu that outlives its window, and a choice that arrives after the
// window closed, change nothing.
TEST_F(EditorScale, ScaleMenuOnTheDesktopAppliesTheChosenSize)
{
    if (!hasDisplay())
        GTEST_SKIP() << "needs a display (xvfb-run)";

    TamberloProcessor processor;
    OpenEditor editor(processor);
    {
        EditorWindow window(*editor);
        editor->scaleButton.triggerClick();
        juce::Component* menu = nullptr;
        ASSERT_TRUE(pumpUntil([&] { return (menu = findMenuWindow(*editor)) != nullptr; }));
        for (int i = 0; i < 4; ++i) // 50, 75, 100, 125
            menu->keyPressed(juce::KeyPress(juce::KeyPress::downKey));
        menu->keyPressed(juce::KeyPress(juce::KeyPress::returnKey));
        ASSERT_TRUE(pumpUntil([&] { return editor->guiScale == 1.25f; }));
        expectShownAt(*editor, 1.25f);
        EXPECT_EQ(editor->getBoundsInParent(), juce::Rectangle<int>(0, 0, 1225, 905));
        EXPECT_EQ(readSettingsScale(settings()), 1.25);

        editor->onScaleClicked();
        ASSERT_TRUE(pumpUntil([&] { return (menu = findMenuWindow(*editor)) != nullptr; }));
        menu->keyPressed(juce::KeyPress(juce::KeyPress::downKey));
    }

    // The menu's own callback, as the open menu holds it, gets a choice after the close.
    auto chosenLater = TamberloEditor::makeScaleMenuCallback(*editor);
    editor.close();
    chosenLater(75);
    juce::PopupMenu::dismissAllActiveMenus();
    pumpMessages(100);
    EXPECT_EQ(readSettingsScale(settings()), 1.25);
    EXPECT_EQ((double) processor.getStateProperty(StateIDs::guiScale), 1.25);
}

namespace
{
// The standalone program's window: a content component that takes the editor's size as drawn and
// grows with it, in a window with a title bar and a border.
struct ContentOfItsOwn : juce::Component, juce::ComponentListener
{
    explicit ContentOfItsOwn(juce::Component& e) : editor(e)
    {
        addAndMakeVisible(editor);
        editor.addComponentListener(this);
        componentMovedOrResized(editor, false, true);
    }
    ~ContentOfItsOwn() override
    {
        editor.removeComponentListener(this);
        removeAllChildren();
    }
    void componentMovedOrResized(juce::Component&, bool, bool) override
    {
        const auto drawn = getLocalArea(&editor, editor.getLocalBounds());
        setSize(drawn.getWidth(), drawn.getHeight());
    }
    juce::Component& editor;
};

struct WindowOfItsOwn
{
    explicit WindowOfItsOwn(juce::Component& editor) : content(editor)
    {
        window.addToDesktop();
        window.setContentNonOwned(&content, true);
        window.centreWithSize(window.getWidth(), window.getHeight());
        window.setVisible(true);
    }
    ~WindowOfItsOwn() { window.clearContentComponent(); }

    ContentOfItsOwn content;
    juce::DocumentWindow window{"Vellmor", juce::Colours::black, juce::DocumentWindow::closeButton, false};
};

juce::Rectangle<int> workArea()
{
    return juce::Desktop::getInstance().getDisplays().getPrimaryDisplay()->userArea;
}

bool fitsWorkArea(const juce::Rectangle<int>& window)
{
    return workArea().contains(window);
}
} // namespace

// In a window of its own, as the standalone program's, a larger scale moves the window back
// inside the display's work area.
TEST_F(EditorScale, WindowOfItsOwnStaysInsideTheWorkAreaWhenItGrows)
{
    if (!hasDisplay())
        GTEST_SKIP() << "needs a display (xvfb-run)";

    TamberloProcessor processor;
    OpenEditor editor(processor);
    WindowOfItsOwn own(*editor);
    const auto area = workArea();
    for (const int percent : {100, 125, 150})
    {
        editor->onScaleChosen(50);
        // The small window sits in the work area's bottom-right corner.
        own.window.setTopLeftPosition(area.getBottomRight() -
                                      juce::Point<int>(own.window.getWidth(), own.window.getHeight()));
        ASSERT_TRUE(area.contains(own.window.getBounds()));
        editor->onScaleChosen(percent);
        SCOPED_TRACE(std::to_string(percent) + " %: " + own.window.getBounds().toString().toStdString() +
                     " in " + area.toString().toStdString());
        EXPECT_LE(editor->guiScale, (float) percent / 100.0f);
        EXPECT_EQ(own.content.getWidth(), juce::roundToInt(980.0f * editor->guiScale));
        EXPECT_TRUE(fitsWorkArea(own.window.getBounds()));
    }
}

// The standalone program never opens or grows its window beyond the display's work area: a stored
// scale too large opens at the largest that fits, keeping the stored choice for a larger display,
// and the scale menu shows the sizes that do not fit disabled. (The test display of xvfb-run,
// 1280 x 1024, holds 125 % but not 150 %.)
TEST_F(EditorScale, WindowOfItsOwnOpensAndStaysWithinTheDisplay)
{
    if (!hasDisplay())
        GTEST_SKIP() << "needs a display (xvfb-run)";
    const auto area = workArea();
    const auto fits = [&](int percent)
    {
        return std::ceil(9.8 * percent) + 2 <= area.getWidth() &&
               std::ceil(7.24 * percent) + 28 <= area.getHeight();
    };
    if (fits(150))
        GTEST_SKIP() << "the display " << area.toString() << " holds every size";

    writeSettingsScale("1.5");
    TamberloProcessor processor;
    OpenEditor editor(processor);
    WindowOfItsOwn own(*editor);

    int largest = 50;
    for (const int percent : InterfaceScale::menuPercents)
        if (fits(percent))
            largest = percent;
    SCOPED_TRACE(own.window.getBounds().toString() + " in " + area.toString());
    EXPECT_EQ(editor->guiScale, (float) largest / 100.0f);
    EXPECT_EQ(editor->scaleButton.getButtonText(), juce::String(largest) + "%");
    EXPECT_TRUE(fitsWorkArea(own.window.getBounds()));
    EXPECT_EQ(readSettingsScale(settings()), 1.5) << "the stored choice stays";
    EXPECT_FALSE(processor.parameters.state.hasProperty(StateIDs::guiScale));

    const auto menu = editor->buildScaleMenu();
    juce::PopupMenu::MenuItemIterator items(menu);
    std::vector<int> enabled;
    while (items.next())
        if (items.getItem().isEnabled)
            enabled.push_back(items.getItem().itemID);
    std::vector<int> expected;
    for (const int percent : InterfaceScale::menuPercents)
        if (percent <= largest)
            expected.push_back(percent);
    EXPECT_EQ(enabled, expected);

    // A choice that would not fit is never shown beyond the display.
    editor->onScaleChosen(150);
    EXPECT_EQ(editor->guiScale, (float) largest / 100.0f);
    EXPECT_TRUE(fitsWorkArea(own.window.getBounds()));
}
