// The OpenGL 3.3 core context behind a HAL device: on an SDL window when there is one,
// otherwise on EGL's surfaceless Mesa platform (no display, nothing shown).
#pragma once

#include <memory>
#include <string>

struct SDL_Window;

class GlContext {
public:
    virtual ~GlContext() = default;
    virtual bool MakeCurrent() = 0;
    // Shows the default framebuffer of the window; does nothing without a window.
    virtual void Swap() = 0;
    virtual bool HasWindow() const = 0;
    virtual void SetSwapInterval(int interval) = 0;

protected:
    // The context last made current by any GlContext; MakeCurrent skips the switch to it.
    static const GlContext* current;
};

// A context on the window, or a surfaceless one when window is null. Null on failure,
// with the reason in *error.
std::unique_ptr<GlContext> CreateGlContext(SDL_Window* window, std::string* error);

// The surfaceless EGL context alone (egl_context.cpp, apart from the GL headers).
std::unique_ptr<GlContext> CreateEglSurfacelessContext(std::string* error);
