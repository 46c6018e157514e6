#pragma once

// An editor window opened on a processor the way a host opens it, for the editor tests.

#include "editor/TamberloEditor.h"
#include "engine/processor/TamberloProcessor.h"

#include <juce_gui_basics/juce_gui_basics.h>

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

// Delivers messages until the condition holds or the time is up; whether it holds.
template <typename Condition>
bool pumpUntil(Condition condition, int timeoutMilliseconds = 10000)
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
} // namespace editor_fixtures
