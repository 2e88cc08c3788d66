// A private X server (Xvfb on a display number it picks itself) and a connection to it that
// plays the user: it finds windows, grabs their pictures, types through the XTest extension
// (so keys and buttons travel through the server like real input) and closes windows the
// way a window manager does.
#pragma once

#include <X11/Xlib.h>

#include <chrono>
#include <string>
#include <vector>

#include "child_process.h"

// The client area of a window, 8-bit RGB.
struct Screenshot {
    int width = 0;
    int height = 0;
    std::vector<unsigned char> rgb;

    const unsigned char* At(int x, int y) const { return &rgb[(static_cast<size_t>(y) * width + x) * 3]; }
    bool WritePng(const std::string& path) const;
};

class XSession {
public:
    XSession() = default;
    XSession(const XSession&) = delete;
    XSession& operator=(const XSession&) = delete;
    ~XSession();

    // Starts Xvfb with one screen of width by height and connects to it. On failure says
    // why in error.
    bool Start(int width, int height, const std::string& logPath, std::string* error);

    // ":N", for DISPLAY.
    const std::string& DisplayName() const { return displayName; }

    // A mapped (viewable) top-level window whose title starts with titleStart, or 0.
    Window FindViewableWindow(const std::string& titleStart);

    // The window's title, or "".
    std::string Title(Window window);

    // The window's client area, or false (window gone, not viewable).
    bool Grab(Window window, Screenshot* shot);

    // Gives the window the keyboard focus, as a click on it would.
    void Focus(Window window);

    // Presses and releases the key that produces keysym.
    void Tap(unsigned long keysym);

    // Num Lock as the server's keyboard has it now.
    bool NumLockOn();

    // Moves the pointer to (x, y) of the window's client area.
    void MovePointer(Window window, int x, int y);

    // Presses or releases a pointer button (1 left, 2 middle, 3 right) where the pointer is.
    void Button(unsigned int button, bool press);

    // Moves the window to (x, y) of the screen and gives it the size, as a user dragging its
    // border or a window manager maximising it would.
    void MoveResize(Window window, int x, int y, int width, int height);

    // Maximises the window as a window manager does: marks it maximised (_NET_WM_STATE) and
    // gives it the whole screen.
    void Maximise(Window window);

    // Turns the wheel by notches: forward (away from the user) when positive.
    void Wheel(int notches);

    // Asks the window to close as a window manager's close button does: a WM_PROTOCOLS
    // client message carrying WM_DELETE_WINDOW.
    void SendDeleteWindow(Window window);

    // Drags a file onto the window and drops it there, as a file manager does: the XDND
    // protocol from a window of this connection, with the file's URI as text/uri-list.
    // False, with the reason in error, when the window takes no drop or does not finish it
    // within the timeout.
    bool DropFile(Window window, const std::string& path, std::chrono::milliseconds timeout, std::string* error);

private:
    ChildProcess server;
    std::string displayName;
    Display* display = nullptr;
};
