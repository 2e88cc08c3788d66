// Window classes and windows. A window is a record that carries its procedure and the state
// the messages report, with an SDL window behind it where a display exists. Like Windows,
// the calls that create, size, show and destroy a window call its procedure directly with
// the messages they cause, before they return.
#include <strings.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "platform/win32/win32_internal.h"

namespace {

struct WindowClass {
    std::string name;
    WNDPROC windowProc;
    HICON icon;
    HCURSOR cursor;
    ATOM atom;
};

// Classes are registered and looked up only by the thread that runs the windows.
std::vector<WindowClass> windowClasses;
ATOM nextAtom = 0xC000;  // Windows numbers registered classes from 0xC000

// Live windows.
std::vector<std::unique_ptr<Win32Window>> liveWindows;

// Client size of a window created with CW_USEDEFAULT as its width or height.
const int defaultWidth = 640;
const int defaultHeight = 480;

const WindowClass* FindClass(LPCSTR name)
{
    if (!name) return nullptr;
    for (const WindowClass& windowClass : windowClasses)
        if (strcasecmp(windowClass.name.c_str(), name) == 0) return &windowClass;
    return nullptr;
}

LRESULT Send(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    return hwnd->windowProc(hwnd, message, wParam, lParam);
}

// WM_SIZE with the client size that goes with kind: 0 by 0 when minimised.
void SendSize(HWND hwnd, WPARAM kind)
{
    bool minimized = kind == SIZE_MINIMIZED;
    Send(hwnd, WM_SIZE, kind,
         MAKELPARAM(minimized ? 0 : hwnd->input.clientWidth, minimized ? 0 : hwnd->input.clientHeight));
}

void SendActivate(HWND hwnd, WORD kind)
{
    hwnd->input.active = kind != WA_INACTIVE;
    Send(hwnd, WM_ACTIVATE, MAKEWPARAM(kind, hwnd->input.minimized), 0);
}

// Shows a hidden window: WM_SHOWWINDOW first, then the SDL window. False when the
// procedure destroyed the window meanwhile.
bool MakeVisible(HWND hwnd)
{
    if (hwnd->visible) return true;
    Send(hwnd, WM_SHOWWINDOW, TRUE, 0);
    if (!Win32IsWindow(hwnd)) return false;
    hwnd->visible = true;
    if (hwnd->sdlWindow) SDL_ShowWindow(hwnd->sdlWindow);
    return true;
}

// The window that has the mouse captured, or null.
HWND captureWindow = nullptr;

// Frees the record and its SDL window; the procedure is not called.
void FreeWindow(HWND hwnd)
{
    if (hwnd == captureWindow) ReleaseCapture();
    if (hwnd->sdlWindow) SDL_DestroyWindow(hwnd->sdlWindow);
    Win32DropMessagesFor(hwnd);
    std::erase_if(liveWindows, [hwnd](const std::unique_ptr<Win32Window>& window) { return window.get() == hwnd; });
}

int ClampSize(int size, int defaultSize) { return size == CW_USEDEFAULT ? defaultSize : std::max(size, 0); }

// A client size in drawable pixels as SDL window units, at least 1.
int ToWindowUnits(HWND hwnd, int pixels)
{
    return std::max(static_cast<int>(static_cast<float>(pixels) / hwnd->input.pixelScale + 0.5f), 1);
}

}  // namespace

float Win32PixelScale(SDL_Window* window)
{
    if (!window) return 1.0f;
    int width = 0, height = 0, pixelWidth = 0, pixelHeight = 0;
    SDL_GetWindowSize(window, &width, &height);
    SDL_GL_GetDrawableSize(window, &pixelWidth, &pixelHeight);
    return width > 0 && pixelWidth > width ? static_cast<float>(pixelWidth) / static_cast<float>(width) : 1.0f;
}

bool Win32IsWindow(HWND hwnd)
{
    if (!hwnd) return false;
    for (const std::unique_ptr<Win32Window>& window : liveWindows)
        if (window.get() == hwnd) return true;
    return false;
}

Win32Window* Win32FindWindowBySdlId(uint32_t windowId)
{
    for (const std::unique_ptr<Win32Window>& window : liveWindows)
        if (window->sdlWindow && SDL_GetWindowID(window->sdlWindow) == windowId) return window.get();
    return nullptr;
}

SDL_Window* Win32SdlWindow(HWND hwnd) { return Win32IsWindow(hwnd) ? hwnd->sdlWindow : nullptr; }

ATOM RegisterClassA(const WNDCLASSA* windowClass)
{
    if (!windowClass || !windowClass->lpfnWndProc || !windowClass->lpszClassName ||
        windowClass->lpszClassName[0] == '\0')
        return 0;
    if (FindClass(windowClass->lpszClassName)) return 0;  // already registered
    windowClasses.push_back(
        {windowClass->lpszClassName, windowClass->lpfnWndProc, windowClass->hIcon, windowClass->hCursor, nextAtom++});
    return windowClasses.back().atom;
}

// The given width and height are the client size: the window manager draws the frame
// outside it. The procedure receives WM_NCCREATE, WM_CREATE and WM_SIZE before this
// returns; FALSE from WM_NCCREATE or -1 from WM_CREATE cancels the window.
HWND CreateWindowExA(DWORD exStyle, LPCSTR className, LPCSTR windowName, DWORD style, int x, int y, int width,
                     int height, HWND parent, HMENU menu, HINSTANCE instance, LPVOID param)
{
    const WindowClass* windowClass = FindClass(className);
    if (!windowClass) return nullptr;

    auto window = std::make_unique<Win32Window>();
    window->windowProc = windowClass->windowProc;
    window->style = style & ~(DWORD)WS_VISIBLE;
    window->exStyle = exStyle;
    window->input.hwnd = window.get();
    window->input.clientWidth = ClampSize(width, defaultWidth);
    window->input.clientHeight = ClampSize(height, defaultHeight);

    if (Win32HasDisplay()) {
        std::string title = Win32TextToUtf8(windowName);
        // A window without a sizing border is not resizable; SDL gives no separate control
        // over the minimise and maximise boxes, which the window manager decides.
        // High-density screens draw at the drawable's resolution: sizes are given in pixels.
        Uint32 flags = SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN | SDL_WINDOW_ALLOW_HIGHDPI;
        if (style & WS_THICKFRAME) flags |= SDL_WINDOW_RESIZABLE;
        window->sdlWindow =
            SDL_CreateWindow(title.c_str(), x == CW_USEDEFAULT ? SDL_WINDOWPOS_UNDEFINED : x,
                             y == CW_USEDEFAULT ? SDL_WINDOWPOS_UNDEFINED : y, std::max(window->input.clientWidth, 1),
                             std::max(window->input.clientHeight, 1), flags);
        if (!window->sdlWindow) return nullptr;
        window->input.pixelScale = Win32PixelScale(window->sdlWindow);
        if (window->input.pixelScale != 1.0f)
            SDL_SetWindowSize(window->sdlWindow, ToWindowUnits(window.get(), window->input.clientWidth),
                              ToWindowUnits(window.get(), window->input.clientHeight));
        if (windowClass->icon && windowClass->icon->picture)
            SDL_SetWindowIcon(window->sdlWindow, windowClass->icon->picture);
        if (windowClass->cursor && windowClass->cursor->cursor) SDL_SetCursor(windowClass->cursor->cursor);
    }

    HWND hwnd = window.get();
    liveWindows.push_back(std::move(window));

    CREATESTRUCTA create = {
        param,       instance,   menu,      parent, hwnd->input.clientHeight, hwnd->input.clientWidth, y, x,
        (LONG)style, windowName, className, exStyle};
    if (!Send(hwnd, WM_NCCREATE, 0, (LPARAM)&create)) {
        if (Win32IsWindow(hwnd)) {
            Send(hwnd, WM_NCDESTROY, 0, 0);
            FreeWindow(hwnd);
        }
        return nullptr;
    }
    if (!Win32IsWindow(hwnd)) return nullptr;
    if (Send(hwnd, WM_CREATE, 0, (LPARAM)&create) == -1) {
        DestroyWindow(hwnd);
        return nullptr;
    }
    if (!Win32IsWindow(hwnd)) return nullptr;
    SendSize(hwnd, SIZE_RESTORED);
    if (Win32IsWindow(hwnd) && (style & WS_VISIBLE)) ShowWindow(hwnd, SW_SHOW);
    return Win32IsWindow(hwnd) ? hwnd : nullptr;
}

// WM_DESTROY, then WM_NCDESTROY; queued messages for the window are dropped.
BOOL DestroyWindow(HWND hwnd)
{
    if (!Win32IsWindow(hwnd) || hwnd->destroying) return FALSE;
    hwnd->destroying = true;
    Send(hwnd, WM_DESTROY, 0, 0);
    Send(hwnd, WM_NCDESTROY, 0, 0);
    FreeWindow(hwnd);
    return TRUE;
}

// Shows the window in the state it has, whatever the command, and returns whether it was
// visible before. The procedure receives, as on Windows, WM_SHOWWINDOW and WM_ACTIVATE when the
// window becomes visible and active, and WM_SIZE on the first show. Hiding, minimising and
// maximising are left to the user and the window manager.
BOOL ShowWindow(HWND hwnd, int)
{
    if (!Win32IsWindow(hwnd)) return FALSE;
    BOOL wasVisible = hwnd->visible ? TRUE : FALSE;
    if (!MakeVisible(hwnd)) return wasVisible;
    WindowInputState& input = hwnd->input;
    if (!input.active) {
        SendActivate(hwnd, WA_ACTIVE);
        if (!Win32IsWindow(hwnd)) return wasVisible;
    }
    if (!wasVisible)
        SendSize(hwnd, input.minimized ? SIZE_MINIMIZED : input.maximized ? SIZE_MAXIMIZED : SIZE_RESTORED);
    return wasVisible;
}

// A new size is the client size (see CreateWindowExA); a change sends WM_SIZE before this
// returns. The z-order is not kept.
BOOL SetWindowPos(HWND hwnd, HWND, int x, int y, int cx, int cy, UINT flags)
{
    if (!Win32IsWindow(hwnd)) return FALSE;
    if (!(flags & SWP_NOMOVE) && hwnd->sdlWindow) SDL_SetWindowPosition(hwnd->sdlWindow, x, y);
    if (!(flags & SWP_NOSIZE)) {
        WindowInputState& input = hwnd->input;
        int width = std::max(cx, 0);
        int height = std::max(cy, 0);
        if (width != input.clientWidth || height != input.clientHeight) {
            input.clientWidth = width;
            input.clientHeight = height;
            if (hwnd->sdlWindow)
                SDL_SetWindowSize(hwnd->sdlWindow, ToWindowUnits(hwnd, width), ToWindowUnits(hwnd, height));
            // A minimised window keeps the size for when it is restored.
            if (!input.minimized) SendSize(hwnd, input.maximized ? SIZE_MAXIMIZED : SIZE_RESTORED);
            if (!Win32IsWindow(hwnd)) return TRUE;
        }
    }
    if (flags & SWP_SHOWWINDOW) {
        if (!MakeVisible(hwnd)) return TRUE;
        if (!(flags & SWP_NOACTIVATE) && !hwnd->input.active) SendActivate(hwnd, WA_ACTIVE);
    }
    return TRUE;
}

// The window manager draws the frame outside the client area, so the window size is the
// client size.
BOOL AdjustWindowRectEx(LPRECT rect, DWORD, BOOL, DWORD) { return rect ? TRUE : FALSE; }

LONG GetWindowLongA(HWND hwnd, int index)
{
    if (!Win32IsWindow(hwnd)) return 0;
    if (index == GWL_STYLE) return (LONG)(hwnd->style | (hwnd->visible ? WS_VISIBLE : 0));
    if (index == GWL_EXSTYLE) return (LONG)hwnd->exStyle;
    return 0;
}

// Windows here never have a menu.
HMENU GetMenu(HWND) { return nullptr; }

BOOL GetClientRect(HWND hwnd, LPRECT rect)
{
    if (!Win32IsWindow(hwnd) || !rect) return FALSE;
    bool minimized = hwnd->input.minimized;
    *rect = {0, 0, minimized ? 0 : hwnd->input.clientWidth, minimized ? 0 : hwnd->input.clientHeight};
    return TRUE;
}

LRESULT SendMessageA(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (!Win32IsWindow(hwnd)) return 0;
    return Send(hwnd, message, wParam, lParam);
}

// WM_CLOSE destroys the window; WM_NCCREATE lets creation go on; everything else is 0.
LRESULT DefWindowProcA(HWND hwnd, UINT message, WPARAM, LPARAM)
{
    switch (message) {
    case WM_NCCREATE: return TRUE;
    case WM_CLOSE: DestroyWindow(hwnd); return 0;
    default: return 0;
    }
}

// The title is CP949 text, shown in UTF-8; a window without a display keeps no title.
BOOL SetWindowTextA(HWND hwnd, LPCSTR text)
{
    if (!Win32IsWindow(hwnd)) return FALSE;
    if (hwnd->sdlWindow) SDL_SetWindowTitle(hwnd->sdlWindow, Win32TextToUtf8(text ? text : "").c_str());
    return TRUE;
}

BOOL SetWindowTextW(HWND hwnd, LPCWSTR text)
{
    if (!Win32IsWindow(hwnd)) return FALSE;
    if (hwnd->sdlWindow) SDL_SetWindowTitle(hwnd->sdlWindow, Win32WideTextToUtf8(text).c_str());
    return TRUE;
}

// While a window has the mouse captured, its mouse messages go on outside its client area
// (coordinates relative to the client area, negative left of and above it), so that a drag
// sees the release of its button wherever it happens. No WM_CAPTURECHANGED is sent.
HWND SetCapture(HWND hwnd)
{
    HWND previous = captureWindow;
    if (!Win32IsWindow(hwnd)) return previous;
    if (previous && previous != hwnd) previous->input.captured = false;
    captureWindow = hwnd;
    hwnd->input.captured = true;
    if (hwnd->sdlWindow) SDL_CaptureMouse(SDL_TRUE);
    return previous;
}

BOOL ReleaseCapture()
{
    if (!captureWindow) return TRUE;
    captureWindow->input.captured = false;
    if (captureWindow->sdlWindow) SDL_CaptureMouse(SDL_FALSE);
    captureWindow = nullptr;
    return TRUE;
}

HWND GetCapture() { return captureWindow; }
