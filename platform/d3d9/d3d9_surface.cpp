// Surfaces.
#include "platform/d3d9/d3d9_surface.h"

#include "platform/d3d9/d3d9_texture.h"

// An implicit surface takes no reference on the device, and Destroy releases the device only when
// implicit is false, so the two stay balanced.
Surface::Surface(Device* device_, bool implicit_) : DeviceChild("IDirect3DSurface9", device_), implicit(implicit_)
{
    if (!implicit) {
        device->AddRef();
    }
}

namespace {

// The GL format of a renderbuffer surface, or 0 for a format it cannot have.
GLenum RenderbufferFormat(D3DFORMAT format)
{
    switch (format) {
    case D3DFMT_A8R8G8B8:
    // X8R8G8B8 gets the same RGBA8 storage as A8R8G8B8.
    case D3DFMT_X8R8G8B8: return GL_RGBA8;
    case D3DFMT_D16: return GL_DEPTH_COMPONENT16;
    case D3DFMT_D24S8:
    // D24X8 shares D24S8's combined depth-stencil storage, yet HasStencil reports a stencil only
    // for D24S8.
    case D3DFMT_D24X8: return GL_DEPTH24_STENCIL8;
    default: return 0;
    }
}

// Gives renderbuffer storage of the size; false when GL cannot.
bool StoreRenderbuffer(GLuint renderbuffer, GLenum internalFormat, UINT width, UINT height)
{
    glBindRenderbuffer(GL_RENDERBUFFER, renderbuffer);
    glRenderbufferStorage(GL_RENDERBUFFER, internalFormat, static_cast<GLsizei>(width), static_cast<GLsizei>(height));
    glBindRenderbuffer(GL_RENDERBUFFER, 0);
    return glGetError() == GL_NO_ERROR;
}

}  // namespace

HRESULT Surface::CreateRenderbuffer(Device* device, bool implicit, UINT width, UINT height, D3DFORMAT format,
                                    DWORD usage, Surface** surface)
{
    const GLenum internalFormat = RenderbufferFormat(format);
    if (internalFormat == 0) {
        return D3DERR_INVALIDCALL;
    }
    // Zero sizes and sizes above kMaxTextureSize are rejected before any object or GL name exists.
    if (width == 0 || height == 0 || width > kMaxTextureSize || height > kMaxTextureSize) {
        return D3DERR_INVALIDCALL;
    }
    Surface* created = new Surface(device, implicit);
    created->desc =
        D3DSURFACE_DESC{format, D3DRTYPE_SURFACE, usage, D3DPOOL_DEFAULT, D3DMULTISAMPLE_NONE, 0, width, height};
    // With no current context the surface is still returned, with renderbuffer left at 0.
    if (device->MakeCurrent()) {
        glGenRenderbuffers(1, &created->renderbuffer);
        if (!StoreRenderbuffer(created->renderbuffer, internalFormat, width, height)) {
            // Releasing the new surface runs its teardown, which deletes the renderbuffer just
            // generated.
            created->Release();
            return D3DERR_OUTOFVIDEOMEMORY;
        }
    }
    *surface = created;
    return D3D_OK;
}

HRESULT Surface::ResizeRenderbuffer(UINT width, UINT height)
{
    // Only renderbuffer surfaces can be resized; a texture level (container set) always fails.
    if (container != nullptr || width == 0 || height == 0 || width > kMaxTextureSize || height > kMaxTextureSize) {
        return D3DERR_INVALIDCALL;
    }
    // desc is updated only after the storage succeeds, so a failed resize keeps the old size;
    // without a context only desc changes.
    if (device->MakeCurrent() && !StoreRenderbuffer(renderbuffer, RenderbufferFormat(desc.Format), width, height)) {
        return D3DERR_OUTOFVIDEOMEMORY;
    }
    desc.Width = width;
    desc.Height = height;
    return D3D_OK;
}

Surface* Surface::CreateTextureLevel(Device* device, Texture2D* texture, UINT level)
{
    Surface* created = new Surface(device, false);
    // GetLevelDesc fills Type with D3DRTYPE_TEXTURE, so it is overwritten with the surface type
    // next.
    texture->GetLevelDesc(level, &created->desc);
    created->desc.Type = D3DRTYPE_SURFACE;
    created->container = texture;
    created->level = level;
    // Destroy releases this reference on the texture.
    texture->AddRef();
    return created;
}

HRESULT Surface::GetDesc(D3DSURFACE_DESC* pDesc)
{
    if (pDesc == nullptr) {
        return D3DERR_INVALIDCALL;
    }
    *pDesc = desc;
    return D3D_OK;
}

GlAttachment Surface::Attachment()
{
    if (container != nullptr) {
        // Prepare uploads dirty levels and creates the GL texture on first use, so the attachment
        // sees current contents.
        return GlAttachment{GL_TEXTURE_2D, container->storage.Prepare(), static_cast<GLint>(level)};
    }
    return GlAttachment{GL_RENDERBUFFER, renderbuffer, 0};
}

void Surface::Destroy()
{
    device->OnObjectDestroyed();
    // The renderbuffer is deleted only when the context can be made current; otherwise the name is
    // just cleared.
    if (renderbuffer != 0 && device->MakeCurrent()) {
        glDeleteRenderbuffers(1, &renderbuffer);
    }
    renderbuffer = 0;
    if (container != nullptr) {
        container->Release();
        container = nullptr;
    }
    if (!implicit) {
        device->Release();
    }
}
