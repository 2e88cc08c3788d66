// The Direct3D 9 stand-in: a driver that offers the subset of IDirect3DDevice9 the system
// calls, on OpenGL 3.3 core (an SDL window's context, or EGL surfaceless Mesa headless).
//
// How it works: resources keep CPU copies (Lock hands out that memory, the next draw
// uploads what changed); render and sampler states are stored in Direct3D terms and a
// Set* that changes nothing returns at once; the step before a draw translates the dirty
// state groups to GL through a state cache; consecutive list draws with no state change
// between them reach GL as one draw. Direct3D conventions hold end to end: depth 0..1,
// row 0 of every target and texture is the top of the image, clockwise front faces.
//
// What it does NOT do: no fixed-function transform, lighting or texture stages (draws
// need a driver program, see d3d9_driver.h; LightEnable is only recorded); no alpha test,
// stencil test, fog, scissor or point sprites (those render states are stored, not
// applied); one render target; no multisampling; no device loss or
// TestCooperativeLevel (Reset changes the back-buffer size only, and keeps every resource);
// no queries; MANAGED/SYSTEMMEM pools behave like DEFAULT; single-threaded.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "platform/d3d9/d3d9_buffer.h"
#include "platform/d3d9/d3d9_driver.h"
#include "platform/d3d9/gl_context.h"
#include "platform/d3d9/gl_state_cache.h"
#include "platform/d3d9/live_objects.h"

class TextureStorage;
class Surface;
class VertexDeclaration;
class DriverProgram;

constexpr UINT kMaxStreams = 16;
constexpr UINT kMaxTextureSize = kDriverMaxTextureSize;
constexpr UINT kMaxLights = 8;

// What a surface attaches to a framebuffer.
struct GlAttachment {
    GLenum kind;  // GL_RENDERBUFFER, GL_TEXTURE_2D or a cube face target; 0 for nothing
    GLuint name;
    GLint level;
    bool operator==(const GlAttachment&) const = default;
};

class Device final : public RefCounted<IDirect3DDevice9> {
public:
    // Builds a HAL device (with GL) or a NULLREF device (without). Fills in the back-buffer
    // size and format that were left to the device.
    static HRESULT Create(D3DDEVTYPE type, HWND window, D3DPRESENT_PARAMETERS* parameters, Device** device);

    HRESULT BeginScene() override;
    HRESULT EndScene() override;
    HRESULT Clear(DWORD Count, const D3DRECT* pRects, DWORD Flags, D3DCOLOR Color, float Z, DWORD Stencil) override;
    HRESULT Present(const RECT* pSourceRect, const RECT* pDestRect, HWND hDestWindowOverride,
                    const RGNDATA* pDirtyRegion) override;
    // A new back-buffer size (0: the window's client size); the format and the automatic
    // depth-stencil format stay. Render and sampler states return to their defaults, the
    // back buffer and its depth-stencil surface are bound again and the viewport covers them.
    HRESULT Reset(D3DPRESENT_PARAMETERS* pPresentationParameters) override;

    HRESULT SetViewport(const D3DVIEWPORT9* pViewport) override;
    HRESULT GetViewport(D3DVIEWPORT9* pViewport) override;
    HRESULT SetRenderState(D3DRENDERSTATETYPE State, DWORD Value) override;
    HRESULT GetRenderState(D3DRENDERSTATETYPE State, DWORD* pValue) override;
    HRESULT SetSamplerState(DWORD Sampler, D3DSAMPLERSTATETYPE Type, DWORD Value) override;
    HRESULT GetSamplerState(DWORD Sampler, D3DSAMPLERSTATETYPE Type, DWORD* pValue) override;
    HRESULT LightEnable(DWORD Index, BOOL Enable) override;

    HRESULT CreateVertexBuffer(UINT Length, DWORD Usage, DWORD FVF, D3DPOOL Pool,
                               IDirect3DVertexBuffer9** ppVertexBuffer, HANDLE* pSharedHandle) override;
    HRESULT CreateIndexBuffer(UINT Length, DWORD Usage, D3DFORMAT Format, D3DPOOL Pool,
                              IDirect3DIndexBuffer9** ppIndexBuffer, HANDLE* pSharedHandle) override;
    HRESULT CreateTexture(UINT Width, UINT Height, UINT Levels, DWORD Usage, D3DFORMAT Format, D3DPOOL Pool,
                          IDirect3DTexture9** ppTexture, HANDLE* pSharedHandle) override;
    HRESULT CreateCubeTexture(UINT EdgeLength, UINT Levels, DWORD Usage, D3DFORMAT Format, D3DPOOL Pool,
                              IDirect3DCubeTexture9** ppCubeTexture, HANDLE* pSharedHandle) override;
    HRESULT CreateDepthStencilSurface(UINT Width, UINT Height, D3DFORMAT Format, D3DMULTISAMPLE_TYPE MultiSample,
                                      DWORD MultisampleQuality, BOOL Discard, IDirect3DSurface9** ppSurface,
                                      HANDLE* pSharedHandle) override;
    HRESULT CreateVertexDeclaration(const D3DVERTEXELEMENT9* pVertexElements,
                                    IDirect3DVertexDeclaration9** ppDecl) override;

    HRESULT GetRenderTarget(DWORD RenderTargetIndex, IDirect3DSurface9** ppRenderTarget) override;
    HRESULT SetRenderTarget(DWORD RenderTargetIndex, IDirect3DSurface9* pRenderTarget) override;
    HRESULT GetDepthStencilSurface(IDirect3DSurface9** ppZStencilSurface) override;
    HRESULT SetDepthStencilSurface(IDirect3DSurface9* pNewZStencil) override;

    HRESULT SetTexture(DWORD Stage, IDirect3DBaseTexture9* pTexture) override;
    HRESULT SetVertexDeclaration(IDirect3DVertexDeclaration9* pDecl) override;
    HRESULT SetStreamSource(UINT StreamNumber, IDirect3DVertexBuffer9* pStreamData, UINT OffsetInBytes,
                            UINT Stride) override;
    HRESULT SetIndices(IDirect3DIndexBuffer9* pIndexData) override;
    HRESULT DrawPrimitive(D3DPRIMITIVETYPE PrimitiveType, UINT StartVertex, UINT PrimitiveCount) override;
    HRESULT DrawIndexedPrimitive(D3DPRIMITIVETYPE PrimitiveType, INT BaseVertexIndex, UINT MinVertexIndex,
                                 UINT NumVertices, UINT startIndex, UINT primCount) override;

    // ---- Driver side: used by the resources, the driver calls and the D3DX stand-ins ----

    // True for a HAL device whose GL context still exists; false for NULLREF and after release.
    bool HasGl() const { return context != nullptr; }
    // Makes this device's context current; false without GL.
    bool MakeCurrent() { return context != nullptr && context->MakeCurrent(); }
    GlStateCache& Cache() { return cache; }
    bool HasS3tc() const { return hasS3tc; }

    // Issues the pending merged draw, if any.
    void FlushBatch();
    // Before GL work outside the draw path (program linking, overlays): issues the pending
    // draw, and has the next draw set every state group again.
    void InterruptBatch()
    {
        FlushBatch();
        dirty = kDirtyAll;
    }
    // A resource changed what the next draws read: ends the batch if it is bound.
    void OnBufferChanged(const VertexBuffer* buffer);
    void OnBufferChanged(const IndexBuffer* buffer);
    void OnTextureChanged(const TextureStorage* texture);
    // A resource or program died: bindings to it must be checked again before drawing.
    void OnObjectDestroyed();

    HRESULT SetProgram(DriverProgram* program);
    // A value of the current program changed: ends the batch.
    void OnProgramValuesChanged(const DriverProgram* program);
    bool ReadBackBuffer(std::vector<uint8_t>* rgba, int* width, int* height);
    bool IsBackBuffer(const IDirect3DSurface9* surface) const;
    HRESULT DrawOverlay(int x, int y, int width, int height, const uint8_t* coverage, int pitch, D3DCOLOR color);
    void SetCaching(bool enabled);
    DriverCounters Counters() const;
    void ResetCounters();

private:
    Device() : RefCounted("IDirect3DDevice9") {}
    HRESULT Initialize(D3DDEVTYPE type, HWND window, D3DPRESENT_PARAMETERS* parameters);
    HRESULT InitializeGl(HWND window, const D3DPRESENT_PARAMETERS& parameters);
    // The back-buffer size that parameters ask for: 0 takes the window's client size.
    static void BackBufferSize(HWND window, const D3DPRESENT_PARAMETERS& parameters, UINT* width, UINT* height);
    void Destroy() override;
    void SetDefaultStates(bool autoDepth);

    // Dirty state groups, translated to GL by PrepareDraw in this order.
    enum DirtyGroup : uint32_t {
        kDirtyTargets = 1u << 0,
        kDirtyViewport = 1u << 1,
        kDirtyRaster = 1u << 2,  // fill mode, cull mode, scissor off
        kDirtyDepth = 1u << 3,   // z enable, z write, z func
        kDirtyBlend = 1u << 4,   // blend enable, factors, operation, colour write mask
        kDirtyProgram = 1u << 5,
        kDirtyProgramValues = 1u << 6,
        kDirtyTextures = 1u << 7,     // textures and sampler states
        kDirtyVertexInput = 1u << 8,  // declaration, streams, vertex bytes to upload
        kDirtyIndices = 1u << 9,
        kDirtyAll = (1u << 10) - 1,
    };
    void MarkDirty(uint32_t groups)
    {
        FlushBatch();
        dirty |= groups;
    }
    // False when a binding the draw needs is missing or released: the draw is skipped.
    bool CheckBindings(bool indexed) const;
    // Brings GL up to date with the dirty groups.
    void PrepareDraw(bool indexed);
    void ApplyTargets();
    void ApplyViewport();
    void ApplyRaster();
    void ApplyDepth();
    void ApplyBlend();
    void ApplyTextures();
    void ApplyVertexInput();
    // How many vertices, from vertex 0, every stream the declaration uses can supply.
    uint64_t VerticesInStreams() const;
    bool DrawRangeFits(bool indexed, INT baseVertex, UINT first, UINT count, uint64_t vertexLimit) const;
    HRESULT Draw(bool indexed, D3DPRIMITIVETYPE type, INT baseVertex, UINT first, UINT primitiveCount);
    void ResetViewportToTarget();

    // ---- Direct3D state ----
    DWORD renderStates[D3DRS_COUNT] = {};
    DWORD samplerStates[D3D_MAX_SAMPLERS][D3DSAMP_COUNT] = {};
    BOOL lightsEnabled[kMaxLights] = {};
    D3DVIEWPORT9 viewport = {};
    struct StreamSource {
        VertexBuffer* buffer;
        UINT offset;
        UINT stride;
    };
    StreamSource streams[kMaxStreams] = {};
    IndexBuffer* indexBuffer = nullptr;
    VertexDeclaration* declaration = nullptr;
    IDirect3DBaseTexture9* textures[D3D_MAX_SAMPLERS] = {};
    TextureStorage* textureStorages[D3D_MAX_SAMPLERS] = {};
    // Bound objects are not referenced: a released one is a dead shell (live_objects.h)
    // and the draws that meet it are skipped.
    Surface* renderTarget = nullptr;
    Surface* depthStencil = nullptr;
    DriverProgram* program = nullptr;
    bool inScene = false;

    // ---- Device-owned objects. The implicit surfaces are released before the context. ----
    D3DPRESENT_PARAMETERS presentParameters = {};
    Surface* backBuffer = nullptr;
    Surface* autoDepthStencil = nullptr;

    // ---- GL side: all destroyed before context ----
    GLuint vertexArray = 0;
    GLuint renderFramebuffer = 0;      // attachments follow renderTarget and depthStencil
    GLuint backBufferFramebuffer = 0;  // the back buffer alone, read by Present and read-back
    GLuint samplers[D3D_MAX_SAMPLERS] = {};
    GlAttachment colorAttachment = {};
    GlAttachment depthAttachment = {};
    GLenum depthAttachmentPoint = GL_DEPTH_STENCIL_ATTACHMENT;
    struct Overlay {
        GLuint program = 0;
        GLuint vertexArray = 0;  // empty: the quad comes from gl_VertexID
        GLuint texture = 0;
        GLint rectLocation = -1;
        GLint colorLocation = -1;
    } overlay;
    // The overlay's program, vertex array and coverage texture, made on its first draw.
    bool CreateOverlayObjects();
    // Blending over the whole target, with no depth, scissor or culling.
    void SetOverlayDrawState(int targetWidth, int targetHeight);
    GlStateCache cache;
    bool hasS3tc = false;
    std::unique_ptr<GlContext> context;  // destroyed last

    // ---- Batching ----
    uint32_t dirty = kDirtyAll;
    bool merging = true;
    struct PendingDraw {
        bool active;
        bool indexed;
        GLenum mode;
        UINT first;  // first vertex, or first index
        UINT count;
        INT baseVertex;
        uint64_t vertexLimit;  // VerticesInStreams() when the batch began
    };
    PendingDraw pending = {};
    DriverCounters counters = {};
};

// Every object created by a device holds one reference on it while it lives, as in
// Direct3D, so that the device (and its GL context) outlives its resources.
inline Device* AsDevice(IDirect3DDevice9* device) { return static_cast<Device*>(device); }
