#pragma once

// An editor window opened on a processor the way a host opens it, for the editor tests.

#include "editor/window/TamberloEditor.h"
#include "engine/files/AudioFileWriting.h"
#include "engine/processor/TamberloProcessor.h"
#include "tests/SyntheticKick.h"
#include "tests/TestEnvironment.h"
#include "tests/TestHelpers.h"

#include <juce_audio_formats/juce_audio_formats.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <memory>

namespace editor_fixtures
{
// Delivers timers and asynchronous updates for about the given time.
inline void pumpMessages(int milliseconds)
{
    const auto end = juce::Time::getMillisecondCounter() + (juce::uint32) milliseconds;
    while (juce::Time::getMillisecondCounter() < end)
        juce::MessageManager::getInstance()->runDispatchLoopUntil(5);
}

using testing_helpers::lastGuardMilliseconds;

// How long a window test waits for the display to give its window the keyboard focus before it
// concludes that this display gives none (and skips what needs it): long enough for a slow machine.
constexpr int focusWaitMilliseconds = 30000;

// Delivers messages until the condition holds or the time is up; whether it holds.
template <typename Condition>
bool pumpUntil(Condition condition, int timeoutMilliseconds = lastGuardMilliseconds)
{
    const auto end = juce::Time::getMillisecondCounter() + (juce::uint32) timeoutMilliseconds;
    while (!condition() && juce::Time::getMillisecondCounter() < end)
        juce::MessageManager::getInstance()->runDispatchLoopUntil(10);
    return condition();
}

// Made by the processor and registered as its active editor; closed like a host closes it.
struct OpenEditor
{
    explicit OpenEditor(TamberloProcessor& p)
        : processor(p), editor(dynamic_cast<TamberloEditor*>(p.createEditorIfNeeded()))
    {
    }
    ~OpenEditor() { close(); }

    void close()
    {
        if (editor == nullptr)
            return;
        processor.editorBeingDeleted(editor.get());
        editor.reset();
    }

    TamberloEditor* operator->() const { return editor.get(); }
    TamberloEditor& operator*() const { return *editor; }

    TamberloProcessor& processor;
    std::unique_ptr<TamberloEditor> editor;
};

// The editor painted with all its children at the given scale (1 pixel per logical pixel by default).
inline juce::Image snapshot(juce::Component& c, float scale = 1.0f)
{
    return c.createComponentSnapshot(c.getLocalBounds(), true, scale);
}

inline juce::uint32 argbAt(const juce::Image& image, int x, int y)
{
    return image.getPixelAt(x, y).getARGB();
}

inline bool hasDisplay()
{
    return juce::Desktop::getInstance().getDisplays().getPrimaryDisplay() != nullptr;
}

// A window of the desktop holding the editor, as a host's or the standalone program's window does.
struct HostWindow : juce::Component
{
    explicit HostWindow(juce::Component& editor)
    {
        addAndMakeVisible(editor);
        setSize(editor.getBoundsInParent().getWidth(), editor.getBoundsInParent().getHeight());
        setTopLeftPosition(40, 40);
        addToDesktop(0);
        setVisible(true);
        toFront(true); // the active window of the process, as a window the user clicked on
    }
    ~HostWindow() override
    {
        removeAllChildren(); // the editor belongs to its processor's host code, not to the window
        removeFromDesktop();
    }
};

// The open popup menu drawn in the editor's look and feel (a box's menu, the scale menu), if any:
// the modal window on the desktop (on Windows the menu's drop shadows are desktop windows in the
// same look and feel too).
inline juce::Component* findMenuWindow(TamberloEditor& editor)
{
    auto* modal = juce::Component::getCurrentlyModalComponent();
    if (modal != nullptr && modal->isOnDesktop() && modal->isVisible() && modal != editor.getTopLevelComponent() &&
        &modal->getLookAndFeel() == &editor.lookAndFeel)
        return modal;
    return nullptr;
}

// The first component of the given type inside a component, at any depth, that the condition
// accepts.
template <typename Type, typename Condition> Type* findInside(juce::Component& parent, Condition accepts)
{
    for (auto* child : parent.getChildren())
    {
        if (auto* found = dynamic_cast<Type*>(child); found != nullptr && accepts(*found))
            return found;
        if (auto* found = findInside<Type>(*child, accepts))
            return found;
    }
    return nullptr;
}

// Picks the file in every file chooser dialog of this program that is still on the display and
// presses its button, as a user does; how many dialogs took it. Only the framework's own dialog is
// found, not a system's dialog that stands in for it (Windows', or zenity's on Linux).
inline int chooseInOpenFileDialogs(const juce::File& file)
{
    int chosen = 0;
    auto& desktop = juce::Desktop::getInstance();
    for (int i = desktop.getNumComponents(); --i >= 0;)
    {
        auto* dialog = dynamic_cast<juce::FileChooserDialogBox*>(desktop.getComponent(i));
        auto* browser = dialog == nullptr ? nullptr : findInside<juce::FileBrowserComponent>(*dialog, [](auto&) { return true; });
        auto* action = browser == nullptr ? nullptr
                                          : findInside<juce::TextButton>(*dialog, [&](juce::TextButton& b)
                                                                         { return b.getButtonText() == browser->getActionVerb(); });
        if (action == nullptr)
            continue;
        browser->setRoot(file.getParentDirectory());
        browser->setFileName(file.getFileName());
        action->triggerClick();
        ++chosen;
    }
    pumpMessages(200);
    return chosen;
}

using test_environment::builtStandalone;

// The image once the file is a whole PNG: its last chunk, IEND, has been written. (The framework's
// decoder does not survive a PNG cut short, as one being written by another process may be.)
inline juce::Image loadPng(const juce::File& file)
{
    juce::MemoryBlock bytes;
    if (!file.existsAsFile() || !file.loadFileAsData(bytes) || bytes.getSize() < 12)
        return {};
    const unsigned char iend[] = { 0, 0, 0, 0, 'I', 'E', 'N', 'D', 0xae, 0x42, 0x60, 0x82 };
    if (std::memcmp(static_cast<const char*>(bytes.getData()) + bytes.getSize() - 12, iend, 12) != 0)
        return {};
    return juce::ImageFileFormat::loadFrom(bytes.getData(), bytes.getSize());
}

// Starts the built standalone program with the user's folders in home and the given further
// variables ("NAME=value"), waits until done() holds, the program ends or the time is up, then ends
// it. True when done() held while the program was still running.
template <typename Condition>
bool runStandaloneUntil(const juce::File& home, const juce::StringArray& variables, Condition done,
                        int timeoutMilliseconds = lastGuardMilliseconds)
{
    auto environment = test_environment::userFolderVariables(home);
    environment.addArray(variables);
    juce::ChildProcess child;
    if (!test_environment::startProgram(child, builtStandalone(), environment))
        return false;
    const auto deadline = juce::Time::getMillisecondCounter() + (juce::uint32) timeoutMilliseconds;
    bool finished = done();
    while (!finished && child.isRunning() && juce::Time::getMillisecondCounter() < deadline)
    {
        juce::Thread::sleep(100);
        finished = done();
    }
    const bool stillRunning = child.isRunning();
    child.kill();
    return finished && stillRunning;
}

inline juce::File freshFolder(const juce::String& name)
{
    auto folder = juce::File::getSpecialLocation(juce::File::tempDirectory).getChildFile(name);
    folder.deleteRecursively();
    folder.createDirectory();
    return folder;
}

// A kick that the import accepts: a falling sine body with a click on top.
inline juce::File writeKick(const juce::File& file)
{
    synthetic_kick::Recipe recipe;
    recipe.seconds = 0.8;
    juce::WavAudioFormat wav;
    EXPECT_TRUE(writeAudioFile(wav, file, synthetic_kick::toBuffer(synthetic_kick::render(recipe)),
                               recipe.sampleRate, 24));
    return file;
}

// A short decaying tone, usable as a click sample.
inline juce::File writeClick(const juce::File& file)
{
    juce::AudioBuffer<float> click(1, 2000);
    for (int i = 0; i < click.getNumSamples(); ++i)
        click.setSample(0, i, std::sin(0.3f * (float) i) * 0.8f * std::exp(-(float) i / 400.0f));
    juce::WavAudioFormat wav;
    EXPECT_TRUE(writeAudioFile(wav, file, click, 44100.0, 24));
    return file;
}

// Sets or removes an environment variable and puts the old value back when it goes.
using ScopedEnvironment = test_environment::ScopedVariable;

// An editor on a prepared processor, driven without a message loop: the tests call its timer
// ticks and handlers directly.
class EditorTest : public testing::Test
{
protected:
    void SetUp() override { processor.prepareToPlay(44100.0, 512); }

    void tick(int count = 1)
    {
        for (int i = 0; i < count; ++i)
            editor->timerCallback();
    }

    // Waits for the preview asked for so far and hands it over, as its completion message would.
    void finishPreview()
    {
        ASSERT_TRUE(editor->previewRenderer.waitUntilIdle(60000));
        editor->showFinishedPreview();
    }

    // Lets the folder walk that a rescan tick asked for finish (a generous limit only as a last
    // guard), then ticks once, which takes its listings.
    void finishRescan()
    {
        EXPECT_TRUE(testing_helpers::sleepUntil([&] { return !editor->listingScanner.isScanning(); }));
        tick();
    }

    // Ticks up to and including the next rescan tick, then lets its walk finish.
    void rescan()
    {
        while ((editor->rescanTicks + 1) % TamberloEditor::rescanIntervalTicks != 0)
            tick();
        tick();
        finishRescan();
    }

    // One audio block after the queued preview notes: true when it holds any sound.
    bool nextBlockSounds()
    {
        juce::AudioBuffer<float> block(2, 512);
        juce::MidiBuffer midi;
        processor.processBlock(block, midi);
        return block.getMagnitude(0, 512) > 0.0f;
    }

    float pitchOffset() const { return processor.readParameters().pitchOffset; }

    TamberloProcessor processor;
    std::unique_ptr<TamberloEditor> editor = std::make_unique<TamberloEditor>(processor);
};
} // namespace editor_fixtures
