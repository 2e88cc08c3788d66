// What every fuzz target shares: a NULLREF device (resources in memory, no GL, no display),
// a private scratch directory for the file the loaders open, and a silent message box.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include <unistd.h>

#include "platform/d3d9/d3d9.h"
#include "platform/win32/win32_platform.h"

// The device of the whole run, made on first use and never released: the loaders borrow it.
inline IDirect3DDevice9* FuzzDevice()
{
    static IDirect3DDevice9* device = [] {
        Win32SetMessageBoxObserver([](const char*, const char*, UINT) {});
        IDirect3D9* direct3d = Direct3DCreate9(D3D_SDK_VERSION);
        D3DPRESENT_PARAMETERS parameters = {};
        parameters.BackBufferWidth = 64;
        parameters.BackBufferHeight = 64;
        parameters.BackBufferFormat = D3DFMT_X8R8G8B8;
        parameters.SwapEffect = D3DSWAPEFFECT_DISCARD;
        parameters.Windowed = TRUE;
        IDirect3DDevice9* made = nullptr;
        if (direct3d == nullptr ||
            FAILED(direct3d->CreateDevice(D3DADAPTER_DEFAULT, D3DDEVTYPE_NULLREF, nullptr,
                                          D3DCREATE_SOFTWARE_VERTEXPROCESSING, &parameters, &made))) {
            std::fprintf(stderr, "fuzz: no NULLREF device\n");
            std::abort();
        }
        return made;
    }();
    return device;
}

// A directory of this process's own under /tmp, ending in a slash; removed at exit.
inline const std::string& ScratchDirectory()
{
    static char made[] = "/tmp/glim_fuzz_XXXXXX";  // plain storage: still there when the exit handler runs
    static const std::string directory = [] {
        if (mkdtemp(made) == nullptr) {
            std::perror("fuzz: mkdtemp");
            std::abort();
        }
        std::atexit([] { std::filesystem::remove_all(made); });
        return std::string(made) + "/";
    }();
    return directory;
}

// Writes the bytes to the scratch file of that name and returns its path.
inline std::string WriteScratchFile(const char* name, const uint8_t* data, size_t size)
{
    const std::string path = ScratchDirectory() + name;
    FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr || std::fwrite(data, 1, size, file) != size || std::fclose(file) != 0) {
        std::perror("fuzz: writing the scratch file");
        std::abort();
    }
    return path;
}
