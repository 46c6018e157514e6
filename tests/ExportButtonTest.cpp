#include "editor/controls/ExportButton.h"
#include "editor/window/TamberloEditor.h"
#include "engine/processor/TamberloProcessor.h"
#include "tests/TestHelpers.h"

#include <gtest/gtest.h>

#include <csignal>
#include <functional>
#include <optional>
#if !JUCE_WINDOWS
#include <linux/capability.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>
#endif

using testing_helpers::ScopedTempDir;

namespace
{
// The button with the parts that need a display or a user replaced by records of what happened.
class RecordingExportButton : public ExportButton
{
public:
    using ExportButton::ExportButton;

    int renders = 0;
    juce::Array<juce::File> draggedFiles;
    int dialogsShown = 0;
    std::function<void()> afterRender;
    bool dragStarts = true; // whether the platform takes the drag
    using ExportButton::dragOutEnded;

protected:
    juce::File renderKickToTemp() override
    {
        ++renders;
        auto file = ExportButton::renderKickToTemp();
        if (afterRender)
            afterRender();
        return file;
    }
    bool dragFileOut(const juce::File& file) override
    {
        draggedFiles.add(file);
        return dragStarts;
    }
    void launchSaveChooser(juce::FileChooser&) override { ++dialogsShown; }
};

juce::MouseEvent mouseEvent(juce::Component& component, juce::Point<float> position,
                            juce::Point<float> pressPosition)
{
    const auto now = juce::Time::getCurrentTime();
    return juce::MouseEvent(juce::Desktop::getInstance().getMainMouseSource(), position, {},
                            juce::MouseInputSource::defaultPressure, 0.0f, 0.0f, 0.0f, 0.0f, &component,
                            &component, now, pressPosition, now, 1, position != pressPosition);
}

// One press: down at `from`, through each of `moves`, released at the last point (or at `from`).
void press(juce::Component& button, juce::Point<float> from, std::initializer_list<juce::Point<float>> moves,
           std::optional<juce::Point<float>> release = std::nullopt)
{
    button.mouseDown(mouseEvent(button, from, from));
    auto at = from;
    for (const auto move : moves)
    {
        at = move;
        button.mouseDrag(mouseEvent(button, at, from));
    }
    button.mouseUp(mouseEvent(button, release.value_or(at), from));
}

// The rendered kick as the file holds it: 24-bit integer files clip at full scale.
void expectFileHoldsRender(const juce::File& file, const juce::AudioBuffer<float>& render)
{
    std::unique_ptr<juce::AudioFormatReader> reader(
        juce::WavAudioFormat().createReaderFor(file.createInputStream().release(), true));
    ASSERT_NE(reader, nullptr) << file.getFullPathName();
    ASSERT_EQ(reader->numChannels, 1u);
    ASSERT_EQ(reader->lengthInSamples, (juce::int64) render.getNumSamples());
    juce::AudioBuffer<float> readBack(1, render.getNumSamples());
    reader->read(&readBack, 0, render.getNumSamples(), 0, true, false);
    for (int i = 0; i < render.getNumSamples(); ++i)
    {
        const auto expected = reader->usesFloatingPointData
                                  ? render.getSample(0, i)
                                  : juce::jlimit(-1.0f, 1.0f, render.getSample(0, i));
        ASSERT_NEAR(readBack.getSample(0, i), expected, 1.5f / 8388608.0f) << "sample " << i;
    }
}

#if !JUCE_WINDOWS
// Files this process writes stop growing at the given size; writes beyond it fail, like a full disk.
class ScopedFileSizeLimit
{
public:
    explicit ScopedFileSizeLimit(rlim_t bytes)
    {
        previousHandler = std::signal(SIGXFSZ, SIG_IGN);
        getrlimit(RLIMIT_FSIZE, &previous);
        auto limited = previous;
        limited.rlim_cur = bytes;
        setrlimit(RLIMIT_FSIZE, &limited);
    }
    ~ScopedFileSizeLimit()
    {
        setrlimit(RLIMIT_FSIZE, &previous);
        std::signal(SIGXFSZ, previousHandler);
    }

private:
    rlimit previous{};
    void (*previousHandler)(int) = nullptr;
};

// While it lives, this thread writes only where its user may: the superuser's right to write into
// any folder (CAP_DAC_OVERRIDE) is taken from its effective capabilities and given back afterwards.
class ScopedWithoutOverridingFilePermissions
{
public:
    ScopedWithoutOverridingFilePermissions()
    {
        header.version = _LINUX_CAPABILITY_VERSION_3;
        if (syscall(SYS_capget, &header, saved) != 0)
            return;
        __user_cap_data_struct lowered[2] = { saved[0], saved[1] };
        lowered[CAP_TO_INDEX(CAP_DAC_OVERRIDE)].effective &= ~CAP_TO_MASK(CAP_DAC_OVERRIDE);
        changed = syscall(SYS_capset, &header, lowered) == 0;
    }
    ~ScopedWithoutOverridingFilePermissions()
    {
        if (changed)
            syscall(SYS_capset, &header, saved);
    }
    bool holds() const { return changed; }

private:
    __user_cap_header_struct header {};
    __user_cap_data_struct saved[2] {};
    bool changed = false;
};
#endif

class ExportButtonTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        folder = juce::File::getSpecialLocation(juce::File::tempDirectory)
                     .getChildFile("export-" + juce::String(juce::Random::getSystemRandom().nextInt64()));
        ASSERT_TRUE(folder.createDirectory());
        button.setBounds(0, 0, 90, 26);
    }
    void TearDown() override { folder.deleteRecursively(); }

    juce::AudioBuffer<float> renderNow()
    {
        juce::AudioBuffer<float> render;
        processor.renderOffline(render, 1.0f);
        return render;
    }

    TamberloProcessor processor;
    RecordingExportButton button{processor};
    juce::File folder;
};
} // namespace

TEST_F(ExportButtonTest, IsTheExportCaptionWithItsTooltip)
{
    EXPECT_EQ(button.getButtonText(), "EXPORT");
    EXPECT_EQ(button.getTooltip(), "Click: save as WAV.  Drag: drop straight into your DAW.");
    EXPECT_FALSE(button.onClick);
}

// 7 pixels or less from the press is a click, a distance that rounds to 8 a drag.
TEST_F(ExportButtonTest, SevenPixelsIsAClickAndEightADrag)
{
    struct Case
    {
        juce::Point<float> offset;
        bool drags;
    };
    for (const auto& c :
         {Case{{0.0f, 0.0f}, false}, Case{{7.0f, 0.0f}, false}, Case{{5.0f, 5.0f}, false}, // 7.07
          Case{{0.0f, -7.4f}, false},                                                      // 7.4
          Case{{7.5f, 0.0f}, true},                                                        // rounds to 8
          Case{{6.0f, 5.0f}, true},                                                        // 7.81
          Case{{8.0f, 0.0f}, true}})
    {
        RecordingExportButton fresh(processor);
        fresh.setBounds(0, 0, 90, 26);
        const juce::Point<float> from{40.0f, 13.0f};
        press(fresh, from, {from + c.offset});

        const auto where = c.offset.toString().toStdString();
        EXPECT_EQ(fresh.renders, c.drags ? 1 : 0) << where;
        EXPECT_EQ(fresh.draggedFiles.size(), c.drags ? 1 : 0) << where;
        EXPECT_EQ(fresh.dialogsShown, c.drags ? 0 : 1) << where;
        EXPECT_EQ(fresh.getSaveChooser() != nullptr, !c.drags) << where;
        EXPECT_EQ(fresh.getState(), juce::Button::buttonNormal) << where;
    }
}

// The render runs once per press however far the pointer goes; the next press may drag again.
TEST_F(ExportButtonTest, DragsTheRenderedWavOncePerPress)
{
    const juce::Point<float> from{40.0f, 13.0f};
    press(button, from, {{42.0f, 13.0f}, {50.0f, 13.0f}, {80.0f, 20.0f}, {300.0f, 200.0f}});
    ASSERT_EQ(button.renders, 1);
    ASSERT_EQ(button.draggedFiles.size(), 1);
    EXPECT_EQ(button.dialogsShown, 0);

    const auto dragged = button.draggedFiles.getFirst();
    EXPECT_EQ(dragged.getParentDirectory(),
              juce::File::getSpecialLocation(juce::File::tempDirectory).getChildFile("Vellmor"));
    expectFileHoldsRender(dragged, renderNow());

    press(button, from, {{60.0f, 13.0f}});
    EXPECT_EQ(button.renders, 2);
    EXPECT_EQ(button.draggedFiles.size(), 2);
}

// A drag marks its file, for this button and for the whole program, until the drag ends; a drag
// that could not start marks nothing.
TEST_F(ExportButtonTest, MarksTheFileOfItsDragUntilTheDragEnds)
{
    const juce::Point<float> from{40.0f, 13.0f};
    press(button, from, {{60.0f, 13.0f}});
    ASSERT_EQ(button.draggedFiles.size(), 1);
    const auto first = button.draggedFiles[0];
    const juce::StringArray dropped{"/elsewhere/kick.wav", first.getFullPathName()};
    EXPECT_TRUE(button.isDraggingOut(dropped));
    EXPECT_TRUE(button.isDraggingOut({first.getFullPathName()}));
    EXPECT_FALSE(button.isDraggingOut({"/elsewhere/kick.wav"}));
    EXPECT_TRUE(ExportButton::getFilesBeingDragged().contains(first.getFullPathName()));

    // Another window's button drags nothing: it may take the file.
    RecordingExportButton otherWindows(processor);
    EXPECT_FALSE(otherWindows.isDraggingOut(dropped));

    // A second drag before the first one's end was reported: a late end of the first leaves it.
    juce::Thread::sleep(2); // a new name for the new render
    press(button, from, {{60.0f, 13.0f}});
    ASSERT_EQ(button.draggedFiles.size(), 2);
    const auto second = button.draggedFiles[1];
    ASSERT_NE(second, first);
    EXPECT_FALSE(button.isDraggingOut({first.getFullPathName()}));
    button.dragOutEnded(first);
    EXPECT_TRUE(button.isDraggingOut({second.getFullPathName()}));
    button.dragOutEnded(second);
    EXPECT_FALSE(button.isDraggingOut({second.getFullPathName()}));
    EXPECT_TRUE(ExportButton::getFilesBeingDragged().isEmpty());

    button.dragStarts = false;
    press(button, from, {{60.0f, 13.0f}});
    EXPECT_FALSE(button.isDraggingOut({button.draggedFiles.getLast().getFullPathName()}));
    EXPECT_TRUE(ExportButton::getFilesBeingDragged().isEmpty());

    {
        RecordingExportButton closing(processor);
        closing.setBounds(0, 0, 90, 26);
        press(closing, from, {{60.0f, 13.0f}});
        EXPECT_EQ(ExportButton::getFilesBeingDragged().size(), 1);
    }
    EXPECT_TRUE(ExportButton::getFilesBeingDragged().isEmpty()) << "a closed window's drag is over";
}

// No temporary file: nothing to drag, no second attempt, and the press still counts as a drag.
TEST_F(ExportButtonTest, FailedRenderStartsNoDragAndOpensNoDialog)
{
    const auto blocker = folder.getChildFile("not-a-folder");
    ASSERT_TRUE(blocker.replaceWithText("a file where the temporary folder should be"));
    ScopedTempDir useTemp(blocker);

    press(button, {40.0f, 13.0f}, {{50.0f, 13.0f}, {60.0f, 13.0f}});
    EXPECT_EQ(button.renders, 1);
    EXPECT_TRUE(button.draggedFiles.isEmpty());
    EXPECT_EQ(button.dialogsShown, 0);
}

TEST_F(ExportButtonTest, ClickReleasedOutsideOpensNothing)
{
    press(button, {2.0f, 13.0f}, {{-3.0f, 13.0f}});
    press(button, {2.0f, 13.0f}, {}, juce::Point<float>{2.0f, 30.0f});
    EXPECT_EQ(button.renders, 0);
    EXPECT_EQ(button.dialogsShown, 0);
    EXPECT_EQ(button.getSaveChooser(), nullptr);
}

// The dialog proposes a folder that exists, so its proposal can be written: the desktop, or the
// home folder where there is no desktop.
TEST_F(ExportButtonTest, SaveDialogOffersVellmorWavInAFolderThatExistsAndWarnsBeforeOverwriting)
{
    const auto home = juce::File::getSpecialLocation(juce::File::userHomeDirectory);
    ASSERT_NE(home.getFullPathName().indexOf("scratch"), -1);
    const auto desktop = home.getChildFile("Desktop");
    ASSERT_EQ(juce::File::getSpecialLocation(juce::File::userDesktopDirectory), desktop);
    const bool hadDesktop = desktop.isDirectory();

    desktop.deleteRecursively();
    EXPECT_EQ(ExportButton::getDefaultExportFile(), home.getChildFile("Vellmor.wav"));
    ASSERT_TRUE(desktop.createDirectory());
    EXPECT_EQ(ExportButton::getDefaultExportFile(), desktop.getChildFile("Vellmor.wav"));
    if (!hadDesktop)
        desktop.deleteRecursively();

    EXPECT_EQ(ExportButton::saveDialogTitle, "Export kick as WAV");
    EXPECT_EQ(ExportButton::saveDialogPattern, "*.wav");
    EXPECT_EQ(ExportButton::saveDialogFlags, 134);
    EXPECT_NE(ExportButton::saveDialogFlags & juce::FileBrowserComponent::warnAboutOverwriting, 0);

    press(button, {40.0f, 13.0f}, {});
    const auto* first = button.getSaveChooser();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(button.renders, 0) << "a click renders only when the dialog closes";
}

// A chosen file that cannot be written is reported with the file and the reason, never as if it
// had been written; a written one reports nothing.
TEST_F(ExportButtonTest, FailedExportTellsWhichFileAndWhy)
{
    juce::Array<juce::File> reportedFiles;
    juce::StringArray reasons;
    button.onExportFailed = [&](const juce::File& file, const juce::String& reason)
    {
        reportedFiles.add(file);
        reasons.add(reason);
    };

    const auto blocker = folder.getChildFile("not-a-folder");
    blocker.replaceWithText("a file where the temporary folder should be");
#if !JUCE_WINDOWS
    std::unique_ptr<ScopedFileSizeLimit> diskFull;
#endif
    std::unique_ptr<ScopedTempDir> noTemp;

    struct Case
    {
        const char* name;
        juce::File target;
        const char* reasonHolds;
        std::function<void()> prepare;
    };
    const Case cases[] = {
        {"a folder that does not exist", folder.getChildFile("Gone/Vellmor.wav"), "does not exist", [] {}},
        {"a folder in the way", folder.getChildFile("Kicks.wav"), "folder of that name",
         [&] { folder.getChildFile("Kicks.wav").createDirectory(); }},
#if !JUCE_WINDOWS // Windows has no limit on a process's file sizes to stand in for a full disk
        {"a full disk", folder.getChildFile("Full.wav"), "disk may be full",
         [&] { button.afterRender = [&] { diskFull = std::make_unique<ScopedFileSizeLimit>(4096); }; }},
#endif
        {"no render", folder.getChildFile("Unrendered.wav"), "could not be rendered",
         [&] { noTemp = std::make_unique<ScopedTempDir>(blocker); }},
    };
    for (const auto& c : cases)
    {
        reportedFiles.clear();
        reasons.clear();
        c.prepare();
        button.exportChosenFile(c.target);
#if !JUCE_WINDOWS
        diskFull.reset();
#endif
        noTemp.reset();
        button.afterRender = nullptr;

        ASSERT_EQ(reportedFiles.size(), 1) << c.name;
        EXPECT_EQ(reportedFiles[0], c.target) << c.name;
        EXPECT_TRUE(reasons[0].contains(c.reasonHolds)) << c.name << ": " << reasons[0];
        EXPECT_FALSE(c.target.existsAsFile()) << c.name;
    }

    reportedFiles.clear();
    button.exportChosenFile(folder.getChildFile("Written.wav"));
    EXPECT_TRUE(reportedFiles.isEmpty());
    EXPECT_TRUE(folder.getChildFile("Written.wav").existsAsFile());
    button.exportChosenFile({});
    EXPECT_TRUE(reportedFiles.isEmpty()) << "a cancelled dialog is no failure";
}

// A folder the user may not write into is named in the failure as one that cannot be written.
TEST_F(ExportButtonTest, FolderThatCannotBeWrittenIsNamedInTheFailure)
{
#if JUCE_WINDOWS
    GTEST_SKIP() << "Windows' read-only mark on a folder does not stop writing into it, and Wine keeps no "
                    "access lists to deny it";
#else
    juce::StringArray reasons;
    button.onExportFailed = [&](const juce::File&, const juce::String& reason) { reasons.add(reason); };
    const auto readOnly = folder.getChildFile("read-only");
    ASSERT_TRUE(readOnly.createDirectory());
    ASSERT_TRUE(readOnly.setReadOnly(true));
    const auto target = readOnly.getChildFile("Vellmor.wav");
    {
        // The superuser (CI runs as root) writes into any folder: this thread gives up that right
        // for the export, as an ordinary user has it not.
        const ScopedWithoutOverridingFilePermissions asAnOrdinaryUser;
        ASSERT_TRUE(asAnOrdinaryUser.holds());
        button.exportChosenFile(target);
    }
    readOnly.setReadOnly(false);

    ASSERT_EQ(reasons.size(), 1);
    EXPECT_TRUE(reasons[0].contains("cannot be written")) << reasons[0];
    EXPECT_TRUE(reasons[0].contains(readOnly.getFullPathName())) << reasons[0];
    EXPECT_FALSE(target.existsAsFile());
#endif
}

// A cancelled dialog has no result: nothing is rendered or written.
TEST_F(ExportButtonTest, CancelledDialogWritesNothing)
{
    press(button, {40.0f, 13.0f}, {});
    ASSERT_NE(button.getSaveChooser(), nullptr);
    button.onExportFileChosen(*button.getSaveChooser());
    EXPECT_EQ(button.renders, 0);
    EXPECT_FALSE(button.exportToFile({}));
    EXPECT_EQ(button.renders, 0);
    EXPECT_EQ(folder.getNumberOfChildFiles(juce::File::findFilesAndDirectories), 0);
}

// The kick is rendered as it is when the dialog closes, not when it opened.
TEST_F(ExportButtonTest, ChosenFileGetsTheKickAsItIsWhenTheDialogCloses)
{
    press(button, {40.0f, 13.0f}, {});
    processor.setParameterValue(ParamIDs::length, 300.0f);
    processor.handleAsyncUpdate();

    const auto target = folder.getChildFile("My kick.wav");
    EXPECT_TRUE(button.exportToFile(target));
    EXPECT_EQ(button.renders, 1);
    const auto render = renderNow();
    EXPECT_EQ(render.getNumSamples(), 15435);
    expectFileHoldsRender(target, render);
}

TEST_F(ExportButtonTest, ExistingFileIsReplacedByTheKick)
{
    const auto target = folder.getChildFile("Vellmor.wav");
    ASSERT_TRUE(target.replaceWithText("an older export"));

    EXPECT_TRUE(button.exportToFile(target));
    expectFileHoldsRender(target, renderNow());
    EXPECT_EQ(folder.getNumberOfChildFiles(juce::File::findFilesAndDirectories), 1)
        << "a temporary copy was left";
}

// The copy goes beside the target first: a copy that fails part way (on Linux, a full disk) or
// cannot take the target's place (on Windows, another program has the file open) leaves the old
// file whole.
TEST_F(ExportButtonTest, FailedCopyLeavesTheExistingFileAsItWas)
{
    const auto target = folder.getChildFile("Vellmor.wav");
    const juce::String old = "the user's own file, which must survive a failed export";
    ASSERT_TRUE(target.replaceWithText(old));

#if JUCE_WINDOWS
    std::unique_ptr<test_environment::ScopedFileInUse> inUse;
    button.afterRender = [&inUse, &target] { inUse = std::make_unique<test_environment::ScopedFileInUse>(target); };
    EXPECT_FALSE(button.exportToFile(target));
    ASSERT_TRUE(inUse != nullptr && inUse->isOpen());
    inUse.reset();
    // Wine's own replace call leaves empty files of its own ("rf*.tmp") when it fails.
    EXPECT_EQ(folder.findChildFiles(juce::File::findFiles, false, "Vellmor*").size(), 1) << "a copy was left";
#else
    std::unique_ptr<ScopedFileSizeLimit> diskFull;
    button.afterRender = [&diskFull] { diskFull = std::make_unique<ScopedFileSizeLimit>(4096); };
    EXPECT_FALSE(button.exportToFile(target));
    diskFull.reset();
    EXPECT_EQ(folder.getNumberOfChildFiles(juce::File::findFilesAndDirectories), 1)
        << "a partial copy was left";
#endif

    EXPECT_EQ(button.renders, 1);
    EXPECT_EQ(target.loadFileAsString(), old);
}

TEST_F(ExportButtonTest, FolderChosenAsTargetStaysAFolder)
{
    const auto target = folder.getChildFile("Kicks.wav");
    ASSERT_TRUE(target.createDirectory());
    EXPECT_FALSE(button.exportToFile(target));
    EXPECT_TRUE(target.isDirectory());
}

// A host may play a dropped kick from the temporary folder for as long as its project lives: a
// window that opens, and a later drag, leave every earlier drag's file as it was, whatever its age.
TEST_F(ExportButtonTest, EarlierDragFilesStayAsTheyWereWhateverTheirAge)
{
    press(button, {40.0f, 13.0f}, {{60.0f, 13.0f}});
    ASSERT_EQ(button.draggedFiles.size(), 1);
    const auto exports = button.draggedFiles[0].getParentDirectory();
    button.dragOutEnded(button.draggedFiles[0]);

    struct Case
    {
        const char* name;
        juce::RelativeTime age;
    };
    const Case cases[] = {
        {"Vellmor_C1_7.wav", juce::RelativeTime::days(3)},
        {"Vellmor_C1_8.wav", juce::RelativeTime::hours(25)},
        {"Vellmor_C1_9.wav", juce::RelativeTime::hours(1)},
        {"Vellmor_C1_10.wav", juce::RelativeTime::days(400)},
    };
    const auto now = juce::Time::getCurrentTime();
    juce::MemoryBlock firstDrag;
    ASSERT_TRUE(button.draggedFiles[0].loadFileAsData(firstDrag));
    for (const auto& c : cases)
    {
        const auto file = exports.getChildFile(c.name);
        ASSERT_TRUE(file.replaceWithData(firstDrag.getData(), firstDrag.getSize()));
        ASSERT_TRUE(file.setLastModificationTime(now - c.age));
    }
    ASSERT_TRUE(button.draggedFiles[0].setLastModificationTime(now - juce::RelativeTime::days(3)));

    std::make_unique<TamberloEditor>(processor).reset();
    processor.setParameterValue(ParamIDs::length, 123.0f);
    press(button, {40.0f, 13.0f}, {{60.0f, 13.0f}});
    ASSERT_EQ(button.draggedFiles.size(), 2);
    std::make_unique<TamberloEditor>(processor).reset();

    for (const auto& c : cases)
    {
        juce::MemoryBlock bytes;
        EXPECT_TRUE(exports.getChildFile(c.name).loadFileAsData(bytes)) << c.name;
        EXPECT_EQ(bytes, firstDrag) << c.name;
    }
    juce::MemoryBlock bytes;
    EXPECT_TRUE(button.draggedFiles[0].loadFileAsData(bytes));
    EXPECT_EQ(bytes, firstDrag) << "the first drag's own file";
    EXPECT_NE(button.draggedFiles[1], button.draggedFiles[0]);
}
