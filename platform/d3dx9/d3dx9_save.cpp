// D3DXSaveSurfaceToFileA: the back buffer as a new PNG file, through stb_image_write. Unlike
// D3DX, it never replaces a file: a name that exists gives HRESULT_FROM_WIN32(ERROR_FILE_EXISTS).
// D3DXSaveSurfaceToFileInMemory: the same PNG in a buffer.
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include <stb_image_write.h>

#include "platform/d3d9/d3d9_driver.h"
#include "platform/d3dx9/d3dx9.h"
#include "platform/win32/win32_platform.h"

namespace {

// The stb callback returns nothing, so this carries both the open file and a flag that the
// callback clears when a write comes up short.
struct WriteTarget {
    FILE* file;
    bool* written;
};

// stb calls this once per chunk of encoded PNG; after one short fwrite the flag stays false, even
// though later chunks are still written.
void WriteToFile(void* context, void* data, int size)
{
    WriteTarget* target = static_cast<WriteTarget*>(context);
    if (std::fwrite(data, 1, static_cast<size_t>(size), target->file) != static_cast<size_t>(size)) {
        *target->written = false;
    }
}

// The encoded size is unknown until encoding ends, so the chunks collect here and the D3DX buffer
// is created once, at the exact final size.
void AppendToBytes(void* context, void* data, int size)
{
    std::vector<uint8_t>* bytes = static_cast<std::vector<uint8_t>*>(context);
    bytes->insert(bytes->end(), static_cast<uint8_t*>(data), static_cast<uint8_t*>(data) + size);
}

// The back buffer's pixels, opaque: its alpha is not part of the picture.
HRESULT ReadOpaquePixels(D3DXIMAGE_FILEFORMAT format, IDirect3DSurface9* surface, const RECT* rectangle,
                         std::vector<uint8_t>* pixels, int* width, int* height)
{
    // A null surface is refused before the format is checked; only PNG of the whole surface, with
    // no source rectangle, is supported.
    if (surface == nullptr) {
        return D3DERR_INVALIDCALL;
    }
    if (format != D3DXIFF_PNG || rectangle != nullptr) {
        return E_NOTIMPL;
    }
    if (!ReadSurfacePixels(surface, pixels, width, height)) {
        return D3DERR_INVALIDCALL;
    }
    // stb receives four components per pixel, so bytes 3, 7, 11, ... are the PNG alpha; setting
    // them to 255 keeps leftover back-buffer alpha from making the picture see-through.
    for (size_t i = 3; i < pixels->size(); i += 4) {
        (*pixels)[i] = 255;
    }
    return D3D_OK;
}

}  // namespace

HRESULT D3DXSaveSurfaceToFileInMemory(LPD3DXBUFFER* ppDestBuf, D3DXIMAGE_FILEFORMAT DestFormat,
                                      LPDIRECT3DSURFACE9 pSrcSurface, const PALETTEENTRY*, const RECT* pSrcRect)
{
    if (ppDestBuf == nullptr) {
        return D3DERR_INVALIDCALL;
    }
    *ppDestBuf = nullptr;
    std::vector<uint8_t> pixels;
    int width = 0;
    int height = 0;
    const HRESULT read = ReadOpaquePixels(DestFormat, pSrcSurface, pSrcRect, &pixels, &width, &height);
    if (FAILED(read)) {
        return read;
    }
    std::vector<uint8_t> bytes;
    // The row stride is width * 4 because the pixels are tightly packed RGBA; an encoding failure
    // and a buffer failure both report E_OUTOFMEMORY.
    if (stbi_write_png_to_func(AppendToBytes, &bytes, width, height, 4, pixels.data(), width * 4) == 0 ||
        FAILED(D3DXCreateBuffer(static_cast<DWORD>(bytes.size()), ppDestBuf))) {
        return E_OUTOFMEMORY;
    }
    // The buffer was created with exactly bytes.size() bytes, so the copy fills it exactly.
    std::memcpy((*ppDestBuf)->GetBufferPointer(), bytes.data(), bytes.size());
    return D3D_OK;
}

HRESULT D3DXSaveSurfaceToFileA(LPCSTR pDestFile, D3DXIMAGE_FILEFORMAT DestFormat, LPDIRECT3DSURFACE9 pSrcSurface,
                               const PALETTEENTRY*, const RECT* pSrcRect)
{
    if (pDestFile == nullptr) {
        return D3DERR_INVALIDCALL;
    }
    std::vector<uint8_t> pixels;
    int width = 0;
    int height = 0;
    const HRESULT read = ReadOpaquePixels(DestFormat, pSrcSurface, pSrcRect, &pixels, &width, &height);
    if (FAILED(read)) {
        return read;
    }
    // A new file only: the picture never replaces, follows a link to or blocks on what
    // already carries the name.
    FILE* file = Win32OpenFile(pDestFile, "wbx");
    if (file == nullptr) {
        // With the exclusive "x" mode, an existing name gives EEXIST; any other open failure
        // becomes E_FAIL.
        return errno == EEXIST ? HRESULT_FROM_WIN32(ERROR_FILE_EXISTS) : E_FAIL;
    }
    bool written = true;
    WriteTarget target{file, &written};
    stbi_write_png_to_func(WriteToFile, &target, width, height, 4, pixels.data(), width * 4);
    // fclose runs first so the file is always closed, even after a failed write; a failure while
    // flushing at close also counts as not written.
    written = std::fclose(file) == 0 && written;
    if (!written) {
        // The partly written file is deleted, so a failed save leaves no truncated PNG under the
        // name.
        std::remove(Win32UnixPath(pDestFile).c_str());
        return E_FAIL;
    }
    return D3D_OK;
}
