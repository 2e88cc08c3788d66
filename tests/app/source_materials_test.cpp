// Source materials on the headless HAL device: a model whose material is a VMT under a
// $cdmaterials folder of a materials root (beside an ancestor of the QC, from
// GLIMVAR_MATERIALS, from --materials, or a materialsrc folder with a TGA) opens with the
// texture its $basetexture names, texel for texel; a texture found by the older rules wins.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "app/app.h"
#include "platform/win32/win32_platform.h"
#include "smd/source_materials.h"
#include "tests/support/vtf_builder.h"

namespace {

// One triangle of the material "body.bmp" on one root node.
const char kReference[] =
    "version 1\nnodes\n0 \"root\" -1\nend\nskeleton\ntime 0\n0 0 0 0 0 0 0\nend\ntriangles\nbody.bmp\n"
    "0 0 0 0 0 0 1 0 0\n0 1 0 0 0 0 1 0 0\n0 0 1 0 0 0 1 1 1\nend\n";

// The 2 x 2 texture every case should end with, as B, G, R, A rows.
const std::vector<uint8_t> kTexels = {10, 20, 30, 255, 40, 50, 60, 255, 70, 80, 90, 255, 100, 110, 120, 255};

void Write(const std::string& path, const std::string& bytes)
{
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    std::ofstream(path, std::ios::binary) << bytes;
}

std::string Bytes(const std::vector<uint8_t>& bytes) { return std::string(bytes.begin(), bytes.end()); }

// kTexels as a BGR888 VTF file.
std::string TexelsVtf()
{
    VtfFields fields;
    fields.format = 3;  // BGR888
    std::vector<uint8_t> data;
    for (size_t k = 0; k < kTexels.size(); k += 4) {
        data.insert(data.end(), kTexels.begin() + long(k), kTexels.begin() + long(k) + 3);
    }
    return Bytes(BuildVtf(fields, data));
}

// kTexels as an uncompressed 24-bit TGA file, rows from the top.
std::string TexelsTga()
{
    std::vector<uint8_t> bytes = {0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 2, 0, 2, 0, 24, 0x20};
    for (size_t k = 0; k < kTexels.size(); k += 4) {
        bytes.insert(bytes.end(), kTexels.begin() + long(k), kTexels.begin() + long(k) + 3);
    }
    return Bytes(bytes);
}

const char kBodyVmt[] =
    "\"VertexLitGeneric\"\n{\n\t\"$basetexture\" \"models\\hero\\body_colour\"\n\t\"$alphatest\" 1\n}\n";
const char kQc[] = "$modelname \"hero.mdl\"\n$cdmaterials \"models\\hero\\\"\n$body body \"hero_ref.smd\"\n";

std::vector<uint8_t> ReadTexels(IDirect3DTexture9* texture)
{
    D3DLOCKED_RECT locked{};
    EXPECT_EQ(texture->LockRect(0, &locked, nullptr, D3DLOCK_READONLY), D3D_OK);
    std::vector<uint8_t> texels(16);
    for (int row = 0; row < 2; ++row) {
        std::memcpy(&texels[8 * row], static_cast<uint8_t*>(locked.pBits) + row * locked.Pitch, 8);
    }
    texture->UnlockRect(0);
    return texels;
}

class SourceMaterials : public ::testing::Test {
protected:
    static void SetUpTestSuite() { Win32RenderHeadless(); }
    void SetUp() override
    {
        ASSERT_EQ(app.graphics.Create(nullptr, 320, 240, 20), S_OK);
        // Short: a reference's folder may take at most 127 characters.
        static int tests = 0;
        // One folder per process too: ctest runs the tests of this file in parallel processes.
        folder = ::testing::TempDir() + "glim_vmt_" + std::to_string(getpid()) + "/" + std::to_string(++tests) + "/";
        std::filesystem::remove_all(folder);
    }
    void TearDown() override { unsetenv(SMD_MATERIALS_VARIABLE); }

    // Opens the model and returns its one material's rule; the file found in *file.
    int Open(const std::string& path, std::string* file)
    {
        const char* paths[] = {path.c_str()};
        EXPECT_TRUE(app.OpenModel(paths, 1)) << path;
        if (app.model == nullptr || app.model->meshCount != 1 || app.model->meshes[0].textureCount != 1) {
            ADD_FAILURE() << "no model with one material from " << path;
            return -1;
        }
        *file = app.model->meshes[0].textureFiles[0];
        return app.model->meshes[0].textureRules[0];
    }

    App app;
    std::string folder;
};

TEST_F(SourceMaterials, a_materials_folder_above_the_qc_gives_the_vtf_that_the_vmt_names)
{
    // Folder and file names in other cases than the QC and the VMT write them.
    Write(folder + "project/Materials/Models/Hero/Body.vmt", kBodyVmt);
    Write(folder + "project/Materials/Models/Hero/Body_Colour.VTF", TexelsVtf());
    Write(folder + "project/modelsrc/hero/hero.qc", kQc);
    Write(folder + "project/modelsrc/hero/hero_ref.smd", kReference);

    std::string file;
    EXPECT_EQ(Open(folder + "project/modelsrc/hero/hero.qc", &file), SMD_TEXTURE_FROM_MATERIAL);
    EXPECT_EQ(file, folder + "project/Materials/Models/Hero/Body_Colour.VTF");
    EXPECT_EQ(ReadTexels(app.model->meshes[0].textures[0]), kTexels);
    EXPECT_EQ(app.model->meshes[0].materialModes[0], SMD_MATERIAL_ALPHA_TEST);
}

TEST_F(SourceMaterials, roots_from_the_environment_and_the_command_line)
{
    Write(folder + "game/materials/models/hero/body.vmt", kBodyVmt);
    Write(folder + "game/materials/models/hero/body_colour.vtf", TexelsVtf());
    Write(folder + "alone/hero.qc", kQc);
    Write(folder + "alone/hero_ref.smd", kReference);
    const std::string qc = folder + "alone/hero.qc";
    std::string file;

    EXPECT_EQ(Open(qc, &file), SMD_TEXTURE_MISSING);

    // Several folders, one that does not exist.
    const std::string variable = folder + "none:" + folder + "game/materials";
    setenv(SMD_MATERIALS_VARIABLE, variable.c_str(), 1);
    EXPECT_EQ(Open(qc, &file), SMD_TEXTURE_FROM_MATERIAL);
    EXPECT_EQ(ReadTexels(app.model->meshes[0].textures[0]), kTexels);
    unsetenv(SMD_MATERIALS_VARIABLE);

    const std::string root = folder + "game/materials";
    app.commandLine.materialRoots[0] = root.c_str();
    app.commandLine.materialRootCount = 1;
    EXPECT_EQ(Open(qc, &file), SMD_TEXTURE_FROM_MATERIAL);
    EXPECT_EQ(file, folder + "game/materials/models/hero/body_colour.vtf");
    EXPECT_EQ(ReadTexels(app.model->meshes[0].textures[0]), kTexels);
}

TEST_F(SourceMaterials, a_materialsrc_folder_gives_a_tga_of_the_texture_name)
{
    Write(folder + "src/materialsrc/models/hero/body.vmt", kBodyVmt);
    Write(folder + "src/materialsrc/models/hero/body_colour.tga", TexelsTga());
    Write(folder + "src/hero.qc", kQc);
    Write(folder + "src/hero_ref.smd", kReference);
    std::string file;
    EXPECT_EQ(Open(folder + "src/hero.qc", &file), SMD_TEXTURE_FROM_MATERIAL);
    EXPECT_EQ(file, folder + "src/materialsrc/models/hero/body_colour.tga");
    EXPECT_EQ(ReadTexels(app.model->meshes[0].textures[0]), kTexels);
}

// A reference opened without a QC looks in the roots themselves; a texture that the older
// rules find next to the reference is used first, the VMT not read.
TEST_F(SourceMaterials, a_texture_found_by_the_older_rules_wins)
{
    Write(folder + "materials/body.vmt", kBodyVmt);
    Write(folder + "materials/models/hero/body_colour.vtf", TexelsVtf());
    Write(folder + "models/hero_ref.smd", kReference);
    std::string file;
    EXPECT_EQ(Open(folder + "models/hero_ref.smd", &file), SMD_TEXTURE_FROM_MATERIAL);
    EXPECT_EQ(ReadTexels(app.model->meshes[0].textures[0]), kTexels);

    const unsigned char bmp[58] = {'B', 'M', 58, 0, 0, 0, 0, 0, 0,  0, 54, 0, 0, 0, 40, 0, 0, 0, 1, 0,
                                   0,   0,   1,  0, 0, 0, 1, 0, 24, 0, 0,  0, 0, 0, 4,  0, 0, 0, 0, 0,
                                   0,   0,   0,  0, 0, 0, 0, 0, 0,  0, 0,  0, 0, 0, 1,  2, 3, 0};
    Write(folder + "models/body.bmp", std::string(reinterpret_cast<const char*>(bmp), sizeof bmp));
    EXPECT_EQ(Open(folder + "models/hero_ref.smd", &file), SMD_TEXTURE_AS_GIVEN);
    EXPECT_EQ(file, folder + "models/body.bmp");
    EXPECT_EQ(app.model->meshes[0].materialModes[0], SMD_MATERIAL_OPAQUE);
}

}  // namespace

TEST_F(SourceMaterials, a_skin_change_shares_the_opened_textures_and_counts_new_ones_in_the_model_budget)
{
    // A second 2 x 2 TGA, all blue.
    const std::string blueTga = TexelsTga().substr(0, 18) + Bytes({255, 0, 0, 255, 0, 0, 255, 0, 0, 255, 0, 0});
    std::string reference = kReference;
    reference.replace(reference.find("body.bmp"), 8, "body.tga");
    Write(folder + "skins/body.tga", TexelsTga());
    Write(folder + "skins/body_blue.tga", blueTga);
    Write(folder + "skins/hero_ref.smd", reference);
    Write(folder + "skins/hero.qc",
          "$body body \"hero_ref.smd\"\n$texturegroup skins { { \"body.tga\" } { \"body_blue.tga\" } }\n");
    std::string file;
    ASSERT_EQ(Open(folder + "skins/hero.qc", &file), SMD_TEXTURE_AS_GIVEN);
    IDirect3DTexture9* first = app.model->meshes[0].textures[0];
    const long long opened = app.model->opening.budget.storedBytes;

    ASSERT_TRUE(app.ChooseSkin(1));
    EXPECT_NE(app.model->meshes[0].textures[0], first);
    EXPECT_STREQ(app.model->meshes[0].textureFiles[0], (folder + "skins/body_blue.tga").c_str());
    const long long withSecondSkin = app.model->opening.budget.storedBytes;
    EXPECT_GT(withSecondSkin, opened);

    // Back to the first skin: the texture loaded at opening, not a second copy of its file.
    ASSERT_TRUE(app.ChooseSkin(0));
    EXPECT_EQ(app.model->meshes[0].textures[0], first);
    EXPECT_EQ(ReadTexels(app.model->meshes[0].textures[0]), kTexels);
    EXPECT_EQ(app.model->opening.budget.storedBytes, withSecondSkin);
}
