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
    std::string bytes(reinterpret_cast<const char*>(header), sizeof header);
    bytes += std::string("\x00\x00\xff\x00\xff\x00\x00\x00\xff\x00\x00\xff\x00\x00\x00\x00", 16);
    return bytes;
}

std::string Reference(const char* materials[3])
{
    std::string text = "version 1\nnodes\n0 \"root\" -1\nend\nskeleton\ntime 0\n0 0 0 0 0 0 0\nend\ntriangles\n";
    for (int t = 0; t < 3; ++t) {
        text += std::string(materials[t]) + "\n";
        text += "0 " + std::to_string(t) + " 0 0 0 0 1 0 0\n0 0 1 0 0 0 1 0 0\n0 0 0 1 0 0 1 0 0\n";
    }
    return text + "end\n";
}

}  // namespace

TEST(NullDeviceModel, textures_load_until_the_first_failure_and_are_released_with_the_mesh)
{
    NullDevice null;
    ASSERT_NE(nullptr, null.device);
    WriteScratchFile("ok.bmp", TinyBmp());
    const char* materials[3] = {"ok.bmp", "missing.bmp", "ok.bmp"};
    const std::string path = WriteScratchFile("textured.smd", Reference(materials));
    const int liveBefore = GetLiveObjectReport().liveObjects;
    {
        SmdModel model;
        ASSERT_TRUE(model.LoadReference(null.device, path.c_str()));
        const SmdMesh& mesh = model.meshes[0];
        ASSERT_EQ(3, mesh.textureCount);
        EXPECT_NE(nullptr, mesh.textures[0]);
        EXPECT_EQ(nullptr, mesh.textures[1]);
        EXPECT_EQ(nullptr, mesh.textures[2]);  // after the first failure nothing more is loaded
        EXPECT_EQ(ScratchDirectory() + "missing.bmp", mesh.materialPaths[1]);
        EXPECT_EQ(liveBefore + 2, GetLiveObjectReport().liveObjects);  // one texture, one vertex buffer
    }
    EXPECT_EQ(liveBefore, GetLiveObjectReport().liveObjects);
    EXPECT_EQ(0, GetLiveObjectReport().overReleases);
}

TEST(NullDeviceModel, skinned_vertices_reach_the_vertex_buffer)
{
    NullDevice null;
    ASSERT_NE(nullptr, null.device);
    const char* materials[3] = {"a.bmp", "a.bmp", "b.bmp"};
    SmdModel model;
    ASSERT_TRUE(model.LoadReference(null.device, WriteScratchFile("skinned.smd", Reference(materials)).c_str()));
    const std::string animation =
        "version 1\nnodes\n0 \"root\" -1\nend\nskeleton\ntime 0\n0 0 0 0 0 0 0\ntime 1\n0 4 0 0 0 0 0\nend\n";
    ASSERT_TRUE(model.LoadAnimation(WriteScratchFile("skinned_ani.smd", animation).c_str()));
    SmdAnimation& played = model.animations[0];
    played.nextFrame = 1;
    played.blend = 0.25f;
    ASSERT_TRUE(model.AnimateAndDraw(null.device, D3DFILL_SOLID, 0, 2, 0.01f, 0, 0, nullptr));

    void* data = nullptr;
    ASSERT_EQ(D3D_OK, model.meshes[0].vertexBuffer->Lock(0, 0, &data, 0));
    SmdVertex vertices[9];
    std::memcpy(vertices, data, sizeof vertices);
    model.meshes[0].vertexBuffer->Unlock();
    // Triangle t's first file vertex is at (t, 0, 0); the pose moves everything by (1, 0, 0).
    for (int t = 0; t < 3; ++t) {
        EXPECT_FLOAT_EQ(static_cast<float>(t) + 1.0f, vertices[3 * t].position.x) << t;
        EXPECT_FLOAT_EQ(0.0f, vertices[3 * t].position.y) << t;
        EXPECT_FLOAT_EQ(1.0f, vertices[3 * t + 2].position.y) << t;  // the second line, stored third
        EXPECT_FLOAT_EQ(1.0f, vertices[3 * t + 1].position.z) << t;
        EXPECT_FLOAT_EQ(1.0f, vertices[3 * t].normal.z) << t;
        EXPECT_FLOAT_EQ(1.0f, vertices[3 * t].v) << t;
    }
    EXPECT_FLOAT_EQ(0.26f, played.blend);
}

TEST(Smdcheck, reports_each_file_and_fails_when_one_is_refused)
{
    // Tools are built in the build directory, the parent of the run directory.
    const std::string tool = (std::filesystem::path(GLIM_RUN_DIR).parent_path() / "smdcheck").string();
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
    EXPECT_EQ(0, RunCommand(tool + " '" + good + "' '" + animation + "'", &output));
    EXPECT_NE(std::string::npos, output.find("loads: reference, 1 nodes, 1 triangles, 1 materials")) << output;
    EXPECT_NE(std::string::npos, output.find("loads: animation, 1 nodes, 2 key frames")) << output;

    output.clear();
    EXPECT_EQ(1, RunCommand(tool + " '" + good + "' '" + notSmd + "' '" + sparse + "' 2>&1", &output));
    EXPECT_NE(std::string::npos, output.find("check_bad.smd: refused at line 1")) << output;
    EXPECT_NE(std::string::npos,
              output.find("check_sparse.smd: refused at line 9: the first key frame lacks node \"b\""))
        << output;

    output.clear();
    EXPECT_EQ(0, RunCommand(tool + " --json '" + good + "'", &output));
    for (const char* expected :
         {"\"kind\": \"reference\"", "\"name\": \"TriangleTest0\", \"parent\": -1",
          "\"world\": [1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1]", "\"frameCount\": 1", "\"triangleCount\": 1",
          "\"positionMin\": [0, 0, 0]", "\"positionMax\": [1, 1, 0]", "\"materials\": [\"none.quak\"]"}) {
        EXPECT_NE(std::string::npos, output.find(expected)) << expected << "\n" << output;
    }
}

// smdcheck starts without the window system: the link leaves SDL, EGL and the font libraries out.
TEST(Smdcheck, needs_no_window_gl_or_font_library)
{
    const std::string tool = (std::filesystem::path(GLIM_RUN_DIR).parent_path() / "smdcheck").string();
    std::string needed;
    if (RunCommand("readelf -d '" + tool + "' 2>/dev/null | grep NEEDED", &needed) != 0) {
        GTEST_SKIP() << "smdcheck is not built, or readelf is missing";
    }
    EXPECT_NE(std::string::npos, needed.find("libc.so")) << needed;
    for (const char* library : {"libSDL2", "libEGL", "libGL.", "libfreetype", "libfontconfig", "libX11"}) {
        EXPECT_EQ(std::string::npos, needed.find(library)) << library << "\n" << needed;
    }
}
