// Load time of SMD files: the viewer's reader on a NULLREF device against assimp's SMD importer
// (no post-processing) on the same files in the same process, best of several runs, with memory
// kept by malloc between runs.
//   smd_load_bench [DATA_DIR]            generates stand-in files in DATA_DIR and measures
//   smd_load_bench --generate DATA_DIR   only generates them
// Measured: the default data (if generated), stand-ins of its size (a ~5,000-triangle reference
// and 30-frame animations), a weighted reference (half of its vertices linked to two to four
// bones), the largest corpus file, and generated files of several MB: a plain and a weighted
// reference and a long animation, kept as the viewer keeps an opened model's animations. Small
// files are read from the processor's caches; the generated ones show the reading limit of files
// that do not fit in them. Beside each file, the
// limit of reading it: opening it, reading it whole and finding its line breaks, in the same
// process and runs, and how many times that our load takes.
// With GLIM_SMD_SCAN=portable in the environment the reader scans lines as on a processor
// without AVX-512.
#include <assimp/Importer.hpp>
#include <assimp/scene.h>
#include <malloc.h>

#include <chrono>
#include <ctime>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/d3d9/d3d9.h"
#include "platform/d3d9/d3d9_headless.h"
#include "smd/smd_model.h"

namespace {

const int kNodes = 24;

// A skeleton of kNodes nodes in a chain of limbs; bone lines for one frame.
void WriteNodes(FILE* out)
{
    std::fprintf(out, "nodes\n");
    for (int j = 0; j < kNodes; ++j) {
        std::fprintf(out, "%d \"Bip01 Bone%02d\" %d\n", j, j, j == 0 ? -1 : (j - 1) / 2);
    }
    std::fprintf(out, "end\n");
}

void WriteBones(FILE* out, int frame)
{
    for (int j = 0; j < kNodes; ++j) {
        const float angle = 0.05f * static_cast<float>(frame) + 0.1f * static_cast<float>(j);
        std::fprintf(out, "%d %f %f %f %f %f %f\n", j, j == 0 ? 0.0f : 3.5f, 0.25f * static_cast<float>(j % 3),
                     j == 0 ? 40.0f : 0.0f, 0.1f * std::sin(angle), 0.2f * std::cos(angle), 0.05f * angle);
    }
}

// With weighted, every other vertex line ends with two to four weight links.
void WriteReference(const std::string& path, int triangles, bool weighted = false)
{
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
            const int bone = (t + k) % kNodes;
            std::fprintf(out, "%d %f %f %f %f %f %f %f %f", bone, 20.0f * std::cos(a), 20.0f * std::sin(a),
                         0.01f * static_cast<float>(t % 5000), std::cos(a), std::sin(a), 0.0f,
                         0.5f + 0.5f * std::cos(a), 0.5f + 0.5f * std::sin(a));
            const int links = weighted && (3 * t + k) % 2 == 0 ? 2 + (3 * t + k) / 2 % 3 : 0;
            if (links > 0) {
                std::fprintf(out, " %d", links);
            }
            for (int l = 0; l < links; ++l) {
                std::fprintf(out, " %d %f", (bone + 5 * l) % kNodes, l == 0 ? 1.0f - 0.2f * (links - 1) : 0.2f);
            }
            std::fprintf(out, "\n");
        }
    }
    std::fprintf(out, "end\n");
    std::fclose(out);
}

void WriteAnimation(const std::string& path, int frames)
{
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

// The limit of reading a file: open it, read it whole and count its line breaks.
bool ReadAndFindLineBreaks(const std::string& path, std::vector<char>* buffer, size_t* lineBreaks)
{
    FILE* file = std::fopen(path.c_str(), "rb");
    if (file == nullptr) {
        return false;
    }
    std::setvbuf(file, nullptr, _IONBF, 0);
    std::fseek(file, 0, SEEK_END);
    const long size = std::ftell(file);
    std::fseek(file, 0, SEEK_SET);
    buffer->resize(static_cast<size_t>(size));
    const size_t read = std::fread(buffer->data(), 1, buffer->size(), file);
    std::fclose(file);
    *lineBreaks = 0;
    const char* end = buffer->data() + read;
    for (const char* at = buffer->data(); at < end; ++*lineBreaks) {
        at = static_cast<const char*>(std::memchr(at, '\n', static_cast<size_t>(end - at)));
        if (at == nullptr) {
            break;
        }
        ++at;
    }
    return read == buffer->size();
}

// Wall-clock and thread processor time of one call; the machine is shared, so both are kept
// and the best of several interleaved runs is reported.
struct Timing {
    double wall = 1e30;
    double processor = 1e30;
};

double ThreadSeconds()
{
    timespec now = {};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + 1e-9 * static_cast<double>(now.tv_nsec);
}

template <typename Load>
bool TimeLoad(Timing* timing, Load load)
{
    const auto wallStart = std::chrono::steady_clock::now();
    const double processorStart = ThreadSeconds();
    const bool loaded = load();
    const double processor = ThreadSeconds() - processorStart;
    const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - wallStart).count();
    timing->wall = wall < timing->wall ? wall : timing->wall;
    timing->processor = processor < timing->processor ? processor : timing->processor;
    return loaded;
}

}  // namespace

int main(int argc, char** argv)
{
    const bool generateOnly = argc >= 3 && std::strcmp(argv[1], "--generate") == 0;
    if (argc >= 2 && argv[1][0] == '-' && !generateOnly) {
        std::fprintf(stderr, "usage: smd_load_bench [DATA_DIR] | --generate DATA_DIR\n");
        return 2;
    }
    const std::string dataDirectory = generateOnly ? argv[2] : (argc >= 2 ? argv[1] : "smd_bench_data");
    std::filesystem::create_directories(dataDirectory);
    const std::string standInReference = dataDirectory + "/standin_ref_5000.smd";
    const std::string standInAnimation = dataDirectory + "/standin_ani_30.smd";
    const std::string weightedReference = dataDirectory + "/weighted_ref_5000.smd";
    const std::string large = dataDirectory + "/large_ref.smd";
    const std::string largeWeighted = dataDirectory + "/large_weighted_ref.smd";
    const std::string longAnimation = dataDirectory + "/long_ani.smd";
    WriteReference(standInReference, 5000);
    WriteReference(weightedReference, 5000, true);
    WriteAnimation(standInAnimation, 30);
    WriteReference(large, 50000);                // about 12 MB
    WriteReference(largeWeighted, 50000, true);  // about 15 MB
    WriteAnimation(longAnimation, 6000);         // about 8 MB
    if (generateOnly) {
        return 0;
    }

    struct Entry {
        std::string label;
        std::string path;
        bool animation;
        bool compactKeyFrames = false;  // as the viewer keeps the animations of a model the user opens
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
    entries.push_back({"weighted reference, 5,000 triangles", weightedReference, false});
    entries.push_back(
        {"corpus WusonSMD.smd", std::string(GLIM_SOURCE_DIR) + "/tests/data/smd/corpus/WusonSMD.smd", false});
    entries.push_back({"generated large reference", large, false});
    entries.push_back({"generated large weighted reference", largeWeighted, false});
    entries.push_back({"generated long animation, 6,000 frames", longAnimation, true, true});

    // Freed memory stays with malloc, so that a repeated load reuses pages instead of faulting in
    // new ones. With glibc's defaults, whether a run gets fresh pages depends on what the run
    // before it freed, and a page fault costs microseconds here: assimp's time for the large file
    // swung between 19 and 94 ms from that alone.
    mallopt(M_MMAP_THRESHOLD, 32 << 20);
    mallopt(M_TRIM_THRESHOLD, 256 << 20);
    IDirect3D9* direct3d = nullptr;
    IDirect3DDevice9* device = nullptr;
    CreateHeadlessDevice(D3DDEVTYPE_NULLREF, 1, 1, &direct3d, &device);
    if (device == nullptr) {
        std::fprintf(stderr, "cannot create a NULLREF device\n");
        return 1;
    }
    std::printf("Best of interleaved runs; processor time of the loading thread (wall clock in brackets).\n");
    std::printf("%-38s %9s %18s %18s %7s %9s %9s %8s\n", "file", "bytes", "ours ms", "assimp ms", "ratio", "ours MB/s",
                "limit ms", "/limit");
    std::vector<char> readBuffer;
    bool allLoad = true;
    for (const Entry& entry : entries) {
        const double bytes = static_cast<double>(std::filesystem::file_size(entry.path));
        const int runs = bytes > 4e6 ? 9 : 31;
        Timing ours;
        Timing assimp;
        Timing limit;
        bool oursLoaded = true;
        bool assimpLoaded = true;
        for (int run = 0; run < runs; ++run) {
            // Textures are not decoded: assimp's importer does not read them either.
            SmdModel* model = new SmdModel();
            model->compactKeyFrames = entry.compactKeyFrames;
            oursLoaded = TimeLoad(&ours,
                                  [&] {
                                      return entry.animation ? model->LoadAnimation(entry.path.c_str())
                                                             : model->LoadReference(device, entry.path.c_str(),
                                                                                    {.loadTextures = false});
                                  }) &&
                         oursLoaded;
            delete model;
            Assimp::Importer importer;
            assimpLoaded =
                TimeLoad(&assimp, [&] { return importer.ReadFile(entry.path, 0) != nullptr; }) && assimpLoaded;
            size_t lineBreaks = 0;
            TimeLoad(&limit, [&] { return ReadAndFindLineBreaks(entry.path, &readBuffer, &lineBreaks); });
        }
        std::printf("%-38s %9.0f %8.3f (%7.3f) %8.3f (%7.3f) %6.2fx %9.1f %9.3f %7.2fx%s%s\n", entry.label.c_str(),
                    bytes, ours.processor * 1e3, ours.wall * 1e3, assimp.processor * 1e3, assimp.wall * 1e3,
                    assimp.processor / ours.processor, bytes / ours.processor / 1e6, limit.processor * 1e3,
                    ours.processor / limit.processor, oursLoaded ? "" : "  (ours refused)",
                    assimpLoaded ? "" : "  (assimp refused)");
        allLoad = allLoad && oursLoaded;
    }
    device->Release();
    direct3d->Release();
    return allLoad ? 0 : 1;
}
