// The OpenGL 3.3 core context behind a HAL device: on an SDL window when there is one,
// otherwise on EGL's surfaceless Mesa platform (no display, nothing shown).
//
// CreateGlContext is where the Direct3D objects reach SDL and EGL: the SDL platform defines it
// (gl_context.cpp), the console platform defines it as "no HAL device" (see
// platform/CMakeLists.txt), so that a console program links neither.
#pragma once

#include <memory>
#include <string>

#include "platform/win32/win32.h"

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

// A context on the window's SDL window, or a surfaceless one when window is null or was made
// without a display. Null on failure, with the reason in *error.
std::unique_ptr<GlContext> CreateGlContext(HWND window, std::string* error);

// The surfaceless EGL context alone (egl_context.cpp, apart from the GL headers).
std::unique_ptr<GlContext> CreateEglSurfacelessContext(std::string* error);
