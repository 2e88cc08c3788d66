// A model the user opens plays as in a model viewer: real time at each sequence's frame rate,
// one pose a frame for all three model passes, motion removed where the QC asks for it, and
// framing over the played animation. What is loaded can be listed, an animation can be named
// by part of its name, and an animation made for another skeleton is named or refused.
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/app.h"
#include "smd/smd_model.h"
#include "tests/smd/smd_test_support.h"
#include "tests/support/recording_device.h"

namespace {

// A skeleton of three nodes ("root", "arm", "hand"), one triangle on the hand at the model's
// origin (the file gives vertices in model space).
const char kReference[] = R"(version 1
nodes
0 "root" -1
1 "arm" 0
2 "hand" 1
end
skeleton
time 0
0 0 0 0 0 0 0
1 0 0 10 0 0 0
2 0 0 10 0 0 0
end
triangles
skin
2 0 0 0 0 0 -1 0 0
2 1 0 0 0 0 -1 1 0
2 0 1 0 0 0 -1 0 1
end
)";

// frames key frames of the named nodes; key frame f moves the root by f * step along x and
// places it at (0, 0, rise): the rest keep their bind pose.
std::string Animation(const std::vector<std::string>& nodes, int frames, float step, float rise = 0.0f)
{
    std::string text = "version 1\nnodes\n";
    for (size_t n = 0; n < nodes.size(); ++n) {
        text += std::to_string(n) + " \"" + nodes[n] + "\" " + std::to_string(static_cast<int>(n) - 1) + "\n";
    }
    text += "end\nskeleton\n";
    for (int f = 0; f < frames; ++f) {
        text +=
            "time " + std::to_string(f) + "\n0 " + std::to_string(f * step) + " 0 " + std::to_string(rise) + " 0 0 0\n";
        for (size_t n = 1; n < nodes.size(); ++n) {
            text += std::to_string(n) + " 0 0 10 0 0 0\n";
        }
    }
    return text + "end\n";
}

const std::vector<std::string> kSkeleton = {"root", "arm", "hand"};

struct OpenedModelTest : ::testing::Test {
    CallLog log;
    RecordingDevice device{&log};
    RecordingEffect effect{&log};
    App app;

    void SetUp() override
    {
        app.graphics.device = &device;
        app.graphics.width = 800;
        app.graphics.height = 600;
        app.graphics.SetUpScene();
        app.effect = &effect;
        app.technique = "TShader";
        WriteScratchFile("body.smd", kReference);
    }
    void TearDown() override
    {
        delete app.model;
        app.model = nullptr;
        app.graphics.device = nullptr;
        app.effect = nullptr;
    }

    bool OpenQc(const std::string& name, const std::string& text, const char* played = nullptr)
    {
        const std::string path = WriteScratchFile(name, text);
        const char* paths[] = {path.c_str()};
        const bool opened = app.OpenModel(paths, 1, played);
        app.LoadAllAnimations();
        return opened;
    }

    // Where the drawn triangle's first vertex lies after one frame at the clock's time.
    D3DXVECTOR3 DrawnAt(double seconds)
    {
        app.animationControls.time = seconds;
        app.clockStep = 1.0;  // a fixed clock that the first frame does not advance
        app.clockStarted = false;
        device.drawnVertices.clear();
        app.RenderFrame();
        D3DXVECTOR3 position(0, 0, 0);
        if (!device.drawnVertices.empty() && device.drawnVertices.back().size() >= sizeof position) {
            std::memcpy(&position, device.drawnVertices.back().data(), sizeof position);
        }
        return position;
    }
};

TEST_F(OpenedModelTest, the_three_passes_of_a_frame_draw_one_pose_skinned_once)
{
    WriteScratchFile("slide.smd", Animation(kSkeleton, 8, 5.0f));
    ASSERT_TRUE(OpenQc("slide.qc", "$body body \"body\"\n$sequence slide \"slide\" fps 30\n"));
    RecordingVertexBuffer* buffer = device.lastBuffer;
    ASSERT_NE(buffer, nullptr);
    for (int frame = 0; frame < 3; ++frame) {
        buffer->locks = 0;
        device.drawnVertices.clear();
        app.clockStep = 0.05;
        app.RenderFrame();
        EXPECT_EQ(buffer->locks, 1) << "frame " << frame;
        ASSERT_EQ(device.drawnVertices.size(), 3u) << "frame " << frame;
        EXPECT_EQ(device.drawnVertices[0], device.drawnVertices[1]) << "frame " << frame;
        EXPECT_EQ(device.drawnVertices[0], device.drawnVertices[2]) << "frame " << frame;
    }
    // The clock moved the pose between frames: 0.1 s at 30 fps is 3 key frames of 5 units.
    EXPECT_NEAR(app.model->animations[0].currentFrame + app.model->animations[0].blend, 3.0f, 1e-3f);
}

TEST_F(OpenedModelTest, sequences_play_at_their_own_frame_rate_and_loop)
{
    WriteScratchFile("slide.smd", Animation(kSkeleton, 5, 4.0f));
    ASSERT_TRUE(OpenQc("rates.qc",
                       "$body body \"body\"\n$sequence slow \"slide\" fps 10\n"
                       "$sequence fast \"slide\" fps 40\n$sequence plain \"slide\"\n"));
    ASSERT_EQ(app.model->animationCount, 3);
    // Key frame k of 5 (a loop of 4 frame times) lies at x = 4k; the loop goes back to 0.
    const struct {
        const char* sequence;
        double seconds;
        float x;
    } cases[] = {
        {"slow", 0.0, 0.0f},   {"fast", 0.0, 0.0f},       {"slow", 0.1, 4.0f},   {"fast", 0.025, 4.0f},
        {"slow", 0.25, 10.0f}, {"fast", 0.0625, 10.0f},   {"slow", 0.4, 0.0f},   {"fast", 0.1, 0.0f},
        {"slow", 0.5, 4.0f},   {"plain", 1.0 / 30, 4.0f}, {"plain", 0.1, 12.0f},
    };
    for (const auto& c : cases) {
        ASSERT_TRUE(app.PlayAnimationNamed(c.sequence));
        EXPECT_NEAR(DrawnAt(c.seconds).x, c.x, 1e-3f) << c.sequence << " at " << c.seconds << " s";
    }
}

TEST_F(OpenedModelTest, lx_removes_the_root_travel_along_x_only)
{
    // The root travels 10 units along x per key frame and sits 20 units up.
    WriteScratchFile("run.smd", Animation(kSkeleton, 5, 10.0f, 20.0f));
    ASSERT_TRUE(OpenQc("run.qc",
                       "$body body \"body\"\n$sequence inplace \"run\" LX fps 10\n"
                       "$sequence travel \"run\" fps 10\n$sequence block { \"run\" fps 10 LX }\n"));
    ASSERT_EQ(app.model->animationCount, 3);
    for (const char* sequence : {"inplace", "block"}) {
        ASSERT_TRUE(app.PlayAnimationNamed(sequence));
        for (double seconds : {0.0, 0.1, 0.25, 0.39}) {
            const D3DXVECTOR3 drawn = DrawnAt(seconds);
            EXPECT_NEAR(drawn.x, 0.0f, 1e-3f) << sequence << " at " << seconds;
            EXPECT_NEAR(drawn.z, 20.0f, 1e-3f) << sequence << " at " << seconds;
        }
    }
    ASSERT_TRUE(app.PlayAnimationNamed("travel"));
    EXPECT_NEAR(DrawnAt(0.25).x, 25.0f, 1e-3f);
}

TEST_F(OpenedModelTest, framing_covers_an_animation_that_moves_the_model_far_from_its_bind_pose)
{
    // A first-person style model: its bind pose sits at the origin, every key frame 100 units
    // away, where the camera must look.
    WriteScratchFile("idle.smd", Animation(kSkeleton, 3, 0.0f, 100.0f));
    WriteScratchFile("still.smd", Animation(kSkeleton, 3, 0.0f, 0.0f));
    ASSERT_TRUE(OpenQc("fp.qc", "$body body \"body\"\n$sequence still \"still\"\n$sequence idle \"idle\"\n", "idle"));
    ASSERT_TRUE(app.PlayAnimationNamed("idle"));
    app.FrameModel();
    const ModelBounds bounds = AnimatedBounds(*app.model, 1, app.graphics.worldMatrix);
    // The model's +Z is the world's up: both the bind pose (the triangle at height 0) and the
    // posed one (at 100) are inside, and the camera looks at their middle.
    EXPECT_NEAR(bounds.minimum.y, 0.0f, 1e-3f);
    EXPECT_NEAR(bounds.maximum.y, 100.0f, 1e-3f);
    EXPECT_NEAR(app.graphics.camera.position.y, (bounds.minimum.y + bounds.maximum.y) / 2, 1e-3f);
    // Framing leaves the pose the nodes had.
    const float before = app.model->meshes[0].nodes[2].world.m[3][2];
    AnimatedBounds(*app.model, 1, app.graphics.worldMatrix);
    EXPECT_EQ(app.model->meshes[0].nodes[2].world.m[3][2], before);

    ASSERT_TRUE(app.PlayAnimationNamed("still"));
    app.FrameModel();
    EXPECT_LT(app.graphics.camera.position.y, 20.0f);
}

TEST_F(OpenedModelTest, animations_are_found_by_index_name_case_or_a_unique_part)
{
    const char* names[] = {"Ani_Red(Attack)", "Ani_Red(Run)", "Ani_Red(Stun)", "run", "idle", "Idle2"};
    const struct {
        const char* query;
        int found;
        const char* candidates;
    } cases[] = {
        {"2", 1, ""},
        {"run", 3, ""},
        {"RUN", 3, ""},  // the name in any case before any name that merely holds it
        {"stun", 2, ""},
        {"ATT", 0, ""},
        {"idle", 4, ""},
        {"IDLE", 4, ""},
        {"red", -1, "Ani_Red(Attack), Ani_Red(Run), Ani_Red(Stun)"},
        {"7", -1, "Ani_Red(Attack), Ani_Red(Run), Ani_Red(Stun), run, idle, Idle2"},
        {"walk", -1, "Ani_Red(Attack), Ani_Red(Run), Ani_Red(Stun), run, idle, Idle2"},
    };
    for (const auto& c : cases) {
        char candidates[256];
        EXPECT_EQ(MatchAnimationName(names, 6, c.query, candidates, sizeof candidates), c.found) << c.query;
        EXPECT_STREQ(candidates, c.candidates) << c.query;
    }
}

TEST_F(OpenedModelTest, the_list_shows_every_animation_each_mesh_and_every_file_not_loaded)
{
    WriteScratchFile("walk.smd", Animation(kSkeleton, 4, 1.0f));
    WriteScratchFile("wave.smd", Animation({"root", "arm"}, 2, 0.0f));
    WriteScratchFile("broken.smd",
                     "version 1\nnodes\n0 \"root\" -1\nend\nskeleton\ntime 0\n0 0 0 0 0 0 0\nend\n"
                     "triangles\nskin\n0 0 0 0 0 0 1 0 0\n0 1 0 0 0 0 1 x 0\n0 0 1 0 0 0 1 0 0\nend\n");
    ASSERT_TRUE(OpenQc("list.qc",
                       "$body body \"body\"\n$body extra \"broken\"\n$sequence walk \"walk\" fps 24\n"
                       "$sequence wave \"wave\"\n$sequence gone1 \"gone1\"\n$sequence gone2 \"gone2\"\n",
                       "wave"));
    ASSERT_TRUE(app.PlayAnimationNamed("wave"));
    std::vector<std::string> lines;
    for (int i = 0; i < app.ListLineCount(); ++i) {
        char line[512];
        app.ListLine(i, line, sizeof line);
        lines.push_back(line);
    }
    const std::vector<std::string> expected = {
        "   1 walk  4 key frames  24 fps  3/3 nodes",
        ">  2 wave  2 key frames  30 fps  2/3 nodes",
        "[MESH] body.smd: 3 nodes, 1 triangles, 1 materials; 1 without a texture (first: skin)",
        "Not loaded: 3 files",
        "     " + ScratchDirectory() + "broken.smd: line 12: vertex line is not: bone x y z nx ny nz u v",
        "     " + ScratchDirectory() + "gone1.smd: cannot open the file: No such file or directory",
        "     " + ScratchDirectory() + "gone2.smd: cannot open the file: No such file or directory",
    };
    EXPECT_EQ(lines, expected);
    EXPECT_NE(std::string(app.statusLine).find("3 files missing"), std::string::npos) << app.statusLine;
    EXPECT_NE(std::string(app.statusLine).find("wave.smd: 2 of 3 nodes match"), std::string::npos) << app.statusLine;
}

TEST_F(OpenedModelTest, a_mesh_line_counts_each_material_once_when_its_triangles_alternate)
{
    // Runs of skin, cloth, skin: three entries in the material table, two materials.
    std::string text = kReference;
    text.erase(text.rfind("end\n"));
    for (const char* material : {"cloth", "skin"}) {
        text += std::string(material) + "\n2 0 0 0 0 0 -1 0 0\n2 1 0 0 0 0 -1 1 0\n2 0 1 0 0 0 -1 0 1\n";
    }
    WriteScratchFile("runs.smd", text + "end\n");
    ASSERT_TRUE(OpenQc("runs.qc", "$body body \"runs\"\n"));
    ASSERT_EQ(app.ListLineCount(), 1);
    char line[512];
    app.ListLine(0, line, sizeof line);
    EXPECT_STREQ(line, "[MESH] runs.smd: 3 nodes, 3 triangles, 2 materials; 2 without a texture (first: skin)");
}

TEST_F(OpenedModelTest, an_animation_for_another_skeleton_is_named_or_refused)
{
    ASSERT_TRUE(OpenQc("body.qc", "$body body \"body\"\n"));
    const struct {
        const char* file;
        std::string text;
        bool added;
        const char* status;
    } cases[] = {
        {"part.smd", Animation({"root", "arm"}, 2, 0.0f), true, "part.smd: 2 of 3 nodes match"},
        {"other.smd", Animation({"hips", "spine"}, 2, 0.0f), false,
         "other.smd: no node matches the model's (2 nodes, the model 3)"},
        {"renamed.smd", Animation({"a", "b", "c"}, 2, 0.0f), true, ""},  // same count: matched by index
        {"whole.smd", Animation(kSkeleton, 2, 0.0f), true, ""},
    };
    for (const auto& c : cases) {
        const int before = app.model->animationCount;
        const SmdStorageBudget budget = app.model->opening.budget;
        EXPECT_EQ(app.OpenFile(WriteScratchFile(c.file, c.text).c_str()), c.added) << c.file;
        EXPECT_EQ(app.model->animationCount, before + (c.added ? 1 : 0)) << c.file;
        EXPECT_STREQ(app.statusLine, c.status) << c.file;
        if (!c.added) {
            EXPECT_EQ(app.model->animations[before].frameCount, 0) << c.file;
            EXPECT_EQ(app.model->animations[before].KeyFrames(), nullptr) << c.file;
            // What it took from the model's memory budget is given back with it.
            EXPECT_EQ(app.model->opening.budget.fileBytes, budget.fileBytes) << c.file;
            EXPECT_EQ(app.model->opening.budget.storedBytes, budget.storedBytes) << c.file;
        } else {
            EXPECT_GT(app.model->opening.budget.storedBytes, budget.storedBytes) << c.file;
        }
    }
}

TEST_F(OpenedModelTest, a_reference_dropped_with_shift_is_added_as_a_pose_and_without_it_replaces_the_model)
{
    ASSERT_TRUE(OpenQc("body.qc", "$body body \"body\"\n"));
    const SmdModel* opened = app.model;
    const int before = app.model->animationCount;
    const std::string pose = WriteScratchFile("pose_ref.smd", kReference);
    ASSERT_TRUE(app.OpenFile(pose.c_str(), true));
    EXPECT_EQ(app.model, opened);
    ASSERT_EQ(app.model->animationCount, before + 1);
    EXPECT_EQ(app.model->animations[before].frameCount, 1);
    EXPECT_STREQ(app.model->animations[before].name, "pose_ref");

    ASSERT_TRUE(app.OpenFile(pose.c_str()));
    EXPECT_NE(app.model, opened);
    EXPECT_EQ(app.model->meshCount, 1);
    EXPECT_EQ(app.model->animationCount, 0);
}

TEST_F(OpenedModelTest, a_file_named_by_many_sequences_is_stored_once)
{
    WriteScratchFile("walk.smd", Animation(kSkeleton, 40, 1.0f));
    std::string qc = "$body body \"body\"\n";
    for (int k = 0; k < 200; ++k) {
        // Another spelling of the same file, and at the end a copy with its motion removed.
        qc += "$sequence s" + std::to_string(k) + (k % 2 == 0 ? " \"walk\"" : " \"./walk.smd\"") +
              (k == 199 ? " LX" : "") + "\n";
    }
    ASSERT_TRUE(OpenQc("many.qc", qc));
    ASSERT_EQ(app.model->animationCount, 200);
    const SmdAnimation* animations = app.model->animations;
    for (int k = 1; k < 199; ++k) {
        EXPECT_EQ(animations[k].KeyFrames(), animations[0].KeyFrames()) << k;
    }
    EXPECT_NE(animations[199].KeyFrames(), animations[0].KeyFrames());
    EXPECT_STREQ(animations[7].name, "s7");
    // Two loads' storage, not two hundred.
    const long long oneLoad = 40LL * 3 * static_cast<long long>(sizeof(D3DXMATRIX)) + 3 * sizeof(SmdNode);
    EXPECT_LT(app.model->opening.budget.storedBytes, 3 * oneLoad + 64 * 1024);
    // The copy with its motion removed does not move the shared key frames: the root stays put
    // at key frame 39 in the others.
    EXPECT_NEAR(animations[0].World(39, 0)._41, 39.0f, 1e-4f);
    EXPECT_NEAR(animations[199].World(39, 0)._41, 0.0f, 1e-4f);
    // Removing the last slots leaves the rest playing the shared key frames.
    app.model->RemoveLastAnimation();
    app.model->RemoveLastAnimation();
    EXPECT_EQ(animations[0].World(39, 0)._41, 39.0f);
}

TEST_F(OpenedModelTest, files_beyond_the_model_budget_are_refused_with_the_reason)
{
    // Each file is small but counts many key frames: about 9 MB of storage from 0.5 MB, which
    // the file's own bound allows, until the model's four times its files and 64 MB are spent.
    std::string qc = "$body body \"body\"\n";
    std::string sparse = "version 1\nnodes\n0 \"root\" -1\n1 \"arm\" 0\n2 \"hand\" 1\nend\nskeleton\n";
    for (int f = 0; f < 48000; ++f) {
        sparse += "time " + std::to_string(f) + "\n";
        if (f == 0) {
            sparse += "0 0 0 0 0 0 0\n1 0 0 10 0 0 0\n2 0 0 10 0 0 0\n";
        }
    }
    sparse += "end\n";
    for (int k = 0; k < 16; ++k) {
        WriteScratchFile("sparse" + std::to_string(k) + ".smd", sparse);
        qc += "$sequence s" + std::to_string(k) + " \"sparse" + std::to_string(k) + "\"\n";
    }
    ASSERT_TRUE(OpenQc("sparse.qc", qc));
    const SmdStorageBudget& budget = app.model->opening.budget;
    EXPECT_GT(app.model->animationCount, 2);
    EXPECT_LT(app.model->animationCount, 16);
    EXPECT_LE(budget.storedBytes, SMD_BUDGET_PER_FILE_BYTE * budget.fileBytes + SMD_BUDGET_ALLOWANCE);
    ASSERT_GT(app.opened.files->missingCount, 0);
    EXPECT_NE(std::string(app.opened.files->missing[0].reason).find("memory budget"), std::string::npos)
        << app.opened.files->missing[0].reason;
}

}  // namespace
