// Opening the user's models on a real headless device: a reference with its animations, a QC
// file, a dropped animation; a model that replaces another leaves no Direct3D object behind,
// and a refused file leaves the shown model as it was, with its reason in the status line.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "app/app.h"
#include "platform/d3d9/d3d9_driver.h"
#include "platform/win32/win32_platform.h"

namespace {

// Builds the scratch folder path under the test framework's temporary directory and makes sure the
// folder exists before any file is written into it.
std::string Folder()
{
    // One folder per test process: ctest runs the tests of this file in parallel processes.
    const std::string folder = ::testing::TempDir() + "glimvar_model_files_" + std::to_string(getpid()) + "/";
    // Runs on every call, so Write and the test cases can use the folder in any order; a folder
    // that already exists is left as it is.
    std::filesystem::create_directories(folder);
    return folder;
}

// Writes text to a file in the scratch folder and returns its full path.
std::string Write(const std::string& name, const std::string& text)
{
    const std::string path = Folder() + name;
    // The stream is a temporary, so it is flushed and closed at the end of this statement, before
    // the path is handed to the loader.
    std::ofstream(path) << text;
    return path;
}

// A box of the given height standing on one root node: 2 triangles per face, 6 faces.
std::string BoxReference(float size)
{
    // Half the size gives x and y from -h to h, and the box rises along z from 0 to size, so
    // BoxReference(2000) spans z 0 to 2000, with 1000 as its middle height.
    const float h = size / 2;
    const float corners[8][3] = {{-h, -h, 0},    {h, -h, 0},    {-h, h, 0},    {h, h, 0},
                                 {-h, -h, size}, {h, -h, size}, {-h, h, size}, {h, h, size}};
    // Corner index bit 0 picks +x, bit 1 picks +y and bit 2 picks the top; each row is one
    // triangle, and each pair of rows covers one face.
    const int faces[12][3] = {{0, 1, 3}, {0, 3, 2}, {4, 5, 7}, {4, 7, 6}, {0, 1, 5}, {0, 5, 4},
                              {2, 3, 7}, {2, 7, 6}, {0, 2, 6}, {0, 6, 4}, {1, 3, 7}, {1, 7, 5}};
    // One node with no parent (-1) and a single rest frame at time 0 with zero position and
    // rotation.
    std::string text = "version 1\nnodes\n0 \"root\" -1\nend\nskeleton\ntime 0\n0 0 0 0 0 0 0\nend\ntriangles\n";
    for (const auto& face : faces) {
        // Every triangle starts with its material line and is followed by three vertex lines.
        text += "box.bmp\n";
        for (int corner : face) {
            char line[128];
            // Each vertex is bound to bone 0 with normal (0, 0, 1) and texture coordinate (0, 0);
            // %g keeps numbers short, for example -1000.
            std::snprintf(line, sizeof line, "0 %g %g %g 0 0 1 0 0\n", corners[corner][0], corners[corner][1],
                          corners[corner][2]);
            text += line;
        }
    }
    return text + "end\n";
}

// Writes frames key frames of the single root node; key frame f places the root at x = f, so
// Animation(4) holds times 0 to 3.
std::string Animation(int frames)
{
    std::string text = "version 1\nnodes\n0 \"root\" -1\nend\nskeleton\n";
    for (int f = 0; f < frames; ++f) {
        text += "time " + std::to_string(f) + "\n0 " + std::to_string(f) + " 0 0 0 0 0\n";
    }
    return text + "end\n";
}

std::vector<std::string> boxes;
// Receives each message box's text in place of showing one; the caption and flags are dropped.
void RecordBox(const char* text, const char*, UINT) { boxes.push_back(text); }

class ModelFilesTest : public ::testing::Test {
protected:
    // Runs once, before the first SetUp of the suite, so every graphics.Create below runs
    // headless.
    static void SetUpTestSuite() { Win32RenderHeadless(); }
    void SetUp() override
    {
        Win32SetMessageBoxObserver(RecordBox);
        boxes.clear();
        ASSERT_EQ(app.graphics.Create(nullptr, 800, 600, 20), S_OK);
        // The four files are written again for each test under the same names in the process's
        // folder.
        small = Write("small.smd", BoxReference(2));
        large = Write("large.smd", BoxReference(2000));
        walk = Write("walk.smd", Animation(4));
        jump = Write("jump.smd", Animation(6));
    }
    void TearDown() override { Win32SetMessageBoxObserver(nullptr); }

    // The c_str pointers stay valid during the call because paths outlives it.
    bool Open(const std::vector<std::string>& paths)
    {
        std::vector<const char*> pointers;
        for (const std::string& path : paths)
            pointers.push_back(path.c_str());
        // The animations after the first load while the viewer runs; a test takes them all now.
        const bool opened = app.OpenModel(pointers.data(), static_cast<int>(pointers.size()));
        app.LoadAllAnimations();
        return opened;
    }

    App app;
    std::string small, large, walk, jump;
};

TEST_F(ModelFilesTest, a_reference_and_its_animations_open_framed_and_named)
{
    ASSERT_TRUE(Open({large, walk, jump}));
    ASSERT_NE(app.model, nullptr);
    EXPECT_EQ(app.model->meshCount, 1);
    EXPECT_EQ(app.model->animationCount, 2);
    EXPECT_STREQ(app.model->animations[0].name, "walk");
    EXPECT_STREQ(app.model->animations[1].name, "jump");
    EXPECT_STREQ(app.modelFileName, "large.smd");
    EXPECT_STREQ(app.statusLine, "");
    // The 2000-unit box is seen from well away and stepped through in big steps.
    EXPECT_LT(app.graphics.camera.position.z, -2000.0f);
    EXPECT_NEAR(app.graphics.camera.position.y, 1000.0f, 1.0f);
    EXPECT_NEAR(app.framing.cameraStep, 100.0f, 1.0f);

    // Names match in any case, and a number is a 1-based index: "1" selects index 0, while "3" is
    // past the two animations, so it fails and leaves the index as it was.
    EXPECT_TRUE(app.PlayAnimationNamed("JUMP"));
    EXPECT_EQ(app.animationControls.animationIndex, 1);
    EXPECT_TRUE(app.PlayAnimationNamed("1"));
    EXPECT_EQ(app.animationControls.animationIndex, 0);
    EXPECT_FALSE(app.PlayAnimationNamed("3"));
    EXPECT_FALSE(app.PlayAnimationNamed("run"));
    EXPECT_EQ(app.animationControls.animationIndex, 0);
}

TEST_F(ModelFilesTest, replacing_the_model_leaves_no_object_behind)
{
    ASSERT_TRUE(Open({small, walk}));
    // Baseline for one small model with one animation; reopening that same set must return exactly
    // to it.
    const int liveWithOneModel = GetLiveObjectReport().liveObjects;
    ASSERT_TRUE(Open({large, walk, jump}));
    // A reference opened alone replaces the model, and its animations go with it.
    ASSERT_TRUE(app.OpenFile(small.c_str()));
    EXPECT_EQ(app.model->animationCount, 0);
    ASSERT_TRUE(Open({small, walk}));
    EXPECT_EQ(GetLiveObjectReport().liveObjects, liveWithOneModel);
    EXPECT_EQ(GetLiveObjectReport().overReleases, 0);
}

TEST_F(ModelFilesTest, refused_files_leave_the_shown_model_as_it_was)
{
    ASSERT_TRUE(Open({small, walk}));
    const SmdModel* shown = app.model;
    const int live = GetLiveObjectReport().liveObjects;
    const D3DXVECTOR3 camera = app.graphics.camera.position;

    // The cases cover content that is not SMD, a malformed triangle section, a missing file, a QC
    // naming a missing reference, and a folder.
    const struct {
        std::string path;
        const char* reason;
    } cases[] = {
        {Write("not_smd.smd", "hello\ntriangles\n"), "not_smd.smd: "},
        {Write("broken.smd", "version 1\nnodes\n0 \"root\" -1\nend\ntriangles\nm\n0 1 2\nend\n"), "broken.smd: "},
        {Folder() + "gone.smd", "gone.smd: "},
        {Write("bad.qc", "$body b \"no_such_ref\"\n"), "no_such_ref.smd: "},
        {Folder(), ": not a readable file"},
    };
    for (const auto& c : cases) {
        // Cleared first, so a reason left by the previous case cannot satisfy the search.
        app.ClearStatus();
        EXPECT_FALSE(app.OpenFile(c.path.c_str())) << c.path;
        EXPECT_NE(std::string(app.statusLine).find(c.reason), std::string::npos) << c.path << ": " << app.statusLine;
        EXPECT_EQ(app.model, shown) << c.path;
        EXPECT_EQ(app.model->meshCount, 1) << c.path;
        EXPECT_EQ(app.model->animationCount, 1) << c.path;
        EXPECT_EQ(app.graphics.camera.position.z, camera.z) << c.path;
        EXPECT_EQ(GetLiveObjectReport().liveObjects, live) << c.path;
    }
}

TEST_F(ModelFilesTest, a_dropped_animation_is_added_and_played_and_a_qc_file_replaces_the_model)
{
    ASSERT_TRUE(Open({small}));
    EXPECT_EQ(app.model->animationCount, 0);
    // Each dropped animation is added and becomes the one playing: index 0, then 1.
    ASSERT_TRUE(app.OpenFile(jump.c_str()));
    EXPECT_EQ(app.model->animationCount, 1);
    EXPECT_EQ(app.animationControls.animationIndex, 0);
    ASSERT_TRUE(app.OpenFile(walk.c_str()));
    EXPECT_EQ(app.animationControls.animationIndex, 1);
    EXPECT_STREQ(app.model->animations[1].name, "walk");

    // Only "hop" can load; the sequence naming no_such_anim is counted as a missing file in the
    // status line.
    const std::string qc = Write("box.qc",
                                 "$cd \".\"\n$body body \"large\"\n$sequence \"hop\" \"jump\" fps 30\n"
                                 "$sequence missing \"no_such_anim\"\n");
    ASSERT_TRUE(app.OpenFile(qc.c_str()));
    app.LoadAllAnimations();
    EXPECT_STREQ(app.modelFileName, "box.qc");
    EXPECT_EQ(app.model->animationCount, 1);
    EXPECT_STREQ(app.model->animations[0].name, "hop");
    EXPECT_NE(std::string(app.statusLine).find("1 file missing (first: no_such_anim.smd"), std::string::npos)
        << app.statusLine;
}

}  // namespace
