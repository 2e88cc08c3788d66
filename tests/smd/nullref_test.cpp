// The model store on the real NULLREF device: material textures from image files, the skinned
// vertex buffer read back through Lock, and smdcheck run as a process.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "platform/d3d9/d3d9_driver.h"
#include "smd/smd_model.h"
#include "smd_test_support.h"

namespace {

// A 2 x 2 BMP, 24 bits per pixel, rows padded to four bytes.
std::string TinyBmp()
{
    const unsigned char header[54] = {'B', 'M', 70, 0, 0, 0, 0, 0, 0, 0, 54, 0, 0, 0, 40, 0, 0,  0,
                                      2,   0,   0,  0, 2, 0, 0, 0, 1, 0, 24, 0, 0, 0, 0,  0, 16, 0,
                                      0,   0,   0,  0, 0, 0, 0, 0, 0, 0, 0,  0, 0, 0, 0,  0, 0,  0};
    // sizeof header copies all 54 bytes, zero bytes included, which a plain C string would stop
    // at.
    std::string bytes(reinterpret_cast<const char*>(header), sizeof header);
    // Each row of two 3-byte pixels is 6 bytes, padded to 8, so two rows make 16; the explicit
    // length keeps the zero bytes inside the literal.
    bytes += std::string("\x00\x00\xff\x00\xff\x00\x00\x00\xff\x00\x00\xff\x00\x00\x00\x00", 16);
    return bytes;
}

// One node and three triangles, one per material name; triangle t's first vertex is at (t, 0, 0),
// so each triangle can be found in the vertex buffer.
std::string Reference(const char* materials[3])
{
    std::string text = "version 1\nnodes\n0 \"root\" -1\nend\nskeleton\ntime 0\n0 0 0 0 0 0 0\nend\ntriangles\n";
    for (int t = 0; t < 3; ++t) {
        text += std::string(materials[t]) + "\n";
        // Each vertex line is bone, position, normal, then u and v; every normal is (0, 0, 1) and
        // every u and v is 0.
        text += "0 " + std::to_string(t) + " 0 0 0 0 1 0 0\n0 0 1 0 0 0 1 0 0\n0 0 0 1 0 0 1 0 0\n";
    }
    return text + "end\n";
}

}  // namespace

TEST(NullDeviceModel, each_material_loads_on_its_own_and_textures_are_released_with_the_mesh)
{
    // A real D3D9 device of the NULLREF type; without it none of the texture or buffer calls below
    // can run.
    NullDevice null;
    ASSERT_NE(nullptr, null.device);
    WriteScratchFile("ok.bmp", TinyBmp());
    // The first 60 bytes keep the whole 54-byte header but only 6 of the 16 pixel bytes.
    WriteScratchFile("damaged.bmp", TinyBmp().substr(0, 60));
    const char* materials[3] = {"damaged.bmp", "missing.bmp", "ok.bmp"};
    const std::string path = WriteScratchFile("textured.smd", Reference(materials));
    // Taken before the model exists, so the counts inside and after the block can be compared with
    // it.
    const int liveBefore = GetLiveObjectReport().liveObjects;
    {
        SmdModel model;
        ASSERT_TRUE(model.LoadReference(null.device, path.c_str()));
        const SmdMesh& mesh = model.meshes[0];
        // One slot per material, failed ones included, so slot indices stay those of the material
        // table.
        ASSERT_EQ(3, mesh.textureCount);
        EXPECT_EQ(SMD_TEXTURE_REFUSED, mesh.textureRules[0]);
        EXPECT_EQ(SMD_TEXTURE_MISSING, mesh.textureRules[1]);
        EXPECT_EQ(SMD_TEXTURE_AS_GIVEN, mesh.textureRules[2]);  // loaded after two failures
        D3DSURFACE_DESC desc{};
        ASSERT_NE(nullptr, mesh.textures[2]);
        ASSERT_EQ(D3D_OK, mesh.textures[2]->GetLevelDesc(0, &desc));
        EXPECT_EQ(2u, desc.Width);
        // Both failures share the grey stand-in.
        ASSERT_NE(nullptr, mesh.textures[0]);
        EXPECT_EQ(mesh.textures[0], mesh.textures[1]);
        ASSERT_EQ(D3D_OK, mesh.textures[0]->GetLevelDesc(0, &desc));
        EXPECT_EQ(1u, desc.Width);
        D3DLOCKED_RECT locked{};
        ASSERT_EQ(D3D_OK, mesh.textures[0]->LockRect(0, &locked, nullptr, D3DLOCK_READONLY));
        EXPECT_EQ(SMD_MISSING_TEXTURE_COLOR, *static_cast<const uint32_t*>(locked.pBits));
        mesh.textures[0]->UnlockRect(0);
        // A missing file's path is still kept, resolved against the model's folder.
        EXPECT_EQ(ScratchDirectory() + "missing.bmp", mesh.materialPaths[1]);
        EXPECT_EQ(liveBefore + 3, GetLiveObjectReport().liveObjects);  // texture, stand-in, vertex buffer
    }
    EXPECT_EQ(liveBefore, GetLiveObjectReport().liveObjects);
    EXPECT_EQ(0, GetLiveObjectReport().overReleases);
}

TEST(NullDeviceModel, skinned_vertices_reach_the_vertex_buffer)
{
    NullDevice null;
    ASSERT_NE(nullptr, null.device);
    // Both file names are missing, so the triangles are drawn with no texture of their own.
    const char* materials[3] = {"a.bmp", "a.bmp", "b.bmp"};
    SmdModel model;
    ASSERT_TRUE(model.LoadReference(null.device, WriteScratchFile("skinned.smd", Reference(materials)).c_str()));
    // Key frame 1 moves the root to x = 4.
    const std::string animation =
        "version 1\nnodes\n0 \"root\" -1\nend\nskeleton\ntime 0\n0 0 0 0 0 0 0\ntime 1\n0 4 0 0 0 0 0\nend\n";
    ASSERT_TRUE(model.LoadAnimation(WriteScratchFile("skinned_ani.smd", animation).c_str()));
    SmdAnimation& played = model.animations[0];
    played.nextFrame = 1;
    // With blend 0.25 between frames 0 and 1 the root sits at 0.75 * 0 + 0.25 * 4 = 1, the shift
    // the loop below checks.
    played.blend = 0.25f;
    ASSERT_TRUE(model.AnimateAndDraw(null.device, D3DFILL_SOLID, 0, 2, 0.01f, 0, 0, nullptr));

    void* data = nullptr;
    // Offset 0 and size 0 lock the whole buffer for reading back.
    ASSERT_EQ(D3D_OK, model.meshes[0].vertexBuffer->Lock(0, 0, &data, 0));
    // Three triangles of three vertices each.
    SmdVertex vertices[9];
    std::memcpy(vertices, data, sizeof vertices);
    model.meshes[0].vertexBuffer->Unlock();
    // Triangle t's first file vertex is at (t, 0, 0); the pose moves everything by (1, 0, 0).
    for (int t = 0; t < 3; ++t) {
        EXPECT_FLOAT_EQ(static_cast<float>(t) + 1.0f, vertices[3 * t].position.x) << t;
        EXPECT_FLOAT_EQ(0.0f, vertices[3 * t].position.y) << t;
        EXPECT_FLOAT_EQ(1.0f, vertices[3 * t + 2].position.y) << t;  // the second line, stored third
        // The third file line, with z = 1, is stored second.
        EXPECT_FLOAT_EQ(1.0f, vertices[3 * t + 1].position.z) << t;
        EXPECT_FLOAT_EQ(1.0f, vertices[3 * t].normal.z) << t;
        // Every file v is 0 and reads back as 1 in the buffer.
        EXPECT_FLOAT_EQ(1.0f, vertices[3 * t].v) << t;
    }
    // The drawn pose used 0.25, so the 0.01 step is added only after posing.
    EXPECT_FLOAT_EQ(0.26f, played.blend);
}

TEST(Smdcheck, reports_each_file_and_fails_when_one_is_refused)
{
    // Tools are built in the build directory, the parent of the run directory.
    const std::string tool = (std::filesystem::path(GLIM_RUN_DIR).parent_path() / "smdcheck").string();
    // Opening the tool is only a probe for whether it was built; the file is closed at once.
    if (std::FILE* file = std::fopen(tool.c_str(), "rb")) {
        std::fclose(file);
    } else {
        GTEST_SKIP() << "smdcheck is not built";
    }
    const std::string good = FixturePath("corpus/triangle.smd");
    const std::string animation = WriteScratchFile(
        "check_ani.smd",
        "version 1\nnodes\n0 \"root\" -1\nend\nskeleton\ntime 0\n0 0 0 0 0 0 0\ntime 1\n0 1 0 0 0 0 0\nend\n");
    const std::string notSmd = WriteScratchFile("check_bad.smd", "hello 2\n");
    const std::string sparse = WriteScratchFile("check_sparse.smd",
                                                "version 1\nnodes\n0 \"a\" -1\n1 \"b\" 0\nend\nskeleton\ntime 0\n0 0 0 "
                                                "0 0 0 0\ntime 1\n1 0 0 0 0 0 0\nend\n");

    std::string output;
    // Exit status 0 only when every file loads; the quotes keep each path a single shell word.
    EXPECT_EQ(0, RunCommand(tool + " '" + good + "' '" + animation + "'", &output));
    EXPECT_NE(std::string::npos, output.find("loads: reference, 1 nodes, 1 triangles, 1 materials")) << output;
    EXPECT_NE(std::string::npos, output.find("loads: animation, 1 nodes, 2 key frames")) << output;

    output.clear();
    // One refused file makes the exit status 1, even though the first file loads; 2>&1 catches
    // messages written to either stream.
    EXPECT_EQ(1, RunCommand(tool + " '" + good + "' '" + notSmd + "' '" + sparse + "' 2>&1", &output));
    EXPECT_NE(std::string::npos, output.find("check_bad.smd: refused at line 1")) << output;
    EXPECT_NE(std::string::npos,
              output.find("check_sparse.smd: refused at line 9: the first key frame lacks node \"b\""))
        << output;

    // Special files are refused at once; the texture lines say how each material was found.
    output.clear();
    WriteScratchFile("Check_Skin.BMP", TinyBmp());
    const char* materials[3] = {"check_skin.bmp", "check_skin", "check_missing.bmp"};
    const std::string textured = WriteScratchFile("check_textured.smd", Reference(materials));
    // timeout bounds the run in case reading /dev/zero never ends.
    EXPECT_EQ(1, RunCommand("timeout 60 " + tool + " /dev/zero '" + textured + "' 2>&1", &output));
    EXPECT_NE(std::string::npos, output.find("/dev/zero: refused at line 0: cannot open the file: a device, not a "
                                             "regular file"))
        << output;
    // check_skin.bmp matches Check_Skin.BMP ignoring case, and check_skin finds the same file once
    // an extension is added.
    for (const std::string& expected :
         {"  texture check_skin.bmp: found by case: " + ScratchDirectory() + "Check_Skin.BMP\n",
          "  texture check_skin: found by extension: " + ScratchDirectory() + "Check_Skin.BMP\n",
          std::string("  texture check_missing.bmp: missing\n")}) {
        EXPECT_NE(std::string::npos, output.find(expected)) << expected << output;
    }

    output.clear();
    EXPECT_EQ(0, RunCommand(tool + " --json '" + good + "'", &output));
    // The fixture's one material, none.quak, is missing, so its file is empty.
    for (const char* expected :
         {"\"kind\": \"reference\"", "\"name\": \"TriangleTest0\", \"parent\": -1",
          "\"world\": [1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1]", "\"frameCount\": 1", "\"triangleCount\": 1",
          "\"positionMin\": [0, 0, 0]", "\"positionMax\": [1, 1, 0]", "\"materials\": [\"none.quak\"]",
          "{\"material\": \"none.quak\", \"found\": \"missing\", \"file\": \"\"}"}) {
        EXPECT_NE(std::string::npos, output.find(expected)) << expected << "\n" << output;
    }
}

// Each refusal names what is wrong where it is: an animation's own reason (not the "no
// triangles" of a reference), weights that overflow (not "sum to 0"), a line longer than the
// reader takes (not a malformed node line).
TEST(Smdcheck, refusals_say_what_is_wrong)
{
    const std::string tool = (std::filesystem::path(GLIM_RUN_DIR).parent_path() / "smdcheck").string();
    if (std::FILE* file = std::fopen(tool.c_str(), "rb")) {
        std::fclose(file);
    } else {
        GTEST_SKIP() << "smdcheck is not built";
    }
    const std::string nodes = "version 1\nnodes\n0 \"root\" -1\n1 \"b\" 0\nend\n";
    const std::string bindPose = "skeleton\ntime 0\n0 0 0 0 0 0 0\n1 0 0 0 0 0 0\nend\n";
    const auto reference = [&](const std::string& links) {
        return nodes + bindPose + "triangles\nm\n0 0 0 0 0 0 1 0 0" + links +
               "\n0 1 0 0 0 0 1 0 0\n0 0 1 0 0 0 1 0 0\nend\n";
    };
    // Far beyond the 255 characters a line may hold.
    const std::string hugeName(10240, 'n');
    const struct {
        const char* file;
        std::string content;
        const char* expected;
    } cases[] = {
        {"reason_time.smd", nodes + "skeleton\ntime 5\n0 0 0 0 0 0 0\n1 0 0 0 0 0 0\nend\n",
         "refused at line 7: frame number out of range"},
        {"reason_overflow.smd", reference(" 2 0 3e38 1 3e38"),
         "refused at line 13: the link weights sum beyond the float range"},
        {"reason_overflow_one_bone.smd", reference(" 2 1 3e38 1 3e38"),
         "refused at line 13: the link weights sum beyond the float range"},
        {"reason_zero.smd", reference(" 2 0 0 1 0"), "refused at line 13: the link weights sum to 0"},
        {"reason_long_node.smd", "version 1\nnodes\n0 \"" + hugeName + "\" -1\nend\n" + bindPose,
         "refused at line 3: line longer than 255 characters"},
        {"reason_long_bone.smd", nodes + "skeleton\ntime 0\n0 0 0 0" + std::string(300, ' ') + "0 0 0\nend\n",
         "refused at line 8: line longer than 255 characters"},
    };
    // All six files go to one run, so each message must name its own file.
    std::string command = tool;
    for (const auto& c : cases) {
        command += " '" + WriteScratchFile(c.file, c.content) + "'";
    }
    std::string output;
    EXPECT_EQ(1, RunCommand(command + " 2>&1", &output));
    for (const auto& c : cases) {
        EXPECT_NE(std::string::npos, output.find(std::string(c.file) + ": " + c.expected)) << c.expected << "\n"
                                                                                           << output;
    }
}

// --textures: each material with every path tried, in the order the viewer tries them, and
// the file used; a broken VMT says why it was passed over.
TEST(Smdcheck, textures_lists_every_path_tried_and_the_file_used)
{
    const std::string tool = (std::filesystem::path(GLIM_RUN_DIR).parent_path() / "smdcheck").string();
    if (std::FILE* file = std::fopen(tool.c_str(), "rb")) {
        std::fclose(file);
    } else {
        GTEST_SKIP() << "smdcheck is not built";
    }
    const std::string root = ScratchDirectory() + "textures_check/";
    std::filesystem::create_directories(root + "mats/models/x");
    std::filesystem::create_directories(root + "src");
    // The VMT points the material at models/x/skin_c, which is looked for under the materials
    // root.
    WriteScratchFile("textures_check/mats/models/x/skin.vmt", "VertexLitGeneric { $basetexture models/x/skin_c }");
    // An empty file counts as found, so only the file's presence is checked.
    WriteScratchFile("textures_check/mats/models/x/skin_c.tga", "");
    // An unclosed brace, which gives the parse error the listing shows.
    WriteScratchFile("textures_check/mats/models/x/broken.vmt", "VertexLitGeneric {");
    WriteScratchFile("textures_check/src/face.bmp", TinyBmp());
    const char* materials[3] = {"skin.bmp", "face.bmp", "broken"};
    WriteScratchFile("textures_check/src/ref.smd", Reference(materials));
    // $cdmaterials adds models/x as a folder to try for every material.
    WriteScratchFile("textures_check/src/model.qc", "$cdmaterials \"models\\x\\\"\n$body body ref.smd\n");

    std::string output;
    EXPECT_EQ(
        0, RunCommand("cd '" + root + "src' && " + tool + " --materials ../mats --textures ref.smd model.qc", &output));
    // For skin.bmp the order is: as named, under the $cdmaterials folder, its VMT under the
    // materials root, then the VMT's base texture as .vtf and after that as .tga.
    const std::string expected =
        "material skin.bmp\n"
        "    tried skin.bmp: missing in any case and with .bmp, .tga, .png, .jpg or .dds\n"
        "    tried models/x/skin.bmp: missing in any case and with .bmp, .tga, .png, .jpg or .dds\n"
        "    tried ../mats/models/x/skin.vmt: found\n"
        "    tried ../mats/models/x/skin_c.vtf: missing\n"
        "    tried ../mats/models/x/skin_c.tga: found\n"
        "  used ../mats/models/x/skin_c.tga (found through its Source material (VMT))\n"
        "material face.bmp\n"
        "    tried face.bmp: found\n"
        "  used face.bmp (found as named)\n"
        "material broken\n"
        "    tried broken: missing in any case and with .bmp, .tga, .png, .jpg or .dds\n"
        "    tried models/x/broken: missing in any case and with .bmp, .tga, .png, .jpg or .dds\n"
        "    tried ../mats/models/x/broken.vmt: ../mats/models/x/broken.vmt: line 1: the file ends inside a { } "
        "block\n"
        "  no texture: missing\n";
    // Whole-output equality checks the order of the paths and that nothing else is printed.
    EXPECT_EQ(output, expected);
}

// smdcheck starts without the window system: the link leaves SDL, EGL and the font libraries out.
TEST(Smdcheck, needs_no_window_gl_or_font_library)
{
    const std::string tool = (std::filesystem::path(GLIM_RUN_DIR).parent_path() / "smdcheck").string();
    std::string needed;
    // grep fails when nothing is listed, so a missing tool, a missing readelf and an empty listing
    // all skip the test.
    if (RunCommand("readelf -d '" + tool + "' 2>/dev/null | grep NEEDED", &needed) != 0) {
        GTEST_SKIP() << "smdcheck is not built, or readelf is missing";
    }
    // Seeing libc shows the listing was read before the absences below are trusted.
    EXPECT_NE(std::string::npos, needed.find("libc.so")) << needed;
    // The dot in libGL. matches libGL.so without matching other names that begin with libGL.
    for (const char* library : {"libSDL2", "libEGL", "libGL.", "libfreetype", "libfontconfig", "libX11"}) {
        EXPECT_EQ(std::string::npos, needed.find(library)) << library << "\n" << needed;
    }
}
