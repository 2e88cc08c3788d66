// Shared inside the Win32 stand-in: the window record, video start-up, the event pump and
// CP949 text. Nothing outside platform/win32 includes this file.
#pragma once

#include <string>

#include "platform/win32/event_translation.h"
#include "platform/win32/win32_core.h"

// An HWND points at one of these while the window lives.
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

// True while hwnd names a live window.
bool Win32IsWindow(HWND hwnd);
// The live window whose SDL window has this id, or null.
Win32Window* Win32FindWindowBySdlId(uint32_t windowId);

// Drawable pixels per window unit of an SDL window (1 where the screen has no higher density).
float Win32PixelScale(SDL_Window* window);

// Drops every queued message for hwnd (a destroyed window receives nothing more).
void Win32DropMessagesFor(HWND hwnd);

// The program's own icon: a 32x32 picture drawn in code.
SDL_Surface* Win32CreateAppIcon();
