// The message queue of the one thread that runs the windows: posted messages, the quit flag,
// and the SDL events translated into window messages each time the queue is looked at.
#include <deque>

#include "platform/win32/win32_internal.h"

namespace {

std::deque<MSG> queue;
// PostQuitMessage sets a flag rather than queueing: WM_QUIT comes out only once the queue
// holds nothing else, whatever the filter, as on Windows.
bool quitPending = false;
int quitCode = 0;
// Posts so far, and how many of them the last look at the queue had seen: waiting ends
// with a post made after that look, so a filtered GetMessageA does not spin on messages
// it leaves in the queue.
uint64_t postCount = 0;
uint64_t seenCount = 0;
// Button presses queued and not yet taken. SDL events wait untranslated behind one, as
// Windows assigns mouse input to a window only when it is taken: the press's handler may
// capture the mouse (SetCapture), and the moves and the release that follow it must see that.
int pendingButtonDowns = 0;

bool IsButtonDown(UINT message)
{
    return message == WM_LBUTTONDOWN || message == WM_RBUTTONDOWN || message == WM_MBUTTONDOWN;
}

// Key states as the key messages taken so far left them (GetKeyState): 0x80 down, 0x01
// toggled. Only the thread that takes messages reads and writes them.
uint8_t keyStates[256] = {};

void TrackKeyState(const MSG& msg)
{
    uint8_t& state = keyStates[msg.wParam & 0xFF];
    if (msg.message == WM_KEYDOWN || msg.message == WM_SYSKEYDOWN) {
        if ((state & 0x80) == 0) state ^= 0x01;
        state |= 0x80;
    } else if (msg.message == WM_KEYUP || msg.message == WM_SYSKEYUP) {
        state &= static_cast<uint8_t>(~0x80);
    }
}

bool Matches(const MSG& msg, HWND hwnd, UINT filterMin, UINT filterMax)
{
    if (hwnd && msg.hwnd != hwnd) return false;
    if (filterMin == 0 && filterMax == 0) return true;
    return msg.message >= filterMin && msg.message <= filterMax;
}

void Enqueue(const MSG& msg)
{
    queue.push_back(msg);
    ++postCount;
    if (IsButtonDown(msg.message)) ++pendingButtonDowns;
}
// Translates one SDL event for the window it belongs to and queues the result.
void QueueSdlEvent(const SDL_Event& event)
{
    uint32_t windowId = 0;
    switch (event.type) {
    case SDL_KEYDOWN:
    case SDL_KEYUP: windowId = event.key.windowID; break;
    case SDL_MOUSEMOTION: windowId = event.motion.windowID; break;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP: windowId = event.button.windowID; break;
    case SDL_MOUSEWHEEL: windowId = event.wheel.windowID; break;
    case SDL_WINDOWEVENT: windowId = event.window.windowID; break;
    case SDL_DROPFILE: windowId = event.drop.windowID; break;
    default: return;
    }
    Win32Window* window = Win32FindWindowBySdlId(windowId);
    // Mouse events that SDL gives to no window (the pointer has left every window) go to the
    // window that has the mouse captured, as on Windows.
    const bool mouseEvent =
        event.type == SDL_MOUSEMOTION || event.type == SDL_MOUSEBUTTONDOWN || event.type == SDL_MOUSEBUTTONUP;
    if (!window && windowId == 0 && mouseEvent) window = GetCapture();
    if (!window) {
        if (event.type == SDL_DROPFILE) SDL_free(event.drop.file);
        return;
    }

    EventContext context;
    context.keyMods = (uint16_t)SDL_GetModState();
    if (event.type == SDL_MOUSEWHEEL) SDL_GetMouseState(&context.mouseX, &context.mouseY);
    if (event.type == SDL_WINDOWEVENT && event.window.event == SDL_WINDOWEVENT_FOCUS_GAINED) {
        // A click that activates a window is usually still held, or its press still queued.
        SDL_Event press;
        context.clickPending = SDL_GetGlobalMouseState(nullptr, nullptr) != 0 ||
                               SDL_PeepEvents(&press, 1, SDL_PEEKEVENT, SDL_MOUSEBUTTONDOWN, SDL_MOUSEBUTTONDOWN) > 0;
    }
    // The window's extended style says whether it takes dropped files (DragAcceptFiles or
    // WS_EX_ACCEPTFILES at creation).
    window->input.acceptsFiles = (window->exStyle & WS_EX_ACCEPTFILES) != 0;
    window->input.pixelScale = Win32PixelScale(window->sdlWindow);
    std::vector<MSG> messages;
    TranslateSdlEvent(event, context, &window->input, &messages);
    if (event.type == SDL_DROPFILE) SDL_free(event.drop.file);
    for (MSG& msg : messages) {
        msg.time = timeGetTime();
        Enqueue(msg);
    }
}

void PumpSdlEvents()
{
    if (!Win32HasDisplay()) return;
    SDL_Event event;
    while (pendingButtonDowns == 0 && SDL_PollEvent(&event))
        QueueSdlEvent(event);
}

// Blocks until something is posted after the last look at the queue, and returns true. With
// a display it waits for SDL events (input, window changes). Without one nothing can arrive
// while the only thread waits, so it returns false at once unless a post is already there.
bool WaitForMessage()
{
    if (Win32HasDisplay()) {
        for (;;) {
            PumpSdlEvents();
            if (postCount != seenCount) return true;
            SDL_Event event;
            if (SDL_WaitEvent(&event) != 1) return false;
            QueueSdlEvent(event);
        }
    }
    return postCount != seenCount;
}

}  // namespace

void Win32DropMessagesFor(HWND hwnd)
{
    std::erase_if(queue, [hwnd](const MSG& msg) {
        if (msg.hwnd != hwnd) return false;
        if (IsButtonDown(msg.message)) --pendingButtonDowns;
        return true;
    });
}

BOOL PeekMessageA(LPMSG msg, HWND hwnd, UINT filterMin, UINT filterMax, UINT removeMessage)
{
    if (!msg || (hwnd && !Win32IsWindow(hwnd))) return FALSE;
    PumpSdlEvents();
    seenCount = postCount;
    for (auto it = queue.begin(); it != queue.end(); ++it) {
        if (!Matches(*it, hwnd, filterMin, filterMax)) continue;
        *msg = *it;
        if (removeMessage & PM_REMOVE) {
            if (IsButtonDown(msg->message)) --pendingButtonDowns;
            queue.erase(it);
            TrackKeyState(*msg);
        }
        return TRUE;
    }
    if (!quitPending) return FALSE;
    *msg = {};
    msg->message = WM_QUIT;
    msg->wParam = (WPARAM)quitCode;
    msg->time = timeGetTime();
    if (removeMessage & PM_REMOVE) quitPending = false;
    return TRUE;
}

// 0 for WM_QUIT, -1 for a bad argument or a wait that nothing can end (no display), nonzero
// for any other message.
BOOL GetMessageA(LPMSG msg, HWND hwnd, UINT filterMin, UINT filterMax)
{
    for (;;) {
        if (!msg || (hwnd && !Win32IsWindow(hwnd))) return -1;
        if (PeekMessageA(msg, hwnd, filterMin, filterMax, PM_REMOVE)) return msg->message != WM_QUIT;
        if (!WaitForMessage()) return -1;
    }
}

// Characters are not generated: no WM_CHAR is ever posted.
BOOL TranslateMessage(const MSG*) { return FALSE; }

// Messages without a window, or for a window already destroyed, go nowhere.
LRESULT DispatchMessageA(const MSG* msg)
{
    if (!msg || !Win32IsWindow(msg->hwnd)) return 0;
    return msg->hwnd->windowProc(msg->hwnd, msg->message, msg->wParam, msg->lParam);
}

SHORT GetKeyState(int virtualKey)
{
    const uint8_t state = keyStates[virtualKey & 0xFF];
    return static_cast<SHORT>(((state & 0x80) != 0 ? 0x8000 : 0) | (state & 0x01));
}

BOOL WaitMessage() { return WaitForMessage() ? TRUE : FALSE; }

void PostQuitMessage(int exitCode)
{
    quitPending = true;
    quitCode = exitCode;
    ++postCount;
}

// A null window posts a message for the thread itself (it is taken but dispatched nowhere).
BOOL PostMessageA(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (hwnd && !Win32IsWindow(hwnd)) return FALSE;
    MSG msg = {};
    msg.hwnd = hwnd;
    msg.message = message;
    msg.wParam = wParam;
    msg.lParam = lParam;
    msg.time = timeGetTime();
    Enqueue(msg);
    return TRUE;
}
