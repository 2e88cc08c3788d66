// IDirect3DDevice9 on OpenGL: states, targets, scenes, draws and draw merging.
#include "platform/d3d9/d3d9_device.h"

#include <algorithm>
#include <cstdio>
#include <string>

#include "platform/d3d9/d3d9_buffer.h"
#include "platform/d3d9/d3d9_decode.h"
#include "platform/d3d9/d3d9_program.h"
#include "platform/d3d9/d3d9_surface.h"
#include "platform/d3d9/d3d9_texture.h"
#include "platform/d3d9/d3d9_vertex_declaration.h"

namespace {

// An attachment that matches nothing, so that the next ApplyTargets attaches again.
constexpr GlAttachment kUnknownAttachment = {0xFFFFFFFFu, 0, 0};

// Only list modes may merge: appending one strip's vertices to another's would draw extra
// primitives joining the two.
bool IsListMode(GLenum mode) { return mode == GL_TRIANGLES || mode == GL_LINES || mode == GL_POINTS; }

}  // namespace

// The caller gets its own reference and must Release it.
HRESULT HandOutDevice(Device* device, IDirect3DDevice9** ppDevice)
{
    if (ppDevice == nullptr) {
        return D3DERR_INVALIDCALL;
    }
    device->AddRef();
    *ppDevice = device;
    return D3D_OK;
}

// ---- Creation and destruction ---------------------------------------------------------

HRESULT Device::Create(D3DDEVTYPE type, HWND window, D3DPRESENT_PARAMETERS* parameters, Device** device)
{
    *device = nullptr;
    Device* created = new Device;
    HRESULT result = created->Initialize(type, window, parameters);
    if (FAILED(result)) {
        // On a failed Initialize the only reference is released and *device stays null.
        created->Release();
        return result;
    }
    *device = created;
    return D3D_OK;
}

HRESULT Device::Initialize(D3DDEVTYPE type, HWND window, D3DPRESENT_PARAMETERS* parameters)
{
    UINT width = 0;
    UINT height = 0;
    BackBufferSize(window, *parameters, &width, &height);
    D3DFORMAT format = parameters->BackBufferFormat;
    // An unknown format means X8R8G8B8; only X8R8G8B8 and A8R8G8B8 are accepted.
    if (format == D3DFMT_UNKNOWN) {
        format = D3DFMT_X8R8G8B8;
    }
    if (format != D3DFMT_X8R8G8B8 && format != D3DFMT_A8R8G8B8) {
        return D3DERR_INVALIDCALL;
    }
    const D3DFORMAT depthFormat = parameters->AutoDepthStencilFormat;
    const bool autoDepth = parameters->EnableAutoDepthStencil != FALSE;
    // The depth format is checked only when auto depth is on; otherwise AutoDepthStencilFormat is
    // ignored.
    if (autoDepth && depthFormat != D3DFMT_D16 && depthFormat != D3DFMT_D24S8 && depthFormat != D3DFMT_D24X8) {
        return D3DERR_INVALIDCALL;
    }
    if (width > kMaxTextureSize || height > kMaxTextureSize) {
        return D3DERR_INVALIDCALL;
    }
    // The resolved size, format and a back buffer count of at least 1 are written back into the
    // caller's parameters.
    parameters->BackBufferWidth = width;
    parameters->BackBufferHeight = height;
    parameters->BackBufferFormat = format;
    parameters->BackBufferCount = std::max(parameters->BackBufferCount, 1u);
    presentParameters = *parameters;
    presentParameters.hDeviceWindow = window;

    // Only a HAL device creates a GL context; other device types skip all GL setup here.
    if (type == D3DDEVTYPE_HAL) {
        HRESULT result = InitializeGl(window, *parameters);
        if (FAILED(result)) {
            return result;
        }
    }
    HRESULT result = Surface::CreateRenderbuffer(this, true, width, height, format, D3DUSAGE_RENDERTARGET, &backBuffer);
    if (FAILED(result)) {
        return result;
    }
    // Without auto depth, autoDepthStencil stays null, and so does the initial depthStencil.
    if (autoDepth) {
        result = Surface::CreateRenderbuffer(this, true, width, height, depthFormat, D3DUSAGE_DEPTHSTENCIL,
                                             &autoDepthStencil);
        if (FAILED(result)) {
            return result;
        }
    }
    // The back buffer is attached to backBufferFramebuffer as its read source, which Present and
    // ReadBackBuffer read from; an incomplete framebuffer fails creation.
    if (HasGl()) {
        cache.BindReadFramebuffer(backBufferFramebuffer);
        glFramebufferRenderbuffer(GL_READ_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER,
                                  backBuffer->Attachment().name);
        if (glCheckFramebufferStatus(GL_READ_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE) {
            return D3DERR_NOTAVAILABLE;
        }
    }
    // Bindings start on the implicit surfaces, with a viewport covering the whole back buffer.
    renderTarget = backBuffer;
    depthStencil = autoDepthStencil;
    viewport = D3DVIEWPORT9{0, 0, width, height, 0.0f, 1.0f};
    SetDefaultStates(autoDepth);
    return D3D_OK;
}

// Zero sides come from the window's client area and each result is at least 1: width 0 and height
// 600 with an 800x480 client give 800x600; with no window, or if GetClientRect fails, a zero side
// becomes 1.
void Device::BackBufferSize(HWND window, const D3DPRESENT_PARAMETERS& parameters, UINT* width, UINT* height)
{
    *width = parameters.BackBufferWidth;
    *height = parameters.BackBufferHeight;
    if (*width == 0 || *height == 0) {
        RECT client = {};
        if (window != nullptr && GetClientRect(window, &client)) {
            if (*width == 0) {
                *width = static_cast<UINT>(std::max<LONG>(client.right - client.left, 0));
            }
            if (*height == 0) {
                *height = static_cast<UINT>(std::max<LONG>(client.bottom - client.top, 0));
            }
        }
        *width = std::max(*width, 1u);
        *height = std::max(*height, 1u);
    }
}

HRESULT Device::InitializeGl(HWND window, const D3DPRESENT_PARAMETERS& parameters)
{
    std::string error;
    context = CreateGlContext(window, &error);
    // The reason is printed to stderr and creation fails with D3DERR_NOTAVAILABLE.
    if (!context) {
        std::fprintf(stderr, "d3d9: CreateDevice: %s\n", error.c_str());
        return D3DERR_NOTAVAILABLE;
    }
    // epoxy_gl_version reports the version times ten, so 45 means GL 4.5, where clip control is
    // core.
    if (epoxy_gl_version() < 45 && !epoxy_has_gl_extension("GL_ARB_clip_control")) {
        std::fprintf(stderr, "d3d9: CreateDevice: GL has no clip control (depth 0..1, upper-left origin)\n");
        context.reset();
        return D3DERR_NOTAVAILABLE;
    }
    // Direct3D conventions: depth 0..1, row 0 at the top of every target, clockwise fronts.
    glClipControl(GL_UPPER_LEFT, GL_ZERO_TO_ONE);
    glFrontFace(GL_CW);
    // Alignment 1 means pixel rows of any width are read and written tightly packed, with no
    // padding to four bytes.
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    hasS3tc = epoxy_has_gl_extension("GL_EXT_texture_compression_s3tc");
    // One vertex array holds all attribute and element bindings; there is one sampler object per
    // stage.
    glGenVertexArrays(1, &vertexArray);
    cache.BindVertexArray(vertexArray);
    glGenFramebuffers(1, &renderFramebuffer);
    glGenFramebuffers(1, &backBufferFramebuffer);
    glGenSamplers(D3D_MAX_SAMPLERS, samplers);
    // D3DPRESENT_INTERVAL_IMMEDIATE gives swap interval 0; every other interval waits for one
    // vertical blank.
    context->SetSwapInterval(parameters.PresentationInterval == D3DPRESENT_INTERVAL_IMMEDIATE ? 0 : 1);
    // The unknown values match no real attachment, so the first ApplyTargets attaches both.
    colorAttachment = kUnknownAttachment;
    depthAttachment = kUnknownAttachment;
    return D3D_OK;
}

void Device::SetDefaultStates(bool autoDepth)
{
    // Depth testing starts on only when the device has an automatic depth buffer; states not
    // listed here keep their values across Reset.
    renderStates[D3DRS_ZENABLE] = autoDepth ? D3DZB_TRUE : D3DZB_FALSE;
    renderStates[D3DRS_FILLMODE] = D3DFILL_SOLID;
    renderStates[D3DRS_SHADEMODE] = D3DSHADE_GOURAUD;
    renderStates[D3DRS_ZWRITEENABLE] = TRUE;
    renderStates[D3DRS_ALPHATESTENABLE] = FALSE;
    renderStates[D3DRS_SRCBLEND] = D3DBLEND_ONE;
    renderStates[D3DRS_DESTBLEND] = D3DBLEND_ZERO;
    renderStates[D3DRS_CULLMODE] = D3DCULL_CCW;
    renderStates[D3DRS_ZFUNC] = D3DCMP_LESSEQUAL;
    renderStates[D3DRS_ALPHAREF] = 0;
    renderStates[D3DRS_ALPHAFUNC] = D3DCMP_ALWAYS;
    renderStates[D3DRS_ALPHABLENDENABLE] = FALSE;
    renderStates[D3DRS_SPECULARENABLE] = FALSE;
    renderStates[D3DRS_LIGHTING] = TRUE;
    renderStates[D3DRS_COLORWRITEENABLE] =
        D3DCOLORWRITEENABLE_RED | D3DCOLORWRITEENABLE_GREEN | D3DCOLORWRITEENABLE_BLUE | D3DCOLORWRITEENABLE_ALPHA;
    renderStates[D3DRS_BLENDOP] = D3DBLENDOP_ADD;
    for (DWORD sampler = 0; sampler < D3D_MAX_SAMPLERS; sampler++) {
        samplerStates[sampler][D3DSAMP_ADDRESSU] = D3DTADDRESS_WRAP;
        samplerStates[sampler][D3DSAMP_ADDRESSV] = D3DTADDRESS_WRAP;
        samplerStates[sampler][D3DSAMP_ADDRESSW] = D3DTADDRESS_WRAP;
        samplerStates[sampler][D3DSAMP_MAGFILTER] = D3DTEXF_POINT;
        samplerStates[sampler][D3DSAMP_MINFILTER] = D3DTEXF_POINT;
        samplerStates[sampler][D3DSAMP_MIPFILTER] = D3DTEXF_NONE;
        samplerStates[sampler][D3DSAMP_MAXANISOTROPY] = 1;
    }
    // Every Apply step runs again at the next draw.
    dirty = kDirtyAll;
}

void Device::Destroy()
{
    // The implicit surfaces free their renderbuffers while the context still exists.
    FlushBatch();
    if (backBuffer != nullptr) {
        backBuffer->Release();
    }
    if (autoDepthStencil != nullptr) {
        autoDepthStencil->Release();
    }
    // GL objects are deleted only when the context can be made current; GL ignores deleting the
    // name 0.
    if (MakeCurrent()) {
        glDeleteVertexArrays(1, &vertexArray);
        glDeleteFramebuffers(1, &renderFramebuffer);
        glDeleteFramebuffers(1, &backBufferFramebuffer);
        glDeleteSamplers(D3D_MAX_SAMPLERS, samplers);
        glDeleteProgram(overlay.program);
        glDeleteVertexArrays(1, &overlay.vertexArray);
        glDeleteTextures(1, &overlay.texture);
    }
    // The context goes last, after every GL delete above.
    context.reset();
}

// ---- Scenes, clears and presents ------------------------------------------------------

HRESULT Device::BeginScene()
{
    // Scenes do not nest, and EndScene without BeginScene is refused.
    if (inScene) {
        return D3DERR_INVALIDCALL;
    }
    inScene = true;
    return D3D_OK;
}

HRESULT Device::EndScene()
{
    if (!inScene) {
        return D3DERR_INVALIDCALL;
    }
    inScene = false;
    // Ending a scene draws any merged batch still pending.
    FlushBatch();
    return D3D_OK;
}

HRESULT Device::Clear(DWORD Count, const D3DRECT* pRects, DWORD Flags, D3DCOLOR Color, float Z, DWORD Stencil)
{
    const DWORD known = D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER | D3DCLEAR_STENCIL;
    // Count above 0 needs rectangles, and Flags needs at least one known bit and nothing else. The
    // negated range test also refuses a NaN Z, which fails both comparisons.
    if ((Count > 0 && pRects == nullptr) || Flags == 0 || (Flags & ~known) != 0 || !(Z >= 0.0f && Z <= 1.0f)) {
        return D3DERR_INVALIDCALL;
    }
    const bool hasDepth = depthStencil != nullptr && depthStencil->IsAlive();
    // Depth or stencil clears need a live depth surface, and stencil clears one whose format has
    // stencil.
    if ((Flags & (D3DCLEAR_ZBUFFER | D3DCLEAR_STENCIL)) != 0 && !hasDepth) {
        return D3DERR_INVALIDCALL;
    }
    if ((Flags & D3DCLEAR_STENCIL) != 0 && !depthStencil->HasStencil()) {
        return D3DERR_INVALIDCALL;
    }
    // Without GL, or with a released render target, the clear succeeds and does nothing.
    if (!HasGl() || !renderTarget->IsAlive()) {
        return D3D_OK;
    }
    // The pending batch is drawn first so it lands under the clear, not on top of it.
    FlushBatch();
    MakeCurrent();
    // Only the targets are applied; the clear needs the current framebuffer, not the draw states.
    if ((dirty & kDirtyTargets) != 0) {
        ApplyTargets();
        dirty &= ~kDirtyTargets;
    }
    GLbitfield mask = 0;
    if ((Flags & D3DCLEAR_TARGET) != 0) {
        // D3DCOLOR packs A, R, G, B from the high byte down: 0x80FF0000 clears to red 1, green 0,
        // blue 0, alpha 128/255.
        glClearColor(((Color >> 16) & 0xFF) / 255.0f, ((Color >> 8) & 0xFF) / 255.0f, (Color & 0xFF) / 255.0f,
                     ((Color >> 24) & 0xFF) / 255.0f);
        // GL clears obey the write masks, so they are opened fully here; this is why the depth and
        // blend states are marked dirty below, for the next draw to restore.
        cache.ColorMask(true, true, true, true);
        mask |= GL_COLOR_BUFFER_BIT;
    }
    if ((Flags & D3DCLEAR_ZBUFFER) != 0) {
        glClearDepth(Z);
        cache.DepthMask(true);
        mask |= GL_DEPTH_BUFFER_BIT;
    }
    if ((Flags & D3DCLEAR_STENCIL) != 0) {
        // Only the low 8 bits of Stencil reach the buffer; the stencil mask is set directly,
        // outside the cache.
        glClearStencil(static_cast<GLint>(Stencil & 0xFF));
        glStencilMask(0xFF);
        mask |= GL_STENCIL_BUFFER_BIT;
    }
    // Direct3D clears the viewport, or the given rectangles inside it.
    cache.Enable(GL_SCISSOR_TEST, true);
    const LONG left = static_cast<LONG>(viewport.X);
    const LONG top = static_cast<LONG>(viewport.Y);
    const LONG right = static_cast<LONG>(viewport.X + viewport.Width);
    const LONG bottom = static_cast<LONG>(viewport.Y + viewport.Height);
    // Count 0 clears one rectangle equal to the viewport.
    const DWORD rectCount = Count == 0 ? 1 : Count;
    for (DWORD i = 0; i < rectCount; i++) {
        D3DRECT rect = Count == 0 ? D3DRECT{left, top, right, bottom} : pRects[i];
        // Each rectangle is cut to the viewport: a 640x480 viewport at 0,0 with rect
        // (-10,100)-(700,200) clears (0,100)-(640,200); a rectangle with nothing left is skipped.
        rect.x1 = std::max(rect.x1, left);
        rect.y1 = std::max(rect.y1, top);
        rect.x2 = std::min(rect.x2, right);
        rect.y2 = std::min(rect.y2, bottom);
        if (rect.x1 >= rect.x2 || rect.y1 >= rect.y2) {
            continue;
        }
        cache.Scissor(rect.x1, rect.y1, rect.x2 - rect.x1, rect.y2 - rect.y1);
        glClear(mask);
    }
    // Raster is marked too because ApplyRaster turns the scissor test off again.
    dirty |= kDirtyRaster | kDirtyDepth | kDirtyBlend;
    return D3D_OK;
}

HRESULT Device::Present(const RECT*, const RECT*, HWND, const RGNDATA*)
{
    FlushBatch();
    // Frames are counted even when there is no GL or window to show them.
    counters.frames++;
    if (!HasGl() || !context->HasWindow()) {
        return D3D_OK;
    }
    MakeCurrent();
    int windowWidth = 0;
    int windowHeight = 0;
    HWND window = presentParameters.hDeviceWindow;
    RECT client = {};
    if (window != nullptr && GetClientRect(window, &client)) {
        windowWidth = client.right - client.left;
        windowHeight = client.bottom - client.top;
    }
    // With no window, a failed GetClientRect or an empty client area, the blit fills a
    // back-buffer-sized area.
    if (windowWidth <= 0 || windowHeight <= 0) {
        windowWidth = static_cast<int>(presentParameters.BackBufferWidth);
        windowHeight = static_cast<int>(presentParameters.BackBufferHeight);
    }
    // The scissor test would clip the blit; draw framebuffer 0 is the window.
    cache.Enable(GL_SCISSOR_TEST, false);
    cache.ColorMask(true, true, true, true);
    cache.BindReadFramebuffer(backBufferFramebuffer);
    cache.BindDrawFramebuffer(0);
    // Row 0 of the back buffer is the top; the window's row 0 is its bottom.
    glBlitFramebuffer(0, 0, static_cast<GLint>(presentParameters.BackBufferWidth),
                      static_cast<GLint>(presentParameters.BackBufferHeight), 0, windowHeight, windowWidth, 0,
                      GL_COLOR_BUFFER_BIT, GL_LINEAR);
    context->Swap();
    // Present changed the framebuffer bindings, scissor and color mask behind the draw states, so
    // the next draw applies them again.
    dirty |= kDirtyTargets | kDirtyRaster | kDirtyBlend;
    return D3D_OK;
}

HRESULT Device::Reset(D3DPRESENT_PARAMETERS* pPresentationParameters)
{
    // Reset is refused inside a scene.
    if (pPresentationParameters == nullptr || inScene) {
        return D3DERR_INVALIDCALL;
    }
    D3DPRESENT_PARAMETERS& parameters = *pPresentationParameters;
    UINT width = 0;
    UINT height = 0;
    BackBufferSize(presentParameters.hDeviceWindow, parameters, &width, &height);
    const bool autoDepth = parameters.EnableAutoDepthStencil != FALSE;
    // Reset keeps the back buffer format and depth setup: only BackBufferFormat UNKNOWN or the
    // current format passes, and auto depth must stay on or off, with the same format when on.
    const bool sameFormat = parameters.BackBufferFormat == D3DFMT_UNKNOWN ||
                            parameters.BackBufferFormat == presentParameters.BackBufferFormat;
    const bool sameDepth =
        autoDepth == (autoDepthStencil != nullptr) &&
        (!autoDepth || parameters.AutoDepthStencilFormat == presentParameters.AutoDepthStencilFormat);
    if (!sameFormat || !sameDepth || width > kMaxTextureSize || height > kMaxTextureSize) {
        return D3DERR_INVALIDCALL;
    }
    // The pending batch is drawn before the renderbuffers get new storage.
    FlushBatch();
    // Depth is resized only after the back buffer succeeds; a failure returns before
    // presentParameters changes.
    HRESULT result = backBuffer->ResizeRenderbuffer(width, height);
    if (SUCCEEDED(result) && autoDepthStencil != nullptr) {
        result = autoDepthStencil->ResizeRenderbuffer(width, height);
    }
    if (FAILED(result)) {
        return result;
    }
    // As in Initialize, the resolved size, format and count go back to the caller.
    parameters.BackBufferWidth = width;
    parameters.BackBufferHeight = height;
    parameters.BackBufferFormat = presentParameters.BackBufferFormat;
    parameters.BackBufferCount = std::max(parameters.BackBufferCount, 1u);
    presentParameters.BackBufferWidth = width;
    presentParameters.BackBufferHeight = height;
    presentParameters.PresentationInterval = parameters.PresentationInterval;
    if (HasGl()) {
        context->SetSwapInterval(parameters.PresentationInterval == D3DPRESENT_INTERVAL_IMMEDIATE ? 0 : 1);
    }
    // The renderbuffers keep their names with new storage: the framebuffers attach them again.
    renderTarget = backBuffer;
    depthStencil = autoDepthStencil;
    colorAttachment = kUnknownAttachment;
    depthAttachment = kUnknownAttachment;
    viewport = D3DVIEWPORT9{0, 0, width, height, 0.0f, 1.0f};
    // Targets, viewport and default states return to their values after creation.
    SetDefaultStates(autoDepth);
    return D3D_OK;
}

// ---- States ---------------------------------------------------------------------------

HRESULT Device::SetViewport(const D3DVIEWPORT9* pViewport)
{
    if (pViewport == nullptr) {
        return D3DERR_INVALIDCALL;
    }
    // renderTarget is never null here: Initialize and Reset set it and SetRenderTarget refuses
    // null.
    const UINT targetWidth = renderTarget->Width();
    const UINT targetHeight = renderTarget->Height();
    // The origin must lie inside the target and both sides must be nonzero.
    if (pViewport->X >= targetWidth || pViewport->Y >= targetHeight || pViewport->Width == 0 ||
        pViewport->Height == 0) {
        return D3DERR_INVALIDCALL;
    }
    // A viewport larger than the target is clamped to it.
    D3DVIEWPORT9 value = *pViewport;
    // With an 800x600 target, X 700 and Width 200 give Width 100.
    value.Width = std::min(value.Width, targetWidth - value.X);
    value.Height = std::min(value.Height, targetHeight - value.Y);
    value.MinZ = std::clamp(value.MinZ, 0.0f, 1.0f);
    value.MaxZ = std::clamp(value.MaxZ, 0.0f, 1.0f);
    // An unchanged viewport marks nothing dirty, so a merged batch can go on.
    if (value.X == viewport.X && value.Y == viewport.Y && value.Width == viewport.Width &&
        value.Height == viewport.Height && value.MinZ == viewport.MinZ && value.MaxZ == viewport.MaxZ) {
        return D3D_OK;
    }
    MarkDirty(kDirtyViewport);
    viewport = value;
    return D3D_OK;
}

HRESULT Device::GetViewport(D3DVIEWPORT9* pViewport)
{
    if (pViewport == nullptr) {
        return D3DERR_INVALIDCALL;
    }
    *pViewport = viewport;
    return D3D_OK;
}

// Goes through SetViewport, so its clamping and unchanged check apply.
void Device::ResetViewportToTarget()
{
    D3DVIEWPORT9 full = {0, 0, renderTarget->Width(), renderTarget->Height(), 0.0f, 1.0f};
    SetViewport(&full);
}

HRESULT Device::SetRenderState(D3DRENDERSTATETYPE State, DWORD Value)
{
    // State indexes renderStates, so values past D3DRS_COUNT are refused.
    if (static_cast<DWORD>(State) >= D3DRS_COUNT) {
        return D3DERR_INVALIDCALL;
    }
    // Setting the current value dirties nothing, which keeps a merged batch going.
    if (renderStates[State] == Value) {
        return D3D_OK;
    }
    switch (State) {
    case D3DRS_FILLMODE:
    case D3DRS_CULLMODE: MarkDirty(kDirtyRaster); break;
    case D3DRS_ZENABLE:
    case D3DRS_ZWRITEENABLE:
    case D3DRS_ZFUNC: MarkDirty(kDirtyDepth); break;
    case D3DRS_ALPHABLENDENABLE:
    case D3DRS_SRCBLEND:
    case D3DRS_DESTBLEND:
    case D3DRS_BLENDOP:
    case D3DRS_COLORWRITEENABLE: MarkDirty(kDirtyBlend); break;
    default: break;  // stored only: nothing in GL follows it
    }
    renderStates[State] = Value;
    return D3D_OK;
}

HRESULT Device::GetRenderState(D3DRENDERSTATETYPE State, DWORD* pValue)
{
    if (pValue == nullptr || static_cast<DWORD>(State) >= D3DRS_COUNT) {
        return D3DERR_INVALIDCALL;
    }
    *pValue = renderStates[State];
    return D3D_OK;
}

HRESULT Device::SetSamplerState(DWORD Sampler, D3DSAMPLERSTATETYPE Type, DWORD Value)
{
    if (Sampler >= D3D_MAX_SAMPLERS || static_cast<DWORD>(Type) >= D3DSAMP_COUNT) {
        return D3DERR_INVALIDCALL;
    }
    if (samplerStates[Sampler][Type] == Value) {
        return D3D_OK;
    }
    switch (Type) {
    case D3DSAMP_ADDRESSU:
    case D3DSAMP_ADDRESSV:
    case D3DSAMP_ADDRESSW:
    case D3DSAMP_MAGFILTER:
    case D3DSAMP_MINFILTER:
    // Only address modes and filters reach GL sampler objects; other sampler states are kept for
    // GetSamplerState.
    case D3DSAMP_MIPFILTER: MarkDirty(kDirtyTextures); break;
    default: break;
    }
    samplerStates[Sampler][Type] = Value;
    return D3D_OK;
}

HRESULT Device::GetSamplerState(DWORD Sampler, D3DSAMPLERSTATETYPE Type, DWORD* pValue)
{
    if (pValue == nullptr || Sampler >= D3D_MAX_SAMPLERS || static_cast<DWORD>(Type) >= D3DSAMP_COUNT) {
        return D3DERR_INVALIDCALL;
    }
    *pValue = samplerStates[Sampler][Type];
    return D3D_OK;
}

HRESULT Device::LightEnable(DWORD Index, BOOL Enable)
{
    // lightsEnabled is written here; nothing is marked dirty.
    if (Index >= kMaxLights) {
        return D3DERR_INVALIDCALL;
    }
    lightsEnabled[Index] = Enable ? TRUE : FALSE;
    return D3D_OK;
}

// ---- Resource creation ----------------------------------------------------------------

HRESULT Device::CreateVertexBuffer(UINT Length, DWORD Usage, DWORD, D3DPOOL Pool,
                                   IDirect3DVertexBuffer9** ppVertexBuffer, HANDLE* pSharedHandle)
{
    if (ppVertexBuffer == nullptr) {
        return D3DERR_INVALIDCALL;
    }
    *ppVertexBuffer = nullptr;
    // Zero length, shared handles, the scratch pool and usages other than WRITEONLY and DYNAMIC
    // are refused; the FVF argument is ignored.
    if (Length == 0 || pSharedHandle != nullptr || Pool == D3DPOOL_SCRATCH ||
        (Usage & ~(D3DUSAGE_WRITEONLY | D3DUSAGE_DYNAMIC)) != 0) {
        return D3DERR_INVALIDCALL;
    }
    VertexBuffer* buffer = new VertexBuffer(this, D3DFMT_VERTEXDATA);
    HRESULT result = buffer->Allocate(Length);
    // A failed Allocate releases the new buffer and leaves *ppVertexBuffer null.
    if (FAILED(result)) {
        buffer->Release();
        return result;
    }
    *ppVertexBuffer = buffer;
    return D3D_OK;
}

HRESULT Device::CreateIndexBuffer(UINT Length, DWORD Usage, D3DFORMAT Format, D3DPOOL Pool,
                                  IDirect3DIndexBuffer9** ppIndexBuffer, HANDLE* pSharedHandle)
{
    if (ppIndexBuffer == nullptr) {
        return D3DERR_INVALIDCALL;
    }
    *ppIndexBuffer = nullptr;
    if (Length == 0 || pSharedHandle != nullptr || Pool == D3DPOOL_SCRATCH ||
        (Usage & ~(D3DUSAGE_WRITEONLY | D3DUSAGE_DYNAMIC)) != 0 ||
        (Format != D3DFMT_INDEX16 && Format != D3DFMT_INDEX32)) {
        return D3DERR_INVALIDCALL;
    }
    IndexBuffer* buffer = new IndexBuffer(this, Format);
    HRESULT result = buffer->Allocate(Length);
    if (FAILED(result)) {
        buffer->Release();
        return result;
    }
    *ppIndexBuffer = buffer;
    return D3D_OK;
}

HRESULT Device::CreateTexture(UINT Width, UINT Height, UINT Levels, DWORD Usage, D3DFORMAT Format, D3DPOOL Pool,
                              IDirect3DTexture9** ppTexture, HANDLE* pSharedHandle)
{
    if (ppTexture == nullptr) {
        return D3DERR_INVALIDCALL;
    }
    *ppTexture = nullptr;
    if (pSharedHandle != nullptr) {
        return D3DERR_INVALIDCALL;
    }
    Texture2D* texture = new Texture2D(this);
    // Size, level, usage, format and pool checks happen in storage.Initialize, here with one face.
    HRESULT result = texture->storage.Initialize(this, Width, Height, Levels, 1, Usage, Format, Pool);
    if (FAILED(result)) {
        texture->Release();
        return result;
    }
    *ppTexture = texture;
    return D3D_OK;
}

HRESULT Device::CreateCubeTexture(UINT EdgeLength, UINT Levels, DWORD Usage, D3DFORMAT Format, D3DPOOL Pool,
                                  IDirect3DCubeTexture9** ppCubeTexture, HANDLE* pSharedHandle)
{
    if (ppCubeTexture == nullptr) {
        return D3DERR_INVALIDCALL;
    }
    *ppCubeTexture = nullptr;
    if (pSharedHandle != nullptr) {
        return D3DERR_INVALIDCALL;
    }
    CubeTexture* texture = new CubeTexture(this);
    // A cube texture is square and has six faces.
    HRESULT result = texture->storage.Initialize(this, EdgeLength, EdgeLength, Levels, 6, Usage, Format, Pool);
    if (FAILED(result)) {
        texture->Release();
        return result;
    }
    *ppCubeTexture = texture;
    return D3D_OK;
}

HRESULT Device::CreateDepthStencilSurface(UINT Width, UINT Height, D3DFORMAT Format, D3DMULTISAMPLE_TYPE MultiSample,
                                          DWORD, BOOL, IDirect3DSurface9** ppSurface, HANDLE* pSharedHandle)
{
    if (ppSurface == nullptr) {
        return D3DERR_INVALIDCALL;
    }
    *ppSurface = nullptr;
    // Only single-sample surfaces in D16, D24S8 or D24X8 pass; the discard and lockable arguments
    // are ignored.
    if (pSharedHandle != nullptr || MultiSample != D3DMULTISAMPLE_NONE ||
        (Format != D3DFMT_D16 && Format != D3DFMT_D24S8 && Format != D3DFMT_D24X8)) {
        return D3DERR_INVALIDCALL;
    }
    Surface* surface = nullptr;
    HRESULT result = Surface::CreateRenderbuffer(this, false, Width, Height, Format, D3DUSAGE_DEPTHSTENCIL, &surface);
    if (FAILED(result)) {
        return result;
    }
    *ppSurface = surface;
    return D3D_OK;
}

HRESULT Device::CreateVertexDeclaration(const D3DVERTEXELEMENT9* pVertexElements, IDirect3DVertexDeclaration9** ppDecl)
{
    if (ppDecl == nullptr) {
        return D3DERR_INVALIDCALL;
    }
    VertexDeclaration* declaration = nullptr;
    // *ppDecl gets whatever Create left in declaration, which starts null, even when the result is
    // a failure.
    HRESULT result = VertexDeclaration::Create(this, pVertexElements, &declaration);
    *ppDecl = declaration;
    return result;
}

// ---- Targets --------------------------------------------------------------------------

HRESULT Device::GetRenderTarget(DWORD RenderTargetIndex, IDirect3DSurface9** ppRenderTarget)
{
    if (ppRenderTarget == nullptr) {
        return D3DERR_INVALIDCALL;
    }
    *ppRenderTarget = nullptr;
    // Only one render target, index 0, exists.
    if (RenderTargetIndex != 0 || !renderTarget->IsAlive()) {
        return D3DERR_INVALIDCALL;
    }
    // The caller gets its own reference.
    renderTarget->AddRef();
    *ppRenderTarget = renderTarget;
    return D3D_OK;
}

HRESULT Device::SetRenderTarget(DWORD RenderTargetIndex, IDirect3DSurface9* pRenderTarget)
{
    Surface* surface = static_cast<Surface*>(pRenderTarget);
    if (RenderTargetIndex != 0 || surface == nullptr || !surface->IsAlive() || !surface->IsRenderTarget()) {
        return D3DERR_INVALIDCALL;
    }
    // Even when the surface is unchanged, the viewport resets to cover it fully.
    if (surface != renderTarget) {
        MarkDirty(kDirtyTargets);
        renderTarget = surface;
    }
    ResetViewportToTarget();
    return D3D_OK;
}

HRESULT Device::GetDepthStencilSurface(IDirect3DSurface9** ppZStencilSurface)
{
    if (ppZStencilSurface == nullptr) {
        return D3DERR_INVALIDCALL;
    }
    *ppZStencilSurface = nullptr;
    // With no depth surface, or a released one, the result is D3DERR_NOTFOUND.
    if (depthStencil == nullptr || !depthStencil->IsAlive()) {
        return D3DERR_NOTFOUND;
    }
    depthStencil->AddRef();
    *ppZStencilSurface = depthStencil;
    return D3D_OK;
}

HRESULT Device::SetDepthStencilSurface(IDirect3DSurface9* pNewZStencil)
{
    Surface* surface = static_cast<Surface*>(pNewZStencil);
    // Null is accepted and detaches depth; any other surface must be a live depth stencil surface.
    if (surface != nullptr && (!surface->IsAlive() || !surface->IsDepthStencil())) {
        return D3DERR_INVALIDCALL;
    }
    if (surface != depthStencil) {
        MarkDirty(kDirtyTargets);
        depthStencil = surface;
    }
    return D3D_OK;
}

// ---- Bindings -------------------------------------------------------------------------

HRESULT Device::SetTexture(DWORD Stage, IDirect3DBaseTexture9* pTexture)
{
    if (Stage >= D3D_MAX_SAMPLERS) {
        return D3DERR_INVALIDCALL;
    }
    if (textures[Stage] == pTexture) {
        return D3D_OK;
    }
    MarkDirty(kDirtyTextures);
    textures[Stage] = pTexture;
    // The storage is looked up once here, so OnTextureChanged can match changed storages against
    // textureStorages.
    textureStorages[Stage] = pTexture != nullptr ? StorageOf(pTexture) : nullptr;
    return D3D_OK;
}

HRESULT Device::SetVertexDeclaration(IDirect3DVertexDeclaration9* pDecl)
{
    VertexDeclaration* value = static_cast<VertexDeclaration*>(pDecl);
    // Null is accepted; CheckBindings then skips every draw.
    if (value == declaration) {
        return D3D_OK;
    }
    MarkDirty(kDirtyVertexInput);
    declaration = value;
    return D3D_OK;
}

HRESULT Device::SetStreamSource(UINT StreamNumber, IDirect3DVertexBuffer9* pStreamData, UINT OffsetInBytes, UINT Stride)
{
    if (StreamNumber >= kMaxStreams) {
        return D3DERR_INVALIDCALL;
    }
    StreamSource& stream = streams[StreamNumber];
    VertexBuffer* buffer = static_cast<VertexBuffer*>(pStreamData);
    // Rebinding the same buffer, offset and stride marks nothing dirty.
    if (stream.buffer == buffer && stream.offset == OffsetInBytes && stream.stride == Stride) {
        return D3D_OK;
    }
    MarkDirty(kDirtyVertexInput);
    stream = StreamSource{buffer, OffsetInBytes, Stride};
    return D3D_OK;
}

HRESULT Device::SetIndices(IDirect3DIndexBuffer9* pIndexData)
{
    IndexBuffer* buffer = static_cast<IndexBuffer*>(pIndexData);
    if (buffer == indexBuffer) {
        return D3D_OK;
    }
    MarkDirty(kDirtyIndices);
    indexBuffer = buffer;
    return D3D_OK;
}

HRESULT Device::SetProgram(DriverProgram* value)
{
    if (value == program) {
        return D3D_OK;
    }
    // Sampler bindings come from the program, so a new program rebinds textures as well as
    // uploading its values.
    MarkDirty(kDirtyProgram | kDirtyProgramValues | kDirtyTextures);
    program = value;
    return D3D_OK;
}

void Device::OnProgramValuesChanged(const DriverProgram* changed)
{
    // Value changes in an unbound program are picked up when SetProgram marks it dirty.
    if (changed == program) {
        MarkDirty(kDirtyProgramValues);
    }
}

void Device::OnBufferChanged(const VertexBuffer* buffer)
{
    // Changes to a buffer on no stream mark nothing; once bound, ApplyVertexInput uploads it if
    // NeedsUpload.
    for (const StreamSource& stream : streams) {
        if (stream.buffer == buffer) {
            MarkDirty(kDirtyVertexInput);
            return;
        }
    }
}

void Device::OnBufferChanged(const IndexBuffer* buffer)
{
    // Only the bound index buffer marks kDirtyIndices; another uploads when it is bound and drawn.
    if (buffer == indexBuffer) {
        MarkDirty(kDirtyIndices);
    }
}

void Device::OnTextureChanged(const TextureStorage* texture)
{
    // Only a storage bound on some stage marks textures dirty.
    for (const TextureStorage* bound : textureStorages) {
        if (bound == texture) {
            MarkDirty(kDirtyTextures);
            return;
        }
    }
}

void Device::OnObjectDestroyed()
{
    // Every state is applied again and both attachments are forgotten, so the next ApplyTargets
    // attaches anew instead of matching a stale name.
    MarkDirty(kDirtyAll);
    colorAttachment = kUnknownAttachment;
    depthAttachment = kUnknownAttachment;
}

// ---- Draws ----------------------------------------------------------------------------

HRESULT Device::DrawPrimitive(D3DPRIMITIVETYPE PrimitiveType, UINT StartVertex, UINT PrimitiveCount)
{
    // A plain draw has base vertex 0 and starts at StartVertex.
    return Draw(false, PrimitiveType, 0, StartVertex, PrimitiveCount);
}

HRESULT Device::DrawIndexedPrimitive(D3DPRIMITIVETYPE PrimitiveType, INT BaseVertexIndex, UINT, UINT, UINT startIndex,
                                     UINT primCount)
{
    // MinVertexIndex and NumVertices are ignored; DrawRangeFits scans the indices themselves.
    return Draw(true, PrimitiveType, BaseVertexIndex, startIndex, primCount);
}

bool Device::CheckBindings(bool indexed) const
{
    if (program == nullptr || !program->IsAlive() || !renderTarget->IsAlive() || declaration == nullptr ||
        !declaration->IsAlive()) {
        return false;
    }
    // Only attributes the declaration uses need a live buffer on their stream.
    for (const VertexDeclaration::Attribute& attribute : declaration->attributes) {
        if (attribute.used) {
            const VertexBuffer* buffer = streams[attribute.stream].buffer;
            if (buffer == nullptr || !buffer->IsAlive()) {
                return false;
            }
        }
    }
    return !indexed || (indexBuffer != nullptr && indexBuffer->IsAlive());
}

uint64_t Device::VerticesInStreams() const
{
    // UINT64_MAX stays when no used attribute limits the count.
    uint64_t vertices = UINT64_MAX;
    for (const VertexDeclaration::Attribute& attribute : declaration->attributes) {
        if (!attribute.used) {
            continue;
        }
        const StreamSource& stream = streams[attribute.stream];
        // Each used attribute limits the count to vertices whose element ends inside the buffer:
        // length 100, stream offset 0, attribute offset 12, 8 bytes and stride 20 give firstEnd 20
        // and (100 - 20) / 20 + 1 = 5 vertices.
        const uint64_t firstEnd = static_cast<uint64_t>(stream.offset) + attribute.offset + attribute.format.bytes;
        const uint64_t length = stream.buffer->Length();
        if (firstEnd > length) {
            return 0;
        }
        // Stride 0 reads the first vertex for every vertex, so only firstEnd limits it.
        if (stream.stride != 0) {
            vertices = std::min(vertices, (length - firstEnd) / stream.stride + 1);
        }
    }
    return vertices;
}

// Out-of-range reads would reach past the GL buffers: a draw is refused unless its vertices,
// or its indices and the vertices they name, lie inside the bound buffers.
bool Device::DrawRangeFits(bool indexed, INT baseVertex, UINT first, UINT count, uint64_t vertexLimit) const
{
    if (!indexed) {
        // 64-bit sum, so no wrap: first 4 with count 6 needs a limit of at least 10.
        return static_cast<uint64_t>(first) + count <= vertexLimit;
    }
    const uint64_t endIndex = static_cast<uint64_t>(first) + count;
    // First 10 and count 30 with 16-bit indices need 80 bytes in the index buffer.
    if (endIndex * indexBuffer->IndexSize() > indexBuffer->Length()) {
        return false;
    }
    UINT minIndex = 0;
    UINT maxIndex = 0;
    indexBuffer->IndexRange(first, count, &minIndex, &maxIndex);
    // baseVertex may be negative: -2 with a smallest index of 1 gives -1 and the draw is refused;
    // the highest vertex must fit 32 bits and lie below the limit.
    const int64_t lowest = static_cast<int64_t>(baseVertex) + minIndex;
    const int64_t highest = static_cast<int64_t>(baseVertex) + maxIndex;
    return lowest >= 0 && highest <= 0xFFFFFFFFll && static_cast<uint64_t>(highest) < vertexLimit;
}

HRESULT Device::Draw(bool indexed, D3DPRIMITIVETYPE type, INT baseVertex, UINT first, UINT primitiveCount)
{
    // Every call is counted, refused or not.
    counters.drawCalls++;
    GLenum mode = GL_TRIANGLES;
    UINT count = 0;
    if (primitiveCount == 0 || !DecodePrimitive(type, primitiveCount, &mode, &count)) {
        return D3DERR_INVALIDCALL;
    }
    // Without GL, a valid draw succeeds and draws nothing.
    if (!HasGl()) {
        return D3D_OK;
    }
    // A draw that continues the pending batch with nothing changed since the batch began (the
    // model's one draw per triangle): its bindings were checked then, only its range is new.
    const uint32_t relevant = indexed ? dirty : (dirty & ~kDirtyIndices);
    // Non-indexed draws ignore kDirtyIndices, which PrepareDraw leaves set after them. The ranges
    // must touch: a pending indexed list with first 0 and count 30 absorbs a draw with first 30
    // and becomes one GL draw of 60.
    if (pending.active && relevant == 0 && IsListMode(mode) && pending.indexed == indexed && pending.mode == mode &&
        pending.baseVertex == baseVertex && pending.first + pending.count == first) {
        // The limit from when the batch began still holds, because no dirty bit has been set
        // since.
        if (!DrawRangeFits(indexed, baseVertex, first, count, pending.vertexLimit)) {
            return D3DERR_INVALIDCALL;
        }
        pending.count += count;
        return D3D_OK;
    }
    if (!CheckBindings(indexed)) {
        return D3D_OK;  // nothing to draw with: skipped, as a draw with a released resource is
    }
    const uint64_t vertexLimit = VerticesInStreams();
    if (!DrawRangeFits(indexed, baseVertex, first, count, vertexLimit)) {
        return D3DERR_INVALIDCALL;
    }
    // With merging off, each draw applies every state again.
    if (!merging) {
        dirty = kDirtyAll;
    }
    // The previous batch is drawn before PrepareDraw changes state for this one.
    FlushBatch();
    PrepareDraw(indexed);
    pending = PendingDraw{true, indexed, mode, first, count, baseVertex, vertexLimit};
    // Strips and fans, and every draw when merging is off, are drawn at once; lists stay pending
    // for later draws to join.
    if (!merging || !IsListMode(mode)) {
        FlushBatch();
    }
    return D3D_OK;
}

void Device::FlushBatch()
{
    if (!pending.active) {
        return;
    }
    // Cleared first, so the batch draws at most once.
    pending.active = false;
    MakeCurrent();
    if (pending.indexed) {
        // Byte offset into the element buffer: first 10 with 16-bit indices starts at byte 20.
        const uintptr_t offset = static_cast<uintptr_t>(pending.first) * indexBuffer->IndexSize();
        glDrawElementsBaseVertex(pending.mode, static_cast<GLsizei>(pending.count), indexBuffer->GlIndexType(),
                                 reinterpret_cast<const void*>(offset), pending.baseVertex);
    } else {
        glDrawArrays(pending.mode, static_cast<GLint>(pending.first), static_cast<GLsizei>(pending.count));
    }
    counters.glDrawCalls++;
}

void Device::PrepareDraw(bool indexed)
{
    MakeCurrent();
    // Attribute and element bindings belong to the vertex array, so it is bound before they are
    // applied.
    cache.BindVertexArray(vertexArray);
    if ((dirty & kDirtyTargets) != 0) {
        ApplyTargets();
    }
    if ((dirty & kDirtyViewport) != 0) {
        ApplyViewport();
    }
    if ((dirty & kDirtyRaster) != 0) {
        ApplyRaster();
    }
    if ((dirty & kDirtyDepth) != 0) {
        ApplyDepth();
    }
    if ((dirty & kDirtyBlend) != 0) {
        ApplyBlend();
    }
    // Either bit reselects the program and uploads its values.
    if ((dirty & (kDirtyProgram | kDirtyProgramValues)) != 0) {
        cache.UseProgram(program->GlProgram());
        program->UploadValues(cache);
    }
    if ((dirty & kDirtyTextures) != 0) {
        ApplyTextures();
    }
    if ((dirty & kDirtyVertexInput) != 0) {
        ApplyVertexInput();
    }
    // After a non-indexed draw kDirtyIndices stays set, so the next indexed draw still uploads and
    // binds the index buffer.
    if (indexed && (dirty & kDirtyIndices) != 0) {
        if (indexBuffer->NeedsUpload()) {
            indexBuffer->Upload();
        }
        cache.BindElementBuffer(indexBuffer->GlBuffer());
    }
    dirty = indexed ? 0 : (dirty & kDirtyIndices);
}

void Device::ApplyTargets()
{
    cache.BindDrawFramebuffer(renderFramebuffer);
    const GlAttachment color = renderTarget->Attachment();
    // Equal attachments skip reattaching; kUnknownAttachment matches nothing.
    if (!(color == colorAttachment)) {
        // For textures, kind is the GL texture target, passed as textarget along with the level.
        if (color.kind == GL_RENDERBUFFER) {
            glFramebufferRenderbuffer(GL_DRAW_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, color.name);
        } else {
            glFramebufferTexture2D(GL_DRAW_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, color.kind, color.name, color.level);
        }
        // GL calls made outside the cache are added to its state call count by hand.
        cache.stateCalls++;
        colorAttachment = color;
    }
    const bool hasDepth = depthStencil != nullptr && depthStencil->IsAlive();
    const GlAttachment depth = hasDepth ? depthStencil->Attachment() : GlAttachment{0, 0, 0};
    // Formats with stencil attach at the combined point, others at depth only.
    const GLenum point = hasDepth && depthStencil->HasStencil() ? GL_DEPTH_STENCIL_ATTACHMENT : GL_DEPTH_ATTACHMENT;
    if (!(depth == depthAttachment) || point != depthAttachmentPoint) {
        // Detaching at the combined point clears both the depth and the stencil attachment.
        glFramebufferRenderbuffer(GL_DRAW_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_RENDERBUFFER, 0);
        // With no live depth surface, only the detach above runs.
        if (depth.kind == GL_RENDERBUFFER) {
            glFramebufferRenderbuffer(GL_DRAW_FRAMEBUFFER, point, GL_RENDERBUFFER, depth.name);
        }
        cache.stateCalls += 2;
        depthAttachment = depth;
        depthAttachmentPoint = point;
    }
}

void Device::ApplyViewport()
{
    // Row 0 is the top (upper-left clip origin), so Direct3D's Y is GL's y unchanged.
    cache.Viewport(static_cast<GLint>(viewport.X), static_cast<GLint>(viewport.Y), static_cast<GLsizei>(viewport.Width),
                   static_cast<GLsizei>(viewport.Height));
    // MinZ and MaxZ are already clamped to 0..1 by SetViewport.
    cache.DepthRange(viewport.MinZ, viewport.MaxZ);
}

void Device::ApplyRaster()
{
    cache.PolygonMode(DecodeFillMode(renderStates[D3DRS_FILLMODE]));
    // GL's front faces are the clockwise ones (set at creation), as in Direct3D:
    // D3DCULL_CCW culls the counter-clockwise back faces, D3DCULL_CW the clockwise fronts.
    const DWORD cull = renderStates[D3DRS_CULLMODE];
    // D3DCULL_NONE, or any other value, turns culling off.
    cache.Enable(GL_CULL_FACE, cull == D3DCULL_CW || cull == D3DCULL_CCW);
    if (cull == D3DCULL_CW) {
        cache.CullFace(GL_FRONT);
    } else if (cull == D3DCULL_CCW) {
        cache.CullFace(GL_BACK);
    }
    // Clear leaves the scissor test on; turning it off here is why Clear marks kDirtyRaster.
    cache.Enable(GL_SCISSOR_TEST, false);
}

void Device::ApplyDepth()
{
    // Any ZENABLE value other than D3DZB_FALSE, such as D3DZB_USEW, enables the depth test.
    cache.Enable(GL_DEPTH_TEST, renderStates[D3DRS_ZENABLE] != D3DZB_FALSE);
    cache.DepthMask(renderStates[D3DRS_ZWRITEENABLE] != FALSE);
    cache.DepthFunc(DecodeCompareFunc(renderStates[D3DRS_ZFUNC]));
}

void Device::ApplyBlend()
{
    cache.Enable(GL_BLEND, renderStates[D3DRS_ALPHABLENDENABLE] != FALSE);
    cache.BlendFunc(DecodeBlend(renderStates[D3DRS_SRCBLEND]), DecodeBlend(renderStates[D3DRS_DESTBLEND]));
    cache.BlendEquation(DecodeBlendOp(renderStates[D3DRS_BLENDOP]));
    // Each bit of the D3D mask opens one GL color channel.
    const DWORD mask = renderStates[D3DRS_COLORWRITEENABLE];
    cache.ColorMask((mask & D3DCOLORWRITEENABLE_RED) != 0, (mask & D3DCOLORWRITEENABLE_GREEN) != 0,
                    (mask & D3DCOLORWRITEENABLE_BLUE) != 0, (mask & D3DCOLORWRITEENABLE_ALPHA) != 0);
}

void Device::ApplyTextures()
{
    // Only stages the current program samples are bound; other stages keep what they had.
    for (const DriverProgram::SamplerBinding& binding : program->Samplers()) {
        const int stage = binding.stage;
        TextureStorage* storage = textureStorages[stage];
        GLuint name = 0;
        // A released texture has no levels left; a texture of the other kind is not bound.
        if (storage != nullptr && storage->LevelCount() > 0 && storage->Target() == binding.target) {
            // Prepare gives the GL name to bind; otherwise name 0 unbinds the stage.
            name = storage->Prepare();
        }
        cache.BindTexture(stage, binding.target, name);
        cache.BindSampler(stage, samplers[stage]);
        const DWORD* states = samplerStates[stage];
        // Sampler parameters are sent through the cache each time textures are applied.
        cache.SamplerParameters(
            stage, samplers[stage], DecodeMinFilter(states[D3DSAMP_MINFILTER], states[D3DSAMP_MIPFILTER]),
            DecodeMagFilter(states[D3DSAMP_MAGFILTER]), DecodeAddressMode(states[D3DSAMP_ADDRESSU]),
            DecodeAddressMode(states[D3DSAMP_ADDRESSV]), DecodeAddressMode(states[D3DSAMP_ADDRESSW]));
    }
}

void Device::ApplyVertexInput()
{
    // Every location is written, and unused ones get buffer 0, so attributes of an earlier
    // declaration do not linger.
    for (int location = 0; location < GlStateCache::kVertexAttributes; location++) {
        const VertexDeclaration::Attribute& attribute = declaration->attributes[location];
        if (!attribute.used) {
            cache.VertexAttribute(location, 0, 0, 0, GL_FALSE, 0, 0);
            continue;
        }
        const StreamSource& stream = streams[attribute.stream];
        VertexBuffer* buffer = stream.buffer;
        // A new or changed vertex buffer uploads just before its attribute points at it.
        if (buffer->NeedsUpload()) {
            buffer->Upload();
        }
        // The attribute's byte offset is the stream offset plus the element's offset within a
        // vertex.
        cache.VertexAttribute(location, buffer->GlBuffer(), attribute.format.size, attribute.format.type,
                              attribute.format.normalized, static_cast<GLsizei>(stream.stride),
                              stream.offset + attribute.offset);
    }
}

// ---- Driver calls ---------------------------------------------------------------------

bool Device::ReadBackBuffer(std::vector<uint8_t>* rgba, int* width, int* height)
{
    if (!HasGl() || rgba == nullptr || width == nullptr || height == nullptr) {
        return false;
    }
    // The pending batch is drawn first so the read sees it.
    FlushBatch();
    MakeCurrent();
    *width = static_cast<int>(presentParameters.BackBufferWidth);
    *height = static_cast<int>(presentParameters.BackBufferHeight);
    // Four bytes per pixel: 800x600 needs 1920000 bytes.
    rgba->resize(static_cast<size_t>(*width) * *height * 4);
    cache.BindReadFramebuffer(backBufferFramebuffer);
    // Row 0 of the back buffer is the top of the picture, so rows come out in order.
    glReadPixels(0, 0, *width, *height, GL_RGBA, GL_UNSIGNED_BYTE, rgba->data());
    // Only the GL error flag after the read decides the result.
    return glGetError() == GL_NO_ERROR;
}

bool Device::IsBackBuffer(const IDirect3DSurface9* surface) const
{
    // Compares the pointer with the implicit back buffer; null is never the back buffer.
    return surface != nullptr && surface == static_cast<const IDirect3DSurface9*>(backBuffer);
}

void Device::SetCaching(bool enabled)
{
    // The batch built under the old setting is drawn first; merging follows caching, and all state
    // is applied again under the new setting.
    FlushBatch();
    cache.SetCaching(enabled);
    merging = enabled;
    dirty = kDirtyAll;
}

DriverCounters Device::Counters() const
{
    DriverCounters result = counters;
    // The state call count lives in the cache and is copied in here.
    result.glStateCalls = cache.stateCalls;
    return result;
}

void Device::ResetCounters()
{
    counters = DriverCounters{};
    // Both the device counters and the cache's state call count start again from zero.
    cache.stateCalls = 0;
}
