// Skinning speed on one core: a generated reference of 40,000 triangles on 32 nodes, its
// vertices following one node each or linked to four, skinned into its vertex buffer by
// SmdMesh::Skin, against the same maths written as a plain loop over the stored vertices.
//
//   glimvar-skinning-bench [ROUNDS]
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "graphics/graphics_context.h"
#include "platform/win32/win32_platform.h"
#include "smd/smd_model.h"

namespace {

using Clock = std::chrono::steady_clock;

const int kNodes = 32;
const int kTriangles = 40000;

// The head of a reference: a chain of kNodes nodes, its bind pose, and the triangles section's
// first line.
std::string ChainAndTriangles()
{
    std::string text = "version 1\nnodes\n";
    for (int n = 0; n < kNodes; ++n) {
        text += std::to_string(n) + " \"n" + std::to_string(n) + "\" " + std::to_string(n - 1) + "\n";
    }
    text += "end\nskeleton\ntime 0\n";
    for (int n = 0; n < kNodes; ++n) {
        text += std::to_string(n) + " 0 0 " + (n == 0 ? "0" : "3") + " 0.1 0 0\n";
    }
    text += "end\ntriangles\n";
    return text;
}

// A chain of nodes and triangles spread over them; with links, every vertex line names four
// nodes with weights 0.4, 0.3, 0.2 and 0.1.
std::string Reference(bool linked)
{
    std::mt19937 random(3);
    std::uniform_real_distribution<float> spread(-4.0f, 4.0f);
    std::string text = ChainAndTriangles();
    char line[256];
    for (int t = 0; t < kTriangles; ++t) {
        text += "skin.bmp\n";
        for (int k = 0; k < 3; ++k) {
            const int bone = (t + k) % kNodes;
            std::snprintf(line, sizeof line, "%d %.4f %.4f %.4f 0 0 1 0.5 0.5", bone, spread(random), spread(random),
                          3.0f * bone + spread(random));
            text += line;
            if (linked) {
                std::snprintf(line, sizeof line, " 4 %d 0.4 %d 0.3 %d 0.2 %d 0.1", bone, (bone + 1) % kNodes,
                              (bone + 2) % kNodes, (bone + 3) % kNodes);
                text += line;
            }
            text += "\n";
        }
    }
    return text + "end\n";
}

// A grid of about 116,000 triangles whose corners are shared by their neighbours, as in real
// meshes (about one distinct vertex for every six slots), every vertex linked to four nodes.
std::string SharedGrid()
{
    const int side = 241;  // 240 x 240 squares, two triangles each
    std::string text = ChainAndTriangles();
    char line[256];
    const auto corner = [&](int x, int y) {
        const int bone = (x + y) % kNodes;
        std::snprintf(line, sizeof line, "%d %d %d 0 0 0 1 %.4f %.4f 4 %d 0.4 %d 0.3 %d 0.2 %d 0.1\n", bone, x, y,
                      x / float(side), y / float(side), bone, (bone + 1) % kNodes, (bone + 2) % kNodes,
                      (bone + 3) % kNodes);
        text += line;
    };
    for (int y = 0; y + 1 < side; ++y) {
        for (int x = 0; x + 1 < side; ++x) {
            text += "skin.bmp\n";
            corner(x, y);
            corner(x + 1, y);
            corner(x + 1, y + 1);
            text += "skin.bmp\n";
            corner(x, y);
            corner(x + 1, y + 1);
            corner(x, y + 1);
        }
    }
    return text + "end\n";
}

// The rigid maths as a plain loop: every vertex moved by its bone's world.
void PlainRigidSkin(const SmdMesh& mesh, SmdVertex* out)
{
    for (int t = 0; t < mesh.triangleCount; ++t) {
        const SmdTriangle& triangle = mesh.triangles[t];
        for (int k = 0; k < 3; ++k) {
            const D3DXMATRIX& m = mesh.nodes[triangle.bones[k]].world;
            const SmdVertex& v = triangle.vertices[k];
            SmdVertex& o = out[3 * t + k];
            const float w = v.position.x * m._14 + v.position.y * m._24 + v.position.z * m._34 + m._44;
            o.position.x = (v.position.x * m._11 + v.position.y * m._21 + v.position.z * m._31 + m._41) / w;
            o.position.y = (v.position.x * m._12 + v.position.y * m._22 + v.position.z * m._32 + m._42) / w;
            o.position.z = (v.position.x * m._13 + v.position.y * m._23 + v.position.z * m._33 + m._43) / w;
            o.normal.x = v.normal.x * m._11 + v.normal.y * m._21 + v.normal.z * m._31;
            o.normal.y = v.normal.x * m._12 + v.normal.y * m._22 + v.normal.z * m._32;
            o.normal.z = v.normal.x * m._13 + v.normal.y * m._23 + v.normal.z * m._33;
            o.u = v.u;
            o.v = v.v;
        }
    }
}

template <typename Skin>
double VerticesPerSecond(int rounds, int vertices, Skin skin)
{
    skin();
    double best = 1e30;
    for (int r = 0; r < rounds; ++r) {
        const Clock::time_point start = Clock::now();
        skin();
        best = std::min(best, std::chrono::duration<double>(Clock::now() - start).count());
    }
    return vertices / best;
}

}  // namespace

int main(int argc, char** argv)
{
    const int rounds = argc > 1 ? std::atoi(argv[1]) : 50;
    Win32RenderHeadless();
    GraphicsContext graphics;
    if (FAILED(graphics.Create(nullptr, 64, 64, 20))) {
        std::fprintf(stderr, "glimvar-skinning-bench: no device\n");
        return 1;
    }
    const std::string folder = std::filesystem::temp_directory_path().string() + "/glimvar_skinning_bench/";
    std::filesystem::create_directories(folder);
    for (const bool linked : {false, true}) {
        const std::string path = folder + (linked ? "linked.smd" : "rigid.smd");
        std::ofstream(path) << Reference(linked);
        SmdModel* model = new SmdModel;
        SmdLoadReport report;
        if (!model->LoadReference(graphics.device, path.c_str(), {.loadTextures = false}, &report)) {
            std::fprintf(stderr, "glimvar-skinning-bench: %s: %s\n", path.c_str(), report.reason);
            return 1;
        }
        SmdMesh& mesh = model->meshes[0];
        const int vertices = 3 * mesh.triangleCount;
        const double skinned = VerticesPerSecond(rounds, vertices, [&] { mesh.Skin(); });
        std::printf("%s: SmdMesh::Skin %.0f M vertices/s", linked ? "4 links" : "rigid", skinned / 1e6);
        if (!linked) {
            std::vector<SmdVertex> out(static_cast<size_t>(vertices));
            const double plain = VerticesPerSecond(rounds, vertices, [&] { PlainRigidSkin(mesh, out.data()); });
            std::printf(", the plain loop %.0f M vertices/s", plain / 1e6);
        }
        std::printf("\n");
        delete model;
    }
    // Shared corners: each distinct vertex skinned once and copied, against every slot skinned.
    const std::string grid = folder + "grid.smd";
    std::ofstream(grid) << SharedGrid();
    SmdModel* model = new SmdModel;
    SmdLoadReport report;
    if (!model->LoadReference(graphics.device, grid.c_str(), {.loadTextures = false}, &report)) {
        std::fprintf(stderr, "glimvar-skinning-bench: %s: %s\n", grid.c_str(), report.reason);
        return 1;
    }
    SmdMesh& mesh = model->meshes[0];
    const int slots = 3 * mesh.triangleCount;
    const double once = VerticesPerSecond(rounds, slots, [&] { mesh.Skin(); });
    std::vector<SmdVertex> out(static_cast<size_t>(slots));
    const double everySlot = VerticesPerSecond(rounds, slots, [&] {
        for (int slot = 0; slot < slots; ++slot) {
            mesh.SkinSlot(&out[static_cast<size_t>(slot)], slot);
        }
    });
    std::printf(
        "4 links, %d triangles sharing %zu distinct vertices: %.2f ms a skinning, every slot on its own "
        "%.2f ms\n",
        mesh.triangleCount, mesh.distinct.firstSlot.size(), 1e3 * slots / once, 1e3 * slots / everySlot);
    delete model;
    std::filesystem::remove_all(folder);
    return 0;
}
