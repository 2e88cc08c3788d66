// Pictures of the user's own models, rendered by glimvar-snapshot from the command line: a
// box 20 units tall and one 2000 units tall both stand centred and fill about 80 % of the
// picture's height, with an animation or in their bind pose.
#include <gtest/gtest.h>

#include <stb_image.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace {

// A box standing on the root node: width 0.5, depth 0.3 and height 1 times size (the
// model's +Z is the world's up). Node 1 holds the upper half.
std::string BoxReference(float size)
{
    const float x = size * 0.25f;
    const float y = size * 0.15f;
    const float corners[8][3] = {{-x, -y, 0},    {x, -y, 0},    {-x, y, 0},    {x, y, 0},
                                 {-x, -y, size}, {x, -y, size}, {-x, y, size}, {x, y, size}};
    const int faces[12][3] = {{0, 1, 3}, {0, 3, 2}, {4, 5, 7}, {4, 7, 6}, {0, 1, 5}, {0, 5, 4},
                              {2, 3, 7}, {2, 7, 6}, {0, 2, 6}, {0, 6, 4}, {1, 3, 7}, {1, 7, 5}};
    char line[160];
    std::snprintf(line, sizeof line, "1 0 0 %g 0 0 0\n", size / 2);
    std::string text = "version 1\nnodes\n0 \"root\" -1\n1 \"top\" 0\nend\nskeleton\ntime 0\n0 0 0 0 0 0 0\n" +
                       std::string(line) + "end\ntriangles\n";
    for (const auto& face : faces) {
        text += "box.bmp\n";
        for (int corner : face) {
            const float* c = corners[corner];
            std::snprintf(line, sizeof line, "%d %g %g %g 0 0 1 0 0\n", c[2] > 0 ? 1 : 0, c[0], c[1], c[2]);
            text += line;
        }
    }
    return text + "end\n";
}

// The upper half sways a little about the model's X axis.
std::string SwayAnimation(float size)
{
    std::string text = "version 1\nnodes\n0 \"root\" -1\n1 \"top\" 0\nend\nskeleton\n";
    for (int f = 0; f < 4; ++f) {
        char line[160];
        std::snprintf(line, sizeof line, "time %d\n0 0 0 0 0 0 0\n1 0 0 %g %g 0 0\n", f, size / 2, 0.05 * (f % 2));
        text += line;
    }
    return text + "end\n";
}

struct Extent {
    int left = 1 << 30, right = -1, top = 1 << 30, bottom = -1;
};

// Where the picture is neither the blue clear colour nor the sky, below the eight text rows.
Extent ModelExtent(const std::string& png)
{
    int width = 0, height = 0, channels = 0;
    unsigned char* pixels = stbi_load(png.c_str(), &width, &height, &channels, 3);
    Extent extent;
    if (pixels == nullptr) {
        ADD_FAILURE() << "cannot read " << png;
        return extent;
    }
    for (int y = 170; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const unsigned char* p = pixels + 3 * (y * width + x);
            if (p[0] == 0 && p[1] == 0 && p[2] == 255) continue;
            extent.left = std::min(extent.left, x);
            extent.right = std::max(extent.right, x);
            extent.top = std::min(extent.top, y);
            extent.bottom = std::max(extent.bottom, y);
        }
    }
    stbi_image_free(pixels);
    return extent;
}

TEST(UserModelPicture, boxes_of_size_20_and_2000_stand_centred_filling_the_height)
{
    const std::string folder = ::testing::TempDir() + "glimvar_user_models/";
    std::filesystem::create_directories(folder);
    for (const float size : {20.0f, 2000.0f}) {
        for (const bool animated : {true, false}) {
            const std::string name = "box" + std::to_string(static_cast<int>(size));
            std::ofstream(folder + name + "_ref.smd") << BoxReference(size);
            std::ofstream(folder + name + "_sway.smd") << SwayAnimation(size);
            const std::string png = folder + name + (animated ? "_animated.png" : "_bind.png");
            const std::string command = "cd '" + folder + "' && '" + GLIM_BINARY_DIR + "/glimvar-snapshot' " + name +
                                        "_ref.smd " + (animated ? name + "_sway.smd " : std::string()) +
                                        "--frames 3 --out '" + png + "' > /dev/null";
            ASSERT_EQ(std::system(command.c_str()), 0) << command;
            const Extent extent = ModelExtent(png);
            const std::string what = png;
            // 80 % of 600 rows centred: rows 60 to 540, the top hidden by the text rows here.
            EXPECT_NEAR(extent.bottom, 540, 8) << what;
            // Half as wide as tall: 240 columns around the middle.
            EXPECT_NEAR((extent.left + extent.right) / 2.0, 400, 6) << what;
            EXPECT_NEAR(extent.right - extent.left, 240, 16) << what;
        }
    }
}

}  // namespace
