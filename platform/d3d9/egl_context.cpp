// The headless OpenGL context: EGL on Mesa's surfaceless platform, current with no surface.
// Kept apart from the GL headers, whose Khronos types clash with EGL's.
#include <EGL/egl.h>
#include <EGL/eglext.h>

#include "platform/d3d9/gl_context.h"

namespace {

// The context behind a device with no window. It is made current with no draw or read surface, so
// Swap and SetSwapInterval do nothing and HasWindow reports false.
class EglSurfacelessContext final : public GlContext {
public:
    EglSurfacelessContext(EGLDisplay display_, EGLContext context_) : display(display_), context(context_) {}
    // If this context is current, it is unbound before it is deleted. Clearing the shared current
    // pointer stops a later context at the same address from taking MakeCurrent's early return.
    ~EglSurfacelessContext() override
    {
        if (current == this) {
            eglMakeCurrent(display, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
            current = nullptr;
        }
        eglDestroyContext(display, context);
    }
    bool MakeCurrent() override
    {
        // The early return trusts the static current pointer that every GlContext shares; it makes
        // no EGL query.
        if (current == this) {
            return true;
        }
        // Both surfaces are EGL_NO_SURFACE, which only a surfaceless-capable display accepts. On
        // failure current keeps its old value.
        if (!eglMakeCurrent(display, EGL_NO_SURFACE, EGL_NO_SURFACE, context)) {
            return false;
        }
        current = this;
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
    // Only a display that initialised successfully is stored, so a failed attempt is retried on
    // the next call. The display is never terminated.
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
    // The reported EGL version is not checked here; CreateGlContext checks the GL version through
    // epoxy after MakeCurrent.
    if (!eglInitialize(candidate, &major, &minor)) {
        *error = "EGL: eglInitialize failed";
        return EGL_NO_DISPLAY;
    }
    display = candidate;
    return display;
}

}  // namespace

std::unique_ptr<GlContext> CreateEglSurfacelessContext(std::string* error)
{
    EGLDisplay display = SurfacelessDisplay(error);
    if (display == EGL_NO_DISPLAY) {
        return nullptr;
    }
    // eglBindAPI applies to the calling thread and must come before eglCreateContext, or the
    // context would be of the API already bound on that thread.
    if (!eglBindAPI(EGL_OPENGL_API)) {
        *error = "EGL: desktop OpenGL is not available";
        return nullptr;
    }
    const EGLint attributes[] = {
        EGL_CONTEXT_MAJOR_VERSION,           3,       EGL_CONTEXT_MINOR_VERSION, 3, EGL_CONTEXT_OPENGL_PROFILE_MASK,
        EGL_CONTEXT_OPENGL_CORE_PROFILE_BIT, EGL_NONE};
    // EGL_NO_CONFIG_KHR needs no framebuffer config, because no surface is ever bound to this
    // context.
    EGLContext context = eglCreateContext(display, EGL_NO_CONFIG_KHR, EGL_NO_CONTEXT, attributes);
    if (context == EGL_NO_CONTEXT) {
        *error = "EGL: no OpenGL 3.3 core context";
        return nullptr;
    }
    return std::make_unique<EglSurfacelessContext>(display, context);
}
