#include "WindowTestSupport.h"

#include <juce_gui_basics/juce_gui_basics.h>

#if !JUCE_WINDOWS
#include <dlfcn.h>

namespace
{
// Xlib's signatures, spelled without its headers: the framework loads libX11 at run time too.
using XErrorHandlerFunction = int (*)(void* display, void* event);
using XSetErrorHandlerFunction = XErrorHandlerFunction (*)(XErrorHandlerFunction);

int ignoreXError(void*, void*)
{
    return 0;
}

void installTolerantXErrorHandler()
{
    static const bool installed = []
    {
        auto* library = dlopen("libX11.so.6", RTLD_LAZY | RTLD_GLOBAL);
        if (library == nullptr)
            return false;
        auto* setHandler = reinterpret_cast<XSetErrorHandlerFunction>(dlsym(library, "XSetErrorHandler"));
        if (setHandler != nullptr)
            setHandler(ignoreXError);
        return setHandler != nullptr;
    }();
    juce::ignoreUnused(installed);
}
} // namespace
#else
// Windows has no X server to answer with errors.
static void installTolerantXErrorHandler() {}
#endif

bool windowTestsCanRun()
{
    installTolerantXErrorHandler();
    return juce::Desktop::getInstance().getDisplays().getPrimaryDisplay() != nullptr;
}
