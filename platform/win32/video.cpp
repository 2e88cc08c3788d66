// SDL video start-up: once, on first use, and only where a real display exists.
#include <cstdlib>
#include <cstring>
#include <mutex>

#include "platform/win32/win32_internal.h"

namespace {

std::once_flag videoStarted;
bool hasDisplay = false;
bool headless = false;

bool Set(const char* name)
{
    const char* value = std::getenv(name);
    return value && value[0] != '\0';
}

// Without DISPLAY or WAYLAND_DISPLAY SDL is not asked at all, so that it never falls back
// to a console or off-screen video driver: windows are then records only. SDL is not shut
// down at exit, because the Direct3D stand-in may still release a context on an SDL window
// during static destruction.
void StartVideo()
{
    if (headless || (!Set("DISPLAY") && !Set("WAYLAND_DISPLAY"))) return;
    // Ctrl+C ends the process as usual (SDL would turn it into SDL_QUIT, which is ignored);
    // a mouse button held down does not capture the mouse; and the click that activates a
    // window reaches it, as on Windows (SDL drops a click that comes with the focus).
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    SDL_SetHint(SDL_HINT_MOUSE_AUTO_CAPTURE, "0");
    SDL_SetHint(SDL_HINT_MOUSE_FOCUS_CLICKTHROUGH, "1");
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) return;
    const char* driver = SDL_GetCurrentVideoDriver();
    if (!driver || (std::strcmp(driver, "x11") != 0 && std::strcmp(driver, "wayland") != 0)) {
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        return;
    }
    hasDisplay = true;
}

}  // namespace

void Win32RenderHeadless() { headless = true; }

bool Win32HasDisplay()
{
    std::call_once(videoStarted, StartVideo);
    return hasDisplay;
}
