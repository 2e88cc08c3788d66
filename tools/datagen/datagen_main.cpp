// glimvar-datagen: writes the default data tree, or with --stress N the same character with
// about N times the triangles, for benchmarks.
//   glimvar-datagen --out DIR [--stress N]
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "data_tree.h"

namespace {

// Prints the usage to stderr and returns exit status 2, so main can return Usage() for any bad
// argument, apart from status 1 for a failed write.
int Usage()
{
    std::fprintf(stderr,
                 "usage: glimvar-datagen --out DIR [--stress N]\n"
                 "  writes Model/SMD/Tobble_Red, Textures/Snow.dds and Textures/64shade.bmp under DIR;\n"
                 "  --stress N (1 to 1000) makes the character with about N times the triangles\n");
    return 2;
}

}  // namespace

int main(int argc, char** argv)
{
    std::string out;
    long stress = 1;
    for (int i = 1; i < argc; ++i) {
        // A flag given as the last argument has no value and falls through to the usage; a
        // repeated --out keeps the last value.
        if (std::strcmp(argv[i], "--out") == 0 && i + 1 < argc) {
            out = argv[++i];
        } else if (std::strcmp(argv[i], "--stress") == 0 && i + 1 < argc) {
            char* end = nullptr;
            stress = std::strtol(argv[++i], &end, 10);
            // end must reach the terminator, so "5x" is rejected, and an empty value parses as 0
            // and fails the range check.
            if (*end != '\0' || stress < 1 || stress > 1000) return Usage();
        } else {
            return Usage();
        }
    }
    if (out.empty()) return Usage();

    datagen::DataTreeSummary summary;
    std::string error;
    // Triangles grow with about detail squared, so detail is the square root: --stress 100 gives
    // detail 10.
    if (!datagen::WriteDataTree(out, std::sqrt(static_cast<double>(stress)), summary, error)) {
        std::fprintf(stderr, "glimvar-datagen: %s\n", error.c_str());
        return 1;
    }
    std::printf("glimvar-datagen: %s: %d nodes, %d triangles\n", out.c_str(), summary.nodeCount, summary.triangleCount);
    return 0;
}
