// Screenshots: the presented frame written as glimvar-<date>-<time>.png into the working
// directory, or into $XDG_PICTURES_DIR when the working directory takes no file; the
// on-screen text says where it went, or why it could not be written.
#include <cstdio>
#include <cstdlib>
#include <ctime>

#include "app/app.h"
#include "graphics/safe_release.h"

// Writes the back buffer (between frames, the frame last presented) to the first free
// name of the folder: glimvar-<date>-<time>.png, then -2, -3, ... within the same second.
static HRESULT WriteScreenshot(IDirect3DSurface9* surface, const char* folder, const char* stamp, char* path,
                               size_t pathSize)
{
    for (int copy = 1; copy < 100; ++copy) {
        const int length = copy == 1 ? std::snprintf(path, pathSize, "%s/glimvar-%s.png", folder, stamp)
                                     : std::snprintf(path, pathSize, "%s/glimvar-%s-%d.png", folder, stamp, copy);
        // A path cut short would name another file.
        if (length < 0 || static_cast<size_t>(length) >= pathSize) {
            return E_FAIL;
        }
        FILE* existing = std::fopen(path, "rb");
        if (existing == nullptr) {
            return D3DXSaveSurfaceToFileA(path, D3DXIFF_PNG, surface, nullptr, nullptr);
        }
        std::fclose(existing);
    }
    return E_FAIL;
}

bool App::SaveScreenshot()
{
    IDirect3DSurface9* backBuffer = nullptr;
    if (graphics.device == nullptr || FAILED(graphics.device->GetRenderTarget(0, &backBuffer))) {
        ShowNotice("[F12] no picture to save");
        return false;
    }
    char stamp[32];
    const std::time_t now = std::time(nullptr);
    std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", std::localtime(&now));

    char path[1024];
    const char* pictures = std::getenv("XDG_PICTURES_DIR");
    const bool havePictures = pictures != nullptr && pictures[0] != '\0';
    HRESULT result = WriteScreenshot(backBuffer, ".", stamp, path, sizeof path);
    if (result == E_FAIL && havePictures) {
        result = WriteScreenshot(backBuffer, pictures, stamp, path, sizeof path);
    }
    SafeRelease(backBuffer);

    char text[sizeof noticeText];
    if (SUCCEEDED(result)) {
        // A path too long for the line is shown cut short.
        std::snprintf(text, sizeof text, "[F12] saved %.160s", path);
    } else if (result == E_FAIL) {
        std::snprintf(text, sizeof text, "[F12] cannot write a PNG file in the working directory %s",
                      havePictures ? "nor in XDG_PICTURES_DIR" : "(XDG_PICTURES_DIR is not set)");
    } else {
        std::snprintf(text, sizeof text, "[F12] the frame cannot be read back");
    }
    ShowNotice(text);
    return SUCCEEDED(result);
}
