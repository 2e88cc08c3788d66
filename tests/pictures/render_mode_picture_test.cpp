// GoldSrc render modes drawn by glimvar-snapshot: a ball whose material is an 8-bit BMP of two
// texels, red and a second colour, given a mode by the QC's $texrendermode or by its file name.
// Masked leaves out the palette's last colour and shows the background there; chrome maps the
// texture from the normal as the camera sees it, so rolling the camera leaves red on the left
// where a texture turns with the model; fullbright draws the texture's own colour; flatshade
// one light level; additive adds the ball to the blue behind it.
#include <gtest/gtest.h>

#include <unistd.h>

#include <stb_image.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "tests/support/bmp_builder.h"

namespace {

constexpr BmpColor kRed = {220, 30, 30};
constexpr BmpColor kGreen = {30, 220, 30};
constexpr BmpColor kMagenta = {255, 0, 255};

// A ball of radius 5 standing on its one node, with smooth normals. Texture u is 0.25 (the red
// texel) where the model's x is negative and 0.75 elsewhere, or 0.75 everywhere.
std::string BallReference(const std::string& material, bool splitByX)
{
    const int rings = 16;
    const int segments = 32;
    const auto normal = [](int ring, int segment, float n[3]) {
        const float theta = 3.14159265f * float(ring) / rings;
        const float phi = 2.0f * 3.14159265f * float(segment) / segments;
        n[0] = std::sin(theta) * std::cos(phi);
        n[1] = std::sin(theta) * std::sin(phi);
        n[2] = std::cos(theta);
    };
    std::string text = "version 1\nnodes\n0 \"root\" -1\nend\nskeleton\ntime 0\n0 0 0 0 0 0 0\nend\ntriangles\n";
    for (int i = 0; i < rings; ++i) {
        for (int j = 0; j < segments; ++j) {
            const int corners[2][3][2] = {{{i, j}, {i + 1, j}, {i + 1, j + 1}}, {{i, j}, {i + 1, j + 1}, {i, j + 1}}};
            for (const auto& triangle : corners) {
                text += material + "\n";
                for (const auto& corner : triangle) {
                    float n[3];
                    normal(corner[0], corner[1], n);
                    const float u = splitByX && n[0] < 0 ? 0.25f : 0.75f;
                    text += "0 " + std::to_string(5 * n[0]) + " " + std::to_string(5 * n[1]) + " " +
                            std::to_string(5 * n[2] + 5) + " " + std::to_string(n[0]) + " " + std::to_string(n[1]) +
                            " " + std::to_string(n[2]) + " " + std::to_string(u) + " 0.5\n";
                }
            }
        }
    }
    return text + "end\n";
}

// A 2 x 1 texture: red, then palette entry `second`; the palette's last entry (255) is magenta.
std::vector<uint8_t> TwoTexels(uint8_t second)
{
    std::vector<BmpColor> palette(256, BmpColor{0, 0, 0});
    palette[0] = kRed;
    palette[1] = kGreen;
    palette[255] = kMagenta;
    return BuildPaletteBmp(2, 1, palette, {0, second});
}

struct Picture {
    int width = 0;
    int height = 0;
    std::vector<unsigned char> rgb;

    const unsigned char* At(int x, int y) const { return &rgb[3 * (size_t(y) * size_t(width) + size_t(x))]; }
};

Picture ReadPicture(const std::string& png)
{
    Picture picture;
    int channels = 0;
    unsigned char* pixels = stbi_load(png.c_str(), &picture.width, &picture.height, &channels, 3);
    if (pixels == nullptr) {
        ADD_FAILURE() << "cannot read " << png;
        return picture;
    }
    picture.rgb.assign(pixels, pixels + 3 * picture.width * picture.height);
    stbi_image_free(pixels);
    return picture;
}

bool Reddish(const unsigned char* p) { return p[0] > p[1] + 60 && p[0] > p[2] + 60; }
bool Greenish(const unsigned char* p) { return p[1] > p[0] + 60 && p[1] > p[2] + 60; }
bool Magenta(const unsigned char* p) { return p[0] > 60 && p[0] > p[1] + 40 && p[2] > p[1] + 40; }
bool PureBlue(const unsigned char* p) { return p[2] > 200 && p[0] < 40 && p[1] < 40; }

// What the checks read from a picture below the text rows. The pictures are tall, so that the
// ball, framed in the middle, lies wholly below them.
struct Counts {
    int red = 0;
    int green = 0;
    int magenta = 0;
    int blue = 0;
    int redLeft = 0;    // red pixels left of the centre column
    int redTop = 0;     // red pixels above the centre row
    int exactRed = 0;   // the red texel's own colour
    int redShades = 0;  // distinct colours among the red pixels
    int addedRed = 0;   // red over the blue background: strong red and strong blue
};

Counts Count(const Picture& picture)
{
    Counts counts;
    std::map<int, int> shades;
    for (int y = 170; y < picture.height; ++y) {
        for (int x = 0; x < picture.width; ++x) {
            const unsigned char* p = picture.At(x, y);
            counts.green += Greenish(p) ? 1 : 0;
            counts.magenta += Magenta(p) ? 1 : 0;
            counts.blue += PureBlue(p) ? 1 : 0;
            counts.addedRed += p[0] > 180 && p[2] > 200 && p[1] < 100 ? 1 : 0;
            if (Reddish(p)) {
                ++counts.red;
                counts.redLeft += x < picture.width / 2 ? 1 : 0;
                counts.redTop += y < picture.height / 2 ? 1 : 0;
                counts.exactRed += std::abs(p[0] - kRed.r) <= 1 && std::abs(p[1] - kRed.g) <= 1 ? 1 : 0;
                ++shades[p[0] << 16 | p[1] << 8 | p[2]];
            }
        }
    }
    // Shades that cover a real part of the ball, not the few blended pixels at its edges.
    for (const auto& shade : shades) {
        counts.redShades += shade.second > 200 ? 1 : 0;
    }
    return counts;
}

class RenderModePicture : public ::testing::Test {
protected:
    void SetUp() override
    {
        folder = ::testing::TempDir() + "glimvar_render_modes_" + std::to_string(getpid()) + "/";
        std::filesystem::remove_all(folder);
        std::filesystem::create_directories(folder);
    }
    void TearDown() override { std::filesystem::remove_all(folder); }

    // Writes the ball (its material named `material`, the texture file of that name) and a QC
    // with the given lines, renders it and counts its pixels.
    Counts Render(const std::string& name, const std::string& material, bool splitByX, uint8_t second,
                  const std::string& qcLines, const std::string& keys = "")
    {
        std::ofstream(folder + name + ".smd") << BallReference(material, splitByX);
        const std::vector<uint8_t> texture = TwoTexels(second);
        std::ofstream(folder + material, std::ios::binary)
            .write(reinterpret_cast<const char*>(texture.data()), std::streamsize(texture.size()));
        std::ofstream(folder + name + ".qc") << qcLines << "$body body \"" << name << ".smd\"\n";
        const std::string png = folder + name + ".png";
        const std::string command = "cd '" + folder + "' && '" + GLIM_BINARY_DIR + "/glimvar-snapshot' --data '" +
                                    GLIM_RUN_DIR + "' " + name + ".qc --size 500x1000 --frames 3 " + keys + "--out '" +
                                    png + "' > /dev/null";
        EXPECT_EQ(std::system(command.c_str()), 0) << command;
        return Count(ReadPicture(png));
    }

    std::string folder;
};

TEST_F(RenderModePicture, masked_leaves_out_the_last_palette_colour_by_qc_line_or_by_file_name)
{
    const Counts plain = Render("plain", "skin.bmp", true, 255, "");
    const Counts byLine = Render("by_line", "skin.bmp", true, 255, "$texrendermode \"skin.bmp\" masked\n");
    const Counts byName = Render("by_name", "{skin.bmp", true, 255, "");
    EXPECT_GT(plain.magenta, 20000);
    for (const Counts& masked : {byLine, byName}) {
        EXPECT_EQ(masked.magenta, 0);
        // The red half stays; the background shows where the magenta half was.
        EXPECT_GT(masked.red, plain.red * 8 / 10);
        EXPECT_GT(masked.blue, plain.blue + plain.magenta * 8 / 10);
    }
}

TEST_F(RenderModePicture, chrome_follows_the_view_where_a_texture_turns_with_the_model)
{
    std::string quarterTurn;
    for (int k = 0; k < 90; ++k) {
        quarterTurn += "--key Q@1 ";
    }
    const Counts textured = Render("textured", "skin.bmp", true, 1, "");
    const Counts texturedTurned = Render("textured_turned", "skin.bmp", true, 1, "", quarterTurn);
    const Counts chrome = Render("chrome", "skin.bmp", false, 1, "$texrendermode skin.bmp chrome\n");
    const Counts chromeTurned =
        Render("chrome_turned", "skin.bmp", false, 1, "$texrendermode skin.bmp chrome\n", quarterTurn);
    // The texture splits the ball into a left and a right half, then into a top and a bottom one.
    ASSERT_GT(textured.red, 20000);
    EXPECT_TRUE(textured.redLeft < textured.red / 10 || textured.redLeft > textured.red * 9 / 10);
    EXPECT_TRUE(texturedTurned.redTop < texturedTurned.red / 10 || texturedTurned.redTop > texturedTurned.red * 9 / 10);
    // Every texture coordinate of the chrome ball names the green texel, yet the normals that
    // face left on screen take the red one, before and after the turn.
    for (const Counts& counts : {chrome, chromeTurned}) {
        ASSERT_GT(counts.red, 5000);
        EXPECT_GT(counts.redLeft, counts.red * 9 / 10);
        EXPECT_GT(counts.green, 5000);
    }
}

TEST_F(RenderModePicture, fullbright_flatshade_and_additive_change_the_light_and_the_blend)
{
    const Counts lit = Render("lit", "skin.bmp", false, 0, "");
    const Counts fullbright = Render("fullbright", "skin.bmp", false, 0, "$texrendermode skin.bmp fullbright\n");
    const Counts flat = Render("flat", "skin.bmp", false, 0, "$texrendermode skin.bmp flatshade\n");
    const Counts additive = Render("additive", "skin.bmp", false, 0, "$texrendermode skin.bmp additive\n");
    ASSERT_GT(lit.red, 20000);
    // Lit, the ball has several toon bands, none of them the texture's own colour.
    EXPECT_GE(lit.redShades, 2);
    EXPECT_LT(lit.exactRed, lit.red / 10);
    // Fullbright: the texture's own colour over (almost) the whole ball.
    EXPECT_GT(fullbright.exactRed, lit.red * 9 / 10);
    // Flat-shaded: one band.
    EXPECT_EQ(flat.redShades, 1);
    EXPECT_GT(flat.red, lit.red * 9 / 10);
    // Additive: red added to the blue behind, so no plain red and no dark outline over the sky.
    EXPECT_LT(additive.red, lit.red / 10);
    EXPECT_GT(additive.addedRed, lit.red * 8 / 10);
}

}  // namespace
