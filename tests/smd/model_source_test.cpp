// Files as model sources have them: material names that alternate in many runs, material names
// that start like a comment, a triangles section that ends with the file, a reference named
// where an animation is expected, and node names that differ only in case.
#include <gtest/gtest.h>

#include <string>

#include "smd/smd_model.h"
#include "smd/smd_motion.h"
#include "smd_test_support.h"
#include "tests/support/recording_device.h"

namespace {

const char kHead[] = "version 1\nnodes\n0 \"root\" -1\nend\nskeleton\ntime 0\n0 0 0 0 0 0 0\nend\ntriangles\n";

// One triangle of the material, its vertices at x = index.
std::string Triangle(const std::string& material, int index)
{
    const std::string x = std::to_string(index);
    return material + "\n0 " + x + " 0 0 0 0 1 0 0\n0 " + x + " 1 0 0 0 1 0 0\n0 " + x + " 0 1 0 0 1 0 0\n";
}

struct ModelSourceTest : ::testing::Test {
    MessageBoxRecorder boxes;
    CallLog log;
    RecordingDevice device{&log};
    SmdModel model;
    SmdLoadReport report;

    bool Load(const std::string& name, const std::string& content)
    {
        return model.LoadReference(&device, WriteScratchFile(name, content).c_str(), {.loadTextures = false}, &report);
    }
    // The material name of triangle t of the last mesh (its path without the folder).
    std::string MaterialOf(int t) const
    {
        const SmdMesh& mesh = model.meshes[model.meshCount - 1];
        return SmdFileName(mesh.materialPaths[mesh.triangles[t].material]);
    }
};

TEST_F(ModelSourceTest, material_runs_beyond_the_table_load_while_distinct_names_fit)
{
    // Two materials alternating in 151 runs: the table keeps the first 128 runs, and every
    // later triangle takes its name's last entry.
    std::string alternating = kHead;
    for (int t = 0; t < 151; ++t) {
        alternating += Triangle(t % 2 == 0 ? "A.bmp" : "B.bmp", t);
    }
    ASSERT_TRUE(Load("alternating.smd", alternating + "end\n")) << report.reason;
    EXPECT_EQ(model.countedMaterials, SMD_MAX_MATERIALS);
    for (int t : {0, 1, 127, 128, 149, 150}) {
        EXPECT_EQ(MaterialOf(t), t % 2 == 0 ? "A.bmp" : "B.bmp") << t;
    }

    // 129 distinct names cannot be told apart in 128 entries.
    std::string distinct = kHead;
    for (int t = 0; t < 129; ++t) {
        distinct += Triangle("m" + std::to_string(t) + ".bmp", t);
    }
    const int meshes = model.meshCount;
    EXPECT_FALSE(Load("distinct.smd", distinct + "end\n"));
    EXPECT_STREQ(report.reason, "more than 128 distinct material names");
    EXPECT_EQ(model.meshCount, meshes);
}

TEST_F(ModelSourceTest, comment_signs_in_material_names_and_a_section_ending_with_the_file)
{
    const struct {
        const char* what;
        std::string text;
        std::vector<std::string> materials;  // of each triangle
    } cases[] = {
        {"names that start with # and ;",
         std::string(kHead) + Triangle("#B.bmp", 0) + Triangle(";B.bmp", 1) + "end\n",
         {"#B.bmp", ";B.bmp"}},
        {"comment lines between triangles stay comments",
         std::string(kHead) + Triangle("A.bmp", 0) + "# a comment\n; another\n// and one more\n" +
             Triangle("B.bmp", 1) + "; the end\nend\n",
         {"A.bmp", "B.bmp"}},
        {"no end line after complete triangles",
         std::string(kHead) + Triangle("A.bmp", 0) + Triangle("B.bmp", 1),
         {"A.bmp", "B.bmp"}},
        {"no end line, then blank lines", std::string(kHead) + Triangle("A.bmp", 0) + "\n\n", {"A.bmp"}},
    };
    for (const auto& c : cases) {
        ASSERT_TRUE(Load("source.smd", c.text)) << c.what << ": " << report.reason;
        const SmdMesh& mesh = model.meshes[model.meshCount - 1];
        ASSERT_EQ(mesh.triangleCount, static_cast<int>(c.materials.size())) << c.what;
        for (size_t t = 0; t < c.materials.size(); ++t) {
            EXPECT_EQ(MaterialOf(static_cast<int>(t)), c.materials[t]) << c.what;
        }
    }
    // A triangle cut short by the file's end is still refused.
    EXPECT_FALSE(Load("cut.smd", std::string(kHead) + "A.bmp\n0 0 0 0 0 0 1 0 0\n"));
}

TEST_F(ModelSourceTest, a_reference_read_as_an_animation_is_its_skeleton_in_one_key_frame)
{
    const std::string reference =
        std::string(kHead).replace(std::string(kHead).find("0 0 0 0 0 0 0"), 13, "0 1 2 3 0 0 0") +
        Triangle("A.bmp", 0) + Triangle("A.bmp", 1) + "end\n";
    const std::string path = WriteScratchFile("ref_as_animation.smd", reference);
    // The plain load refuses it, with its message box, as it always has.
    EXPECT_FALSE(model.LoadAnimation(path.c_str()));
    EXPECT_EQ(boxes.boxes().size(), 1u);
    ASSERT_TRUE(model.LoadAnimationOrReference(path.c_str(), &report)) << report.reason;
    EXPECT_EQ(boxes.boxes().size(), 1u);
    const SmdAnimation& animation = model.animations[model.animationCount - 1];
    EXPECT_EQ(animation.frameCount, 1);
    EXPECT_EQ(animation.nodeCount, 1);
    EXPECT_STREQ(animation.name, "ref_as_animation");
    EXPECT_FLOAT_EQ(animation.frames[0][0].world.m[3][0], 1.0f);
    EXPECT_FLOAT_EQ(animation.frames[0][0].world.m[3][2], 3.0f);
}

TEST_F(ModelSourceTest, node_names_match_without_regard_to_case)
{
    ASSERT_TRUE(Load("mixed.smd",
                     "version 1\nnodes\n0 \"Root\" -1\n1 \"MID\" 0\n2 \"tip\" 1\nend\nskeleton\n"
                     "time 0\n0 0 0 0 0 0 0\n1 0 0 1 0 0 0\n2 0 0 1 0 0 0\nend\ntriangles\n" +
                         Triangle("A.bmp", 0) + "end\n"));
    const std::string animation =
        "version 1\nnodes\n0 \"ROOT\" -1\n1 \"mid\" 0\nend\nskeleton\ntime 0\n"
        "0 0 0 0 0 0 0\n1 0 0 1 0 0 0\nend\n";
    ASSERT_TRUE(model.LoadAnimation(WriteScratchFile("lower.smd", animation).c_str()));
    EXPECT_EQ(SmdMatchedNodes(model.meshes[0], model.animations[0]), 2);
    ASSERT_TRUE(model.meshes[0].MatchAnimation(&model.animations[0]));
    EXPECT_EQ(model.meshes[0].animationNodes[0], 0);
    EXPECT_EQ(model.meshes[0].animationNodes[1], 1);
    EXPECT_EQ(model.meshes[0].animationNodes[2], -1);
}

}  // namespace
