#include "tests/RealInput.h"

#if JUCE_WINDOWS
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

#include "tests/EditorFixtures.h"

#include <cctype>
#include <cstring>
#include <iterator>

// On Windows the same hands are Windows' own input queue (SendInput): the desktop decides which
// window gets the events. Key names are the X names the tests use.
//
// Windows programs, the framework among them, read keys and buttons as they are when a message is
// handled (GetAsyncKeyState), not as they were when it was sent: a Ctrl let go before the window
// has taken the A makes a plain A. So, as a person's hands do, every key stroke, every move of the
// pointer and every press and release waits until the window's thread has taken it from its
// queue. (Under Wine a window just put on the screen also loses a press sent before it has taken
// the pointer's move onto it.)
struct RealInput::Functions
{
    HHOOK mouseHook = nullptr;
    HHOOK keyHook = nullptr;
};

namespace
{
// The mouse messages this thread has taken from its queue, and where the last one was.
struct MouseTaken
{
    unsigned int count = 0;
    POINT at {};
    unsigned int buttons = 0; // presses and releases among them
};
thread_local MouseTaken mouseTaken;

// The key messages this thread has taken from its queue: the last key and whether it went down.
struct KeyTaken
{
    unsigned int count = 0;
    WPARAM key = 0;
    bool down = false;
};
thread_local KeyTaken keyTaken;

LRESULT CALLBACK recordKeyTaken(int code, WPARAM key, LPARAM details)
{
    if (code == HC_ACTION)
    {
        ++keyTaken.count;
        keyTaken.key = key;
        keyTaken.down = (details & (1u << 31)) == 0;
    }
    return CallNextHookEx(nullptr, code, key, details);
}

bool isLeftButtonMessage(UINT message)
{
    switch (message)
    {
    case WM_LBUTTONDOWN:
    case WM_LBUTTONUP:
    case WM_LBUTTONDBLCLK:
    case WM_NCLBUTTONDOWN:
    case WM_NCLBUTTONUP:
    case WM_NCLBUTTONDBLCLK:
        return true;
    default:
        return false;
    }
}

LRESULT CALLBACK recordMouseTaken(int code, WPARAM message, LPARAM details)
{
    if (code == HC_ACTION)
    {
        ++mouseTaken.count;
        mouseTaken.at = reinterpret_cast<const MOUSEHOOKSTRUCT*>(details)->pt;
        if (isLeftButtonMessage((UINT) message))
            ++mouseTaken.buttons;
    }
    return CallNextHookEx(nullptr, code, message, details);
}

void send(INPUT input)
{
    SendInput(1, &input, sizeof(INPUT));
}

// Where the hands last put the pointer.
thread_local POINT handAt {};

// Pointer input at a place on the screen: a move there, with whatever else the flags add, in the
// input queue as a mouse makes it (SetCursorPos is no input: under Wine a press sent right after
// it lands where the pointer was before). Absolute positions are in 65536ths of the virtual
// screen; rounded up, they map back onto the exact pixel.
void sendMouseAt(POINT screen, DWORD flags = 0)
{
    const auto toUnits = [](int pixel, int origin, int size)
    { return (LONG) ((((long long) (pixel - origin)) * 65536 + size - 1) / size); };
    INPUT input {};
    input.type = INPUT_MOUSE;
    input.mi.dx = toUnits(screen.x, GetSystemMetrics(SM_XVIRTUALSCREEN), GetSystemMetrics(SM_CXVIRTUALSCREEN));
    input.mi.dy = toUnits(screen.y, GetSystemMetrics(SM_YVIRTUALSCREEN), GetSystemMetrics(SM_CYVIRTUALSCREEN));
    input.mi.dwFlags = MOUSEEVENTF_MOVE | MOUSEEVENTF_ABSOLUTE | MOUSEEVENTF_VIRTUALDESK | flags;
    send(input);
}

bool isThisThreads(HWND window)
{
    return window != nullptr && GetWindowThreadProcessId(window, nullptr) == GetCurrentThreadId();
}

// The pointer's messages go to the window holding the mouse capture, else to the one under it;
// keys go to the foreground window.
bool mouseAtGoesToThisThread(POINT screen)
{
    GUITHREADINFO info {};
    info.cbSize = sizeof(info);
    if (GetGUIThreadInfo(0, &info) && info.hwndCapture != nullptr)
        return isThisThreads(info.hwndCapture);
    return isThisThreads(WindowFromPoint(screen));
}

// A window of another program in the way (on a desktop that test programs share, a menu another
// one has open for a moment) is waited for, as a person waits for it to go, before the hands act
// at a place of this thread's window.
void waitUntilNothingCovers(POINT screen)
{
    editor_fixtures::pumpUntil([&] { return mouseAtGoesToThisThread(screen); }, 10000);
}

// A press or a release where the hands put the pointer, taken by the window's thread before the
// next input. It says where it is itself: under Wine a window that went away under the pointer
// can still send the pointer back to where it once was (the X pointer's old place), and a press
// that followed would land there. One that the window's thread has not taken after a long while
// was lost on the way, and is made once more, as a person presses again when nothing happened.
void sendButton(DWORD button)
{
    waitUntilNothingCovers(handAt);
    const auto takenBefore = mouseTaken.buttons;
    const auto taken = [&] { return !mouseAtGoesToThisThread(handAt) || mouseTaken.buttons != takenBefore; };
    sendMouseAt(handAt, button);
    if (!editor_fixtures::pumpUntil(taken, 15000))
    {
        sendMouseAt(handAt, button);
        editor_fixtures::pumpUntil(taken);
    }
}

bool keysGoToThisThread()
{
    return isThisThreads(GetForegroundWindow());
}

WORD virtualKeyFor(const char* name)
{
    const std::pair<const char*, WORD> named[] = {
        { "Control_L", VK_CONTROL }, { "Shift_L", VK_SHIFT },   { "Alt_L", VK_MENU },
        { "space", VK_SPACE },       { "Escape", VK_ESCAPE },   { "Delete", VK_DELETE },
        { "Return", VK_RETURN },     { "BackSpace", VK_BACK },  { "Tab", VK_TAB },
        { "Left", VK_LEFT },         { "Right", VK_RIGHT },     { "Up", VK_UP },
        { "Down", VK_DOWN },         { "Home", VK_HOME },       { "End", VK_END },
    };
    for (const auto& [x, vk] : named)
        if (std::strcmp(x, name) == 0)
            return vk;
    if (std::strlen(name) == 1 && std::isalnum((unsigned char) name[0]))
        return (WORD) std::toupper((unsigned char) name[0]);
    return 0;
}

bool isExtended(WORD vk)
{
    for (const WORD extended : { VK_DELETE, VK_LEFT, VK_RIGHT, VK_UP, VK_DOWN, VK_HOME, VK_END })
        if (vk == extended)
            return true;
    return false;
}
} // namespace

RealInput::RealInput()
{
    display = GetDesktopWindow();
    x = new Functions { SetWindowsHookExW(WH_MOUSE, recordMouseTaken, nullptr, GetCurrentThreadId()),
                        SetWindowsHookExW(WH_KEYBOARD, recordKeyTaken, nullptr, GetCurrentThreadId()) };
}

RealInput::~RealInput()
{
    UnhookWindowsHookEx(x->mouseHook);
    UnhookWindowsHookEx(x->keyHook);
    delete x;
}

void RealInput::flush()
{
    Sleep(0);
}

void RealInput::moveTo(juce::Point<int> screen)
{
    const POINT target { screen.x, screen.y };
    const auto taken = [&] { return mouseTaken.at.x == target.x && mouseTaken.at.y == target.y; };
    waitUntilNothingCovers(target);

    // Wine now and then loses a move into a window (the pointer is there, the window is never
    // told); a person would nudge the mouse, and so do these hands.
    for (int attempt = 0;; ++attempt)
    {
        // A pointer already there makes no move: it steps aside first, as a hand would.
        POINT now {};
        if (GetCursorPos(&now) && now.x == target.x && now.y == target.y)
            sendMouseAt({ target.x > 0 ? target.x - 1 : target.x + 1, target.y });
        const auto takenBefore = mouseTaken.count;
        handAt = target;
        sendMouseAt(target);
        const bool lastAttempt = attempt == 4;
        if (editor_fixtures::pumpUntil(
                [&]
                { return !mouseAtGoesToThisThread(target) || (mouseTaken.count != takenBefore && taken()); },
                lastAttempt ? editor_fixtures::lastGuardMilliseconds : 2000) ||
            lastAttempt)
            return;
    }
}

void RealInput::pressButton()
{
    sendButton(MOUSEEVENTF_LEFTDOWN);
}

void RealInput::releaseButton()
{
    sendButton(MOUSEEVENTF_LEFTUP);
}

void RealInput::sendKey(const char* name, bool down)
{
    const auto vk = virtualKeyFor(name);
    if (vk == 0)
        return;
    INPUT input {};
    input.type = INPUT_KEYBOARD;
    input.ki.wVk = vk;
    input.ki.wScan = (WORD) MapVirtualKeyW(vk, MAPVK_VK_TO_VSC);
    input.ki.dwFlags = (down ? 0 : KEYEVENTF_KEYUP) | (isExtended(vk) ? KEYEVENTF_EXTENDEDKEY : 0);
    send(input);
    // Wait until the window's thread has taken the key from its queue (a character made from a key
    // is taken before the next key event).
    const auto takenBefore = keyTaken.count;
    editor_fixtures::pumpUntil(
        [&]
        {
            return !keysGoToThisThread() ||
                   (keyTaken.count != takenBefore && keyTaken.key == vk && keyTaken.down == down);
        });
}
#else
#include <cstdlib>
#include <dlfcn.h>

// Xlib and XTEST spelled without their headers: the framework loads libX11 at run time too, and
// the test program links neither.
struct RealInput::Functions
{
    using OpenDisplay = void* (*) (const char*);
    using CloseDisplay = int (*)(void*);
    using Flush = int (*)(void*);
    using Sync = int (*)(void*, int);
    using StringToKeysym = unsigned long (*)(const char*);
    using KeysymToKeycode = unsigned char (*)(void*, unsigned long);
    using QueryExtension = int (*)(void*, int*, int*, int*, int*);
    using FakeMotion = int (*)(void*, int, int, int, unsigned long);
    using FakeButton = int (*)(void*, unsigned int, int, unsigned long);
    using FakeKey = int (*)(void*, unsigned int, int, unsigned long);

    OpenDisplay openDisplay = nullptr;
    CloseDisplay closeDisplay = nullptr;
    Flush flush = nullptr;
    Sync sync = nullptr;
    StringToKeysym stringToKeysym = nullptr;
    KeysymToKeycode keysymToKeycode = nullptr;
    QueryExtension queryExtension = nullptr;
    FakeMotion fakeMotion = nullptr;
    FakeButton fakeButton = nullptr;
    FakeKey fakeKey = nullptr;

    bool complete() const
    {
        return openDisplay && closeDisplay && flush && sync && stringToKeysym && keysymToKeycode &&
               queryExtension && fakeMotion && fakeButton && fakeKey;
    }

    static const Functions* load()
    {
        static const Functions functions = []
        {
            Functions f;
            auto* x11 = dlopen("libX11.so.6", RTLD_LAZY | RTLD_GLOBAL);
            auto* xtst = dlopen("libXtst.so.6", RTLD_LAZY | RTLD_GLOBAL);
            if (x11 == nullptr || xtst == nullptr)
                return f;
            f.openDisplay = reinterpret_cast<OpenDisplay>(dlsym(x11, "XOpenDisplay"));
            f.closeDisplay = reinterpret_cast<CloseDisplay>(dlsym(x11, "XCloseDisplay"));
            f.flush = reinterpret_cast<Flush>(dlsym(x11, "XFlush"));
            f.sync = reinterpret_cast<Sync>(dlsym(x11, "XSync"));
            f.stringToKeysym = reinterpret_cast<StringToKeysym>(dlsym(x11, "XStringToKeysym"));
            f.keysymToKeycode = reinterpret_cast<KeysymToKeycode>(dlsym(x11, "XKeysymToKeycode"));
            f.queryExtension = reinterpret_cast<QueryExtension>(dlsym(xtst, "XTestQueryExtension"));
            f.fakeMotion = reinterpret_cast<FakeMotion>(dlsym(xtst, "XTestFakeMotionEvent"));
            f.fakeButton = reinterpret_cast<FakeButton>(dlsym(xtst, "XTestFakeButtonEvent"));
            f.fakeKey = reinterpret_cast<FakeKey>(dlsym(xtst, "XTestFakeKeyEvent"));
            return f;
        }();
        return functions.complete() ? &functions : nullptr;
    }
};

namespace
{
constexpr unsigned int leftButton = 1;
constexpr unsigned long now = 0; // X's CurrentTime
} // namespace

RealInput::RealInput() : x(Functions::load())
{
    if (x == nullptr || std::getenv("DISPLAY") == nullptr)
        return;
    display = x->openDisplay(nullptr);
    int event = 0, error = 0, major = 0, minor = 0;
    if (display != nullptr && x->queryExtension(display, &event, &error, &major, &minor) == 0)
    {
        x->closeDisplay(display);
        display = nullptr;
    }
}

RealInput::~RealInput()
{
    if (display != nullptr)
        x->closeDisplay(display);
}

void RealInput::flush()
{
    x->sync(display, 0);
}

void RealInput::moveTo(juce::Point<int> screen)
{
    x->fakeMotion(display, -1, screen.x, screen.y, now);
    flush();
}

void RealInput::pressButton()
{
    x->fakeButton(display, leftButton, 1, now);
    flush();
}

void RealInput::releaseButton()
{
    x->fakeButton(display, leftButton, 0, now);
    flush();
}

void RealInput::sendKey(const char* name, bool down)
{
    const auto code = x->keysymToKeycode(display, x->stringToKeysym(name));
    if (code != 0)
        x->fakeKey(display, code, down ? 1 : 0, now);
}
#endif

void RealInput::click(juce::Point<int> screen)
{
    moveTo(screen);
    pressButton();
    releaseButton();
}

void RealInput::stroke(const char* key, std::initializer_list<const char*> held)
{
    for (const auto* modifier : held)
        sendKey(modifier, true);
    sendKey(key, true);
    sendKey(key, false);
    for (auto it = std::rbegin(held); it != std::rend(held); ++it)
        sendKey(*it, false);
    flush();
}
