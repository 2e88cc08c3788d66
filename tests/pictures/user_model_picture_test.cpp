// Pictures of the user's own models, rendered by glimvar-snapshot from the command line: a
// box 20 units tall and one 2000 units tall both stand centred and fill about 80 % of the
// picture's height, with an animation or in their bind pose; an animation that holds the
// model far from its bind pose is framed where it plays; a run with LX stays in place.
#include <gtest/gtest.h>

#include <stb_image.h>
#include <stb_image_write.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace {

// A box standing on the root node: width 0.5, depth 0.3 and height 1 times size (the
// model's +Z is the world's up). Node 1 holds the upper half.
std::string BoxReference(float size, float shiftX = 0.0f)
{
    const float x = size * 0.25f;
    const float y = size * 0.15f;
    const float l = shiftX - x;
    const float r = shiftX + x;
    const float corners[8][3] = {{l, -y, 0},    {r, -y, 0},    {l, y, 0},    {r, y, 0},
                                 {l, -y, size}, {r, -y, size}, {l, y, size}, {r, y, size}};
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

// Key frames that move the root by (step * f, 0, lift): the whole box travels.
std::string MoveAnimation(int frames, float step, float lift)
{
    std::string text = "version 1\nnodes\n0 \"root\" -1\n1 \"top\" 0\nend\nskeleton\n";
    for (int f = 0; f < frames; ++f) {
        char line[160];
        std::snprintf(line, sizeof line, "time %d\n0 %g 0 %g 0 0 0\n1 0 0 10 0 0 0\n", f, step * f, lift);
        text += line;
    }
    return text + "end\n";
}

// Renders the QC text with the snapshot tool's arguments; the picture's path.
std::string RenderQc(const std::string& name, const std::string& qc, const std::string& arguments)
{
    const std::string folder = ::testing::TempDir() + "glimvar_user_models/";
    std::ofstream(folder + name + ".qc") << qc;
    const std::string png = folder + name + ".png";
    const std::string command = "cd '" + folder + "' && '" + GLIM_BINARY_DIR + "/glimvar-snapshot' " + name + ".qc " +
                                arguments + " --out '" + png + "' > /dev/null";
    EXPECT_EQ(std::system(command.c_str()), 0) << command;
    return png;
}

TEST(UserModelPicture, an_animation_far_from_the_bind_pose_is_framed_where_it_plays)
{
    const std::string folder = ::testing::TempDir() + "glimvar_user_models/";
    std::filesystem::create_directories(folder);
    std::ofstream(folder + "hands_ref.smd") << BoxReference(20);
    // Like a first-person model: the animation holds the box 100 units below its bind pose, or
    // below and aside (below, so that the text rows at the top leave it in sight).
    std::ofstream(folder + "hands_idle.smd") << MoveAnimation(3, 0.0f, -100.0f);
    std::ofstream(folder + "hands_aside.smd") << MoveAnimation(3, 100.0f, -100.0f);
    for (const char* animation : {"hands_idle", "hands_aside"}) {
        const std::string png = RenderQc(
            animation, "$body body \"hands_ref\"\n$sequence idle \"" + std::string(animation) + "\"\n", "--frames 2");
        const Extent extent = ModelExtent(png);
        // Drawn, and whole: clear of every edge of the 800 x 600 picture.
        EXPECT_LT(extent.left, extent.right) << png;
        EXPECT_GT(extent.left, 0) << png;
        EXPECT_LT(extent.right, 799) << png;
        EXPECT_GT(extent.top, 170) << png;
        EXPECT_LT(extent.bottom, 599) << png;
    }
}

TEST(UserModelPicture, an_lx_run_stays_in_place_where_the_same_run_without_it_moves)
{
    const std::string folder = ::testing::TempDir() + "glimvar_user_models/";
    std::filesystem::create_directories(folder);
    std::ofstream(folder + "runner_ref.smd") << BoxReference(20);
    // 9 key frames, 10 units along x each; at 30 frames a second a loop lasts 0.267 s.
    std::ofstream(folder + "runner_run.smd") << MoveAnimation(9, 10.0f, 0.0f);
    for (const bool inPlace : {true, false}) {
        const std::string qc = std::string("$body body \"runner_ref\"\n$sequence run \"runner_run\"") +
                               (inPlace ? " LX" : "") + " fps 30 loop\n";
        const std::string name = inPlace ? "runner_lx" : "runner_moving";
        const Extent start = ModelExtent(RenderQc(name + "_start", qc, "--time 0"));
        const Extent middle = ModelExtent(RenderQc(name + "_middle", qc, "--time 0.1333"));
        const Extent late = ModelExtent(RenderQc(name + "_late", qc, "--time 0.25"));
        if (inPlace) {
            EXPECT_NEAR(middle.left, start.left, 1) << name;
            EXPECT_NEAR(late.left, start.left, 1) << name;
            EXPECT_NEAR(late.right, start.right, 1) << name;
        } else {
            // The model's +X is the picture's left: the box runs leftwards by many pixels.
            EXPECT_GT(std::abs(middle.left - start.left), 20) << name;
            EXPECT_GT(std::abs(late.left - middle.left), 20) << name;
        }
    }
}

// Pixels of the picture below the text rows whose colour leans clearly to red, and to green.
std::pair<int, int> RedAndGreen(const std::string& png)
{
    int width = 0, height = 0, channels = 0;
    unsigned char* pixels = stbi_load(png.c_str(), &width, &height, &channels, 3);
    std::pair<int, int> count{0, 0};
    if (pixels == nullptr) {
        ADD_FAILURE() << "cannot read " << png;
        return count;
    }
    for (int i = 170 * width; i < width * height; ++i) {
        const int r = pixels[3 * i], g = pixels[3 * i + 1], b = pixels[3 * i + 2];
        count.first += r > g + 40 && r > b + 40 ? 1 : 0;
        count.second += g > r + 40 && g > b + 40 ? 1 : 0;
    }
    stbi_image_free(pixels);
    return count;
}

TEST(UserModelPicture, body_groups_and_skins_choose_what_is_drawn)
{
    const std::string folder = ::testing::TempDir() + "glimvar_user_models/";
    std::filesystem::create_directories(folder);
    // The box is textured "box.bmp": a red skin and a green one. The lid is a second box,
    // far to the side, shown only as the second option of its body group.
    const unsigned char redTexels[4 * 3] = {220, 0, 0, 220, 0, 0, 220, 0, 0, 220, 0, 0};
    const unsigned char greenTexels[4 * 3] = {0, 220, 0, 0, 220, 0, 0, 220, 0, 0, 220, 0};
    ASSERT_NE(stbi_write_bmp((folder + "box.bmp").c_str(), 2, 2, 3, redTexels), 0);
    ASSERT_NE(stbi_write_bmp((folder + "box_green.bmp").c_str(), 2, 2, 3, greenTexels), 0);
    std::ofstream(folder + "skin_box.smd") << BoxReference(20);
    std::ofstream(folder + "skin_lid.smd") << BoxReference(20, 60.0f);
    const std::string qc =
        "$body body \"skin_box\"\n$bodygroup lid { blank studio \"skin_lid\" }\n"
        "$texturegroup skins { { \"box.bmp\" } { \"box_green.bmp\" } }\n";
    const auto plain = RedAndGreen(RenderQc("skins_plain", qc, "--frames 1"));
    EXPECT_GT(plain.first, 1000);
    EXPECT_LT(plain.second, 50);
    const auto green = RedAndGreen(RenderQc("skins_green", qc, "--frames 1 --skin 2"));
    EXPECT_LT(green.first, 50);
    EXPECT_GT(green.second, 1000);

    // The lid's group shows "blank" first; chosen by name (or number), the lid is drawn too.
    const Extent bare = ModelExtent(RenderQc("lid_blank", qc, "--frames 1"));
    for (const char* choice : {"lid=skin_lid", "LID=2"}) {
        const Extent withLid = ModelExtent(RenderQc("lid_shown", qc, std::string("--frames 1 --bodygroup ") + choice));
        EXPECT_GT(withLid.right - withLid.left, 2 * (bare.right - bare.left)) << choice;
    }
}

}  // namespace
