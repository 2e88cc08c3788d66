// The render resources on real devices: the sky box's vertices and indices, the effect's
// message box, release at most once.
#include <unistd.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

#include <gtest/gtest.h>

#include "app/app.h"
#include "graphics/safe_release.h"
#include "platform/d3d9/d3d9_driver.h"
#include "platform/win32/win32_platform.h"
#include "platform/d3d9/d3d9_headless.h"

namespace {

// The last message box's text and caption and how many were shown. Tests set boxCount to 0 after
// installing RecordMessageBox as the observer.
std::string boxText;
std::string boxCaption;
int boxCount = 0;
void RecordMessageBox(const char* text, const char* caption, UINT)
{
    boxText = text;
    boxCaption = caption;
    ++boxCount;
}

// An App whose graphics context holds a device of the given type, without a window.
struct ResourceFixture : ::testing::Test {
    App app;

    void CreateDevice(D3DDEVTYPE type)
    {
        ASSERT_EQ(CreateHeadlessDevice(type, 64, 48, &app.graphics.direct3d, &app.graphics.device), D3D_OK);
    }
    // Releasing the render resources twice checks that a second release does nothing. The
    // live-object count of 0 then shows that nothing was leaked. The observer is removed so later
    // tests show real boxes.
    void TearDown() override
    {
        SafeRelease(app.effect);
        SafeRelease(app.vertexDeclaration);
        app.ReleaseRenderResources();
        app.ReleaseRenderResources();
        app.graphics.ReleaseAll();
        EXPECT_EQ(GetLiveObjectReport().liveObjects, 0);
        Win32SetMessageBoxObserver(nullptr);
    }
};

TEST_F(ResourceFixture, sky_box_is_24_positions_and_12_triangles_of_a_cube_of_half_size_100)
{
    CreateDevice(D3DDEVTYPE_NULLREF);
    ASSERT_EQ(app.CreateSkyVertexBuffer(), S_OK);
    ASSERT_EQ(app.CreateSkyIndexBuffer(), S_OK);

    void* vertexData = nullptr;
    ASSERT_EQ(app.skyVertexBuffer->Lock(0, 0, &vertexData, 0), D3D_OK);
    const float firstFace[4][3] = {{-100, 100, -100}, {100, 100, -100}, {-100, -100, -100}, {100, -100, -100}};
    for (int i = 0; i < 24; ++i) {
        float position[3];
        // Each vertex is 32 bytes with its position in the first 12; every coordinate must be
        // ±100, and the first face's four corners are checked in order.
        std::memcpy(position, static_cast<const char*>(vertexData) + i * 32, sizeof(position));
        for (float coordinate : position) {
            EXPECT_EQ(std::abs(coordinate), 100.0f) << "vertex " << i;
        }
        if (i < 4) {
            EXPECT_EQ(std::memcmp(position, firstFace[i], sizeof(position)), 0) << "vertex " << i;
        }
    }
    app.skyVertexBuffer->Unlock();

    void* indexData = nullptr;
    ASSERT_EQ(app.skyIndexBuffer->Lock(0, 0, &indexData, 0), D3D_OK);
    const WORD* indices = static_cast<const WORD*>(indexData);
    // Two triangles a face, over the face's four vertices.
    const WORD expected[6][6] = {{0, 1, 2, 1, 3, 2},       {4, 5, 6, 5, 7, 6},       {8, 9, 10, 9, 11, 10},
                                 {12, 13, 14, 13, 15, 14}, {16, 17, 18, 17, 19, 18}, {20, 21, 22, 21, 23, 22}};
    // Face f uses vertices 4f to 4f + 3 as 0, 1, 2 and 1, 3, 2 offset by 4f; for face 2 that gives
    // 8, 9, 10, 9, 11, 10.
    for (int face = 0; face < 6; ++face) {
        EXPECT_EQ(std::memcmp(indices + face * 6, expected[face], sizeof(expected[face])), 0) << "face " << face;
    }
    for (int i = 0; i < 36; ++i) {
        EXPECT_LT(indices[i], 24);
    }
    app.skyIndexBuffer->Unlock();
}

TEST_F(ResourceFixture, an_effect_that_fails_to_compile_shows_its_messages_under_the_caption_error)
{
    namespace fs = std::filesystem;
    // A copy of the shipped effect with a line inserted before main is written under a Shaders
    // folder in a temporary directory. The working directory then moves there, since CreateEffect
    // finds the file relative to it.
    const fs::path directory = fs::path(::testing::TempDir()) / "glimvar_broken_effect";
    fs::create_directories(directory / "Shaders");
    std::ifstream shipped(std::string(GLIM_SOURCE_DIR) + "/data/Shaders/GlimvarToon.fx");
    std::string source((std::istreambuf_iterator<char>(shipped)), std::istreambuf_iterator<char>());
    const size_t main = source.find("void main()");
    ASSERT_NE(main, std::string::npos);
    source.insert(main, "this is not glsl;\n");
    std::ofstream(directory / "Shaders" / "GlimvarToon.fx") << source;

    CreateDevice(D3DDEVTYPE_HAL);
    Win32SetMessageBoxObserver(RecordMessageBox);
    boxCount = 0;
    // getcwd with a null buffer allocates the path, so it is released with free once the directory
    // is restored.
    char* previous = getcwd(nullptr, 0);
    ASSERT_EQ(chdir(directory.c_str()), 0);
    EXPECT_EQ(app.CreateEffect(), S_OK);
    ASSERT_EQ(chdir(previous), 0);
    std::free(previous);

    // A failed compile still returns S_OK and creates the vertex declaration. It leaves no effect
    // and shows exactly one box, captioned ERROR, naming the file followed by "(".
    EXPECT_EQ(app.effect, nullptr);
    EXPECT_NE(app.vertexDeclaration, nullptr);
    EXPECT_EQ(boxCount, 1);
    EXPECT_EQ(boxCaption, "ERROR");
    EXPECT_NE(boxText.find("GlimvarToon.fx("), std::string::npos) << boxText;
}

TEST_F(ResourceFixture, a_missing_effect_file_shows_nothing_and_the_shipped_one_loads_silently)
{
    CreateDevice(D3DDEVTYPE_HAL);
    Win32SetMessageBoxObserver(RecordMessageBox);
    boxCount = 0;
    char* previous = getcwd(nullptr, 0);

    ASSERT_EQ(chdir(::testing::TempDir().c_str()), 0);
    EXPECT_EQ(app.CreateEffect(), S_OK);
    EXPECT_EQ(app.effect, nullptr);
    // The declaration from the first call is released so the second CreateEffect, run in the run
    // directory with the shipped file, makes a fresh one.
    SafeRelease(app.vertexDeclaration);

    ASSERT_EQ(chdir(GLIM_RUN_DIR), 0);
    EXPECT_EQ(app.CreateEffect(), S_OK);
    EXPECT_NE(app.effect, nullptr);
    EXPECT_STREQ(app.technique, "TShader");

    ASSERT_EQ(chdir(previous), 0);
    std::free(previous);
    EXPECT_EQ(boxCount, 0);
}

}  // namespace
