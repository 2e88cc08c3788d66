// D3DXSaveSurfaceToFileA: the back buffer as a new PNG file, through stb_image_write. Unlike
// D3DX, it never replaces a file: a name that exists gives HRESULT_FROM_WIN32(ERROR_FILE_EXISTS).
#include <cerrno>
#include <cstdio>
#include <string>
#include <vector>

#include <stb_image_write.h>

#include "platform/d3d9/d3d9_driver.h"
#include "platform/d3dx9/d3dx9.h"
#include "platform/win32/win32_platform.h"

namespace {

struct WriteTarget {
    FILE* file;
    bool* written;
};

void WriteToFile(void* context, void* data, int size)
{
    WriteTarget* target = static_cast<WriteTarget*>(context);
    if (std::fwrite(data, 1, static_cast<size_t>(size), target->file) != static_cast<size_t>(size)) {
        *target->written = false;
    }
}

}  // namespace

HRESULT D3DXSaveSurfaceToFileA(LPCSTR pDestFile, D3DXIMAGE_FILEFORMAT DestFormat, LPDIRECT3DSURFACE9 pSrcSurface,
                               const PALETTEENTRY*, const RECT* pSrcRect)
{
    if (pDestFile == nullptr || pSrcSurface == nullptr) {
        return D3DERR_INVALIDCALL;
    }
    if (DestFormat != D3DXIFF_PNG || pSrcRect != nullptr) {
        return E_NOTIMPL;
    }
    std::vector<uint8_t> pixels;
    int width = 0;
    int height = 0;
    if (!ReadSurfacePixels(pSrcSurface, &pixels, &width, &height)) {
        return D3DERR_INVALIDCALL;
    }
    // The back buffer's alpha is not part of the picture: the file is opaque.
    for (size_t i = 3; i < pixels.size(); i += 4) {
        pixels[i] = 255;
    }
    // A new file only: the picture never replaces, follows a link to or blocks on what
    // already carries the name.
    FILE* file = Win32OpenFile(pDestFile, "wbx");
    if (file == nullptr) {
        return errno == EEXIST ? HRESULT_FROM_WIN32(ERROR_FILE_EXISTS) : E_FAIL;
    }
    bool written = true;
    WriteTarget target{file, &written};
    stbi_write_png_to_func(WriteToFile, &target, width, height, 4, pixels.data(), width * 4);
    written = std::fclose(file) == 0 && written;
    if (!written) {
        std::remove(Win32UnixPath(pDestFile).c_str());
        return E_FAIL;
    }
    return D3D_OK;
}
