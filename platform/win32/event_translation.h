// SDL events to Windows messages: a pure function from one SDL event and the state of the
// window it belongs to, to the messages a Windows window would receive for it.
#pragma once

#include <SDL.h>

#include <vector>

#include "platform/win32/win32.h"

// What the translation needs to know about a window, and updates as events arrive.
struct WindowInputState {
    HWND hwnd = nullptr;
    int clientWidth = 0;  // last client size reported (kept while minimised)
    int clientHeight = 0;
    bool active = false;
    bool minimized = false;
    bool maximized = false;
    uint32_t heldButtons = 0;  // SDL_BUTTON() mask of the mouse buttons held down
    bool captured = false;     // SetCapture: mouse messages outside the client area too
    // Drawable pixels per window unit (above 1 on a high-density screen): client sizes and
    // mouse positions are given in pixels, the resolution the picture is drawn at.
    float pixelScale = 1.0f;
    bool acceptsFiles = false;  // WS_EX_ACCEPTFILES: dropped files arrive as WM_DROPFILES
};

// What the event itself does not carry: read from SDL when the event is taken.
struct EventContext {
    uint16_t keyMods = 0;       // SDL_Keymod state, for the MK_SHIFT and MK_CONTROL flags
    bool clickPending = false;  // a mouse button is down or waiting: focus came from a click
    int mouseX = 0;             // the pointer in client coordinates, for the wheel
    int mouseY = 0;
};

// Appends to *messages the messages for event (none for events a window does not see) and
// updates *window. The messages' time is left for the caller; a dropped file's name stays
// the caller's to free. Mouse events outside the client area are dropped unless the window
// has captured the mouse (SetCapture); without capture a release outside it is lost, as on
// Windows. A wheel notch is WHEEL_DELTA, forward positive.
void TranslateSdlEvent(const SDL_Event& event, const EventContext& context, WindowInputState* window,
                       std::vector<MSG>* messages);

// A drop handle holding one file path, for WM_DROPFILES; DragFinish frees it.
HDROP Win32CreateDrop(const char* file);

// The virtual-key code of a key, or 0 for keys without one.
int VirtualKeyFromSdl(const SDL_Keysym& keysym);
