// Shared inside the Win32 stand-in: the window record, video start-up, the event pump and
// CP949 text. Nothing outside platform/win32 includes this file.
#pragma once

#include <string>

#include "platform/win32/event_translation.h"
#include "platform/win32/win32_core.h"

// An HWND points at one of these while the window lives. Fields are touched only on the
// thread that runs the windows; the registry of live windows is guarded for PostMessageA.
struct Win32Window {
    WNDPROC windowProc = nullptr;
    DWORD style = 0;
    DWORD exStyle = 0;
    bool visible = false;
    bool destroying = false;
    WindowInputState input;
    SDL_Window* sdlWindow = nullptr;  // null without a display
};

// Icons and cursors share one handle type, as on Windows; they live for the whole process.
struct HICON__ {
    SDL_Surface* picture = nullptr;  // icon picture; null: the window manager's default
    SDL_Cursor* cursor = nullptr;    // system cursor; null without a display
};

// True while hwnd names a live window. Safe from any thread.
bool Win32IsWindow(HWND hwnd);
// The live window whose SDL window has this id, or null.
Win32Window* Win32FindWindowBySdlId(uint32_t windowId);

// Drops every queued message for hwnd (a destroyed window receives nothing more).
void Win32DropMessagesFor(HWND hwnd);

// The SDL event type that PostMessageA pushes to wake a thread blocked in SDL_WaitEvent.
uint32_t Win32WakeEventType();

// The program's own icon: a 32x32 picture drawn in code.
SDL_Surface* Win32CreateAppIcon();
