// OpenGL context creation: SDL for windows, EGL surfaceless for headless devices.
#include "platform/d3d9/gl_context.h"

#include <SDL.h>
#include <epoxy/egl.h>
#include <epoxy/gl.h>

namespace {

const GlContext* currentContext = nullptr;

class SdlGlContext final : public GlContext {
public:
    SdlGlContext(SDL_Window* window_, SDL_GLContext context_) : window(window_), context(context_) {}
    ~SdlGlContext() override
    {
        if (currentContext == this) {
            SDL_GL_MakeCurrent(window, nullptr);
            currentContext = nullptr;
        }
        SDL_GL_DeleteContext(context);
    }
    bool MakeCurrent() override
    {
        if (currentContext == this) {
            return true;
        }
        if (SDL_GL_MakeCurrent(window, context) != 0) {
            return false;
        }
        currentContext = this;
        return true;
    }
    void Swap() override { SDL_GL_SwapWindow(window); }
    bool HasWindow() const override { return true; }
    void SetSwapInterval(int interval) override { SDL_GL_SetSwapInterval(interval); }

private:
    SDL_Window* window;
    SDL_GLContext context;
};

class EglSurfacelessContext final : public GlContext {
public:
    EglSurfacelessContext(EGLDisplay display_, EGLContext context_) : display(display_), context(context_) {}
    ~EglSurfacelessContext() override
    {
        if (currentContext == this) {
            eglMakeCurrent(display, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
            currentContext = nullptr;
        }
        eglDestroyContext(display, context);
    }
    bool MakeCurrent() override
    {
        if (currentContext == this) {
            return true;
        }
        if (!eglMakeCurrent(display, EGL_NO_SURFACE, EGL_NO_SURFACE, context)) {
            return false;
        }
        currentContext = this;
        return true;
    }
    void Swap() override {}
    bool HasWindow() const override { return false; }
    void SetSwapInterval(int) override {}

private:
    EGLDisplay display;
    EGLContext context;
};

// The surfaceless display, initialised once per process and kept.
EGLDisplay SurfacelessDisplay(std::string* error)
{
    static EGLDisplay display = EGL_NO_DISPLAY;
    if (display != EGL_NO_DISPLAY) {
        return display;
    }
    EGLDisplay candidate = eglGetPlatformDisplay(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
    if (candidate == EGL_NO_DISPLAY) {
        *error = "EGL: no surfaceless Mesa display";
        return EGL_NO_DISPLAY;
    }
    EGLint major = 0;
    EGLint minor = 0;
    if (!eglInitialize(candidate, &major, &minor)) {
        *error = "EGL: eglInitialize failed";
        return EGL_NO_DISPLAY;
    }
    display = candidate;
    return display;
}

std::unique_ptr<GlContext> CreateEglContext(std::string* error)
{
    EGLDisplay display = SurfacelessDisplay(error);
    if (display == EGL_NO_DISPLAY) {
        return nullptr;
    }
    if (!eglBindAPI(EGL_OPENGL_API)) {
        *error = "EGL: desktop OpenGL is not available";
        return nullptr;
    }
    const EGLint attributes[] = {EGL_CONTEXT_MAJOR_VERSION, 3, EGL_CONTEXT_MINOR_VERSION, 3,
                                 EGL_CONTEXT_OPENGL_PROFILE_MASK, EGL_CONTEXT_OPENGL_CORE_PROFILE_BIT, EGL_NONE};
    EGLContext context = eglCreateContext(display, EGL_NO_CONFIG_KHR, EGL_NO_CONTEXT, attributes);
    if (context == EGL_NO_CONTEXT) {
        *error = "EGL: no OpenGL 3.3 core context";
        return nullptr;
    }
    return std::make_unique<EglSurfacelessContext>(display, context);
}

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

std::unique_ptr<GlContext> CreateGlContext(SDL_Window* window, std::string* error)
{
    std::unique_ptr<GlContext> context = window ? CreateSdlContext(window, error) : CreateEglContext(error);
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
