// Opening a big QC: a model with 100 sequences (or as many as asked for, up to 256) of real size
// (30 to 60 nodes, 30 to 120 key frames each) is generated, then opened headless as the viewer
// opens it. Prints the time to the first rendered frame and to the last animation loaded (frames
// rendering meanwhile), both from the start of the process' work, beside the time the reader and
// smdcheck take for the same files; the memory the animations' key frames take against their
// files' size; then the time of framing over the longest animation.
//
//   glimvar-qc-open-bench [--data DIR] [--out DIR] [--sequences N]
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>

#include "app/app.h"
#include "platform/win32/win32_platform.h"

namespace {

using Clock = std::chrono::steady_clock;

double MillisecondsSince(Clock::time_point start)
{
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

std::string Nodes(int count)
{
    std::string text = "nodes\n";
    for (int i = 0; i < count; ++i) {
        text += std::to_string(i) + " \"bone" + std::to_string(i) + "\" " + std::to_string(i - 1) + "\n";
    }
    return text + "end\n";
}

// A chain of nodes with 10,000 triangles spread over its bones.
void WriteReference(const std::string& path, int nodes, std::mt19937* random)
{
    std::uniform_real_distribution<float> spread(-3.0f, 3.0f);
    std::ofstream out(path);
    out << "version 1\n" << Nodes(nodes) << "skeleton\ntime 0\n";
    for (int i = 0; i < nodes; ++i) {
        out << i << " 0 0 " << (i == 0 ? 0 : 2) << " 0 0 0\n";
    }
    out << "end\ntriangles\n";
    for (int t = 0; t < 10000; ++t) {
        out << "skin.bmp\n";
        for (int k = 0; k < 3; ++k) {
            out << t % nodes << ' ' << spread(*random) << ' ' << spread(*random) << ' ' << spread(*random) + 1
                << " 0 0 1 0.5 0.5\n";
        }
    }
    out << "end\n";
}

void WriteAnimation(const std::string& path, int nodes, int frames)
{
    std::ofstream out(path);
    out << "version 1\n" << Nodes(nodes) << "skeleton\n";
    char line[128];
    for (int f = 0; f < frames; ++f) {
        out << "time " << f << "\n";
        for (int i = 0; i < nodes; ++i) {
            std::snprintf(line, sizeof line, "%d %.6f 0.000000 %.6f %.6f 0.050000 0.000000\n", i,
                          i == 0 ? f * 0.5 : 0.0, i == 0 ? 0.0 : 2.0, 0.1 * std::sin(f * 0.2 + i));
            out << line;
        }
    }
    out << "end\n";
}

// The model: one skeleton of 30 to 60 nodes shared by the reference and every sequence.
std::string Generate(const std::string& folder, int sequences)
{
    std::filesystem::create_directories(folder);
    std::mt19937 random(7);
    const int nodes = std::uniform_int_distribution<int>(30, 60)(random);
    WriteReference(folder + "/body.smd", nodes, &random);
    std::string qc = "$modelname \"big.mdl\"\n$body body \"body\"\n";
    for (int s = 0; s < sequences; ++s) {
        const int frames = std::uniform_int_distribution<int>(30, 120)(random);
        const std::string name = "seq" + std::to_string(s);
        WriteAnimation(folder + "/" + name + ".smd", nodes, frames);
        qc += "$sequence \"" + name + "\" \"" + name + "\" fps 30 loop\n";
    }
    std::ofstream(folder + "/big.qc") << qc;
    return folder + "/big.qc";
}

}  // namespace

int main(int argc, char** argv)
{
    std::string data = GLIM_RUN_DIR;
    std::string folder = std::filesystem::temp_directory_path().string() + "/glimvar_qc_open_bench";
    int sequences = 100;
    for (int i = 1; i + 1 < argc; i += 2) {
        if (std::strcmp(argv[i], "--data") == 0) {
            data = argv[i + 1];
        } else if (std::strcmp(argv[i], "--out") == 0) {
            folder = argv[i + 1];
        } else if (std::strcmp(argv[i], "--sequences") == 0) {
            sequences = std::atoi(argv[i + 1]);
        }
    }
    if (sequences < 1 || sequences > SMD_MAX_ANIMATIONS) {
        std::fprintf(stderr, "glimvar-qc-open-bench: --sequences takes 1 to %d\n", SMD_MAX_ANIMATIONS);
        return 2;
    }
    const std::string qc = Generate(folder, sequences);

    // The reader alone on the same files, into a store without a device.
    const Clock::time_point readStart = Clock::now();
    {
        SmdModel* store = new SmdModel;
        store->LoadReference(nullptr, (folder + "/body.smd").c_str(), {.loadTextures = false});
        for (int s = 0; s < sequences; ++s) {
            store->LoadAnimation((folder + "/seq" + std::to_string(s) + ".smd").c_str());
        }
        delete store;
    }
    const double readMs = MillisecondsSince(readStart);

    const Clock::time_point start = Clock::now();
    App& app = App::Instance();
    std::snprintf(app.dataDirectory, sizeof app.dataDirectory, "%s/", data.c_str());
    app.commandLine.modelPaths[0] = qc.c_str();
    app.commandLine.modelPathCount = 1;
    Win32RenderHeadless();
    if (!app.StartUp(GetModuleHandleA(nullptr), SW_SHOWNORMAL)) {
        std::fprintf(stderr, "glimvar-qc-open-bench: start-up failed\n");
        return 1;
    }
    const double openedMs = MillisecondsSince(start);
    app.RenderFrame();
    const double firstFrameMs = MillisecondsSince(start);
    int frames = 1;
    while (app.opened.Loading()) {
        app.LoadPendingAnimations(30);
        app.RenderFrame();
        ++frames;
    }
    const double allLoadedMs = MillisecondsSince(start);

    // Framing over the longest animation, as Home does it.
    int longest = 0;
    for (int a = 1; a < app.model->animationCount; ++a) {
        if (app.model->animations[a].frameCount > app.model->animations[longest].frameCount) {
            longest = a;
        }
    }
    app.animationControls.animationIndex = longest;
    const Clock::time_point framingStart = Clock::now();
    app.FrameModel();
    const double framingMs = MillisecondsSince(framingStart);

    // What the key frames take, against the size of the files they come from.
    double keyFrameBytes = 0.0;
    double animationFileBytes = 0.0;
    for (int a = 0; a < app.model->animationCount; ++a) {
        const SmdAnimation& animation = app.model->animations[a];
        if (animation.sharesFrames) {
            continue;
        }
        const double nodeFrames = static_cast<double>(animation.frameCount) * animation.nodeCount;
        keyFrameBytes += animation.frames != nullptr
                             ? nodeFrames * sizeof(SmdNode)
                             : nodeFrames * sizeof(D3DXMATRIX) + animation.nodeCount * sizeof(SmdNode);
    }
    for (int s = 0; s < sequences; ++s) {
        animationFileBytes +=
            static_cast<double>(std::filesystem::file_size(folder + "/seq" + std::to_string(s) + ".smd"));
    }

    // smdcheck, the whole process, on the same files.
    std::string command = std::string("'") + GLIM_BINARY_DIR + "/smdcheck' '" + folder + "/body.smd'";
    for (int s = 0; s < sequences; ++s) {
        command += " '" + folder + "/seq" + std::to_string(s) + ".smd'";
    }
    command += " > /dev/null";
    const Clock::time_point checkStart = Clock::now();
    const int checked = std::system(command.c_str());
    const double smdcheckMs = MillisecondsSince(checkStart);
    std::printf(
        "%d sequences of %d nodes: start-up with the first animation %.0f ms, first frame %.0f ms, "
        "all loaded %.0f ms (%d frames); the reader alone on the same files %.0f ms, smdcheck %.0f ms%s\n"
        "key frames take %.1f MB for %.1f MB of animation files (%.2fx)\n"
        "framing over %d key frames of %d triangles: %.2f ms\n",
        app.model->animationCount, app.model->meshes[0].nodeCount, openedMs, firstFrameMs, allLoadedMs, frames, readMs,
        smdcheckMs, checked == 0 ? "" : " (failed)", keyFrameBytes / 1e6, animationFileBytes / 1e6,
        keyFrameBytes / animationFileBytes, app.model->animations[longest].frameCount,
        app.model->meshes[0].triangleCount, framingMs);
    return 0;
}
