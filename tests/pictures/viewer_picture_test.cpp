// Pictures of the viewer on the default data, rendered headless by glimvar-snapshot (the same
// start-up and frames as the viewer; each run is its own process) and checked by region and
// colour: the character over the blue clear colour with dark outlines, the cyan text, the
// wireframe after SPACE, and the animation moving.
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <stb_image.h>

namespace {

struct Picture {
    int width = 0;
    int height = 0;
    std::vector<unsigned char> rgba;

    const unsigned char* At(int x, int y) const { return &rgba[(static_cast<size_t>(y) * width + x) * 4]; }
    bool IsClearBlue(int x, int y) const
    {
        const unsigned char* p = At(x, y);
        return p[0] == 0 && p[1] == 0 && p[2] == 255;
    }
    bool IsRed(int x, int y) const
    {
        const unsigned char* p = At(x, y);
        return p[0] > 120 && p[1] < 90 && p[2] < 90;
    }
    bool IsDark(int x, int y) const
    {
        const unsigned char* p = At(x, y);
        return p[0] < 60 && p[1] < 60 && p[2] < 60;
    }
    bool IsCyan(int x, int y) const
    {
        const unsigned char* p = At(x, y);
        return p[0] < 100 && p[1] > 180 && p[2] > 180;
    }
};

// Renders with glimvar-snapshot and loads the PNG.
Picture Snapshot(const std::string& name, const std::string& arguments, const std::string& dataDirectory = GLIM_RUN_DIR)
{
    const std::string output = ::testing::TempDir() + "glimvar_" + name + ".png";
    const std::string command = std::string(GLIM_BINARY_DIR) + "/glimvar-snapshot --data " + dataDirectory + " --out " +
                                output + " " + arguments + " > /dev/null";
    Picture picture;
    if (std::system(command.c_str()) != 0) {
        ADD_FAILURE() << "failed: " << command;
        return picture;
    }
    int channels = 0;
    unsigned char* pixels = stbi_load(output.c_str(), &picture.width, &picture.height, &channels, 4);
    if (pixels == nullptr) {
        ADD_FAILURE() << "cannot read " << output;
        return picture;
    }
    picture.rgba.assign(pixels, pixels + static_cast<size_t>(picture.width) * picture.height * 4);
    stbi_image_free(pixels);
    return picture;
}

// Rows below the eight lines of text.
const int kBelowText = 170;

int CountRed(const Picture& picture)
{
    int count = 0;
    for (int y = kBelowText; y < picture.height; ++y) {
        for (int x = 0; x < picture.width; ++x) {
            count += picture.IsRed(x, y) ? 1 : 0;
        }
    }
    return count;
}

TEST(ViewerPicture, character_over_blue_with_dark_outlines_and_cyan_text)
{
    const Picture picture = Snapshot("solid", "--frames 3");
    ASSERT_EQ(picture.width, 800);
    ASSERT_EQ(picture.height, 600);

    // The corners show the clear colour; the middle shows the red character.
    EXPECT_TRUE(picture.IsClearBlue(790, 590));
    EXPECT_TRUE(picture.IsClearBlue(10, 590));
    EXPECT_GT(CountRed(picture), 20000);

    // Along every row, where the sky meets the character an outline lies between them.
    int edges = 0;
    int outlined = 0;
    for (int y = kBelowText; y < picture.height; ++y) {
        for (int x = 1; x + 8 < picture.width; ++x) {
            if (!picture.IsClearBlue(x - 1, y) || picture.IsClearBlue(x, y)) {
                continue;
            }
            ++edges;
            bool dark = false;
            for (int step = 0; step < 8 && !dark; ++step) {
                dark = picture.IsDark(x + step, y);
            }
            outlined += dark ? 1 : 0;
        }
    }
    EXPECT_GT(edges, 200);
    EXPECT_GT(outlined, edges * 9 / 10) << outlined << " of " << edges << " silhouette edges are dark";

    // The text is cyan in the top-left corner: the "FPS:" line and the camera line.
    int cyan = 0;
    for (int y = 10; y < 50; ++y) {
        for (int x = 0; x < 300; ++x) {
            cyan += picture.IsCyan(x, y) ? 1 : 0;
        }
    }
    EXPECT_GT(cyan, 300);
}

TEST(ViewerPicture, without_the_effect_file_only_the_clear_colour_and_the_text_show)
{
    namespace fs = std::filesystem;
    const fs::path copy = fs::path(::testing::TempDir()) / "glimvar_no_effect";
    fs::remove_all(copy);
    fs::copy(GLIM_RUN_DIR, copy, fs::copy_options::recursive);
    fs::remove_all(copy / "Shaders");

    const Picture picture = Snapshot("no_effect", "--frames 2", copy.string());
    ASSERT_EQ(picture.width, 800);
    // One more line of text says that the effect is missing.
    const int belowNote = kBelowText + 20;
    int noteCyan = 0;
    for (int y = kBelowText; y < belowNote; ++y) {
        for (int x = 0; x < picture.width; ++x) {
            noteCyan += picture.IsCyan(x, y) ? 1 : 0;
        }
    }
    EXPECT_GT(noteCyan, 200);
    int notBlue = 0;
    for (int y = belowNote; y < picture.height; ++y) {
        for (int x = 0; x < picture.width; ++x) {
            notBlue += picture.IsClearBlue(x, y) ? 0 : 1;
        }
    }
    EXPECT_EQ(notBlue, 0);
    int cyan = 0;
    for (int y = 10; y < 150; ++y) {
        for (int x = 0; x < 400; ++x) {
            cyan += picture.IsCyan(x, y) ? 1 : 0;
        }
    }
    EXPECT_GT(cyan, 1000);
}

TEST(ViewerPicture, space_draws_the_following_frames_in_wireframe)
{
    const Picture solid = Snapshot("before_space", "--frames 3");
    const Picture wire = Snapshot("after_space", "--frames 3 --key SPACE@2");
    const int solidRed = CountRed(solid);
    const int wireRed = CountRed(wire);
    EXPECT_GT(wireRed, 0);
    EXPECT_LT(wireRed, solidRed * 2 / 3) << "wireframe " << wireRed << " red pixels, solid " << solidRed;
    // Between the wires the blue clear colour shows through the body.
    int blueInside = 0;
    for (int y = kBelowText; y < solid.height; ++y) {
        for (int x = 0; x < solid.width; ++x) {
            blueInside += wire.IsClearBlue(x, y) && solid.IsRed(x, y) ? 1 : 0;
        }
    }
    EXPECT_GT(blueInside, 1000);
}

// In wireframe the wires keep their toon colours and only the silhouette is outlined: the
// background shows through at least a quarter of the area the solid model covers, and most
// wire pixels are the model's red rather than the outline's dark.
TEST(ViewerPicture, wireframe_shows_the_background_between_toon_coloured_wires)
{
    const Picture solid = Snapshot("solid_area", "--frames 3");
    const Picture wire = Snapshot("wire_area", "--frames 3 --key SPACE@1");
    ASSERT_EQ(solid.rgba.size(), wire.rgba.size());
    int modelArea = 0;
    int background = 0;
    int red = 0;
    int dark = 0;
    for (int y = kBelowText; y < solid.height; ++y) {
        for (int x = 0; x < solid.width; ++x) {
            if (solid.IsClearBlue(x, y)) {
                continue;
            }
            ++modelArea;
            background += wire.IsClearBlue(x, y) ? 1 : 0;
            red += wire.IsRed(x, y) ? 1 : 0;
            dark += wire.IsDark(x, y) ? 1 : 0;
        }
    }
    ASSERT_GT(modelArea, 20000);
    EXPECT_GE(background * 4, modelArea) << background << " of " << modelArea << " pixels show the background";
    EXPECT_GT(red, dark) << red << " red and " << dark << " dark pixels";
    EXPECT_GT(dark, 0) << "the silhouette is not outlined";
}

TEST(ViewerPicture, the_animation_moves_between_frame_n_and_frame_n_plus_34)
{
    const Picture first = Snapshot("frame_40", "--frames 40");
    const Picture later = Snapshot("frame_74", "--frames 74");
    ASSERT_EQ(first.rgba.size(), later.rgba.size());
    int changed = 0;
    for (int y = kBelowText; y < first.height; ++y) {
        for (int x = 0; x < first.width; ++x) {
            const unsigned char* a = first.At(x, y);
            const unsigned char* b = later.At(x, y);
            changed += (std::abs(a[0] - b[0]) + std::abs(a[1] - b[1]) + std::abs(a[2] - b[2]) > 60) ? 1 : 0;
        }
    }
    EXPECT_GT(changed, 500);
}

}  // namespace
