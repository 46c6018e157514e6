// The editor as a window: without any display, on a desktop (tests run under xvfb-run), its
// screenshot hook, and the built standalone program end to end. Tests that need a display skip
// without one.

#include "tests/EditorFixtures.h"
#include "tests/RealInput.h"

#include <gtest/gtest.h>

#include <functional>

using namespace editor_fixtures;

namespace
{
juce::File thisTestProgram()
{
    return juce::File::getSpecialLocation(juce::File::currentExecutableFile);
}

juce::String currentTestName()
{
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    return juce::String(info->test_suite_name()) + "." + info->name();
}

// A pixel of a screenshot taken at scale 2, by its logical position.
juce::uint32 logicalArgb(const juce::Image& shot, int x, int y)
{
    return argbAt(shot, 2 * x + 1, 2 * y + 1);
}

// Places that every screenshot of a freshly opened window shows in the palette's colours.
void expectFixedColours(const juce::Image& shot)
{
    struct Spot
    {
        int x, y;
        juce::uint32 argb;
        const char* what;
    };
    const Spot spots[] = {
        { 600, 80, Palette::windowColour, "background" },
        { 500, 44, Palette::ruleColour, "header rule" },
        { 500, 690, Palette::ruleColour, "footer rule" },
        { 50, 710, Palette::footerColour, "footer" },
        { 328, 600, Palette::outlineColour, "separator" },
        { 652, 600, Palette::outlineColour, "separator" },
        { 750, 22, Palette::accentColour, "PLAY face" },
        { 40, 80, Palette::accentColour, "PITCH underline" },
    };
    for (const auto& s : spots)
        EXPECT_EQ(logicalArgb(shot, s.x, s.y), s.argb) << s.what;
}

} // namespace

// A host may open the editor while no display is attached: it opens, paints, runs its timers and
// closes. With a display around, the test runs itself again in a process that has none.
TEST(EditorWithoutDisplay, OpensPaintsAndCloses)
{
    SKIP_ON_WINDOWS("a Windows process always has a desktop");
    if (hasDisplay())
    {
        juce::ChildProcess child;
        ASSERT_TRUE(child.start(juce::StringArray { "env", "-u", "DISPLAY", thisTestProgram().getFullPathName(),
                                                   "--gtest_filter=" + currentTestName() }));
        ASSERT_TRUE(child.waitForProcessToFinish(lastGuardMilliseconds));
        const auto output = child.readAllProcessOutput();
        EXPECT_EQ(child.getExitCode(), 0u) << output;
        EXPECT_TRUE(output.contains("[  PASSED  ] 1 test")) << output;
        return;
    }

    ASSERT_EQ(juce::Desktop::getInstance().getDisplays().getPrimaryDisplay(), nullptr);
    TamberloProcessor processor;
    for (float scale : { 1.0f, 1.5f })
    {
        processor.setStateProperty("guiScale", scale);
        OpenEditor editor(processor);
        EXPECT_EQ(editor->getWidth(), 980);
        expectFixedColours(snapshot(*editor, 2.0f));
        editor->selectCurveTab(ampCurve);
        // The editor's and the tooltip window's timers tick.
        EXPECT_TRUE(pumpUntil([&] { return editor->hookTicks > 3; }));
    }
}

// With "VELLMOR_SCREENSHOT" set, the 20th tick writes the window at scale 2, once.
TEST(EditorScreenshot, WrittenOnceOnTheTwentiethTick)
{
    const auto shotFile = juce::File::getSpecialLocation(juce::File::tempDirectory).getChildFile("shot.png");
    shotFile.deleteFile();
    test_environment::setVariable("VELLMOR_SCREENSHOT", shotFile.getFullPathName().toRawUTF8());

    TamberloProcessor processor;
    processor.setStateProperty("guiScale", 0.75); // the shot is twice the logical size whatever the scale
    OpenEditor editor(processor);
    for (int i = 0; i < 19; ++i)
        editor->timerCallback();
    EXPECT_FALSE(shotFile.exists());
    editor->timerCallback();
    test_environment::setVariable("VELLMOR_SCREENSHOT", nullptr);

    const auto shot = loadPng(shotFile);
    ASSERT_TRUE(shot.isValid());
    EXPECT_EQ(shot.getWidth(), 1960);
    EXPECT_EQ(shot.getHeight(), 1448);
    expectFixedColours(shot);

    test_environment::setVariable("VELLMOR_SCREENSHOT", shotFile.getFullPathName().toRawUTF8());
    shotFile.deleteFile();
    for (int i = 0; i < 30; ++i)
        editor->timerCallback();
    test_environment::setVariable("VELLMOR_SCREENSHOT", nullptr);
    EXPECT_FALSE(shotFile.exists());
}

TEST(EditorScreenshot, ReplacesWhatIsInTheWayOrWritesNothing)
{
    const auto folder = juce::File::getSpecialLocation(juce::File::tempDirectory).getChildFile("shots");
    folder.deleteRecursively();
    folder.createDirectory();

    TamberloProcessor processor;
    struct Case
    {
        juce::File target;
        std::function<void()> prepare;
        bool written;
    };
    const Case cases[] = {
        { folder.getChildFile("old.png"), [&] { folder.getChildFile("old.png").replaceWithText("old bytes"); }, true },
        { folder.getChildFile("empty"), [&] { folder.getChildFile("empty").createDirectory(); }, true },
        { folder.getChildFile("full"), [&] { folder.getChildFile("full/x").create(); }, false },
        { folder.getChildFile("missing/shot.png"), [] {}, false },
    };
    for (const auto& c : cases)
    {
        c.prepare();
        test_environment::setVariable("VELLMOR_SCREENSHOT", c.target.getFullPathName().toRawUTF8());
        OpenEditor editor(processor);
        for (int i = 0; i < 20; ++i)
            editor->timerCallback();
        test_environment::setVariable("VELLMOR_SCREENSHOT", nullptr);
        EXPECT_EQ(loadPng(c.target).isValid(), c.written) << c.target.getFullPathName();
    }
}

TEST(EditorWindow, ShowsOnTheDesktopMagnifiedByItsScale)
{
    if (!hasDisplay())
        GTEST_SKIP() << "needs a display (xvfb-run)";

    TamberloProcessor processor;
    processor.setStateProperty("guiScale", 1.25);
    OpenEditor editor(processor);
    {
        HostWindow window(*editor);
        EXPECT_EQ(window.getWidth(), 1225);
        EXPECT_EQ(window.getHeight(), 905);
        EXPECT_TRUE(pumpUntil([&] { return editor->hookTicks > 2; }));
        ASSERT_NE(window.getPeer(), nullptr);
        EXPECT_EQ(window.getPeer()->getBounds().getWidth(), 1225);
        EXPECT_TRUE(editor->isShowing());
        EXPECT_EQ(editor->getWidth(), 980);
        EXPECT_EQ(editor->playButton.getScreenBounds().getWidth(), 90); // 72 logical pixels at 1.25
    }
    pumpMessages(50);
}

// Hovering a control shows its tooltip inside the window, in the look and feel's colours.
TEST(EditorWindow, ShowsTooltipsOnHover)
{
    if (!hasDisplay())
        GTEST_SKIP() << "needs a display (xvfb-run)";

    TamberloProcessor processor;
    OpenEditor editor(processor);
    HostWindow window(*editor);
    pumpMessages(200);

    auto& tip = editor->tooltipWindow;
    EXPECT_EQ(tip.getParentComponent(), editor.editor.get());
    EXPECT_FALSE(tip.isOpaque()); // its rounded corners show the window behind
    // The pointer moves onto PLAY; the window hears of it as it would from the window system. Where
    // no tip came for a while (under Wine on a busy machine the window system's own report of the
    // pointer can come late and elsewhere), the pointer is moved onto PLAY again, as a person does.
    const auto target = editor->playButton.getScreenBounds().getCentre();
    const auto hoverOverPlay = [&]
    {
        juce::Desktop::setMousePosition(target);
        window.getPeer()->handleMouseEvent(juce::MouseInputSource::InputSourceType::mouse,
                                           window.getLocalPoint(nullptr, target).toFloat(), {},
                                           juce::MouseInputSource::defaultPressure,
                                           juce::MouseInputSource::defaultOrientation, juce::Time::currentTimeMillis());
    };
    bool shown = false;
    for (int attempt = 0; attempt < 10 && !shown; ++attempt)
    {
        hoverOverPlay();
        shown = pumpUntil([&] { return tip.isVisible(); }, 5000);
    }
    ASSERT_TRUE(shown);
    EXPECT_TRUE(editor->getLocalBounds().contains(tip.getBounds()));
    EXPECT_EQ(tip.getTipFor(editor->playButton), "Trigger (space)");
    const auto image = snapshot(tip);
    EXPECT_EQ(argbAt(image, 3, image.getHeight() / 2), Palette::panelColour);

    juce::Desktop::setMousePosition({ 5, 5 });
    pumpMessages(200);
}

// A kick dragged out of EXPORT by a real pointer and let go over its own window changes nothing
// there; another Vellmor window takes it. (Within one program the window system hands the pointer
// to the other window during the drag, so that one is given the file as a drop directly.)
TEST(EditorWindow, DragFromExportIsNoDropOnItsOwnWindowButIsOnAnother)
{
    RealInput hands;
    if (!hasDisplay() || !hands.isAvailable())
        GTEST_SKIP() << "needs a display (xvfb-run) with real input (XTEST)";
    // Wine's drag loop asks the thread it runs on which buttons are down, and the framework runs it
    // on a thread of its own that never saw the press: every drag ends where it began.
    SKIP_UNDER_WINE("a drag out of a window drops at once where it began");

    TamberloProcessor source, other;
    source.prepareToPlay(44100.0, 512);
    OpenEditor sourceEditor(source), otherEditor(other);
    otherEditor->setSize(TamberloEditor::editorWidth, TamberloEditor::editorHeight);
    HostWindow window(*sourceEditor);
    pumpMessages(200);

    const auto clickBefore = source.getClickName();
    const auto curvesBefore = source.getEnvelopes();
    const auto from = sourceEditor->exportButton.getScreenBounds().getCentre();
    const auto overItsCurves = window.localPointToGlobal(juce::Point<int>(300, 300));
    hands.moveTo(from);
    pumpMessages(50);
    hands.pressButton();
    pumpMessages(50);
    for (int step = 1; step <= 12; ++step)
    {
        hands.moveTo(from + (overItsCurves - from) * step / 12);
        pumpMessages(40);
    }

    ASSERT_TRUE(pumpUntil([] { return !ExportButton::getFilesBeingDragged().isEmpty(); })) << "no drag started";
    const auto dragged = ExportButton::getFilesBeingDragged();
    ASSERT_EQ(dragged.size(), 1);
    EXPECT_FALSE(sourceEditor->isInterestedInFileDrag(dragged));
    EXPECT_TRUE(otherEditor->isInterestedInFileDrag(dragged));

    hands.releaseButton();
    // The drop crosses the window system, and the drag ends when the drop is done.
    EXPECT_TRUE(pumpUntil([] { return ExportButton::getFilesBeingDragged().isEmpty(); }));
    pumpMessages(200);
    EXPECT_TRUE(source.undoStack.isEmpty());
    EXPECT_EQ(source.getClickName(), clickBefore);
    EXPECT_EQ(source.getEnvelopes(), curvesBefore);

    otherEditor->filesDropped(dragged, 300, 300);
    EXPECT_EQ(other.undoStack.size(), 1);
    EXPECT_EQ(other.getClickName(), juce::File(dragged[0]).getFileNameWithoutExtension() + " (top)");
}

// An export that could not be written is told in the window, in its look: the file and why, until
// the user closes the alert.
TEST(EditorWindow, FailedExportIsToldInAnAlertInsideTheWindow)
{
    RealInput hands;
    if (!hasDisplay())
        GTEST_SKIP() << "needs a display (xvfb-run)";

    TamberloProcessor processor;
    OpenEditor editor(processor);
    HostWindow window(*editor);
    pumpMessages(100);

    const auto target =
        juce::File::getSpecialLocation(juce::File::tempDirectory).getChildFile("No such folder/Kick.wav");
    editor->exportButton.exportChosenFile(target);

    auto* alert = editor->exportAlert.get();
    ASSERT_NE(alert, nullptr);
    EXPECT_EQ(alert->getParentComponent(), editor.editor.get());
    EXPECT_TRUE(alert->isVisible());
    EXPECT_TRUE(alert->isCurrentlyModal());
    EXPECT_TRUE(editor->getLocalBounds().contains(alert->getBounds()));
    const auto* text = dynamic_cast<juce::Label*>(alert->getChildComponent(0));
    ASSERT_NE(text, nullptr);
    EXPECT_TRUE(text->getText().contains(target.getFullPathName())) << text->getText();
    EXPECT_TRUE(text->getText().contains("does not exist")) << text->getText();
    EXPECT_TRUE(text->getText().startsWith("Export failed")) << text->getText();

    // Drawn on the panel colour, with the window's own button face.
    const auto image = snapshot(*alert);
    EXPECT_EQ(argbAt(image, alert->getWidth() / 2, 6), Palette::panelColour);
    auto* ok = dynamic_cast<juce::TextButton*>(alert->getChildComponent(alert->getNumChildComponents() - 1));
    ASSERT_NE(ok, nullptr);
    EXPECT_EQ(ok->getButtonText(), "OK");
    EXPECT_EQ(&ok->getLookAndFeel(), &editor->lookAndFeel);
    const auto face = snapshot(*ok);
    EXPECT_EQ(argbAt(face, 4, ok->getHeight() / 2), Palette::outlineColour) << "a face that stands out";

    // Closed by its button, clicked as a user clicks it when the display takes real input.
    if (hands.isAvailable())
        hands.click(ok->getScreenBounds().getCentre());
    else
        ok->triggerClick();
    EXPECT_TRUE(pumpUntil([&] { return editor->exportAlert == nullptr; }));
    EXPECT_FALSE(target.exists());
    // The window has its keys again.
    EXPECT_TRUE(pumpUntil([&] { return editor->hasKeyboardFocus(true); }));
}

// The built program, started the way a user starts it, shows the window and writes its screenshot.
TEST(Standalone, OpensItsWindowAndWritesTheScreenshot)
{
    if (!hasDisplay())
        GTEST_SKIP() << "needs a display (xvfb-run)";
    const auto program = builtStandalone();
    ASSERT_TRUE(program.existsAsFile()) << program.getFullPathName();

    const auto home = test_environment::homeForStartedProgram("standalone-home");
    const auto shotFile = home.getChildFile("window.png");

    juce::Image shot;
    EXPECT_TRUE(runStandaloneUntil(home, { "VELLMOR_SCREENSHOT=" + shotFile.getFullPathName() },
                                   [&] { return (shot = loadPng(shotFile)).isValid(); }))
        << "no screenshot while the program ran";
    ASSERT_TRUE(shot.isValid()) << "no screenshot at " << shotFile.getFullPathName();
    EXPECT_EQ(shot.getWidth(), 1960);
    EXPECT_EQ(shot.getHeight(), 1448);
    expectFixedColours(shot);
    // The program's user folders were made in the scratch home.
    EXPECT_TRUE(home.getChildFile("Documents/Quintelle Audio/Vellmor").isDirectory());
}
