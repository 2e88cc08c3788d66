// A box model for render tests: 100 units tall on a two-node skeleton ("root", and "top" moving
// its upper half), written as box_ref.smd, and an animation of it.
#pragma once

#include <fstream>
#include <string>

// Writes box_ref.smd and ANIMATION.smd into folder: keyFrames key frames, the upper half turned
// by sway radians about x on every odd one (0 holds the box still).
inline void WriteBoxModel(const std::string& folder, const std::string& animation, int keyFrames, float sway)
{
    const float x = 25.0f, y = 15.0f, size = 100.0f;
    const float corners[8][3] = {{-x, -y, 0},    {x, -y, 0},    {-x, y, 0},    {x, y, 0},
                                 {-x, -y, size}, {x, -y, size}, {-x, y, size}, {x, y, size}};
    const int faces[12][3] = {{0, 1, 3}, {0, 3, 2}, {4, 5, 7}, {4, 7, 6}, {0, 1, 5}, {0, 5, 4},
                              {2, 3, 7}, {2, 7, 6}, {0, 2, 6}, {0, 6, 4}, {1, 3, 7}, {1, 7, 5}};
    const std::string nodes = "version 1\nnodes\n0 \"root\" -1\n1 \"top\" 0\nend\nskeleton\n";
    std::ofstream reference(folder + "box_ref.smd");
    reference << nodes << "time 0\n0 0 0 0 0 0 0\n1 0 0 50 0 0 0\nend\ntriangles\n";
    for (const auto& face : faces) {
        reference << "box.bmp\n";
        for (const int corner : face) {
            const float* c = corners[corner];
            reference << (c[2] > 0 ? 1 : 0) << " " << c[0] << " " << c[1] << " " << c[2] << " 0 0 1 0 0\n";
        }
    }
    reference << "end\n";
    std::ofstream frames(folder + animation + ".smd");
    frames << nodes;
    for (int f = 0; f < keyFrames; ++f) {
        frames << "time " << f << "\n0 0 0 0 0 0 0\n1 0 0 50 " << sway * static_cast<float>(f % 2) << " 0 0\n";
    }
    frames << "end\n";
}
