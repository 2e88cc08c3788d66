// A Source-style model drawn by glimvar-snapshot: its material is a VMT under the QC's
// $cdmaterials folder of a --materials root, naming a DXT1 VTF of pure green; the box is drawn
// green. Without the root the same model is the light grey of a material without a texture.
#include <gtest/gtest.h>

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
            text += "0 " + std::to_string(c[0]) + " " + std::to_string(c[1]) + " " + std::to_string(c[2]) +
                    " 0 0 1 0.5 0.5\n";
        }
    }
    return text + "end\n";
}

// Pixels below the text rows whose green stands well above red and blue.
int GreenPixels(const std::string& png)
{
    int width = 0, height = 0, channels = 0;
    unsigned char* pixels = stbi_load(png.c_str(), &width, &height, &channels, 3);
    if (pixels == nullptr) {
        ADD_FAILURE() << "cannot read " << png;
        return 0;
    }
    int green = 0;
    for (int y = 170; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const unsigned char* p = pixels + 3 * (y * width + x);
            green += p[1] > p[0] + 60 && p[1] > p[2] + 60 ? 1 : 0;
        }
    }
    stbi_image_free(pixels);
    return green;
}

TEST(SourceMaterialPicture, a_model_is_drawn_with_the_vtf_its_vmt_names)
{
    const std::string folder = ::testing::TempDir() + "glimvar_source_picture/";
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder + "model");
    std::filesystem::create_directories(folder + "game/materials/models/crate");
    std::ofstream(folder + "model/crate_ref.smd") << BoxReference();
    std::ofstream(folder + "model/crate.qc") << "$cdmaterials \"models\\crate\\\"\n$body body \"crate_ref.smd\"\n";
    std::ofstream(folder + "game/materials/models/crate/skin.vmt")
        << "VertexLitGeneric\n{\n  $basetexture \"models/crate/skin_colour\"\n}\n";
    // One DXT1 block: colour 0 pure green (RGB565 0x07E0), every texel index 0.
    VtfFields fields;
    fields.width = 4;
    fields.height = 4;
    fields.format = 13;
    const std::vector<uint8_t> vtf = BuildVtf(fields, {0xE0, 0x07, 0, 0, 0, 0, 0, 0});
    std::ofstream(folder + "game/materials/models/crate/skin_colour.vtf", std::ios::binary)
        .write(reinterpret_cast<const char*>(vtf.data()), static_cast<std::streamsize>(vtf.size()));

    int green[2] = {};
    for (int withRoot = 0; withRoot < 2; ++withRoot) {
        const std::string png = folder + (withRoot ? "textured.png" : "grey.png");
        const std::string command = "cd '" + folder + "model' && '" + GLIM_BINARY_DIR + "/glimvar-snapshot' " +
                                    (withRoot ? "--materials ../game/materials " : "") + "crate.qc --frames 3 --out '" +
                                    png + "' > /dev/null";
        ASSERT_EQ(std::system(command.c_str()), 0) << command;
        green[withRoot] = GreenPixels(png);
    }
    EXPECT_EQ(green[0], 0);
    EXPECT_GT(green[1], 20000);  // the box fills about 80 % of the picture's height
}

}  // namespace
