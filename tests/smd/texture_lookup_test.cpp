// Material textures on the NULLREF device: how a material name finds its file, one texture
// per file however it is named, and the budget that keeps a reference's textures bounded.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "platform/d3d9/d3d9_driver.h"
#include "smd/folder_listings.h"
#include "smd/smd_model.h"
#include "smd_test_support.h"
#include "tests/support/image_bombs.h"
#include "tests/support/peak_memory.h"

namespace {

// A 1 x 1 BMP, 24 bits per pixel, of one colour.
std::string PixelBmp(unsigned char blue, unsigned char green, unsigned char red)
{
    const unsigned char header[54] = {'B', 'M', 58, 0, 0, 0, 0, 0, 0, 0, 54, 0, 0, 0, 40, 0, 0, 0,
                                      1,   0,   0,  0, 1, 0, 0, 0, 1, 0, 24, 0, 0, 0, 0,  0, 4, 0,
                                      0,   0,   0,  0, 0, 0, 0, 0, 0, 0, 0,  0, 0, 0, 0,  0, 0, 0};
    std::string bytes(reinterpret_cast<const char*>(header), sizeof header);
    return bytes + std::string{char(blue), char(green), char(red), '\0'};
}

// One triangle per material line, all on one root node.
std::string Reference(const std::vector<std::string>& materials)
{
    std::string text = "version 1\nnodes\n0 \"root\" -1\nend\nskeleton\ntime 0\n0 0 0 0 0 0 0\nend\ntriangles\n";
    for (const std::string& material : materials) {
        text += material + "\n0 0 0 0 0 0 1 0 0\n0 1 0 0 0 0 1 0 0\n0 0 1 0 0 0 1 0 0\n";
    }
    return text + "end\n";
}

// A directory of its own under the scratch directory, emptied first.
std::string FreshDirectory(const std::string& name)
{
    const std::string directory = ScratchDirectory() + name + "/";
    std::filesystem::remove_all(directory);
    std::filesystem::create_directories(directory);
    return directory;
}

void Write(const std::string& path, const std::string& bytes) { std::ofstream(path, std::ios::binary) << bytes; }

}  // namespace

TEST(MaterialTextures, names_find_files_as_given_by_case_by_extension_and_by_whole_line)
{
    const std::string directory = FreshDirectory("lookup");
    for (const char* file : {"body.bmp", "Skin.BMP", "face.tga", "Hair Band.bmp", "dup.bmp", "DUP.bmp", "x.y.png"}) {
        Write(directory + file, PixelBmp(10, 20, 30));
    }
    std::filesystem::create_directories(directory + "sub");
    std::filesystem::create_directories(directory + "cloth.bmp");  // a directory, not a texture
    struct Case {
        const char* line;
        int rule;
        const char* file;  // the file found, in the reference's directory
    };
    const Case cases[] = {
        {"body.bmp", SMD_TEXTURE_AS_GIVEN, "body.bmp"},
        {"skin.bmp", SMD_TEXTURE_BY_CASE, "Skin.BMP"},
        {"DUP.bmp", SMD_TEXTURE_AS_GIVEN, "DUP.bmp"},  // the exact name wins over a case match
        {"body", SMD_TEXTURE_BY_EXTENSION, "body.bmp"},
        {"body.png", SMD_TEXTURE_BY_EXTENSION, "body.bmp"},
        {"FACE.jpg", SMD_TEXTURE_BY_EXTENSION, "face.tga"},
        {"x.y", SMD_TEXTURE_BY_EXTENSION, "x.y.png"},  // an extension added after a dot in the name
        {"sub/../body.bmp", SMD_TEXTURE_AS_GIVEN, "sub/../body.bmp"},
        {"Hair Band.bmp", SMD_TEXTURE_AS_GIVEN | SMD_TEXTURE_WHOLE_LINE, "Hair Band.bmp"},
        {"  hair band  ", SMD_TEXTURE_BY_EXTENSION | SMD_TEXTURE_WHOLE_LINE, "Hair Band.bmp"},
        {"body.bmp trailing words", SMD_TEXTURE_AS_GIVEN, "body.bmp"},  // the first word names a file
        {"nothing.bmp", SMD_TEXTURE_MISSING, ""},
        {"*.bmp", SMD_TEXTURE_MISSING, ""},  // no wildcards
        {"cloth.bmp", SMD_TEXTURE_MISSING, ""},
        {"sub", SMD_TEXTURE_MISSING, ""},
    };
    std::vector<std::string> lines;
    for (const Case& test : cases) {
        lines.push_back(test.line);
    }
    NullDevice null;
    ASSERT_NE(nullptr, null.device);
    SmdModel model;
    ASSERT_TRUE(model.LoadReference(null.device, WriteScratchFile("lookup/lookup.smd", Reference(lines)).c_str()));
    const SmdMesh& mesh = model.meshes[0];
    ASSERT_EQ(static_cast<int>(std::size(cases)), mesh.textureCount);
    for (int k = 0; k < mesh.textureCount; ++k) {
        const Case& test = cases[k];
        EXPECT_EQ(test.rule, mesh.textureRules[k]) << test.line << ": " << SmdTextureRuleText(mesh.textureRules[k]);
        EXPECT_EQ(test.file[0] != '\0' ? directory + test.file : "", mesh.textureFiles[k]) << test.line;
        ASSERT_NE(nullptr, mesh.textures[k]) << test.line;  // a texture, or the grey stand-in
    }
}

TEST(MaterialTextures, names_that_reach_one_file_share_one_texture)
{
    const std::string directory = FreshDirectory("shared");
    Write(directory + "a.bmp", PixelBmp(1, 2, 3));
    Write(directory + "b.bmp", PixelBmp(4, 5, 6));
    std::filesystem::create_directories(directory + "sub");
    // Links: the file system says they reach a.bmp.
    std::filesystem::create_symlink(directory + "a.bmp", directory + "link.bmp");
    std::filesystem::create_hard_link(directory + "a.bmp", directory + "hard.bmp");
    std::filesystem::create_directory_symlink(directory, directory + "sub/alias");
    const std::vector<std::string> names = {"a.bmp", "./a.bmp", "A.BMP",    "a",        "sub/../a.bmp",   ".//a.bmp",
                                            "b.bmp", "a.png",   "link.bmp", "hard.bmp", "sub/alias/a.bmp"};
    NullDevice null;
    ASSERT_NE(nullptr, null.device);
    const int liveBefore = GetLiveObjectReport().liveObjects;
    {
        SmdModel model;
        ASSERT_TRUE(model.LoadReference(null.device, WriteScratchFile("shared/shared.smd", Reference(names)).c_str()));
        const SmdMesh& mesh = model.meshes[0];
        ASSERT_EQ(11, mesh.textureCount);
        ASSERT_NE(nullptr, mesh.textures[0]);
        for (int k : {1, 2, 3, 4, 5, 7, 8, 9, 10}) {
            EXPECT_EQ(mesh.textures[0], mesh.textures[k]) << names[k];
        }
        EXPECT_NE(mesh.textures[0], mesh.textures[6]);
        EXPECT_EQ(liveBefore + 3, GetLiveObjectReport().liveObjects);  // two textures, one vertex buffer
        // The same file in a second reference of the store is the same texture: only a vertex
        // buffer is added. The store's last reference goes with the store.
        ASSERT_TRUE(
            model.LoadReference(null.device, WriteScratchFile("shared/again.smd", Reference({"a.bmp"})).c_str()));
        EXPECT_EQ(mesh.textures[0], model.meshes[1].textures[0]);
        EXPECT_EQ(liveBefore + 4, GetLiveObjectReport().liveObjects);
    }
    EXPECT_EQ(liveBefore, GetLiveObjectReport().liveObjects);
    EXPECT_EQ(0, GetLiveObjectReport().overReleases);
}

// A folder is listed once however many spellings or links reach it: later lookups take the
// same listing (so a file added after it is not seen until the next opening).
TEST(MaterialTextures, each_folder_is_listed_once_for_every_spelling_that_reaches_it)
{
    const std::string directory = FreshDirectory("listed");
    Write(directory + "a.bmp", "");
    std::filesystem::create_directories(directory + "sub");
    std::filesystem::create_directory_symlink(directory, directory + "sub/alias");
    SmdFolderListings listings;
    const std::vector<SmdFolderEntry>& entries = listings.Entries(directory.c_str());
    ASSERT_EQ(2u, entries.size());
    for (const SmdFolderEntry& entry : entries) {
        EXPECT_EQ(entry.name == "sub", entry.directory) << entry.name;
    }
    Write(directory + "b.bmp", "");
    for (const std::string& spelling : {directory + "sub/../", directory + "./", directory + "sub/alias/"}) {
        EXPECT_EQ(&entries, &listings.Entries(spelling.c_str())) << spelling;
    }
    EXPECT_EQ(2u, entries.size());
    EXPECT_TRUE(listings.Entries((directory + "missing/").c_str()).empty());
    EXPECT_EQ(1u, listings.Entries((directory + "sub/").c_str()).size());
}

TEST(MaterialTextures, textures_beyond_the_budget_or_the_device_are_skipped_before_decoding)
{
    const std::string directory = FreshDirectory("budget");
    // 8192 x 8192 with its chain takes 358 MB, more than the budget; 16384 x 16384 is more
    // than the device takes. Both files are a few dozen bytes.
    Write(directory + "large.png", image_bombs::Png(8192, 8192));
    Write(directory + "huge.png", image_bombs::Png(16384, 16384));
    Write(directory + "ok.bmp", PixelBmp(7, 8, 9));
    const std::vector<std::string> names = {"large.png", "./large.png", "huge.png", "ok.bmp"};
    NullDevice null;
    ASSERT_NE(nullptr, null.device);
    const std::string path = WriteScratchFile("budget/budget.smd", Reference(names));
    SmdModel model;
    ASSERT_TRUE(model.LoadReference(null.device, path.c_str()));
    const SmdMesh& mesh = model.meshes[0];
    EXPECT_EQ(SMD_TEXTURE_OVER_BUDGET, mesh.textureRules[0]);
    EXPECT_EQ(SMD_TEXTURE_OVER_BUDGET, mesh.textureRules[1]);
    EXPECT_EQ(SMD_TEXTURE_REFUSED, mesh.textureRules[2]);
    EXPECT_EQ(SMD_TEXTURE_AS_GIVEN, mesh.textureRules[3]);
    EXPECT_EQ(mesh.textures[0], mesh.textures[2]);  // the grey stand-in
    EXPECT_NE(mesh.textures[0], mesh.textures[3]);

    const long growthKb = PeakGrowthKb([&] {
        SmdModel again;
        if (!again.LoadReference(null.device, path.c_str())) std::abort();
    });
    EXPECT_GE(growthKb, 0);
    EXPECT_LT(growthKb, 16 * 1024);
}

TEST(MaterialTextures, without_a_device_files_are_looked_up_but_not_loaded)
{
    const std::string directory = FreshDirectory("nodevice");
    Write(directory + "Found.bmp", PixelBmp(1, 1, 1));
    SmdModel model;
    NullDevice null;
    const std::string path = WriteScratchFile("nodevice/nodevice.smd", Reference({"found", "lost.bmp"}));
    ASSERT_TRUE(model.LoadReference(null.device, path.c_str(), {.loadTextures = false}));
    const SmdMesh& mesh = model.meshes[0];
    EXPECT_EQ(SMD_TEXTURE_BY_EXTENSION, mesh.textureRules[0]);
    EXPECT_EQ(directory + "Found.bmp", mesh.textureFiles[0]);
    EXPECT_EQ(SMD_TEXTURE_MISSING, mesh.textureRules[1]);
    EXPECT_EQ(nullptr, mesh.textures[0]);
    EXPECT_EQ(nullptr, mesh.textures[1]);
}

TEST(MaterialTextures, texture_folders_are_looked_in_after_the_references_own_by_the_same_rules)
{
    const std::string own = FreshDirectory("folders");
    const std::string first = FreshDirectory("folders_first");
    const std::string second = FreshDirectory("folders_second");
    Write(own + "both.bmp", PixelBmp(1, 1, 1));
    Write(first + "both.bmp", PixelBmp(2, 2, 2));
    Write(first + "Skin.TGA", PixelBmp(3, 3, 3));
    Write(second + "eye.bmp", PixelBmp(4, 4, 4));
    const char* folders[] = {first.c_str(), second.c_str()};
    SmdModel model;
    NullDevice null;
    const std::string path = WriteScratchFile("folders/model.smd", Reference({"both.bmp", "skin", "eye.bmp", "none"}));
    ASSERT_TRUE(model.LoadReference(null.device, path.c_str(), {.textureFolders = folders, .textureFolderCount = 2}));
    const SmdMesh& mesh = model.meshes[0];
    const struct {
        int rule;
        std::string file;
    } expected[] = {
        {SMD_TEXTURE_AS_GIVEN, own + "both.bmp"},
        {SMD_TEXTURE_BY_EXTENSION, first + "Skin.TGA"},
        {SMD_TEXTURE_AS_GIVEN, second + "eye.bmp"},
        {SMD_TEXTURE_MISSING, ""},
    };
    for (int k = 0; k < 4; ++k) {
        EXPECT_EQ(expected[k].rule, mesh.textureRules[k]) << k;
        EXPECT_EQ(expected[k].file, mesh.textureFiles[k]) << k;
    }
    EXPECT_NE(nullptr, mesh.textures[1]);  // loaded from the folder, not the grey stand-in
    EXPECT_NE(mesh.textures[3], mesh.textures[1]);
}

// Paths far beyond the 127 characters the stored directory prefix holds: the reference, its
// texture and an animation in a folder whose path is over 300 characters long are read and
// found in full; the stored prefix is left empty rather than cut to another folder's name.
TEST(MaterialTextures, a_reference_its_texture_and_animation_in_a_300_character_path)
{
    std::string directory = FreshDirectory("long");
    for (const char part : {'a', 'b', 'c'}) {
        directory += std::string(100, part) + "/";
    }
    std::filesystem::create_directories(directory);
    ASSERT_GT(directory.size(), 300u);
    Write(directory + "skin.bmp", PixelBmp(1, 2, 3));
    Write(directory + "walk.smd", "version 1\nnodes\n0 \"root\" -1\nend\nskeleton\ntime 0\n0 0 0 0 0 0 0\nend\n");
    Write(directory + "body.smd", Reference({"skin.bmp"}));

    NullDevice null;
    ASSERT_NE(nullptr, null.device);
    SmdModel model;
    SmdLoadReport report;
    ASSERT_TRUE(model.LoadReference(null.device, (directory + "body.smd").c_str(), {}, &report)) << report.reason;
    EXPECT_EQ(directory, model.directoryPath);
    EXPECT_STREQ("", model.directory);
    const SmdMesh& mesh = model.meshes[0];
    ASSERT_EQ(1, mesh.textureCount);
    EXPECT_EQ(SMD_TEXTURE_AS_GIVEN, mesh.textureRules[0]);
    EXPECT_EQ(directory + "skin.bmp", mesh.textureFiles[0]);
    EXPECT_TRUE(model.LoadAnimation((directory + "walk.smd").c_str(), &report)) << report.reason;
    EXPECT_EQ(1, model.animationCount);

    // A path beyond the system's limit is refused with its reason.
    const std::string tooLong = directory + std::string(SMD_PATH_SIZE, 'x') + ".smd";
    EXPECT_FALSE(model.LoadReference(null.device, tooLong.c_str(), {}, &report));
    EXPECT_NE(std::string(report.reason).find("path longer than"), std::string::npos);
}
