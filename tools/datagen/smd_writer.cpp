// SMD text: a version line, "nodes", "skeleton" (time blocks of bone lines) and, for a
// reference, "triangles" (a material line and three vertex lines each). Numbers have six
// decimals; the file's v is 1 - t, so v = 1 is the top row of the texture.
#include "smd_writer.h"

#include <cmath>
#include <cstdio>

namespace datagen {

namespace {

// Six decimals, with a rounded negative zero printed as zero.
double Tidy(double v)
{
    double rounded = std::round(v * 1e6) / 1e6;
    return rounded == 0.0 ? 0.0 : rounded;
}

void WriteNodes(FILE* file, const std::vector<SkeletonNode>& nodes)
{
    std::fprintf(file, "nodes\n");
    for (size_t i = 0; i < nodes.size(); ++i) {
        std::fprintf(file, "%zu \"%s\" %d\n", i, nodes[i].name.c_str(), nodes[i].parent);
    }
    std::fprintf(file, "end\n");
}

void WriteBoneLines(FILE* file, const std::vector<BoneKey>& keys)
{
    for (size_t i = 0; i < keys.size(); ++i) {
        const BoneKey& k = keys[i];
        std::fprintf(file, "%zu %.6f %.6f %.6f %.6f %.6f %.6f\n", i, Tidy(k.position.x), Tidy(k.position.y),
                     Tidy(k.position.z), Tidy(k.rotation.x), Tidy(k.rotation.y), Tidy(k.rotation.z));
    }
}

bool Finish(FILE* file)
{
    bool failed = std::ferror(file) != 0;
    return std::fclose(file) == 0 && !failed;
}

}  // namespace

bool WriteReferenceSmd(const std::string& path, const Reference& reference)
{
    FILE* file = std::fopen(path.c_str(), "wb");
    if (!file) return false;
    std::fprintf(file, "version 1\n");
    WriteNodes(file, reference.nodes);
    std::fprintf(file, "skeleton\ntime 0\n");
    WriteBoneLines(file, BindKeys(reference.nodes));
    std::fprintf(file, "end\ntriangles\n");
    for (const Triangle& triangle : reference.triangles) {
        std::fprintf(file, "%s\n", reference.materials[static_cast<size_t>(triangle.material)].c_str());
        for (int k = 0; k < 3; ++k) {
            const Vertex& v = triangle.vertices[k];
            std::fprintf(file, "%d %.6f %.6f %.6f %.6f %.6f %.6f %.6f %.6f\n", triangle.bones[k], Tidy(v.position.x),
                         Tidy(v.position.y), Tidy(v.position.z), Tidy(v.normal.x), Tidy(v.normal.y), Tidy(v.normal.z),
                         Tidy(v.u), Tidy(1.0 - v.t));
        }
    }
    std::fprintf(file, "end\n");
    return Finish(file);
}

bool WriteAnimationSmd(const std::string& path, const std::vector<SkeletonNode>& nodes, const Animation& animation)
{
    FILE* file = std::fopen(path.c_str(), "wb");
    if (!file) return false;
    std::fprintf(file, "version 1\n");
    WriteNodes(file, nodes);
    std::fprintf(file, "skeleton\n");
    for (size_t f = 0; f < animation.frames.size(); ++f) {
        std::fprintf(file, "time %zu\n", f);
        WriteBoneLines(file, animation.frames[f]);
    }
    std::fprintf(file, "end\n");
    return Finish(file);
}

}  // namespace datagen
