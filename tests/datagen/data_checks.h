// Helpers of the data checks: where the generator and the data are, running commands,
// comparing files, and the matrices a key frame's bone lines give.
#pragma once

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "smd_file.h"

inline const std::string kModelDir = "Model/SMD/Tobble_Red/";
inline const std::string kAnimationFiles[3] = {"Ani_Red(Attack).smd", "Ani_Red(Run).smd", "Ani_Red(Stun).smd"};

inline std::string RunDir() { return GLIM_RUN_DIR; }
inline std::string Generator() { return std::string(GLIM_RUN_DIR) + "/../glimvar-datagen"; }

// Runs a shell command; returns its exit status and its standard output.
inline int RunCommand(const std::string& command, std::string* output = nullptr)
{
    FILE* pipe = popen((command + " 2>&1").c_str(), "r");
    if (!pipe) return -1;
    std::string text;
    char buffer[4096];
    for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;)
        text.append(buffer, n);
    int status = pclose(pipe);
    if (output) *output = text;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

inline std::string Quote(const std::string& path) { return "'" + path + "'"; }

inline std::vector<unsigned char> ReadBytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

inline uint32_t Le32(const std::vector<unsigned char>& b, size_t at)
{
    return b[at] | (b[at + 1] << 8) | (b[at + 2] << 16) | (static_cast<uint32_t>(b[at + 3]) << 24);
}

// A fresh empty directory under the system's temporary directory.
inline std::filesystem::path FreshDir(const std::string& name)
{
    auto dir = std::filesystem::temp_directory_path() / ("glim_datagen_" + name + "_" + std::to_string(getpid()));
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    return dir;
}

using Matrix = std::array<std::array<double, 4>, 4>;

inline Matrix Identity()
{
    Matrix m{};
    for (int i = 0; i < 4; ++i)
        m[i][i] = 1.0;
    return m;
}

inline Matrix Product(const Matrix& a, const Matrix& b)
{
    Matrix out{};
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            for (int k = 0; k < 4; ++k)
                out[r][c] += a[r][k] * b[k][c];
    return out;
}

// RotX * RotY * RotZ * Translation in the row-vector convention.
inline Matrix BoneLocal(const SmdFileBone& bone)
{
    auto rotation = [](int axis, double angle) {
        Matrix m = Identity();
        double c = std::cos(angle), s = std::sin(angle);
        int a = (axis + 1) % 3, b = (axis + 2) % 3;
        m[a][a] = c;
        m[a][b] = s;
        m[b][a] = -s;
        m[b][b] = c;
        return m;
    };
    Matrix m = Product(Product(rotation(0, bone.value[3]), rotation(1, bone.value[4])), rotation(2, bone.value[5]));
    m[3][0] = bone.value[0];
    m[3][1] = bone.value[1];
    m[3][2] = bone.value[2];
    return m;
}

// World matrices of one key frame, by node index.
inline std::vector<Matrix> FrameWorlds(const std::vector<SmdFileNode>& nodes, const SmdFileFrame& frame)
{
    std::vector<Matrix> world(nodes.size(), Identity());
    for (const SmdFileBone& bone : frame.bones) {
        Matrix local = BoneLocal(bone);
        int parent = nodes[static_cast<size_t>(bone.index)].parent;
        world[static_cast<size_t>(bone.index)] =
            parent < 0 ? local : Product(local, world[static_cast<size_t>(parent)]);
    }
    return world;
}

// Angle of the rotation that takes the rotation part of a to that of b.
inline double TurnBetween(const Matrix& a, const Matrix& b)
{
    double trace = 0.0;
    for (int i = 0; i < 3; ++i)
        for (int k = 0; k < 3; ++k)
            trace += a[i][k] * b[i][k];
    return std::acos(std::fmax(-1.0, std::fmin(1.0, (trace - 1.0) / 2.0)));
}
