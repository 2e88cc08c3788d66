// D3DXCreateTextureFromFileA and D3DXCreateCubeTextureFromFileA: read the file, decode it
// (image_file for BMP/TGA/PNG/JPEG, dds_reader for DDS), create a managed texture and fill
// every face and level through LockRect, so the driver sees ordinary locked writes.
#include <cstdio>
#include <cstring>
#include <span>
#include <utility>
#include <vector>

#include "platform/d3dx9/d3dx9.h"
#include "platform/d3dx9/dds_reader.h"
#include "platform/d3dx9/image_file.h"
#include "platform/win32/win32_platform.h"

namespace {

// Files above this size are refused before reading: no texture the device takes needs more.
constexpr long kMaxFileBytes = 512L * 1024 * 1024;

bool ReadWholeFile(const char* path, std::vector<uint8_t>* bytes)
{
    FILE* file = Win32OpenFile(path, "rb");
    if (!file) return false;
    bool ok = std::fseek(file, 0, SEEK_END) == 0;
    const long size = ok ? std::ftell(file) : -1;
    ok = ok && size >= 0 && size <= kMaxFileBytes && std::fseek(file, 0, SEEK_SET) == 0;
    if (ok) {
        bytes->resize(size_t(size));
        ok = std::fread(bytes->data(), 1, bytes->size(), file) == bytes->size();
    }
    std::fclose(file);
    return ok;
}

bool IsDdsFile(std::span<const uint8_t> file) { return file.size() >= 4 && std::memcmp(file.data(), "DDS ", 4) == 0; }

HRESULT LockSurface(IDirect3DTexture9* texture, UINT, UINT level, D3DLOCKED_RECT* locked)
{
    return texture->LockRect(level, locked, nullptr, 0);
}
HRESULT LockSurface(IDirect3DCubeTexture9* texture, UINT face, UINT level, D3DLOCKED_RECT* locked)
{
    return texture->LockRect(D3DCUBEMAP_FACES(face), level, locked, nullptr, 0);
}
HRESULT UnlockSurface(IDirect3DTexture9* texture, UINT, UINT level) { return texture->UnlockRect(level); }
HRESULT UnlockSurface(IDirect3DCubeTexture9* texture, UINT face, UINT level)
{
    return texture->UnlockRect(D3DCUBEMAP_FACES(face), level);
}

// Copies rows of rowBytes bytes (sourcePitch apart) into one locked face level.
template <class Texture>
HRESULT CopyRows(Texture* texture, UINT face, UINT level, const uint8_t* source, size_t sourcePitch, size_t rowBytes,
                 size_t rows)
{
    D3DLOCKED_RECT locked{};
    HRESULT hr = LockSurface(texture, face, level, &locked);
    if (FAILED(hr)) return hr;
    if (locked.pBits == nullptr || locked.Pitch < 0 || size_t(locked.Pitch) < rowBytes) {
        UnlockSurface(texture, face, level);
        return D3DERR_INVALIDCALL;
    }
    for (size_t row = 0; row < rows; ++row)
        std::memcpy(static_cast<uint8_t*>(locked.pBits) + row * size_t(locked.Pitch), source + row * sourcePitch,
                    rowBytes);
    return UnlockSurface(texture, face, level);
}

// Writes levelCount A8R8G8B8 levels of one face, starting from `image` as level 0. Level k
// comes from the DDS file while it holds that level, otherwise it is the previous level halved.
template <class Texture>
HRESULT FillBgraLevels(Texture* texture, UINT face, UINT levelCount, const DdsDescription* dds,
                       std::span<const uint8_t> file, BgraImage image)
{
    BgraImage next;
    for (UINT level = 0; level < levelCount; ++level) {
        if (level > 0) {
            if (dds && level < dds->levelCount) {
                const DdsSurface& surface = dds->surfaces[face][level];
                ConvertToBgra(dds->format, file.data() + surface.offset, surface.pitch, surface.width, surface.height,
                              &next);
            } else {
                HalveImage(image, &next);
            }
            std::swap(image, next);
        }
        const size_t rowBytes = size_t(image.width) * 4;
        const HRESULT hr = CopyRows(texture, face, level, image.pixels.data(), rowBytes, rowBytes, image.height);
        if (FAILED(hr)) return hr;
    }
    return D3D_OK;
}

// Copies every level of one face of a DXT file, block rows as they are.
template <class Texture>
HRESULT FillDxtLevels(Texture* texture, UINT face, const DdsDescription& dds, std::span<const uint8_t> file)
{
    for (UINT level = 0; level < dds.levelCount; ++level) {
        const DdsSurface& surface = dds.surfaces[face][level];
        const HRESULT hr =
            CopyRows(texture, face, level, file.data() + surface.offset, surface.pitch, surface.pitch, surface.rows);
        if (FAILED(hr)) return hr;
    }
    return D3D_OK;
}

// Fills one face from a parsed DDS file: DXT as blocks, anything else as A8R8G8B8.
template <class Texture>
HRESULT FillDdsFace(Texture* texture, UINT face, UINT levelCount, const DdsDescription& dds,
                    std::span<const uint8_t> file)
{
    if (IsDxtFormat(dds.format)) return FillDxtLevels(texture, face, dds, file);
    const DdsSurface& top = dds.surfaces[face][0];
    BgraImage image;
    ConvertToBgra(dds.format, file.data() + top.offset, top.pitch, top.width, top.height, &image);
    return FillBgraLevels(texture, face, levelCount, &dds, file, std::move(image));
}

// The format and level count a DDS file is loaded with.
D3DFORMAT LoadedFormat(const DdsDescription& dds) { return IsDxtFormat(dds.format) ? dds.format : D3DFMT_A8R8G8B8; }
UINT LoadedLevelCount(const DdsDescription& dds)
{
    return IsDxtFormat(dds.format) ? dds.levelCount : FullMipLevelCount(dds.width, dds.height);
}

HRESULT CreateTextureFromDds(IDirect3DDevice9* device, std::span<const uint8_t> file, IDirect3DTexture9** texture)
{
    DdsDescription dds;
    if (!ParseDds(file, &dds, nullptr)) return D3DXERR_INVALIDDATA;
    const UINT levelCount = LoadedLevelCount(dds);
    HRESULT hr = device->CreateTexture(dds.width, dds.height, levelCount, 0, LoadedFormat(dds), D3DPOOL_MANAGED,
                                       texture, nullptr);
    if (FAILED(hr)) return hr;
    return FillDdsFace(*texture, 0, levelCount, dds, file);
}

HRESULT CreateTextureFromImage(IDirect3DDevice9* device, std::span<const uint8_t> file, IDirect3DTexture9** texture)
{
    BgraImage image;
    if (!DecodeImageFile(file, &image, nullptr)) return D3DXERR_INVALIDDATA;
    const UINT levelCount = FullMipLevelCount(image.width, image.height);
    HRESULT hr = device->CreateTexture(image.width, image.height, levelCount, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED,
                                       texture, nullptr);
    if (FAILED(hr)) return hr;
    return FillBgraLevels(*texture, 0, levelCount, nullptr, file, std::move(image));
}

// Releases a half-made texture so that a failure leaves nothing behind.
template <class Texture>
HRESULT Finish(HRESULT hr, Texture** texture)
{
    if (FAILED(hr) && *texture) {
        (*texture)->Release();
        *texture = nullptr;
    }
    return hr;
}

}  // namespace

HRESULT D3DXCreateTextureFromFileA(LPDIRECT3DDEVICE9 pDevice, LPCSTR pSrcFile, LPDIRECT3DTEXTURE9* ppTexture)
{
    if (!ppTexture) return D3DERR_INVALIDCALL;
    *ppTexture = nullptr;
    if (!pDevice || !pSrcFile) return D3DERR_INVALIDCALL;
    std::vector<uint8_t> bytes;
    if (!ReadWholeFile(pSrcFile, &bytes)) return D3DXERR_INVALIDDATA;
    const HRESULT hr = IsDdsFile(bytes) ? CreateTextureFromDds(pDevice, bytes, ppTexture)
                                        : CreateTextureFromImage(pDevice, bytes, ppTexture);
    return Finish(hr, ppTexture);
}

HRESULT D3DXCreateCubeTextureFromFileA(LPDIRECT3DDEVICE9 pDevice, LPCSTR pSrcFile,
                                       LPDIRECT3DCUBETEXTURE9* ppCubeTexture)
{
    if (!ppCubeTexture) return D3DERR_INVALIDCALL;
    *ppCubeTexture = nullptr;
    if (!pDevice || !pSrcFile) return D3DERR_INVALIDCALL;
    std::vector<uint8_t> bytes;
    if (!ReadWholeFile(pSrcFile, &bytes)) return D3DXERR_INVALIDDATA;
    DdsDescription dds;
    if (!ParseDds(bytes, &dds, nullptr) || !dds.isCube) return D3DXERR_INVALIDDATA;
    const UINT levelCount = LoadedLevelCount(dds);
    HRESULT hr = pDevice->CreateCubeTexture(dds.width, levelCount, 0, LoadedFormat(dds), D3DPOOL_MANAGED, ppCubeTexture,
                                            nullptr);
    for (UINT face = 0; face < 6 && SUCCEEDED(hr); ++face)
        hr = FillDdsFace(*ppCubeTexture, face, levelCount, dds, bytes);
    return Finish(hr, ppCubeTexture);
}
