// A Source-style model drawn by glimvar-snapshot: its material is a VMT under the QC's
// $cdmaterials folder of a --materials root, naming a DXT1 VTF of pure green; the box is drawn
// green. Without the root the same model is the light grey of a material without a texture.
// Alpha-tested, a texture transparent on one half shows the background through that half;
// translucent, a half-transparent green is blended with the blue behind it.
#include <gtest/gtest.h>

#include <unistd.h>

#include <stb_image.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "tests/support/vtf_builder.h"

namespace {

// A box 10 units tall standing on its one node, every face of the material "skin.bmp".
std::string BoxReference()
{
    const float corners[8][3] = {{-3, -2, 0},  {3, -2, 0},  {-3, 2, 0},  {3, 2, 0},
                                 {-3, -2, 10}, {3, -2, 10}, {-3, 2, 10}, {3, 2, 10}};
    const int faces[12][3] = {{0, 1, 3}, {0, 3, 2}, {4, 5, 7}, {4, 7, 6}, {0, 1, 5}, {0, 5, 4},
                              {2, 3, 7}, {2, 7, 6}, {0, 2, 6}, {0, 6, 4}, {1, 3, 7}, {1, 7, 5}};
    std::string text = "version 1\nnodes\n0 \"root\" -1\nend\nskeleton\ntime 0\n0 0 0 0 0 0 0\nend\ntriangles\n";
    for (const auto& face : faces) {
        text += "skin.bmp\n";
        for (int corner : face) {
            const float* c = corners[corner];
            // u runs across the box's width from the first texel's centre to the last one's, so
            // that the two halves of a face (and the two sides) take the two halves of a texture.
            text += "0 " + std::to_string(c[0]) + " " + std::to_string(c[1]) + " " + std::to_string(c[2]) + " 0 0 1 " +
                    std::to_string(0.125f + 0.75f * (c[0] + 3) / 6) + " 0.5\n";
        }
    }
    return text + "end\n";
}

struct PixelCounts {
    int green = 0;      // green well above red and blue
    int blueGreen = 0;  // green and blue both strong, red weak: green blended over the blue
    int dark = 0;       // near black: the outlines
};

// Pixels below the text rows, by colour.
PixelCounts CountPixels(const std::string& png)
{
    int width = 0, height = 0, channels = 0;
    unsigned char* pixels = stbi_load(png.c_str(), &width, &height, &channels, 3);
    PixelCounts counts;
    if (pixels == nullptr) {
        ADD_FAILURE() << "cannot read " << png;
        return counts;
    }
    for (int y = 170; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const unsigned char* p = pixels + 3 * (y * width + x);
            counts.green += p[1] > p[0] + 60 && p[1] > p[2] + 60 ? 1 : 0;
            counts.blueGreen += p[1] > 80 && p[2] > 80 && p[0] < 60 ? 1 : 0;
            counts.dark += p[0] < 40 && p[1] < 40 && p[2] < 40 ? 1 : 0;
        }
    }
    stbi_image_free(pixels);
    return counts;
}

void WriteFile(const std::string& path, const std::vector<uint8_t>& bytes)
{
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// A 4 x 4 BGRA8888 VTF of pure green, the alpha of the left and right halves as given.
std::vector<uint8_t> GreenVtf(uint8_t leftAlpha, uint8_t rightAlpha)
{
    VtfFields fields;
    fields.width = 4;
    fields.height = 4;
    std::vector<uint8_t> texels;
    for (int k = 0; k < 16; ++k) {
        texels.insert(texels.end(), {0, 255, 0, k % 4 < 2 ? leftAlpha : rightAlpha});
    }
    return BuildVtf(fields, texels);
}

TEST(SourceMaterialPicture, a_model_is_drawn_with_the_vtf_its_vmt_names)
{
    const std::string folder = ::testing::TempDir() + "glimvar_source_picture_" + std::to_string(getpid()) + "/";
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder + "model");
    std::filesystem::create_directories(folder + "game/materials/models/crate");
    std::ofstream(folder + "model/crate_ref.smd") << BoxReference();
    std::ofstream(folder + "model/crate.qc") << "$cdmaterials \"models\\crate\\\"\n$body body \"crate_ref.smd\"\n";
    const std::string materials = folder + "game/materials/models/crate/";
    // One DXT1 block: colour 0 pure green (RGB565 0x07E0), every texel index 0.
    VtfFields dxt1;
    dxt1.width = 4;
    dxt1.height = 4;
    dxt1.format = 13;
    WriteFile(materials + "skin_colour.vtf", BuildVtf(dxt1, {0xE0, 0x07, 0, 0, 0, 0, 0, 0}));
    WriteFile(materials + "half_cut.vtf", GreenVtf(255, 0));
    WriteFile(materials + "glass.vtf", GreenVtf(100, 100));

    const struct {
        const char* name;
        const char* vmt;
        bool withRoot;
    } cases[] = {
        {"grey", "", false},
        {"textured", "VertexLitGeneric\n{\n  $basetexture \"models/crate/skin_colour\"\n}\n", true},
        {"alpha_tested", "VertexLitGeneric { $basetexture models\\crate\\half_cut $alphatest 1 }", true},
        {"translucent", "VertexLitGeneric { $basetexture models/crate/glass $translucent 1 }", true},
    };
    PixelCounts counts[4];
    for (int k = 0; k < 4; ++k) {
        std::ofstream(materials + "skin.vmt") << cases[k].vmt;
        const std::string png = folder + cases[k].name + ".png";
        const std::string command = "cd '" + folder + "model' && '" + GLIM_BINARY_DIR + "/glimvar-snapshot' " +
                                    (cases[k].withRoot ? "--materials ../game/materials " : "") +
                                    "crate.qc --frames 3 --out '" + png + "' > /dev/null";
        ASSERT_EQ(std::system(command.c_str()), 0) << command;
        counts[k] = CountPixels(png);
    }
    EXPECT_EQ(counts[0].green, 0);
    EXPECT_GT(counts[1].green, 20000);  // the box fills about 80 % of the picture's height
    // Half of the front is cut out: about half as much green, and the cut-out half shows the
    // blue background, not the outline pass's dark silhouette.
    EXPECT_GT(counts[2].green, counts[1].green * 3 / 10);
    EXPECT_LT(counts[2].green, counts[1].green * 7 / 10);
    EXPECT_LT(counts[2].dark, counts[1].green / 10);
    // Translucent: no pure green anywhere, green over blue where the box is.
    EXPECT_EQ(counts[3].green, 0);
    EXPECT_GT(counts[3].blueGreen, 20000);
}

}  // namespace
