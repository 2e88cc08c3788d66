// 2D and cube textures. Ordinary textures keep a CPU copy of every level of every face
// (LockRect hands it out; a changed level is uploaded when a draw next samples it). Render
// target textures live in GL only and cannot be locked, as in Direct3D's default pool.
#pragma once

#include <epoxy/gl.h>

#include <cstdint>
#include <vector>

#include "platform/d3d9/d3d9_texture_format.h"
#include "platform/d3d9/d3d9_device_child.h"
#include "platform/d3d9/page_memory.h"

class Device;

class TextureStorage {
public:
    // Checks the description and allocates the CPU copy (or, on GL, the render target).
    HRESULT Initialize(Device* device, UINT width, UINT height, UINT levels, UINT faces, DWORD usage, D3DFORMAT format,
                       D3DPOOL pool);
    UINT LevelCount() const { return levels; }
    GLenum Target() const { return faces == 6 ? GL_TEXTURE_CUBE_MAP : GL_TEXTURE_2D; }
    HRESULT GetLevelDesc(UINT level, D3DRESOURCETYPE type, D3DSURFACE_DESC* desc) const;
    HRESULT LockRect(UINT face, UINT level, D3DLOCKED_RECT* lockedRect, const RECT* rect, DWORD flags);
    // Ends a lock; true in *changed when the level may have been written.
    HRESULT UnlockRect(UINT face, UINT level, bool* changed);
    UINT LevelWidth(UINT level) const;
    UINT LevelHeight(UINT level) const;
    // The GL texture with every changed level uploaded; created on first use. Needs the
    // context current. 0 on a device without GL.
    GLuint Prepare();
    // Frees the GL texture and the CPU copies.
    void Free();

private:
    struct Level {
        uint8_t* bytes = nullptr;  // in memory; null for a render target
        size_t size = 0;
        bool dirty = true;
        bool locked = false;
        bool lockWrites = false;
    };
    Level& At(UINT face, UINT level) { return subresources[face * levels + level]; }
    // Places every level of every face in one zeroed block.
    bool AllocateLevels();
    void UploadLevel(UINT face, UINT level);

    Device* device = nullptr;
    UINT width = 0;
    UINT height = 0;
    UINT levels = 0;
    UINT faces = 1;
    DWORD usage = 0;
    D3DFORMAT format = D3DFMT_UNKNOWN;
    D3DPOOL pool = D3DPOOL_DEFAULT;
    TextureFormatInfo info = {};
    std::vector<Level> subresources;  // face * levels + level
    PageMemory memory;
    bool anyDirty = true;
    GLuint glTexture = 0;
};

class Texture2D final : public DeviceChild<IDirect3DTexture9> {
public:
    explicit Texture2D(Device* device);
    D3DRESOURCETYPE GetType() override { return D3DRTYPE_TEXTURE; }
    DWORD GetLevelCount() override { return storage.LevelCount(); }
    HRESULT GetLevelDesc(UINT Level, D3DSURFACE_DESC* pDesc) override;
    HRESULT GetSurfaceLevel(UINT Level, IDirect3DSurface9** ppSurfaceLevel) override;
    HRESULT LockRect(UINT Level, D3DLOCKED_RECT* pLockedRect, const RECT* pRect, DWORD Flags) override;
    HRESULT UnlockRect(UINT Level) override;

    TextureStorage storage;

private:
    void Destroy() override;
};

class CubeTexture final : public DeviceChild<IDirect3DCubeTexture9> {
public:
    explicit CubeTexture(Device* device);
    D3DRESOURCETYPE GetType() override { return D3DRTYPE_CUBETEXTURE; }
    DWORD GetLevelCount() override { return storage.LevelCount(); }
    HRESULT GetLevelDesc(UINT Level, D3DSURFACE_DESC* pDesc) override;
    HRESULT LockRect(D3DCUBEMAP_FACES FaceType, UINT Level, D3DLOCKED_RECT* pLockedRect, const RECT* pRect,
                     DWORD Flags) override;
    HRESULT UnlockRect(D3DCUBEMAP_FACES FaceType, UINT Level) override;

    TextureStorage storage;

private:
    void Destroy() override;
};

// The storage behind any texture of this layer.
TextureStorage* StorageOf(IDirect3DBaseTexture9* texture);
