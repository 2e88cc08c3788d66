// GoldSrc render modes: what a QC's $texrendermode lines and a texture's file name give a
// material, and the colour a masked BMP leaves out.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "smd/material_modes.h"
#include "smd/qc_file.h"
#include "smd_test_support.h"
#include "tests/support/bmp_builder.h"

namespace {

TEST(MaterialModes, qc_lines_and_texture_names_give_materials_their_modes)
{
    // The mode-less cut.bmp line sits just before $body, so the reader must end that line without
    // taking the next one as its mode.
    const std::string path = WriteScratchFile(
        "render_modes.qc",
        "$texrendermode \"{leaf.bmp\" masked\n$texrendermode \"textures\\Visor.BMP\" chrome\n"
        "$texrendermode visor.bmp additive\n$texrendermode glow.bmp FullBright\n$texrendermode odd.bmp sparkly\n"
        "$texrendermode cut.bmp\n$body body \"ref\"\n$texrendermode flat.bmp flatshade\n");
    auto model = std::make_unique<QcModel>();
    ASSERT_TRUE(ReadQcFile(path.c_str(), model.get()));
    // A line without a mode does not swallow the command after it; an unknown mode is no line.
    EXPECT_EQ(model->referenceCount, 1);
    // Five lines count: masked, chrome, additive, FullBright and flatshade, which match whatever
    // their case, as glow.bmp's flag below shows; the sparkly line and the mode-less line add
    // nothing.
    ASSERT_EQ(model->renderModeCount, 5);

    const struct {
        const char* material;
        unsigned char modes;
    } cases[] = {
        {"{leaf.bmp", SMD_MATERIAL_MASKED},
        {"visor.bmp", SMD_MATERIAL_CHROME | SMD_MATERIAL_ADDITIVE},  // folders and case ignored, lines add up
        {"models/VISOR.bmp", SMD_MATERIAL_CHROME | SMD_MATERIAL_ADDITIVE},
        {"glow.bmp", SMD_MATERIAL_FULLBRIGHT},
        {"flat.bmp", SMD_MATERIAL_FLATSHADE},
        {"odd.bmp", 0},
        {"glow", 0},  // another file name
    };
    for (const auto& c : cases) {
        // Only the file part of a name is compared, so models/VISOR.bmp matches the line written
        // as textures\Visor.BMP, while glow without its extension matches no line.
        EXPECT_EQ(SmdRenderModesOf(model->renderModes, model->renderModeCount, c.material), c.modes) << c.material;
    }

    const struct {
        const char* name;
        unsigned char modes;
    } names[] = {
        {"{fence.bmp", SMD_MATERIAL_MASKED},
        {"models\\{fence.bmp", SMD_MATERIAL_MASKED},
        {"Chrome_Helmet.bmp", SMD_MATERIAL_CHROME | SMD_MATERIAL_FLATSHADE},
        {"helmet_chrome.bmp", 0},
        {"fence{.bmp", 0},
        {"body.bmp", 0},
    };
    for (const auto& c : names) {
        // Only the start of the file part counts: { gives masked, and chrome in any case gives
        // chrome with flatshade, so the same marks later in the name give nothing.
        EXPECT_EQ(SmdTextureNameModes(c.name), c.modes) << c.name;
    }
}

TEST(MaterialModes, the_mask_colour_is_the_last_entry_of_a_palette_bmp)
{
    // Every entry but the last holds the same colour, so a result of {0, 0, 255} can only come
    // from the last entry.
    std::vector<BmpColor> full(256, BmpColor{1, 2, 3});
    full[255] = {0, 0, 255};
    std::vector<BmpColor> sixteen(16, BmpColor{1, 2, 3});
    sixteen[15] = {10, 20, 30};
    const std::vector<uint8_t> indices = {0, 255, 1, 2};
    const std::vector<uint8_t> fullBmp = BuildPaletteBmp(2, 2, full, indices);
    // The true flag builds the bitmap the old_header case reads; its palette and pixels are the
    // same as fullBmp's.
    const std::vector<uint8_t> coreBmp = BuildPaletteBmp(2, 2, full, indices, true);
    // Sixteen palette entries, so the mask colour is entry 15 and comes back as 0xFF0A141E.
    const std::vector<uint8_t> sixteenBmp = BuildPaletteBmp(2, 2, sixteen, {0, 15, 1, 2}, false, 16);
    std::vector<uint8_t> tooMany = fullBmp;
    // The two bytes sit in the info header after the 14-byte file header; set to 0x01 and 0x01
    // they read as 0x0101, that is 257.
    tooMany[14 + 32] = 0x01;  // 257 colours used: more than 8 bits index
    tooMany[14 + 33] = 0x01;
    // Keeps the 14-byte file header, the 40-byte info header and only 100 bytes of palette, 25
    // four-byte entries where 256 are needed.
    const std::vector<uint8_t> cutPalette(fullBmp.begin(), fullBmp.begin() + 14 + 40 + 100);

    const struct {
        const char* name;
        std::vector<uint8_t> bytes;
        bool found;
        D3DCOLOR color;
    } cases[] = {
        {"full_palette", fullBmp, true, 0xFF0000FFu},
        {"old_header", coreBmp, true, 0xFF0000FFu},
        {"sixteen_used", sixteenBmp, true, 0xFF0A141Eu},
        {"more_colours_than_indices", tooMany, false, 0},
        {"palette_cut_short", cutPalette, false, 0},
        {"not_a_bmp", {'G', 'I', 'F', '8', '9', 'a'}, false, 0},
        {"empty", {}, false, 0},
    };
    for (const auto& c : cases) {
        const std::string path =
            WriteScratchFile(std::string(c.name) + ".bmp", std::string(c.bytes.begin(), c.bytes.end()));
        // Set to a value no case expects, so a refused file must leave it untouched.
        D3DCOLOR color = 0x12345678u;
        EXPECT_EQ(SmdMaskColor(path.c_str(), &color), c.found) << c.name;
        EXPECT_EQ(color, c.found ? c.color : 0x12345678u) << c.name;
    }
    D3DCOLOR color = 0;
    // A path that names no file is refused, the same as a damaged one.
    EXPECT_FALSE(SmdMaskColor((ScratchDirectory() + "no_such.bmp").c_str(), &color));
}

}  // namespace
