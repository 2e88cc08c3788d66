// OpenGL context creation: SDL for windows; the headless one is in egl_context.cpp.
#include "platform/d3d9/gl_context.h"

#include <SDL.h>
#include <epoxy/gl.h>

#include "platform/win32/win32_platform.h"

const GlContext* GlContext::current = nullptr;

namespace {

// The window is held by its SDL id, not its pointer: the window may be destroyed while the
// device lives on (the user closed it), and SDL then unbinds the context. The context is
// then bound without a drawable, so that releasing the device's objects still works, and
// Swap does nothing.
class SdlGlContext final : public GlContext {
public:
    SdlGlContext(SDL_Window* window, SDL_GLContext context_) : windowId(SDL_GetWindowID(window)), context(context_) {}
    ~SdlGlContext() override
    {
        if (current == this) {
            SDL_GL_MakeCurrent(nullptr, nullptr);
            current = nullptr;
        }
        SDL_GL_DeleteContext(context);
    }
    bool MakeCurrent() override
    {
        if (current == this && SDL_GL_GetCurrentContext() == context) {
            return true;
        }
        if (SDL_GL_MakeCurrent(SDL_GetWindowFromID(windowId), context) != 0) {
            return false;
        }
        current = this;
        return true;
    }
    void Swap() override
    {
        if (SDL_Window* window = SDL_GetWindowFromID(windowId)) {
            SDL_GL_SwapWindow(window);
        }
    }
    bool HasWindow() const override { return true; }
    void SetSwapInterval(int interval) override { SDL_GL_SetSwapInterval(interval); }

private:
    Uint32 windowId;
    SDL_GLContext context;
};

std::unique_ptr<GlContext> CreateSdlContext(SDL_Window* window, std::string* error)
{
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
    SDL_GLContext context = SDL_GL_CreateContext(window);
    if (context == nullptr) {
        *error = std::string("SDL: ") + SDL_GetError();
        return nullptr;
    }
    return std::make_unique<SdlGlContext>(window, context);
}

}  // namespace

std::unique_ptr<GlContext> CreateGlContext(HWND hwnd, std::string* error)
{
    SDL_Window* window = hwnd ? Win32SdlWindow(hwnd) : nullptr;
    std::unique_ptr<GlContext> context = window ? CreateSdlContext(window, error) : CreateEglSurfacelessContext(error);
    if (context && !context->MakeCurrent()) {
        *error = "the new OpenGL context cannot be made current";
        return nullptr;
    }
    if (context && epoxy_gl_version() < 33) {
        *error = "OpenGL 3.3 is not available";
        return nullptr;
    }
    return context;
}
