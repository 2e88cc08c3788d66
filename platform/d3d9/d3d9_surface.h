// Surfaces: a level of a texture (a render target when the texture is one), a depth-stencil
// surface, or the device's back buffer and automatic depth-stencil surface.
#pragma once

#include <epoxy/gl.h>

#include "platform/d3d9/d3d9_device.h"
#include "platform/d3d9/d3d9_device_child.h"

class Texture2D;

class Surface final : public DeviceChild<IDirect3DSurface9> {
public:
    // A surface of its own GL renderbuffer (none on a device without GL). An implicit
    // surface belongs to the device and holds no reference on it.
    static HRESULT CreateRenderbuffer(Device* device, bool implicit, UINT width, UINT height, D3DFORMAT format,
                                      DWORD usage, Surface** surface);
    // New storage of another size for a renderbuffer surface (the device's back buffer and
    // depth-stencil surface on Reset); its contents are undefined afterwards.
    HRESULT ResizeRenderbuffer(UINT width, UINT height);
    // A level of a 2D texture; holds a reference on the texture while it lives.
    static Surface* CreateTextureLevel(Device* device, Texture2D* texture, UINT level);

    D3DRESOURCETYPE GetType() override { return D3DRTYPE_SURFACE; }
    HRESULT GetDesc(D3DSURFACE_DESC* pDesc) override;

    UINT Width() const { return desc.Width; }
    UINT Height() const { return desc.Height; }
    bool IsRenderTarget() const { return (desc.Usage & D3DUSAGE_RENDERTARGET) != 0; }
    bool IsDepthStencil() const { return (desc.Usage & D3DUSAGE_DEPTHSTENCIL) != 0; }
    bool HasStencil() const { return desc.Format == D3DFMT_D24S8; }
    // What to attach to a framebuffer; a texture level is brought up to date first.
    GlAttachment Attachment();

private:
    Surface(Device* device, bool implicit);
    void Destroy() override;

    bool implicit;
    D3DSURFACE_DESC desc = {};
    GLuint renderbuffer = 0;
    Texture2D* container = nullptr;
    UINT level = 0;
};
