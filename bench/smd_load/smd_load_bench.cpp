// Load time of SMD files: the viewer's reader on a NULLREF device against assimp's SMD importer
// (no post-processing) on the same files in the same process, best of several runs.
//   smd_load_bench [DATA_DIR]            generates stand-in files in DATA_DIR and measures
//   smd_load_bench --generate DATA_DIR   only generates them
// Measured: the default data (if generated), stand-ins of its size (a ~5,000-triangle reference
// and 30-frame animations), the largest corpus file and a generated file of more than 10 MB.
#include <assimp/Importer.hpp>
#include <assimp/scene.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/d3d9/d3d9.h"
#include "smd/smd_model.h"

namespace {

const int kNodes = 24;

// A skeleton of kNodes nodes in a chain of limbs; bone lines for one frame.
void WriteNodes(FILE* out) {
    std::fprintf(out, "nodes\n");
    for (int j = 0; j < kNodes; ++j) {
        std::fprintf(out, "%d \"Bip01 Bone%02d\" %d\n", j, j, j == 0 ? -1 : (j - 1) / 2);
    }
    std::fprintf(out, "end\n");
}

void WriteBones(FILE* out, int frame) {
    for (int j = 0; j < kNodes; ++j) {
        const float angle = 0.05f * static_cast<float>(frame) + 0.1f * static_cast<float>(j);
        std::fprintf(out, "%d %f %f %f %f %f %f\n", j, j == 0 ? 0.0f : 3.5f, 0.25f * static_cast<float>(j % 3),
                     j == 0 ? 40.0f : 0.0f, 0.1f * std::sin(angle), 0.2f * std::cos(angle), 0.05f * angle);
    }
}

void WriteReference(const std::string& path, int triangles) {
    FILE* out = std::fopen(path.c_str(), "w");
    std::fprintf(out, "version 1\n");
    WriteNodes(out);
    std::fprintf(out, "skeleton\ntime 0\n");
    WriteBones(out, 0);
    std::fprintf(out, "end\ntriangles\n");
    for (int t = 0; t < triangles; ++t) {
        const int part = 6 * t / triangles;  // six runs of materials, as an exporter groups them
        std::fprintf(out, "Red_%s.bmp\n", part % 3 == 0 ? "Skin" : (part % 3 == 1 ? "Body" : "Eye"));
        for (int k = 0; k < 3; ++k) {
            const float a = 0.001f * static_cast<float>(3 * t + k);
            std::fprintf(out, "%d %f %f %f %f %f %f %f %f\n", (t + k) % kNodes, 20.0f * std::cos(a),
                         20.0f * std::sin(a), 0.01f * static_cast<float>(t % 5000), std::cos(a), std::sin(a), 0.0f,
                         0.5f + 0.5f * std::cos(a), 0.5f + 0.5f * std::sin(a));
        }
    }
    std::fprintf(out, "end\n");
    std::fclose(out);
}

void WriteAnimation(const std::string& path, int frames) {
    FILE* out = std::fopen(path.c_str(), "w");
    std::fprintf(out, "version 1\n");
    WriteNodes(out);
    std::fprintf(out, "skeleton\n");
    for (int f = 0; f < frames; ++f) {
        std::fprintf(out, "time %d\n", f);
        WriteBones(out, f);
    }
    std::fprintf(out, "end\n");
    std::fclose(out);
}

double Seconds(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// Best time of the viewer's reader: reference or animation, textures not decoded (as assimp).
double TimeOurs(IDirect3DDevice9* device, const std::string& path, bool animation, int runs, bool* loaded) {
    double best = 1e30;
    for (int run = 0; run < runs; ++run) {
        SmdModel* model = new SmdModel();
        model->loadTextures = false;
        const auto start = std::chrono::steady_clock::now();
        *loaded = animation ? model->LoadAnimation(path.c_str()) : model->LoadReference(device, path.c_str());
        const double seconds = Seconds(start);
        delete model;
        best = seconds < best ? seconds : best;
    }
    return best;
}

double TimeAssimp(const std::string& path, int runs, bool* loaded) {
    double best = 1e30;
    for (int run = 0; run < runs; ++run) {
        Assimp::Importer importer;
        const auto start = std::chrono::steady_clock::now();
        const aiScene* scene = importer.ReadFile(path, 0);
        const double seconds = Seconds(start);
        *loaded = scene != nullptr;
        best = seconds < best ? seconds : best;
    }
    return best;
}

IDirect3DDevice9* CreateNullDevice(IDirect3D9* direct3d) {
    D3DPRESENT_PARAMETERS parameters = {};
    parameters.BackBufferWidth = 1;
    parameters.BackBufferHeight = 1;
    parameters.BackBufferFormat = D3DFMT_X8R8G8B8;
    parameters.BackBufferCount = 1;
    parameters.SwapEffect = D3DSWAPEFFECT_DISCARD;
    parameters.Windowed = TRUE;
    IDirect3DDevice9* device = nullptr;
    direct3d->CreateDevice(D3DADAPTER_DEFAULT, D3DDEVTYPE_NULLREF, nullptr, D3DCREATE_SOFTWARE_VERTEXPROCESSING,
                           &parameters, &device);
    return device;
}

}  // namespace

int main(int argc, char** argv) {
    const bool generateOnly = argc >= 3 && std::strcmp(argv[1], "--generate") == 0;
    const std::string dataDirectory = generateOnly ? argv[2] : (argc >= 2 ? argv[1] : "smd_bench_data");
    std::filesystem::create_directories(dataDirectory);
    const std::string standInReference = dataDirectory + "/standin_ref_5000.smd";
    const std::string standInAnimation = dataDirectory + "/standin_ani_30.smd";
    const std::string large = dataDirectory + "/large_ref.smd";
    WriteReference(standInReference, 5000);
    WriteAnimation(standInAnimation, 30);
    WriteReference(large, 110000);
    if (generateOnly) {
        return 0;
    }

    struct Entry {
        std::string label;
        std::string path;
        bool animation;
    };
    std::vector<Entry> entries;
    const std::string model = std::string(GLIM_RUN_DIR) + "/Model/SMD/Tobble_Red/";
    const char* defaults[] = {"Ref_Red.smd", "Ani_Red(Attack).smd", "Ani_Red(Run).smd", "Ani_Red(Stun).smd"};
    for (int i = 0; i < 4; ++i) {
        if (std::filesystem::exists(model + defaults[i])) {
            entries.push_back({std::string("default ") + defaults[i], model + defaults[i], i > 0});
        }
    }
    entries.push_back({"stand-in reference, 5,000 triangles", standInReference, false});
    entries.push_back({"stand-in animation, 30 frames", standInAnimation, true});
    entries.push_back({"corpus WusonSMD.smd", std::string(GLIM_SOURCE_DIR) + "/tests/data/smd/corpus/WusonSMD.smd",
                       false});
    entries.push_back({"generated large reference", large, false});

    IDirect3D9* direct3d = Direct3DCreate9(D3D_SDK_VERSION);
    IDirect3DDevice9* device = direct3d != nullptr ? CreateNullDevice(direct3d) : nullptr;
    if (device == nullptr) {
        std::fprintf(stderr, "cannot create a NULLREF device\n");
        return 1;
    }
    std::printf("%-40s %10s %10s %10s %8s %10s\n", "file", "bytes", "ours ms", "assimp ms", "ratio", "ours MB/s");
    bool allLoad = true;
    for (const Entry& entry : entries) {
        const double bytes = static_cast<double>(std::filesystem::file_size(entry.path));
        const int runs = bytes > 4e6 ? 7 : 25;
        bool oursLoaded = false;
        bool assimpLoaded = false;
        const double ours = TimeOurs(device, entry.path, entry.animation, runs, &oursLoaded);
        const double assimp = TimeAssimp(entry.path, runs, &assimpLoaded);
        std::printf("%-40s %10.0f %10.3f %10.3f %7.2fx %10.1f%s%s\n", entry.label.c_str(), bytes, ours * 1e3,
                    assimp * 1e3, assimp / ours, bytes / ours / 1e6, oursLoaded ? "" : "  (ours refused)",
                    assimpLoaded ? "" : "  (assimp refused)");
        allLoad = allLoad && oursLoaded;
    }
    device->Release();
    direct3d->Release();
    return allLoad ? 0 : 1;
}
