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

#include <sys/wait.h>
#include <unistd.h>

#include "platform/d3d9/d3d9.h"
#include "platform/d3dx9/d3dx9.h"
#include "platform/win32/win32_platform.h"
#include "platform/d3d9/d3d9_headless.h"

// A scratch directory for this test executable, made on first use and removed at exit.
inline std::string ScratchDirectory()
{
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
inline std::string WriteScratchFile(const std::string& name, const std::string& content)
{
    const std::string path = ScratchDirectory() + name;
    std::ofstream out(path, std::ios::binary);
    out << content;
    return path;
}

inline std::string FixturePath(const std::string& name)
{
    return std::string(GLIM_SOURCE_DIR) + "/tests/data/smd/" + name;
}

inline std::string ReadFile(const std::string& path)
{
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
    MessageBoxRecorder()
    {
        boxes().clear();
        Win32SetMessageBoxObserver(&Record);
    }
    ~MessageBoxRecorder() { Win32SetMessageBoxObserver(nullptr); }
    static std::vector<Box>& boxes()
    {
        static std::vector<Box> shown;
        return shown;
    }

private:
    static void Record(const char* text, const char* caption, UINT type) { boxes().push_back({text, caption, type}); }
};

// A NULLREF device: resources live in memory, nothing is drawn, no display is needed.
class NullDevice {
public:
    NullDevice() { CreateHeadlessDevice(D3DDEVTYPE_NULLREF, 64, 64, &direct3d, &device); }
    ~NullDevice()
    {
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

inline void ExpectVector(float x, float y, float z, const D3DXVECTOR3& v, const std::string& what)
{
    EXPECT_NEAR(x, v.x, 1e-5f) << what;
    EXPECT_NEAR(y, v.y, 1e-5f) << what;
    EXPECT_NEAR(z, v.z, 1e-5f) << what;
}

inline D3DXVECTOR3 Apply(const D3DXMATRIX& m, float x, float y, float z)
{
    const D3DXVECTOR3 p(x, y, z);
    D3DXVECTOR3 r;
    D3DXVec3TransformCoord(&r, &p, &m);
    return r;
}

// The start of a version-1 file up to its triangles: one root node at the origin for each name.
inline std::string RootsAtOrigin(const std::vector<std::string>& names)
{
    std::string text = "version 1\nnodes\n";
    for (size_t j = 0; j < names.size(); ++j) {
        text += std::to_string(j) + " \"" + names[j] + "\" -1\n";
    }
    text += "end\nskeleton\ntime 0\n";
    for (size_t j = 0; j < names.size(); ++j) {
        text += std::to_string(j) + " 0 0 0 0 0 0\n";
    }
    return text + "end\ntriangles\n";
}

inline std::string Replace(std::string text, const std::string& from, const std::string& to)
{
    size_t at = 0;
    while ((at = text.find(from, at)) != std::string::npos) {
        text.replace(at, from.size(), to);
        at += to.size();
    }
    return text;
}

// Runs a command, returning its exit code and standard output.
inline int RunCommand(const std::string& command, std::string* output)
{
    FILE* pipe = popen(command.c_str(), "r");
    if (pipe == nullptr) {
        return -1;
    }
    char chunk[4096];
    size_t read = 0;
    while ((read = std::fread(chunk, 1, sizeof chunk, pipe)) > 0) {
        output->append(chunk, read);
    }
    const int status = pclose(pipe);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}
