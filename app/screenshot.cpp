// Screenshots: the presented frame written as glimvar-<date>-<time>.png into the directory
// the viewer was started from; when that takes no file, into the pictures folder, else the
// home folder. Never into the data folder the viewer works in. The on-screen text gives the
// file's full path, or why none could be written.
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <ctime>

#include "app/app.h"
#include "app/pictures_folder.h"
#include "graphics/safe_release.h"

// Names tried per folder within one second: glimvar-<date>-<time>.png, then -2 to -99.
static const int kCopiesPerSecond = 99;

// Writes the back buffer (between frames, the frame last presented) as a new file of the
// folder: the first of its names that nothing carries yet (the file system says so as the
// file is made; nothing is read or replaced). E_FAIL when the folder takes no file,
// HRESULT_FROM_WIN32(ERROR_FILE_EXISTS) when every name is taken, D3DERR_INVALIDCALL when
// the frame cannot be read back.
static HRESULT WriteScreenshot(IDirect3DSurface9* surface, const char* folder, const char* stamp, char* path,
                               size_t pathSize)
{
    HRESULT result = E_FAIL;
    for (int copy = 1; copy <= kCopiesPerSecond; ++copy) {
        const int length = copy == 1 ? std::snprintf(path, pathSize, "%s/glimvar-%s.png", folder, stamp)
                                     : std::snprintf(path, pathSize, "%s/glimvar-%s-%d.png", folder, stamp, copy);
        // A path cut short would name another file.
        if (length < 0 || static_cast<size_t>(length) >= pathSize) {
            return E_FAIL;
        }
        result = D3DXSaveSurfaceToFileA(path, D3DXIFF_PNG, surface, nullptr, nullptr);
        if (result != HRESULT_FROM_WIN32(ERROR_FILE_EXISTS)) {
            return result;
        }
    }
    return result;
}

void App::PictureFolders(char (*folders)[PATH_MAX]) const
{
    if (startDirectory[0] != '\0') {
        std::snprintf(folders[0], PATH_MAX, "%s", startDirectory);
    } else {
        const DWORD length = GetCurrentDirectoryA(PATH_MAX, folders[0]);
        if (length == 0 || length >= PATH_MAX) {
            std::snprintf(folders[0], PATH_MAX, ".");
        }
    }
    FindPicturesFolder(folders[1], PATH_MAX);
    const char* home = std::getenv("HOME");
    std::snprintf(folders[2], PATH_MAX, "%s", home != nullptr ? home : "");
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

    char folders[3][PATH_MAX];
    PictureFolders(folders);
    char path[PATH_MAX];
    HRESULT result = E_FAIL;
    bool startNamesTaken = false;  // the start folder took no file because its names are taken
    for (const char* folder : folders) {
        if (folder[0] == '\0') {
            continue;
        }
        result = WriteScreenshot(backBuffer, folder, stamp, path, sizeof path);
        if (folder == folders[0]) {
            startNamesTaken = result == HRESULT_FROM_WIN32(ERROR_FILE_EXISTS);
        }
        if (SUCCEEDED(result) || result == D3DERR_INVALIDCALL) {
            break;
        }
    }
    SafeRelease(backBuffer);

    char text[sizeof noticeText];
    if (SUCCEEDED(result)) {
        std::snprintf(text, sizeof text, "[F12] saved %s", path);
    } else if (result == D3DERR_INVALIDCALL) {
        std::snprintf(text, sizeof text, "[F12] the frame cannot be read back");
    } else if (startNamesTaken) {
        std::snprintf(text, sizeof text,
                      "[F12] not saved: glimvar-%s.png to -%d.png, the names of this second, all exist in %s, and the "
                      "pictures folder and the home folder take no file",
                      stamp, kCopiesPerSecond, folders[0]);
    } else {
        std::snprintf(text, sizeof text, "[F12] cannot write a PNG file in %s, the pictures folder or the home folder",
                      folders[0]);
    }
    ShowNotice(text);
    return SUCCEEDED(result);
}
