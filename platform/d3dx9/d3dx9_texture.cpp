// D3DXCreateTextureFromFileA and D3DXCreateCubeTextureFromFileA: read the file, decode it
// (image_file for BMP/TGA/PNG/JPEG, dds_reader for DDS, vtf_reader for VTF), create a managed texture and fill
// every face and level through LockRect, so the driver sees ordinary locked writes.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <new>
#include <span>

#include "platform/d3d9/page_memory.h"
#include "platform/d3dx9/d3dx9.h"
#include "platform/d3dx9/dds_reader.h"
#include "platform/d3dx9/image_file.h"
#include "platform/d3dx9/vtf_reader.h"
#include "platform/win32/win32_platform.h"

namespace {

// Files above this size are refused before reading: no texture the device takes needs more.
constexpr long kMaxFileBytes = 512L * 1024 * 1024;
// The most D3DXGetImageInfoFromFileA reads of a file: every header it reads lies in it (a
// JPEG's frame header follows its metadata segments, which rarely pass a few hundred KB).
constexpr size_t kImageInfoBytes = 1024 * 1024;

// A file read whole into page memory, which nothing clears before the read fills it.
struct FileBytes {
    PageMemory memory;
    std::span<const uint8_t> bytes;
};

bool ReadWholeFile(const char* path, FileBytes* read)
{
    const auto place = [read](size_t size) {
        read->memory = AllocatePageMemory(size);
        return static_cast<void*>(read->memory.get());
    };
    size_t length = 0;
    const bool ok = Win32ReadWholeFile(path, kMaxFileBytes, place, &length) == WIN32_READ_DONE;
    read->bytes = std::span<const uint8_t>(read->memory.get(), length);
    return ok;
}

// The start of a file, at most limit bytes, and its size; false for a file that cannot be
// read or is larger than kMaxFileBytes.
bool ReadFileStart(const char* path, size_t limit, std::vector<uint8_t>* bytes, uint64_t* fileSize)
{
    FILE* file = Win32OpenFile(path, "rb");
    if (!file) return false;
    const long size = _filelength(_fileno(file));
    bool ok = size >= 0 && size <= kMaxFileBytes;
    if (ok) {
        *fileSize = uint64_t(size);
        bytes->resize(std::min(size_t(size), limit));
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

// Locks one face level for writing (or reading) rowBytes-wide rows.
template <class Texture>
HRESULT LockLevel(Texture* texture, UINT face, UINT level, size_t rowBytes, D3DLOCKED_RECT* locked)
{
    HRESULT hr = LockSurface(texture, face, level, locked);
    if (FAILED(hr)) return hr;
    if (locked->pBits == nullptr || locked->Pitch < 0 || size_t(locked->Pitch) < rowBytes) {
        UnlockSurface(texture, face, level);
        return D3DERR_INVALIDCALL;
    }
    return D3D_OK;
}

// Copies rows of rowBytes bytes (sourcePitch apart) into one locked face level.
template <class Texture>
HRESULT CopyRows(Texture* texture, UINT face, UINT level, const uint8_t* source, size_t sourcePitch, size_t rowBytes,
                 size_t rows)
{
    D3DLOCKED_RECT locked{};
    const HRESULT hr = LockLevel(texture, face, level, rowBytes, &locked);
    if (FAILED(hr)) return hr;
    for (size_t row = 0; row < rows; ++row)
        std::memcpy(static_cast<uint8_t*>(locked.pBits) + row * size_t(locked.Pitch), source + row * sourcePitch,
                    rowBytes);
    return UnlockSurface(texture, face, level);
}

UINT LevelEdge(UINT edge, UINT level) { return std::max<UINT>(edge >> level, 1); }

// Writes one A8R8G8B8 level from the uncompressed pixels of a DDS file.
template <class Texture>
HRESULT ConvertDdsLevel(Texture* texture, UINT face, UINT level, const DdsDescription& dds,
                        std::span<const uint8_t> file)
{
    const DdsSurface& surface = dds.surfaces[face][level];
    D3DLOCKED_RECT locked{};
    const HRESULT hr = LockLevel(texture, face, level, size_t(surface.width) * 4, &locked);
    if (FAILED(hr)) return hr;
    ConvertRowsToBgra(dds.format, file.data() + surface.offset, surface.pitch, surface.width, surface.height,
                      static_cast<uint8_t*>(locked.pBits), size_t(locked.Pitch));
    return UnlockSurface(texture, face, level);
}

// Writes A8R8G8B8 levels 1 .. levelCount - 1 of one face whose level 0 is written: level k
// comes from the DDS file while it holds that level, otherwise it is level k - 1 halved,
// read from the texture itself, so no other copy of the image is made.
template <class Texture>
HRESULT FillLowerLevels(Texture* texture, UINT face, UINT width, UINT height, UINT levelCount,
                        const DdsDescription* dds, std::span<const uint8_t> file)
{
    for (UINT level = 1; level < levelCount; ++level) {
        if (dds && level < dds->levelCount) {
            const HRESULT hr = ConvertDdsLevel(texture, face, level, *dds, file);
            if (FAILED(hr)) return hr;
            continue;
        }
        const UINT aboveWidth = LevelEdge(width, level - 1);
        const UINT aboveHeight = LevelEdge(height, level - 1);
        D3DLOCKED_RECT above{};
        HRESULT hr = LockLevel(texture, face, level - 1, size_t(aboveWidth) * 4, &above);
        if (FAILED(hr)) return hr;
        D3DLOCKED_RECT locked{};
        hr = LockLevel(texture, face, level, size_t(LevelEdge(width, level)) * 4, &locked);
        if (SUCCEEDED(hr)) {
            HalveRows(static_cast<const uint8_t*>(above.pBits), size_t(above.Pitch), aboveWidth, aboveHeight,
                      static_cast<uint8_t*>(locked.pBits), size_t(locked.Pitch));
            hr = UnlockSurface(texture, face, level);
        }
        UnlockSurface(texture, face, level - 1);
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
    const HRESULT hr = ConvertDdsLevel(texture, face, 0, dds, file);
    if (FAILED(hr)) return hr;
    return FillLowerLevels(texture, face, dds.width, dds.height, levelCount, &dds, file);
}

// The format and level count a DDS file is loaded with.
D3DFORMAT LoadedFormat(const DdsDescription& dds) { return IsDxtFormat(dds.format) ? dds.format : D3DFMT_A8R8G8B8; }
UINT LoadedLevelCount(const DdsDescription& dds)
{
    return IsDxtFormat(dds.format) ? dds.levelCount : FullMipLevelCount(dds.width, dds.height);
}

D3DXIMAGE_FILEFORMAT ImageFileFormat(std::span<const uint8_t> file)
{
    if (file.size() >= 2 && file[0] == 0xFF && file[1] == 0xD8) return D3DXIFF_JPG;
    if (file.size() >= 2 && file[0] == 'B' && file[1] == 'M') return D3DXIFF_BMP;
    if (file.size() >= 4 && file[0] == 0x89 && file[1] == 'P' && file[2] == 'N' && file[3] == 'G') return D3DXIFF_PNG;
    return D3DXIFF_TGA;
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

// A VTF file's block formats keep every level the file holds; the others are converted to
// A8R8G8B8 from the largest level, and the chain below it is made by halving.
HRESULT CreateTextureFromVtf(IDirect3DDevice9* device, std::span<const uint8_t> file, IDirect3DTexture9** texture)
{
    VtfDescription vtf;
    if (!ParseVtf(file, &vtf, nullptr)) return D3DXERR_INVALIDDATA;
    const bool blocks = vtf.loadedFormat != D3DFMT_A8R8G8B8;
    const UINT levelCount = blocks ? vtf.levelCount : FullMipLevelCount(vtf.width, vtf.height);
    HRESULT hr = device->CreateTexture(vtf.width, vtf.height, levelCount, 0, vtf.loadedFormat, D3DPOOL_MANAGED, texture,
                                       nullptr);
    if (FAILED(hr)) return hr;
    if (blocks) {
        for (UINT level = 0; level < levelCount && SUCCEEDED(hr); ++level) {
            const VtfSurface& surface = vtf.surfaces[level];
            hr = CopyRows(*texture, 0, level, file.data() + surface.offset, surface.pitch, surface.pitch, surface.rows);
        }
        return hr;
    }
    D3DLOCKED_RECT locked{};
    hr = LockLevel(*texture, 0, 0, size_t(vtf.width) * 4, &locked);
    if (FAILED(hr)) return hr;
    ConvertVtfRows(vtf, 0, file, static_cast<uint8_t*>(locked.pBits), size_t(locked.Pitch));
    hr = UnlockSurface(*texture, 0, 0);
    if (FAILED(hr)) return hr;
    return FillLowerLevels(*texture, 0, vtf.width, vtf.height, levelCount, nullptr, file);
}

// Texels of exactly the key (B, G, R, A bytes: a D3DCOLOR in memory) become transparent black.
void ApplyColorKey(uint8_t* texels, size_t count, D3DCOLOR key)
{
    for (size_t k = 0; k < count; ++k) {
        D3DCOLOR texel;
        std::memcpy(&texel, texels + 4 * k, 4);
        if (texel == key) std::memset(texels + 4 * k, 0, 4);
    }
}

// The image is decoded before the texture is made, into rows that are not cleared first: a
// file whose data falls short of its header is refused before they are allocated. The mip
// chain is then made in the texture itself, so at most one decoded copy of the image lives
// beside the texture.
HRESULT CreateTextureFromImage(IDirect3DDevice9* device, std::span<const uint8_t> file, D3DCOLOR colorKey,
                               IDirect3DTexture9** texture)
{
    uint32_t width = 0;
    uint32_t height = 0;
    if (!ReadImageSize(file, &width, &height, nullptr) || !CheckImageData(file, nullptr)) return D3DXERR_INVALIDDATA;
    const size_t rowBytes = size_t(width) * 4;
    std::unique_ptr<uint8_t[]> pixels(new (std::nothrow) uint8_t[rowBytes * height]);
    if (!pixels) return E_OUTOFMEMORY;
    if (!DecodeImageRows(file, width, height, pixels.get(), rowBytes, nullptr)) return D3DXERR_INVALIDDATA;
    if (colorKey != 0) ApplyColorKey(pixels.get(), size_t(width) * height, colorKey);
    const UINT levelCount = FullMipLevelCount(width, height);
    HRESULT hr =
        device->CreateTexture(width, height, levelCount, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, texture, nullptr);
    if (FAILED(hr)) return hr;
    hr = CopyRows(*texture, 0, 0, pixels.get(), rowBytes, rowBytes, height);
    pixels.reset();
    if (FAILED(hr)) return hr;
    return FillLowerLevels(*texture, 0, width, height, levelCount, nullptr, file);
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
    return D3DXCreateTextureFromFileExA(pDevice, pSrcFile, D3DX_DEFAULT, D3DX_DEFAULT, D3DX_DEFAULT, 0, D3DFMT_UNKNOWN,
                                        D3DPOOL_MANAGED, D3DX_DEFAULT, D3DX_DEFAULT, 0, nullptr, nullptr, ppTexture);
}

HRESULT D3DXCreateTextureFromFileExA(LPDIRECT3DDEVICE9 pDevice, LPCSTR pSrcFile, UINT Width, UINT Height,
                                     UINT MipLevels, DWORD Usage, D3DFORMAT Format, D3DPOOL Pool, DWORD Filter,
                                     DWORD MipFilter, D3DCOLOR ColorKey, D3DXIMAGE_INFO* pSrcInfo,
                                     PALETTEENTRY* pPalette, LPDIRECT3DTEXTURE9* ppTexture)
{
    if (!ppTexture) return D3DERR_INVALIDCALL;
    *ppTexture = nullptr;
    if (!pDevice || !pSrcFile) return D3DERR_INVALIDCALL;
    const bool defaults = Width == D3DX_DEFAULT && Height == D3DX_DEFAULT && MipLevels == D3DX_DEFAULT && Usage == 0 &&
                          Format == D3DFMT_UNKNOWN && Pool == D3DPOOL_MANAGED && Filter == D3DX_DEFAULT &&
                          MipFilter == D3DX_DEFAULT && !pSrcInfo && !pPalette;
    if (!defaults) return D3DERR_NOTAVAILABLE;
    FileBytes file;
    if (!ReadWholeFile(pSrcFile, &file)) return D3DXERR_INVALIDDATA;
    const std::span<const uint8_t> bytes = file.bytes;
    const HRESULT hr = IsDdsFile(bytes)   ? CreateTextureFromDds(pDevice, bytes, ppTexture)
                       : IsVtfFile(bytes) ? CreateTextureFromVtf(pDevice, bytes, ppTexture)
                                          : CreateTextureFromImage(pDevice, bytes, ColorKey, ppTexture);
    return Finish(hr, ppTexture);
}

HRESULT D3DXGetImageInfoFromFileA(LPCSTR pSrcFile, D3DXIMAGE_INFO* pSrcInfo)
{
    if (!pSrcFile || !pSrcInfo) return D3DERR_INVALIDCALL;
    std::vector<uint8_t> bytes;
    uint64_t fileSize = 0;
    if (!ReadFileStart(pSrcFile, kImageInfoBytes, &bytes, &fileSize)) return D3DXERR_INVALIDDATA;
    D3DXIMAGE_INFO info{};
    info.Depth = 1;
    if (IsDdsFile(bytes)) {
        DdsDescription dds;
        if (!ParseDdsStart(bytes, fileSize, &dds, nullptr)) return D3DXERR_INVALIDDATA;
        info = D3DXIMAGE_INFO{dds.width,      dds.height,        1,
                              dds.levelCount, LoadedFormat(dds), dds.isCube ? D3DRTYPE_CUBETEXTURE : D3DRTYPE_TEXTURE,
                              D3DXIFF_DDS};
    } else if (IsVtfFile(bytes)) {
        VtfDescription vtf;
        if (!ParseVtfStart(bytes, fileSize, &vtf, nullptr)) return D3DXERR_INVALIDDATA;
        const bool blocks = vtf.loadedFormat != D3DFMT_A8R8G8B8;
        info.Width = vtf.width;
        info.Height = vtf.height;
        info.MipLevels = blocks ? vtf.levelCount : 1;
        info.Format = vtf.loadedFormat;
        info.ResourceType = D3DRTYPE_TEXTURE;
        info.ImageFileFormat = D3DXIFF_VTF;
    } else {
        if (!ReadImageSize(bytes, &info.Width, &info.Height, nullptr)) return D3DXERR_INVALIDDATA;
        info.MipLevels = 1;
        info.Format = D3DFMT_A8R8G8B8;
        info.ResourceType = D3DRTYPE_TEXTURE;
        info.ImageFileFormat = ImageFileFormat(bytes);
    }
    *pSrcInfo = info;
    return D3D_OK;
}

HRESULT D3DXCreateCubeTextureFromFileA(LPDIRECT3DDEVICE9 pDevice, LPCSTR pSrcFile,
                                       LPDIRECT3DCUBETEXTURE9* ppCubeTexture)
{
    if (!ppCubeTexture) return D3DERR_INVALIDCALL;
    *ppCubeTexture = nullptr;
    if (!pDevice || !pSrcFile) return D3DERR_INVALIDCALL;
    FileBytes file;
    if (!ReadWholeFile(pSrcFile, &file)) return D3DXERR_INVALIDDATA;
    const std::span<const uint8_t> bytes = file.bytes;
    DdsDescription dds;
    if (!ParseDds(bytes, &dds, nullptr) || !dds.isCube) return D3DXERR_INVALIDDATA;
    const UINT levelCount = LoadedLevelCount(dds);
    HRESULT hr = pDevice->CreateCubeTexture(dds.width, levelCount, 0, LoadedFormat(dds), D3DPOOL_MANAGED, ppCubeTexture,
                                            nullptr);
    for (UINT face = 0; face < 6 && SUCCEEDED(hr); ++face)
        hr = FillDdsFace(*ppCubeTexture, face, levelCount, dds, bytes);
    return Finish(hr, ppCubeTexture);
}
