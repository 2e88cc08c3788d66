// Helpers for the SMD tests: files written into a scratch directory, the fixture and corpus
// paths, a NULLREF device, and a message box observer that records instead of showing.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <unistd.h>

#include "platform/d3d9/d3d9.h"
#include "platform/win32/win32_platform.h"

// A scratch directory for this test executable, made on first use and removed at exit.
inline std::string ScratchDirectory() {
    static const std::string directory = [] {
        std::filesystem::path path = std::filesystem::temp_directory_path() /
                                     ("glim_smd_tests_" + std::to_string(static_cast<long>(::getpid())));
        std::filesystem::create_directories(path);
        std::atexit([] {
            std::error_code ignored;
            std::filesystem::remove_all(std::filesystem::temp_directory_path() /
                                            ("glim_smd_tests_" + std::to_string(static_cast<long>(::getpid()))),
                                        ignored);
        });
        return path.string() + "/";
    }();
    return directory;
}

// Writes the bytes to a file in the scratch directory and returns its path.
inline std::string WriteScratchFile(const std::string& name, const std::string& content) {
    const std::string path = ScratchDirectory() + name;
    std::ofstream out(path, std::ios::binary);
    out << content;
    return path;
}

inline std::string FixturePath(const std::string& name) {
    return std::string(GLIM_SOURCE_DIR) + "/tests/data/smd/" + name;
}

inline std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Message boxes shown while an instance lives.
class MessageBoxRecorder {
public:
    struct Box {
        std::string text;
        std::string caption;
        UINT type;
    };
    MessageBoxRecorder() {
        boxes().clear();
        Win32SetMessageBoxObserver(&Record);
    }
    ~MessageBoxRecorder() { Win32SetMessageBoxObserver(nullptr); }
    static std::vector<Box>& boxes() {
        static std::vector<Box> shown;
        return shown;
    }

private:
    static void Record(const char* text, const char* caption, UINT type) {
        boxes().push_back({text, caption, type});
    }
};

// A NULLREF device: resources live in memory, nothing is drawn, no display is needed.
class NullDevice {
public:
    NullDevice() {
        direct3d = Direct3DCreate9(D3D_SDK_VERSION);
        if (direct3d == nullptr) {
            return;
        }
        D3DPRESENT_PARAMETERS parameters = {};
        parameters.BackBufferWidth = 64;
        parameters.BackBufferHeight = 64;
        parameters.BackBufferFormat = D3DFMT_X8R8G8B8;
        parameters.BackBufferCount = 1;
        parameters.SwapEffect = D3DSWAPEFFECT_DISCARD;
        parameters.Windowed = TRUE;
        parameters.EnableAutoDepthStencil = TRUE;
        parameters.AutoDepthStencilFormat = D3DFMT_D24S8;
        direct3d->CreateDevice(D3DADAPTER_DEFAULT, D3DDEVTYPE_NULLREF, nullptr, D3DCREATE_SOFTWARE_VERTEXPROCESSING,
                               &parameters, &device);
    }
    ~NullDevice() {
        if (device != nullptr) {
            device->Release();
        }
        if (direct3d != nullptr) {
            direct3d->Release();
        }
    }
    IDirect3D9* direct3d = nullptr;
    IDirect3DDevice9* device = nullptr;
};
