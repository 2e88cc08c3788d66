// 2D and cube textures.
#include "platform/d3d9/d3d9_texture.h"

#include <new>

#include "platform/d3d9/d3d9_device.h"
#include "platform/d3d9/d3d9_surface.h"

namespace {

UINT FullChainLength(UINT width, UINT height)
{
    // Counts halvings of the larger side down to 1: 256x64 gives 256, 128, ..., 1, which is 9
    // levels.
    UINT levels = 1;
    UINT size = width > height ? width : height;
    while (size > 1) {
        size /= 2;
        levels++;
    }
    return levels;
}

}  // namespace

HRESULT TextureStorage::Initialize(Device* device_, UINT width_, UINT height_, UINT levels_, UINT faces_, DWORD usage_,
                                   D3DFORMAT format_, D3DPOOL pool_)
{
    device = device_;
    if (!GetTextureFormatInfo(format_, &info)) {
        return D3DERR_INVALIDCALL;
    }
    if (width_ == 0 || height_ == 0 || width_ > kMaxTextureSize || height_ > kMaxTextureSize) {
        return D3DERR_INVALIDCALL;
    }
    // Any usage bit other than render target, dynamic and write-only is refused.
    if ((usage_ & ~(D3DUSAGE_RENDERTARGET | D3DUSAGE_DYNAMIC | D3DUSAGE_WRITEONLY)) != 0) {
        return D3DERR_INVALIDCALL;
    }
    const bool renderTarget = (usage_ & D3DUSAGE_RENDERTARGET) != 0;
    // Render targets must be in the default pool and use one of the two 8-bit RGB(A) formats that
    // framebuffers here accept.
    if (renderTarget && (pool_ != D3DPOOL_DEFAULT || (format_ != D3DFMT_A8R8G8B8 && format_ != D3DFMT_X8R8G8B8))) {
        return D3DERR_INVALIDCALL;
    }
    const UINT fullChain = FullChainLength(width_, height_);
    // A requested level count of 0 passes and becomes the full chain below.
    if (levels_ > fullChain) {
        return D3DERR_INVALIDCALL;
    }
    width = width_;
    height = height_;
    levels = levels_ == 0 ? fullChain : levels_;
    faces = faces_;
    usage = usage_;
    format = format_;
    pool = pool_;
    try {
        // The count is computed in size_t; a failed allocation is reported as E_OUTOFMEMORY.
        subresources.resize(static_cast<size_t>(faces) * levels);
    } catch (const std::bad_alloc&) {
        return E_OUTOFMEMORY;
    }
    // Render targets get no CPU copy, so their Level::bytes stay null.
    if (!renderTarget && !AllocateLevels()) {
        return E_OUTOFMEMORY;
    }
    if (renderTarget && device->MakeCurrent()) {
        // Every Level starts dirty, so Prepare calls UploadLevel with null data for each level,
        // which allocates GL storage without contents.
        Prepare();
        // The error check catches GL failing to allocate that storage.
        if (glGetError() != GL_NO_ERROR) {
            return D3DERR_OUTOFVIDEOMEMORY;
        }
    }
    return D3D_OK;
}

bool TextureStorage::AllocateLevels()
{
    size_t total = 0;
    for (UINT face = 0; face < faces; face++) {
        for (UINT level = 0; level < levels; level++) {
            Level& sub = At(face, level);
            // E.g. a 10x6 DXT1 level: pitch ((10+3)/4)*8 = 24 bytes, rows (6+3)/4 = 2, size 48
            // bytes.
            sub.size = static_cast<size_t>(TextureRowPitch(info, LevelWidth(level))) *
                       TextureRowCount(info, LevelHeight(level));
            total += sub.size;
        }
    }
    memory = AllocatePageMemory(total);
    if (memory == nullptr) {
        return false;
    }
    uint8_t* next = memory.get();
    // The vector's order (face * levels + level) matches the face-then-level loop above, so the
    // levels are packed back to back in that order.
    for (Level& sub : subresources) {
        sub.bytes = next;
        next += sub.size;
    }
    return true;
}

UINT TextureStorage::LevelWidth(UINT level) const
{
    // The level's size is the shift clamped to 1: width 300 at level 9 shifts to 0 and becomes 1.
    UINT size = width >> level;
    return size == 0 ? 1 : size;
}

UINT TextureStorage::LevelHeight(UINT level) const
{
    UINT size = height >> level;
    return size == 0 ? 1 : size;
}

HRESULT TextureStorage::GetLevelDesc(UINT level, D3DRESOURCETYPE type, D3DSURFACE_DESC* desc) const
{
    if (desc == nullptr || level >= levels) {
        return D3DERR_INVALIDCALL;
    }
    *desc = D3DSURFACE_DESC{format, type, usage, pool, D3DMULTISAMPLE_NONE, 0, LevelWidth(level), LevelHeight(level)};
    return D3D_OK;
}

HRESULT TextureStorage::LockRect(UINT face, UINT level, D3DLOCKED_RECT* lockedRect, const RECT* rect, DWORD flags)
{
    // Render target textures have no CPU copy and always refuse to lock.
    if (lockedRect == nullptr || face >= faces || level >= levels || (usage & D3DUSAGE_RENDERTARGET) != 0) {
        return D3DERR_INVALIDCALL;
    }
    Level& sub = At(face, level);
    // A level can hold only one lock at a time.
    if (sub.locked) {
        return D3DERR_INVALIDCALL;
    }
    const UINT levelWidth = LevelWidth(level);
    const UINT levelHeight = LevelHeight(level);
    const UINT pitch = TextureRowPitch(info, levelWidth);
    size_t offset = 0;
    if (rect != nullptr) {
        // right and bottom are exclusive, so the rectangle must be non-empty and lie within the
        // level.
        if (rect->left < 0 || rect->top < 0 || rect->left >= rect->right || rect->top >= rect->bottom ||
            static_cast<UINT>(rect->right) > levelWidth || static_cast<UINT>(rect->bottom) > levelHeight) {
            return D3DERR_INVALIDCALL;
        }
        UINT x = static_cast<UINT>(rect->left);
        UINT y = static_cast<UINT>(rect->top);
        if (info.compressed) {
            // Compressed levels lock whole 4x4 blocks.
            if (x % 4 != 0 || y % 4 != 0) {
                return D3DERR_INVALIDCALL;
            }
            // Coordinates become block units: left 8, top 4 on DXT5 is block (2, 1), at offset
            // pitch + 2*16.
            x /= 4;
            y /= 4;
        }
        // Only the start moves; Pitch stays the level's full row pitch.
        offset = static_cast<size_t>(y) * pitch + static_cast<size_t>(x) * info.unitBytes;
    }
    sub.locked = true;
    // A read-only lock leaves the level clean when it is unlocked.
    sub.lockWrites = (flags & D3DLOCK_READONLY) == 0;
    lockedRect->Pitch = static_cast<INT>(pitch);
    lockedRect->pBits = sub.bytes + offset;
    return D3D_OK;
}

HRESULT TextureStorage::UnlockRect(UINT face, UINT level, bool* changed)
{
    *changed = false;
    if (face >= faces || level >= levels) {
        return D3DERR_INVALIDCALL;
    }
    Level& sub = At(face, level);
    if (!sub.locked) {
        return D3DERR_INVALIDCALL;
    }
    sub.locked = false;
    if (sub.lockWrites) {
        sub.dirty = true;
        anyDirty = true;
        *changed = true;
    }
    return D3D_OK;
}

void TextureStorage::UploadLevel(UINT face, UINT level)
{
    // A cube face is added to GL_TEXTURE_CUBE_MAP_POSITIVE_X, so face 1 is negative X.
    const GLenum target = faces == 6 ? GL_TEXTURE_CUBE_MAP_POSITIVE_X + face : GL_TEXTURE_2D;
    const GLsizei levelWidth = static_cast<GLsizei>(LevelWidth(level));
    const GLsizei levelHeight = static_cast<GLsizei>(LevelHeight(level));
    Level& sub = At(face, level);
    const void* data = sub.bytes;
    if (!info.compressed) {
        // Each upload respecifies the whole level from the CPU copy (null for a render target).
        glTexImage2D(target, static_cast<GLint>(level), info.internalFormat, levelWidth, levelHeight, 0, info.format,
                     info.type, data);
    } else if (device->HasS3tc()) {
        // Compressed blocks go to GL unchanged, sub.size bytes of them.
        glCompressedTexImage2D(target, static_cast<GLint>(level), static_cast<GLenum>(info.internalFormat), levelWidth,
                               levelHeight, 0, static_cast<GLsizei>(sub.size), data);
    } else {
        // Without S3TC the blocks are decoded into a temporary RGBA8 copy on every upload.
        std::vector<uint8_t> rgba(static_cast<size_t>(levelWidth) * levelHeight * 4);
        DecodeDxt(format, sub.bytes, LevelWidth(level), LevelHeight(level), rgba.data());
        glTexImage2D(target, static_cast<GLint>(level), GL_RGBA8, levelWidth, levelHeight, 0, GL_RGBA, GL_UNSIGNED_BYTE,
                     rgba.data());
    }
    sub.dirty = false;
}

GLuint TextureStorage::Prepare()
{
    if (!device->HasGl()) {
        return 0;
    }
    // Fast path: a GL texture exists and nothing has changed since the last upload.
    if (glTexture != 0 && !anyDirty) {
        return glTexture;
    }
    GlStateCache& cache = device->Cache();
    const GLenum target = Target();
    if (glTexture == 0) {
        glGenTextures(1, &glTexture);
        // Binding through the cache on the upload unit keeps the cache's record of bindings
        // accurate.
        cache.BindTexture(GlStateCache::kUploadUnit, target, glTexture);
        glTexParameteri(target, GL_TEXTURE_BASE_LEVEL, 0);
        // Capping the max level at levels - 1 keeps a shorter chain complete for mipmapped
        // sampling.
        glTexParameteri(target, GL_TEXTURE_MAX_LEVEL, static_cast<GLint>(levels - 1));
        // The swizzle comes from the format info, e.g. L8 repeats red into R, G and B.
        glTexParameteriv(target, GL_TEXTURE_SWIZZLE_RGBA, info.swizzle);
    } else {
        cache.BindTexture(GlStateCache::kUploadUnit, target, glTexture);
    }
    for (UINT face = 0; face < faces; face++) {
        for (UINT level = 0; level < levels; level++) {
            if (At(face, level).dirty) {
                UploadLevel(face, level);
            }
        }
    }
    // anyDirty is cleared only after every dirty level of every face has been uploaded.
    anyDirty = false;
    return glTexture;
}

void TextureStorage::Free()
{
    if (glTexture != 0 && device->MakeCurrent()) {
        // The cache is told to forget the name before deletion, so it does not treat a reused name
        // as already bound.
        device->Cache().ForgetTexture(glTexture);
        glDeleteTextures(1, &glTexture);
    }
    glTexture = 0;
    // With levels at 0, LevelCount reports 0 and later lock and description calls fail their
    // bounds checks.
    levels = 0;
    // Swapping with an empty vector releases its capacity as well.
    std::vector<Level>().swap(subresources);
    memory.reset();
}

Texture2D::Texture2D(Device* device_) : DeviceChild("IDirect3DTexture9", device_) { device->AddRef(); }

HRESULT Texture2D::GetLevelDesc(UINT Level, D3DSURFACE_DESC* pDesc)
{
    return storage.GetLevelDesc(Level, D3DRTYPE_TEXTURE, pDesc);
}

HRESULT Texture2D::GetSurfaceLevel(UINT Level, IDirect3DSurface9** ppSurfaceLevel)
{
    if (ppSurfaceLevel == nullptr) {
        return D3DERR_INVALIDCALL;
    }
    *ppSurfaceLevel = nullptr;
    // The level is checked here, as CreateTextureLevel does not check it.
    if (Level >= storage.LevelCount()) {
        return D3DERR_INVALIDCALL;
    }
    *ppSurfaceLevel = Surface::CreateTextureLevel(device, this, Level);
    return D3D_OK;
}

HRESULT Texture2D::LockRect(UINT Level, D3DLOCKED_RECT* pLockedRect, const RECT* pRect, DWORD Flags)
{
    // A 2D texture is face 0 of its storage.
    return storage.LockRect(0, Level, pLockedRect, pRect, Flags);
}

HRESULT Texture2D::UnlockRect(UINT Level)
{
    bool changed = false;
    HRESULT result = storage.UnlockRect(0, Level, &changed);
    // The device is told only when a lock could have written the level.
    if (changed) {
        device->OnTextureChanged(&storage);
    }
    return result;
}

void Texture2D::Destroy()
{
    device->OnObjectDestroyed();
    storage.Free();
    device->Release();
}

CubeTexture::CubeTexture(Device* device_) : DeviceChild("IDirect3DCubeTexture9", device_) { device->AddRef(); }

HRESULT CubeTexture::GetLevelDesc(UINT Level, D3DSURFACE_DESC* pDesc)
{
    return storage.GetLevelDesc(Level, D3DRTYPE_CUBETEXTURE, pDesc);
}

HRESULT CubeTexture::LockRect(D3DCUBEMAP_FACES FaceType, UINT Level, D3DLOCKED_RECT* pLockedRect, const RECT* pRect,
                              DWORD Flags)
{
    return storage.LockRect(static_cast<UINT>(FaceType), Level, pLockedRect, pRect, Flags);
}

HRESULT CubeTexture::UnlockRect(D3DCUBEMAP_FACES FaceType, UINT Level)
{
    bool changed = false;
    HRESULT result = storage.UnlockRect(static_cast<UINT>(FaceType), Level, &changed);
    if (changed) {
        device->OnTextureChanged(&storage);
    }
    return result;
}

void CubeTexture::Destroy()
{
    device->OnObjectDestroyed();
    storage.Free();
    device->Release();
}

TextureStorage* StorageOf(IDirect3DBaseTexture9* texture)
{
    // Anything not reporting the cube type is taken to be a Texture2D.
    if (texture->GetType() == D3DRTYPE_CUBETEXTURE) {
        return &static_cast<CubeTexture*>(texture)->storage;
    }
    return &static_cast<Texture2D*>(texture)->storage;
}
