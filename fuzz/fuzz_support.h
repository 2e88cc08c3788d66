// What every fuzz target shares: a NULLREF device (resources in memory, no GL, no display)
// or a HAL device drawing through EGL surfaceless, a private scratch directory for the file
// the loaders open, and a silent message box.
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
#include "platform/d3d9/d3d9_headless.h"

// A 64 x 64 device of the type, made once and never released: the loaders borrow it.
inline IDirect3DDevice9* MakeFuzzDevice(D3DDEVTYPE type)
{
    Win32SetMessageBoxObserver([](const char*, const char*, UINT) {});
    IDirect3D9* direct3d = nullptr;
    IDirect3DDevice9* made = nullptr;
    if (FAILED(CreateHeadlessDevice(type, 64, 64, &direct3d, &made))) {
        std::fprintf(stderr, "fuzz: no %s device\n", type == D3DDEVTYPE_HAL ? "HAL" : "NULLREF");
        std::abort();
    }
    return made;
}

// The NULLREF device of the whole run: resources in memory, nothing drawn.
inline IDirect3DDevice9* FuzzDevice()
{
    static IDirect3DDevice9* device = MakeFuzzDevice(D3DDEVTYPE_NULLREF);
    return device;
}

// The HAL device of the whole run, on EGL surfaceless: real compiles and real draws.
inline IDirect3DDevice9* FuzzGlDevice()
{
    static IDirect3DDevice9* device = [] {
        Win32RenderHeadless();
        return MakeFuzzDevice(D3DDEVTYPE_HAL);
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
