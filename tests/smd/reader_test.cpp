// The SMD reader: what it accepts, what it stores, and what it refuses without touching the store.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "smd/smd_model.h"
#include "smd/smd_motion.h"
#include "smd/smd_reader.h"
#include "smd_test_support.h"
#include "tests/support/recording_device.h"

namespace {

// Code page 949 texts of the reader's message boxes.
const std::string kNotSmd = "SMD \xc6\xc4\xc0\xcf\xc0\xcc \xbe\xc6\xb4\xd5\xb4\xcf\xb4\xd9!!";
// The wrong-kind message, compared byte for byte with the box text.
const std::string kNotReference = "Reference \xc6\xc4\xc0\xcf\xc0\xcc \xbe\xc6\xb4\xd5\xb4\xcf\xb4\xd9!!";

// One root node at the origin, one triangle on it with material A.
const std::string kSmallReference = R"(version 1
nodes
0 "root" -1
end
skeleton
time 0
0 0 0 0 0 0 0
end
triangles
A
0 0 0 0 0 0 1 0 0
0 1 0 0 0 0 1 1 0
0 0 1 0 0 0 1 0 1
end
)";

// Two nodes, two key frames.
const std::string kSmallAnimation = R"(version 1
nodes
0 "root" -1
1 "child" 0
end
skeleton
time 0
0 0 0 0 0 0 0
1 1 0 0 0 0 0
time 1
0 0 5 0 0 0 0
1 1 0 0 0 0 0
end
)";

// Each test gets a fresh model, device and report. The helpers write content to a scratch file and
// load it, passing default options and the fixture's report.
class ReaderTest : public ::testing::Test {
protected:
    bool LoadReference(const std::string& content, const std::string& name = "reference.smd")
    {
        return model.LoadReference(&device, WriteScratchFile(name, content).c_str(), {}, &report);
    }
    bool LoadAnimation(const std::string& content, const std::string& name = "animation.smd")
    {
        return model.LoadAnimation(WriteScratchFile(name, content).c_str(), &report);
    }

    MessageBoxRecorder boxes;
    // log is declared before device, so it already exists when device is built with its address;
    // members are initialised in declaration order.
    CallLog log;
    RecordingDevice device{&log};
    SmdModel model;
    // Each load refills it, and tests read it after the call.
    SmdLoadReport report;
};

}  // namespace

// Mesh and animation slots start empty, up to the last one at index 31.
TEST_F(ReaderTest, new_model_is_empty)
{
    EXPECT_EQ(0, model.meshCount);
    EXPECT_EQ(0, model.animationCount);
    EXPECT_EQ(0, model.currentAnimation);
    EXPECT_EQ(nullptr, model.device);
    EXPECT_EQ(0, model.animations[0].frameCount);
    EXPECT_EQ(nullptr, model.meshes[31].nodes);
    EXPECT_EQ(nullptr, model.animations[31].frames);
}

TEST_F(ReaderTest, version_line_variants)
{
    struct Case {
        std::string firstLine;
        bool loads;
    };
    // The first token is matched without regard to case and needs a blank after it. The number
    // after version is not checked: "version 7" and a bare "VeRsIoN" load, while "smd 2" is
    // refused. A file may also begin straight at nodes. Tabs and a trailing carriage return count
    // as white space.
    const Case cases[] = {
        {"version 1", true},  {"version 2", true}, {"VERSION 7", true},      {"VeRsIoN", true},
        {"smd 1", true},      {"smd 2", false},    {"// comment", false},    {"version1", false},
        {"1 version", false}, {"nodes 1", true},   {"\tversion\t1\r", true},
    };
    for (const Case& test : cases) {
        SmdModel fresh;
        SmdLoadReport freshReport;
        // Cleared for each case, so a refusal leaves exactly one box to check.
        MessageBoxRecorder::boxes().clear();
        // Swaps the reference's first line for the case's line.
        const std::string content = test.firstLine + "\n" + kSmallReference.substr(kSmallReference.find('\n') + 1);
        const bool loaded =
            fresh.LoadReference(&device, WriteScratchFile("version.smd", content).c_str(), {}, &freshReport);
        EXPECT_EQ(test.loads, loaded) << test.firstLine;
        // A refused load leaves the fresh model with no mesh.
        EXPECT_EQ(test.loads ? 1 : 0, fresh.meshCount) << test.firstLine;
        if (test.loads) {
            EXPECT_TRUE(MessageBoxRecorder::boxes().empty()) << test.firstLine;
            EXPECT_EQ(1, fresh.meshes[0].triangleCount) << test.firstLine;
        } else {
            ASSERT_EQ(1u, MessageBoxRecorder::boxes().size()) << test.firstLine;
            EXPECT_EQ(kNotSmd, MessageBoxRecorder::boxes()[0].text);
            EXPECT_EQ("Error", MessageBoxRecorder::boxes()[0].caption);
            EXPECT_EQ(static_cast<UINT>(MB_OK), MessageBoxRecorder::boxes()[0].type);
            EXPECT_EQ(SMD_PARSE_NOT_SMD, freshReport.result);
        }
    }
    // An empty file has no version line either; an animation gets the same message.
    EXPECT_FALSE(LoadReference(""));
    // substr(10) drops "version 1\n", so the animation starts with "smd 0".
    EXPECT_FALSE(LoadAnimation("smd 0\n" + kSmallAnimation.substr(10)));
    ASSERT_EQ(2u, MessageBoxRecorder::boxes().size());
    EXPECT_EQ(kNotSmd, MessageBoxRecorder::boxes()[1].text);
}

// The report a load returns: its result, counts and material table when it loads; where it
// stopped and what the file looked like when refused; and nothing of an earlier load.
TEST_F(ReaderTest, a_load_reports_what_it_read_and_where_it_stopped)
{
    // Adds a second triangle under material B, whose line carries more than the name.
    const std::string twoMaterials = kSmallReference.substr(0, kSmallReference.rfind("end")) +
                                     "B texture.bmp 2\n0 0 0 0 0 0 1 0 0\n0 1 0 0 0 0 1 1 0\n0 0 1 0 0 0 1 0 1\nend\n";
    ASSERT_TRUE(LoadReference(twoMaterials)) << report.reason;
    EXPECT_EQ(SMD_PARSE_LOADED, report.result);
    EXPECT_STREQ("", report.reason);
    EXPECT_EQ(1, report.nodeCount);
    EXPECT_EQ(1, report.frameCount);
    EXPECT_EQ(2, report.triangleCount);
    ASSERT_EQ(2u, report.materials.size());
    EXPECT_EQ("A", report.materials[0].name);
    // The report keeps the whole material line only when it holds more than the name, as B's line
    // does.
    EXPECT_EQ("", report.materials[0].line);
    EXPECT_EQ("B", report.materials[1].name);
    EXPECT_EQ("B texture.bmp 2", report.materials[1].line);
    // No file named A exists beside the reference.
    EXPECT_EQ(SMD_TEXTURE_MISSING, report.materials[0].textureRule);

    // Refused for its kind: an animation's shape, counted before the refusal.
    EXPECT_FALSE(LoadReference(kSmallAnimation));
    EXPECT_EQ(SMD_PARSE_WRONG_KIND, report.result);
    EXPECT_TRUE(report.LooksLikeAnimation());
    // These counts are the animation's two nodes and two key frames, read before the refusal. The
    // empty materials list shows that nothing carried over from the earlier load.
    EXPECT_EQ(2, report.nodeCount);
    EXPECT_EQ(2, report.frameCount);
    EXPECT_TRUE(report.materials.empty());

    // Refused inside the file: the line and the reason; a reference's shape.
    EXPECT_FALSE(LoadReference(Replace(kSmallReference, "0 1 0 0 0 0 1 1 0", "0 1 0 0 0 0 1 x 0")));
    EXPECT_EQ(SMD_PARSE_MALFORMED, report.result);
    EXPECT_EQ(12, report.lineNumber);
    EXPECT_NE(nullptr, std::strstr(report.reason, "vertex line"));
    EXPECT_FALSE(report.LooksLikeAnimation());

    // Not started: no line, and the reason.
    EXPECT_FALSE(model.LoadAnimation("no/such/animation.smd", &report));
    EXPECT_EQ(SMD_LOAD_NOT_STARTED, report.result);
    EXPECT_EQ(0, report.lineNumber);
    EXPECT_NE(nullptr, std::strstr(report.reason, "cannot open the file"));
}

TEST_F(ReaderTest, kind_checks_refuse_before_touching_the_store)
{
    ASSERT_TRUE(LoadReference(kSmallReference));
    ASSERT_TRUE(LoadAnimation(kSmallAnimation));
    // Kept to show that the refusals below leave slot 0's nodes in place.
    SmdNode* firstNodes = model.meshes[0].nodes;

    // An animation file is not a reference: two time lines.
    EXPECT_FALSE(LoadReference(kSmallAnimation));
    ASSERT_EQ(1u, MessageBoxRecorder::boxes().size());
    EXPECT_EQ(kNotReference, MessageBoxRecorder::boxes()[0].text);
    EXPECT_EQ("Error", MessageBoxRecorder::boxes()[0].caption);
    EXPECT_EQ(SMD_PARSE_WRONG_KIND, report.result);
    EXPECT_EQ(1, model.meshCount);
    EXPECT_EQ(firstNodes, model.meshes[0].nodes);
    EXPECT_EQ(nullptr, model.meshes[1].nodes);
    EXPECT_EQ(nullptr, model.meshes[1].triangles);
    EXPECT_EQ(nullptr, model.meshes[1].vertexBuffer);

    // An animation file with two triangles is refused with a message of its own.
    const std::string twoTriangles = kSmallAnimation + R"(triangles
A
0 0 0 0 0 0 1 0 0
0 1 0 0 0 0 1 1 0
0 0 1 0 0 0 1 0 1
A
0 0 0 0 0 0 1 0 0
0 1 0 0 0 0 1 1 0
0 0 1 0 0 0 1 0 1
end
)";
    // Triangles in an animation are refused when there are two of them, with a message that
    // differs from both shown so far.
    EXPECT_FALSE(LoadAnimation(twoTriangles));
    ASSERT_EQ(2u, MessageBoxRecorder::boxes().size());
    EXPECT_EQ("Error", MessageBoxRecorder::boxes()[1].caption);
    EXPECT_NE(kNotReference, MessageBoxRecorder::boxes()[1].text);
    EXPECT_NE(kNotSmd, MessageBoxRecorder::boxes()[1].text);
    EXPECT_EQ(1, model.animationCount);
    EXPECT_EQ(nullptr, model.animations[1].frames);

    // With one triangle it loads; the triangle is not read.
    const size_t secondTriangle = twoTriangles.rfind("A\n");
    const std::string oneTriangle = twoTriangles.substr(0, secondTriangle) + "end\n";
    // One triangle is accepted and not read, and no box is added.
    EXPECT_TRUE(LoadAnimation(oneTriangle));
    EXPECT_EQ(2, model.animationCount);
    EXPECT_EQ(2, model.animations[1].frameCount);
    EXPECT_EQ(2u, MessageBoxRecorder::boxes().size());
}

TEST_F(ReaderTest, materials_collapse_runs_and_the_last_equal_entry_wins)
{
    const std::string content = R"(version 1
nodes
0 "root" -1
end
skeleton
time 0
0 0 0 0 0 0 0
end
triangles
A
0 0 0 0 0 0 1 0 0
0 1 0 0 0 0 1 1 0
0 0 1 0 0 0 1 0 1
A
0 0 0 0 0 0 1 0 0
0 1 0 0 0 0 1 1 0
0 0 1 0 0 0 1 0 1
B
0 0 0 0 0 0 1 0 0
0 1 0 0 0 0 1 1 0
0 0 1 0 0 0 1 0 1
A
0 0 0 0 0 0 1 0 0
0 1 0 0 0 0 1 1 0
0 0 1 0 0 0 1 0 1
a
0 0 0 0 0 0 1 0 0
0 1 0 0 0 0 1 1 0
0 0 1 0 0 0 1 0 1
end
)";
    ASSERT_TRUE(model.LoadReference(&device, WriteScratchFile("aaba.smd", content).c_str()));
    const SmdMesh& mesh = model.meshes[0];
    // Runs of equal names collapse (A A becomes one entry), but A coming back after B gets a new
    // entry: A, B, A, a.
    ASSERT_EQ(4, mesh.textureCount);  // A, B, A, a: names compare with case
    EXPECT_EQ(ScratchDirectory() + "A", mesh.materialPaths[0]);
    EXPECT_EQ(ScratchDirectory() + "B", mesh.materialPaths[1]);
    EXPECT_EQ(ScratchDirectory() + "A", mesh.materialPaths[2]);
    EXPECT_EQ(ScratchDirectory() + "a", mesh.materialPaths[3]);
    // Each triangle takes the last table entry with its name: A is entry 2, B entry 1 and a entry
    // 3.
    const int expected[] = {2, 2, 1, 2, 3};
    for (int t = 0; t < 5; ++t) {
        EXPECT_EQ(expected[t], mesh.triangles[t].material) << "triangle " << t;
    }
    // No texture file exists: every entry is empty and the load still succeeded.
    for (int k = 0; k < mesh.textureCount; ++k) {
        EXPECT_EQ(nullptr, mesh.textures[k]);
    }
}

TEST_F(ReaderTest, triangles_store_reversed_winding_flipped_v_and_a_vertex_buffer)
{
    // Three roots at the origin, so the stored positions equal the file's positions.
    const std::string content = R"(version 1
nodes
0 "a" -1
1 "b" -1
2 "c" -1
end
skeleton
time 0
0 0 0 0 0 0 0
1 0 0 0 0 0 0
2 0 0 0 0 0 0
end
triangles
A
0 1 2 3 0 0 1 0.1 0.25
1 4 5 6 0 1 0 0.2 0.5
2 7 8 9 1 0 0 0.3 1.0
end
)";
    ASSERT_TRUE(LoadReference(content));
    const SmdTriangle& triangle = model.meshes[0].triangles[0];
    // Winding is reversed: the file's vertices a, b, c are stored as a, c, b, together with their
    // bones.
    EXPECT_EQ(0, triangle.bones[0]);
    EXPECT_EQ(2, triangle.bones[1]);
    EXPECT_EQ(1, triangle.bones[2]);
    ExpectVector(1, 2, 3, triangle.vertices[0].position, "a");
    ExpectVector(7, 8, 9, triangle.vertices[1].position, "c");
    ExpectVector(4, 5, 6, triangle.vertices[2].position, "b");
    ExpectVector(1, 0, 0, triangle.vertices[1].normal, "c normal");
    EXPECT_FLOAT_EQ(0.1f, triangle.vertices[0].u);
    // v is stored as 1 - v: 0.25 becomes 0.75, 1.0 becomes 0, and 0.5 stays 0.5.
    EXPECT_FLOAT_EQ(0.75f, triangle.vertices[0].v);
    EXPECT_FLOAT_EQ(0.3f, triangle.vertices[1].u);
    EXPECT_FLOAT_EQ(0.0f, triangle.vertices[1].v);
    EXPECT_FLOAT_EQ(0.5f, triangle.vertices[2].v);

    EXPECT_EQ(&device, model.device);
    ASSERT_NE(nullptr, model.meshes[0].vertexBuffer);
    // The last device call creates a buffer for the triangle's three SmdVertex values, and the
    // buffer holds that many bytes.
    EXPECT_EQ("CreateVertexBuffer(" + std::to_string(3 * sizeof(SmdVertex)) + ",0,0,D3DPOOL_DEFAULT)",
              log.calls.back());
    EXPECT_EQ(3 * sizeof(SmdVertex), device.lastBuffer->bytes.size());
}

TEST_F(ReaderTest, bone_lines_build_local_in_x_y_z_then_move_order)
{
    // The root is turned a quarter about z and moved (1, 0, 0), and the child is moved (0, 10, 0)
    // under it. Node 2 is turned a quarter about x and about y; node 3 has arbitrary values.
    const std::string content = R"(version 1
nodes
0 "root" -1
1 "child" 0
2 "turned" -1
3 "any" -1
end
skeleton
time 0
0 1 0 0 0 0 1.5707963
1 0 10 0 0 0 0
2 0 0 0 1.5707963 1.5707963 0
3 1.5 -2 3 0.3 -0.7 1.1
end
triangles
A
0 0 0 0 0 0 1 0 0
1 0 0 0 0 0 1 0 0
2 0 0 0 0 0 1 0 0
end
)";
    ASSERT_TRUE(LoadReference(content));
    const SmdNode* nodes = model.meshes[0].nodes;
    // Turned a quarter about z, then moved by (1, 0, 0).
    ExpectVector(1, 1, 0, Apply(nodes[0].local, 1, 0, 0), "root local");
    ExpectVector(1, 1, 0, Apply(nodes[0].world, 1, 0, 0), "root world");
    // The child's world is its local followed by the parent's world.
    ExpectVector(0, 10, 0, Apply(nodes[1].local, 0, 0, 0), "child local");
    // Under the root's world, the child's (0, 10, 0) turns to (-10, 0, 0) and then moves by (1, 0,
    // 0) to (-9, 0, 0).
    ExpectVector(-9, 0, 0, Apply(nodes[1].world, 0, 0, 0), "child world");
    // About x first, then about y: (0, 1, 0) -> (0, 0, 1) -> (1, 0, 0).
    ExpectVector(1, 0, 0, Apply(nodes[2].local, 0, 1, 0), "x before y");
    // Any angles: exactly the product of the D3DX rotations and the move.
    D3DXMATRIX expected;
    D3DXMATRIX factor;
    D3DXMatrixRotationX(&expected, 0.3f);
    D3DXMatrixMultiply(&expected, &expected, D3DXMatrixRotationY(&factor, -0.7f));
    D3DXMatrixMultiply(&expected, &expected, D3DXMatrixRotationZ(&factor, 1.1f));
    D3DXMatrixMultiply(&expected, &expected, D3DXMatrixTranslation(&factor, 1.5f, -2.0f, 3.0f));
    for (int k = 0; k < 16; ++k) {
        // Entries must be equal, not merely close, so any change in how the local matrix is
        // computed that alters its rounding fails here.
        EXPECT_EQ(expected.m[k / 4][k % 4], nodes[3].local.m[k / 4][k % 4]) << "entry " << k;
    }
    EXPECT_STREQ("child", nodes[1].name);
    EXPECT_EQ(0, nodes[1].parent);
    EXPECT_EQ(-1, nodes[0].parent);
}

TEST_F(ReaderTest, vertices_are_stored_relative_to_their_bone)
{
    const std::string content = R"(version 1
nodes
0 "root" -1
1 "arm" 0
end
skeleton
time 0
0 0 10 0 0 0 0
1 2 0 0 0 0 1.5707963
end
triangles
A
0 1 10 0 0 1 0 0 0
1 3 5 7 1 0 0 0 0
0 1 10 0 0 1 0 0 0
end
)";
    ASSERT_TRUE(LoadReference(content));
    const SmdMesh& mesh = model.meshes[0];
    const SmdTriangle& triangle = mesh.triangles[0];
    // A pure translation by (0, 10, 0): (1, 10, 0) becomes (1, 0, 0), the normal is unchanged.
    ExpectVector(1, 0, 0, triangle.vertices[0].position, "on root");
    ExpectVector(0, 1, 0, triangle.vertices[0].normal, "normal on root");
    // Applying the bind pose again gives back the file's position and normal.
    const SmdVertex& onArm = triangle.vertices[1];  // the third line, stored second
    EXPECT_EQ(0, triangle.bones[1]);
    const SmdVertex& second = triangle.vertices[2];
    EXPECT_EQ(1, triangle.bones[2]);
    // Applying the arm's bind world to the stored position gives back (3, 5, 7), so the stored
    // value is the file's position taken into the arm's space.
    ExpectVector(3, 5, 7, Apply(mesh.nodes[1].world, second.position.x, second.position.y, second.position.z),
                 "arm round trip");
    D3DXVECTOR3 normal;
    // The normal is stored in that same space; turned back, it is (1, 0, 0) again.
    D3DXVec3TransformNormal(&normal, &second.normal, &mesh.nodes[1].world);
    ExpectVector(1, 0, 0, normal, "arm normal round trip");
    // The third line repeats the first, on the root, so it too is stored as (1, 0, 0).
    ExpectVector(1, 0, 0, onArm.position, "third line on root");
}

TEST_F(ReaderTest, animation_frames_follow_the_time_line_numbers)
{
    // The time 1 block comes first and lists the child before the root.
    const std::string content = R"(version 1
nodes
0 "root" -1
1 "child" 0
end
skeleton
time 1
1 0 1 0 0 0 0
0 7 0 0 0 0 0
time 0
0 3 0 0 0 0 0
1 0 1 0 0 0 0
end
)";
    // The child's line comes before its parent's in the first block: its world is still made
    // from its parent's pose of that key frame.
    ASSERT_TRUE(LoadAnimation(content));
    const SmdAnimation& animation = model.animations[0];
    EXPECT_EQ(2, animation.frameCount);
    EXPECT_EQ(2, animation.nodeCount);
    // Frames are indexed by the number on the time line, not by the order of the blocks.
    ExpectVector(7, 0, 0, Apply(animation.frames[1][0].world, 0, 0, 0), "frame 1 from the first block");
    ExpectVector(3, 0, 0, Apply(animation.frames[0][0].world, 0, 0, 0), "frame 0 from the second block");
    // The child's local (0, 1, 0) follows the root's (7, 0, 0) in frame 1.
    ExpectVector(7, 1, 0, Apply(animation.frames[1][1].world, 0, 0, 0), "child in frame 1");
    for (int f = 0; f < 2; ++f) {
        EXPECT_STREQ("child", animation.frames[f][1].name);
        EXPECT_EQ(0, animation.frames[f][1].parent);
    }
    // A newly loaded animation starts at frame 0 with no blend.
    EXPECT_EQ(0.0f, animation.blend);
    EXPECT_EQ(0, animation.currentFrame);
}

TEST_F(ReaderTest, directory_prefix_comes_from_the_path)
{
    // Backslashes open as slashes; the prefix keeps them and the texture paths start with it.
    std::filesystem::create_directories(ScratchDirectory() + "models/red");
    WriteScratchFile("models/red/ref.smd", kSmallReference);
    const std::string backslashed = ScratchDirectory() + "models\\red\\ref.smd";
    ASSERT_TRUE(model.LoadReference(&device, backslashed.c_str()));
    // The prefix is everything up to and including the last separator, kept as written.
    EXPECT_EQ(ScratchDirectory() + "models\\red\\", model.directory);
    EXPECT_EQ(ScratchDirectory() + "models\\red\\A", model.meshes[0].materialPaths[0]);

    // Without any separator the prefix is empty and the texture path is the material name.
    const std::filesystem::path previous = std::filesystem::current_path();
    // current_path is restored before the ASSERT, so a failed load cannot leave the process in the
    // scratch folder for later tests.
    std::filesystem::current_path(ScratchDirectory());
    WriteScratchFile("plain.smd", kSmallReference);
    const bool loaded = model.LoadReference(&device, "plain.smd");
    std::filesystem::current_path(previous);
    ASSERT_TRUE(loaded);
    EXPECT_STREQ("", model.directory);
    EXPECT_STREQ("A", model.meshes[1].materialPaths[0]);

    // A file that cannot be opened changes nothing but the device and the directory.
    EXPECT_FALSE(model.LoadReference(&device, "no\\such\\file.smd"));
    EXPECT_STREQ("no\\such\\", model.directory);
    EXPECT_EQ(2, model.meshCount);
    EXPECT_FALSE(model.LoadAnimation("no/such/animation.smd"));
    EXPECT_EQ(0, model.animationCount);
    EXPECT_TRUE(MessageBoxRecorder::boxes().empty());
}

TEST_F(ReaderTest, loads_beyond_the_last_slot_are_refused)
{
    // Fills every mesh and animation slot; one more of each is then refused, with the counts at
    // the limit and no box shown.
    for (int i = 0; i < SMD_MAX_MESHES; ++i) {
        ASSERT_TRUE(LoadReference(kSmallReference)) << i;
    }
    for (int i = 0; i < SMD_MAX_ANIMATIONS; ++i) {
        ASSERT_TRUE(LoadAnimation(kSmallAnimation)) << i;
    }
    EXPECT_FALSE(LoadReference(kSmallReference));
    EXPECT_FALSE(LoadAnimation(kSmallAnimation));
    EXPECT_EQ(SMD_MAX_MESHES, model.meshCount);
    EXPECT_EQ(SMD_MAX_ANIMATIONS, model.animationCount);
    EXPECT_TRUE(MessageBoxRecorder::boxes().empty());
}

TEST_F(ReaderTest, crlf_blank_lines_and_trailing_values_read_the_same)
{
    // The node names hold a space and a dot, the material has an extension, and two bones have
    // nonzero poses, so the world matrices differ from the identity.
    const std::string content = R"(version 1
nodes
0 "Bip01 Pelvis" -1
1 "Bip01.Spine" 0
end
skeleton
time 0
0 0 10 0 0 0 0.5
1 2 0 0 0.25 0 0
end
triangles
Skin.bmp
0 1 10 0 0 1 0 0.5 0.25
1 3 5 7 1 0 0 0.75 1
0 1 11 0 0 1 0 0 0
end
)";
    ASSERT_TRUE(LoadReference(content));
    // The variants are: CRLF line ends; a blank line after each line; blank lines holding spaces
    // and tabs, plus leading blanks before lines starting with 1; a weight list; a trailing #
    // comment; and // and ; comment lines.
    const std::string variants[] = {
        Replace(content, "\n", "\r\n"),
        Replace(content, "\n", "\n\n"),
        Replace(Replace(content, "\n", "\r\n  \t\r\n"), "\n1 ", "\n   1 "),
        Replace(content, " 0.25\n", " 0.25 1 0 1.0\n"),  // one weight link to the vertex's own bone
        Replace(content, " 0.25\n", " 0.25 # comment\n"),
        "// written by a tool\n" + Replace(content, "\nend\n", "\n; end of a section\nend\n"),
    };
    for (const std::string& variant : variants) {
        ASSERT_TRUE(LoadReference(variant)) << report.reason << " at " << report.lineNumber;
        const SmdMesh& first = model.meshes[0];
        // The newest mesh is compared with mesh 0, read from the unchanged text; each variant
        // takes a new slot.
        const SmdMesh& other = model.meshes[model.meshCount - 1];
        ASSERT_EQ(first.nodeCount, other.nodeCount);
        ASSERT_EQ(first.triangleCount, other.triangleCount);
        EXPECT_STREQ("Bip01 Pelvis", other.nodes[0].name);
        EXPECT_STREQ(first.materialPaths[0], other.materialPaths[0]);
        for (int j = 0; j < first.nodeCount; ++j) {
            // The byte comparison demands identical world matrices, not merely close ones.
            EXPECT_EQ(0, std::memcmp(&first.nodes[j].world, &other.nodes[j].world, sizeof(D3DXMATRIX)));
        }
        // Only the first triangle is compared, byte for byte.
        EXPECT_EQ(0, std::memcmp(first.triangles, other.triangles, sizeof(SmdTriangle)));
    }
}

TEST_F(ReaderTest, overlong_lines_are_read_as_several_lines_unless_that_misreads)
{
    // A line longer than 255 characters is read in pieces; whether it is accepted depends on what
    // the pieces would be read as.
    const std::string padding(300, 'x');
    // Between sections the rest of a long line is an ignored line.
    EXPECT_TRUE(LoadReference(Replace(kSmallReference, "skeleton\n", "// " + padding + "\nskeleton\n")));
    // Trailing white space past 255 characters leaves only blank pieces.
    EXPECT_TRUE(LoadReference(
        Replace(kSmallReference, "0 1 0 0 0 0 1 1 0\n", "0 1 0 0 0 0 1 1 0" + std::string(300, ' ') + "\n")));
    // Inside a section the rest would be read as the next line: refused, at that line.
    EXPECT_FALSE(LoadReference(Replace(kSmallReference, "0 1 0 0 0 0 1 1 0\n", "0 1 0 0 0 0 1 1 0 " + padding + "\n")));
    EXPECT_EQ(12, report.lineNumber);
    EXPECT_NE(nullptr, std::strstr(report.reason, "255"));
    // Between sections a rest that would open a section is refused too.
    EXPECT_FALSE(
        LoadReference(Replace(kSmallReference, "skeleton\n", "ab" + std::string(253, ' ') + "nodes\nskeleton\n")));
    // Only the two loads that succeeded took slots.
    EXPECT_EQ(2, model.meshCount);
    EXPECT_TRUE(MessageBoxRecorder::boxes().empty());
}

// Lines of 255 characters and a line break are read whole, longer ones refused at their line,
// wherever they fall among the 64-byte pieces in which line breaks are looked for.
TEST_F(ReaderTest, lines_at_the_length_limit_read_the_same_wherever_they_fall)
{
    // A bone and a vertex line widened to length characters with blanks before their last number.
    const auto widened = [](const std::string& line, size_t length) {
        // Blanks go before the last number, so the values are unchanged. The result has length
        // characters counting the newline: for "0 0 5 0 0 0 0" (13 characters) and a length of
        // 256, 242 blanks give 255 characters plus the newline.
        const size_t last = line.rfind(' ');
        return line.substr(0, last) + std::string(length - line.size() - 1, ' ') + line.substr(last) + "\n";
    };
    for (size_t shift = 0; shift < 64; ++shift) {
        // A comment of shift + 3 bytes moves every later byte by shift, so across the loop the
        // long line starts at each offset within a 64-byte piece.
        const std::string comment = "//" + std::string(shift, 'x') + "\n";
        for (const size_t length : {size_t{255}, size_t{256}, size_t{257}}) {
            // Lengths 255 and 256 hold at most 255 characters before the newline; 257 holds 256
            // and must be refused.
            const bool fits = length <= 256;
            SCOPED_TRACE("shift " + std::to_string(shift) + ", length " + std::to_string(length));
            const std::string animation =
                Replace(Replace(kSmallAnimation, "0 0 5 0 0 0 0\n", widened("0 0 5 0 0 0 0", length)), "version 1\n",
                        "version 1\n" + comment);
            SmdModel animations;
            ASSERT_EQ(fits, animations.LoadAnimation(WriteScratchFile("animation.smd", animation).c_str(), &report));
            if (fits) {
                // The root's y move in frame 1 comes from the widened line, so its values were
                // read.
                EXPECT_EQ(5.0f, animations.animations[0].World(1, 0)._42);
            } else {
                EXPECT_EQ(12, report.lineNumber);
                EXPECT_NE(nullptr, std::strstr(report.reason, "255"));
            }
            const std::string reference =
                Replace(Replace(kSmallReference, "0 1 0 0 0 0 1 1 0\n", widened("0 1 0 0 0 0 1 1 0", length)),
                        "version 1\n", "version 1\n" + comment);
            SmdModel references;
            ASSERT_EQ(fits, references.LoadReference(&device, WriteScratchFile("reference.smd", reference).c_str(), {},
                                                     &report));
            if (fits) {
                EXPECT_EQ(0.0f, references.meshes[0].triangles[0].vertices[0].u);
            } else {
                EXPECT_EQ(13, report.lineNumber);
                EXPECT_NE(nullptr, std::strstr(report.reason, "255"));
            }
        }
    }
}

// Lines that repeat the material line before them byte for byte name the same material; others
// are read as usual.
TEST_F(ReaderTest, repeated_material_lines_name_their_material_as_read_lines_do)
{
    // The same three vertex lines go under every material line.
    const std::string triangle = "0 0 0 0 0 0 1 0 0\n0 1 0 0 0 0 1 1 0\n0 0 1 0 0 0 1 0 1\n";
    // The material lines are A, A, B, "A " (with a trailing blank), A, #C and #C. The blank makes
    // "A " differ byte for byte from the lines around it, and #C is read as a material name, not a
    // comment.
    const std::string content =
        "version 1\nnodes\n0 \"root\" -1\nend\nskeleton\ntime 0\n0 0 0 0 0 0 0\nend\n"
        "triangles\nA\n" +
        triangle + "A\n" + triangle + "B\n" + triangle + "A \n" + triangle + "A\n" + triangle + "#C\n" + triangle +
        "#C\n" + triangle + "end\n";
    ASSERT_TRUE(LoadReference(content));
    const SmdMesh& mesh = model.meshes[0];
    ASSERT_EQ(7, mesh.triangleCount);
    // The table collapses runs (A, B, A, #C) and a name takes its last entry.
    ASSERT_EQ(4, model.countedMaterials);
    // The entries are A, B, A and #C at 0 to 3. Each name takes its last entry, A at 2 and #C at
    // 3, however its line was read.
    const int expected[] = {2, 2, 1, 2, 2, 3, 3};
    for (int t = 0; t < 7; ++t) {
        EXPECT_EQ(expected[t], mesh.triangles[t].material) << "triangle " << t;
    }
}

// Every file here is refused (and the store keeps what it had) or loads; none is read out of bounds.
TEST_F(ReaderTest, malformed_files_are_refused_without_changing_the_store)
{
    ASSERT_TRUE(LoadReference(kSmallReference));
    ASSERT_TRUE(LoadAnimation(kSmallAnimation));
    // These pointers are kept to show that the refused loads below leave slot 0 in place.
    const SmdNode* meshNodes = model.meshes[0].nodes;
    SmdNode** frames = model.animations[0].frames;
    const std::string longName(200, 'n');

    struct Case {
        const char* name;
        bool animation;
        std::string content;
        int line;  // where the reader stopped; 0: not checked
    };
    const std::vector<Case> cases = {
        {"truncated inside a triangle", false, kSmallReference.substr(0, kSmallReference.find("0 0 1 0 0 0 1 0 1")), 0},
        {"truncated inside a vertex line", false,
         kSmallReference.substr(0, kSmallReference.find("0 0 1 0 0 0 1 0 1") + 6), 13},
        {"missing end of nodes", false, "version 1\nnodes\n0 \"root\" -1\n", 0},
        {"no triangles", false, kSmallReference.substr(0, kSmallReference.find("triangles")), 0},
        {"no nodes", false, "version 1\ntriangles\nA\n0 0 0 0 0 0 1 0 0\n0 0 0 0 0 0 1 0 0\n0 0 0 0 0 0 1 0 0\nend\n",
         0},
        {"end among vertex lines", false, Replace(kSmallReference, "0 0 1 0 0 0 1 0 1\n", ""), 13},
        {"vertex bone out of range", false, Replace(kSmallReference, "0 1 0 0 0 0 1 1 0", "1 1 0 0 0 0 1 1 0"), 12},
        {"vertex bone huge", false, Replace(kSmallReference, "0 1 0 0 0 0 1 1 0", "99999999999 1 0 0 0 0 1 1 0"), 12},
        {"vertex bone negative", false, Replace(kSmallReference, "0 1 0 0 0 0 1 1 0", "-1 1 0 0 0 0 1 1 0"), 12},
        {"vertex line short", false, Replace(kSmallReference, "0 1 0 0 0 0 1 1 0", "0 1 0 0 0 0 1 1"), 12},
        {"bone line of a node not listed", false, Replace(kSmallReference, "0 \"root\" -1", "1 \"root\" -1"), 7},
        {"node ID negative, bone line on 0", false,
         Replace(kSmallReference, "0 \"root\" -1", "-2147483648 \"root\" -1"), 7},
        {"node ID twice", false, Replace(kSmallReference, "0 \"root\" -1\n", "0 \"root\" -1\n0 \"again\" -1\n"), 4},
        {"parent out of range", false, Replace(kSmallReference, "0 \"root\" -1", "0 \"root\" 5"), 3},
        {"parent is the node", false, Replace(kSmallReference, "0 \"root\" -1", "0 \"root\" 0"), 3},
        {"node name unquoted", false, Replace(kSmallReference, "0 \"root\" -1", "0 root -1"), 3},
        {"node name unclosed", false, Replace(kSmallReference, "0 \"root\" -1", "0 \"root -1"), 3},
        {"node name empty", false, Replace(kSmallReference, "0 \"root\" -1", "0 \"\" -1"), 3},
        {"node name too long for a line", false,
         Replace(kSmallReference, "\"root\"", "\"" + longName + longName + "\""), 3},
        {"bone line out of range", false, Replace(kSmallReference, "0 0 0 0 0 0 0", "3 0 0 0 0 0 0"), 7},
        {"bone line short", false, Replace(kSmallReference, "0 0 0 0 0 0 0", "0 0 0 0 0 0"), 7},
        {"parents in a cycle", false,
         Replace(kSmallReference, "0 \"root\" -1\n", "0 \"root\" 1\n1 \"child\" 2\n2 \"leaf\" 0\n"), 3},
        {"parents in a cycle, nodes after the skeleton", false,
         Replace(kSmallReference, "nodes\n0 \"root\" -1\nend\n", "") + "nodes\n0 \"a\" 1\n1 \"b\" 0\nend\n", 13},
        {"bone value not a number", false, Replace(kSmallReference, "0 0 0 0 0 0 0", "0 0 nan 0 0 0 0"), 7},
        {"bone value infinite", false, Replace(kSmallReference, "0 0 0 0 0 0 0", "0 0 0 0 0 -inf 0"), 7},
        {"bone value beyond the float range", false, Replace(kSmallReference, "0 0 0 0 0 0 0", "0 1e39 0 0 0 0 0"), 7},
        {"vertex value not a number", false, Replace(kSmallReference, "0 1 0 0 0 0 1 1 0", "0 1 0 0 NAN 0 1 1 0"), 12},
        {"vertex value beyond the float range", false,
         Replace(kSmallReference, "0 1 0 0 0 0 1 1 0", "0 1 0 0 0 0 1 1 -1e39"), 12},
        {"link to a bone not listed", false, Replace(kSmallReference, "0 1 0 0 0 0 1 1 0", "0 1 0 0 0 0 1 1 0 1 4 1"),
         12},
        {"link weights sum to 0", false, Replace(kSmallReference, "0 1 0 0 0 0 1 1 0", "0 1 0 0 0 0 1 1 0 2 0 0 0 0"),
         12},
        {"link weight negative", false, Replace(kSmallReference, "0 1 0 0 0 0 1 1 0", "0 1 0 0 0 0 1 1 0 1 0 -1"), 12},
        {"link weight infinite", false, Replace(kSmallReference, "0 1 0 0 0 0 1 1 0", "0 1 0 0 0 0 1 1 0 1 0 inf"), 12},
        {"fewer links than counted", false, Replace(kSmallReference, "0 1 0 0 0 0 1 1 0", "0 1 0 0 0 0 1 1 0 2 0 1"),
         12},
        {"binary garbage", false, std::string("version 1\nnodes\n\x01\xff\x00\x80\"\n\x7f\x00\nend\n", 27), 0},
        {"garbage after the version", false, std::string("version 1\n\x00\x01\x02triangles\n\xff\xfe\n", 26), 0},
        {"animation without frames", true, "version 1\nnodes\n0 \"root\" -1\nend\n", 0},
        {"animation frame out of range", true, Replace(kSmallAnimation, "time 1", "time 2"), 10},
        {"animation frame negative", true, Replace(kSmallAnimation, "time 1", "time -1"), 10},
        {"animation frame twice", true, Replace(kSmallAnimation, "time 1", "time 0"), 10},
        {"animation time without number", true, Replace(kSmallAnimation, "time 1", "time"), 10},
        {"animation first frame sparse", true, Replace(kSmallAnimation, "time 0\n0 0 0 0 0 0 0\n", "time 0\n"), 9},
        {"animation bone value infinite", true, Replace(kSmallAnimation, "0 0 5 0 0 0 0", "0 0 inf 0 0 0 0"), 11},
        {"animation node twice in a frame", true,
         Replace(kSmallAnimation, "0 0 5 0 0 0 0\n1 1 0 0 0 0 0", "0 0 5 0 0 0 0\n0 1 0 0 0 0 0"), 12},
        {"animation bone out of range", true, Replace(kSmallAnimation, "1 1 0 0 0 0 0\ntime", "2 1 0 0 0 0 0\ntime"),
         9},
        {"animation missing end", true, kSmallAnimation.substr(0, kSmallAnimation.rfind("end")), 0},
    };
    // Each case must give the malformed result with a reason and no box, leave slot 1 empty, and
    // keep both counts at 1.
    for (const Case& test : cases) {
        MessageBoxRecorder::boxes().clear();
        const bool loaded = test.animation ? LoadAnimation(test.content) : LoadReference(test.content);
        EXPECT_FALSE(loaded) << test.name;
        EXPECT_EQ(SMD_PARSE_MALFORMED, report.result) << test.name;
        EXPECT_STRNE("", report.reason) << test.name;
        if (test.line != 0) {
            EXPECT_EQ(test.line, report.lineNumber) << test.name << ": " << report.reason;
        }
        EXPECT_TRUE(MessageBoxRecorder::boxes().empty()) << test.name;
        EXPECT_EQ(1, model.meshCount) << test.name;
        EXPECT_EQ(1, model.animationCount) << test.name;
        EXPECT_EQ(meshNodes, model.meshes[0].nodes) << test.name;
        EXPECT_EQ(nullptr, model.meshes[1].nodes) << test.name;
        EXPECT_EQ(nullptr, model.meshes[1].triangles) << test.name;
        EXPECT_EQ(nullptr, model.meshes[1].textures) << test.name;
        EXPECT_EQ(0, model.meshes[1].textureCount) << test.name;
        EXPECT_EQ(frames, model.animations[0].frames) << test.name;
        EXPECT_EQ(nullptr, model.animations[1].frames) << test.name;
        EXPECT_EQ(0, model.animations[1].frameCount) << test.name;
    }
}

TEST_F(ReaderTest, empty_skeleton_section_ends_at_its_end_line)
{
    // The line after "skeleton" is skipped unread only when it is not the section's end.
    ASSERT_TRUE(LoadReference(Replace(kSmallReference, "time 0\n0 0 0 0 0 0 0\n", "")));
    EXPECT_EQ(1, model.meshes[0].triangleCount);
    // With no bone line the bind pose is the identity, so the third file line's (0, 1, 0) is
    // stored unchanged.
    ExpectVector(0, 1, 0, model.meshes[0].triangles[0].vertices[1].position, "bind pose is the identity");
}

TEST_F(ReaderTest, names_and_materials_are_cut_at_79_characters)
{
    const std::string longName(120, 'm');
    std::string content = Replace(kSmallReference, "\"root\"", "\"" + longName + "\"");
    content = Replace(content, "\nA\n", "\n" + longName + "\n");
    ASSERT_TRUE(LoadReference(content));
    // The node name and the material name are both 120 characters long; 79 are kept.
    EXPECT_EQ(std::string(79, 'm'), model.meshes[0].nodes[0].name);
    // The texture path (prefix and a 79-character name) does not fit: no texture, no overflow.
    EXPECT_EQ(1, model.meshes[0].textureCount);
    // No texture is loaded for the over-long path, and the stored path still holds 79 characters.
    EXPECT_EQ(nullptr, model.meshes[0].textures[0]);
    EXPECT_EQ(79u, std::strlen(model.meshes[0].materialPaths[0]));

    // A 129th material name is refused.
    std::string many = kSmallReference.substr(0, kSmallReference.find("triangles"));
    many += "triangles\n";
    for (int k = 0; k < 129; ++k) {
        many += "M" + std::to_string(k) + "\n0 0 0 0 0 0 1 0 0\n0 1 0 0 0 0 1 0 0\n0 0 1 0 0 0 1 0 0\n";
    }
    many += "end\n";
    EXPECT_FALSE(LoadReference(many));
    EXPECT_EQ(10 + 128 * 4, report.lineNumber);
    EXPECT_EQ(1, model.meshCount);
    EXPECT_TRUE(LoadReference(many.substr(0, many.rfind("M128")) + "end\n"));
    EXPECT_EQ(128, model.meshes[1].textureCount);
}

TEST_F(ReaderTest, corpus_files_load_with_their_counts)
{
    struct Case {
        const char* file;
        int nodes;
        int triangles;
        const char* material;
    };
    const Case cases[] = {
        {"WusonSMD.smd", 1, 3732, "default.bmp"},
        {"holy_grailref.smd", 1, 896, "holygrail.tga"},
        {"triangle.smd", 1, 1, "none.quak"},
    };
    for (const Case& test : cases) {
        // Textures are not loaded; the first material path is the fixture folder plus the file's
        // first material name.
        ASSERT_TRUE(model.LoadReference(&device, FixturePath(std::string("corpus/") + test.file).c_str(),
                                        {.loadTextures = false}, &report))
            << test.file << ": " << report.reason << " at " << report.lineNumber;
        const SmdMesh& mesh = model.meshes[model.meshCount - 1];
        EXPECT_EQ(test.nodes, mesh.nodeCount) << test.file;
        EXPECT_EQ(test.triangles, mesh.triangleCount) << test.file;
        ASSERT_GE(mesh.textureCount, 1) << test.file;
        EXPECT_EQ(FixturePath("corpus/") + test.material, mesh.materialPaths[0]) << test.file;
    }
    // triangle.smd: the vertices as the file gives them, stored a, c, b with v flipped.
    const SmdTriangle& triangle = model.meshes[2].triangles[0];
    ExpectVector(1, 1, 0, triangle.vertices[1].position, "third line");
    EXPECT_FLOAT_EQ(0.0f, triangle.vertices[1].v);
    EXPECT_STREQ("TriangleTest0", model.meshes[2].nodes[0].name);
    EXPECT_TRUE(MessageBoxRecorder::boxes().empty());
}

TEST_F(ReaderTest, large_files_read_every_line)
{
    // Lines of varying length, so that line breaks fall on every offset of the wide loads.
    std::string content =
        "version 1\r\nnodes\r\n0 \"root\" -1\r\nend\r\nskeleton\r\ntime 0\r\n0 0 0 0 0 0 0\r\nend\r\n";
    content += "triangles\r\n";
    const int triangles = 12000;
    for (int t = 0; t < triangles; ++t) {
        // M0 names triangles 0 to 499, M1 names 500 to 999, and so on, giving 24 runs.
        content += "M" + std::to_string(t / 500 % 2) + std::string(t % 7, ' ') + "\r\n";
        for (int k = 0; k < 3; ++k) {
            content += "0 " + std::to_string(t) + " " + std::to_string(k) + " 0.5" + std::string(t % 11, ' ') +
                       " 0 0 1 0.25 0.5 1 0 1.0\r\n";
        }
    }
    content += "end\r\n";
    ASSERT_GT(content.size(), 786432u);
    ASSERT_TRUE(LoadReference(content)) << report.reason << " at " << report.lineNumber;
    const SmdMesh& mesh = model.meshes[0];
    ASSERT_EQ(triangles, mesh.triangleCount);
    for (int t = 0; t < triangles; ++t) {
        const SmdTriangle& triangle = mesh.triangles[t];
        ASSERT_EQ(static_cast<float>(t), triangle.vertices[0].position.x) << t;
        ASSERT_EQ(0.0f, triangle.vertices[0].position.y) << t;
        ASSERT_EQ(2.0f, triangle.vertices[1].position.y) << t;
        ASSERT_EQ(1.0f, triangle.vertices[2].position.y) << t;
        ASSERT_EQ(0.5f, triangle.vertices[2].position.z) << t;
        // Runs M0 M1 M0 M1 ... of 500 triangles: the last entry of each name wins.
        ASSERT_EQ(t / 500 % 2 == 0 ? triangles / 500 - 2 : triangles / 500 - 1, triangle.material) << t;
    }
    EXPECT_EQ(10 + 4 * triangles, report.lineNumber);  // the closing "end"
}

// Files damaged at random (bytes changed, lines cut, doubled or swapped) either load with every
// index in range or are refused with the store unchanged; under the sanitizers nothing is read
// or written out of bounds.
TEST_F(ReaderTest, randomly_damaged_files_never_corrupt_the_store)
{
    // A fixed seed makes every run damage the files the same way.
    std::mt19937 random(2024);
    const std::string sources[] = {kSmallReference, kSmallAnimation, ReadFile(FixturePath("corpus/triangle.smd"))};
    // sizeof alphabet - 1 leaves out the terminating zero.
    const char alphabet[] = "0123456789 -.\"\n\r\tendtimenodesskeletontriangles\xff";
    for (int round = 0; round < 800; ++round) {
        std::string text = sources[round % 3];
        const int edits = 1 + static_cast<int>(random() % 4);
        for (int e = 0; e < edits && !text.empty(); ++e) {
            const size_t at = random() % text.size();
            // Each edit changes one byte, erases 1 to 12 bytes, repeats 1 to 30 bytes in place, or
            // cuts off the rest of the file.
            switch (random() % 4) {
            case 0: text[at] = alphabet[random() % (sizeof alphabet - 1)]; break;
            case 1: text.erase(at, 1 + random() % 12); break;
            case 2: text.insert(at, text.substr(at, 1 + random() % 30)); break;
            default: text = text.substr(0, at); break;
            }
        }
        SmdModel fresh;
        const std::string path = WriteScratchFile("damaged.smd", text);
        if (fresh.LoadReference(&device, path.c_str(), {.loadTextures = false})) {
            const SmdMesh& mesh = fresh.meshes[0];
            for (int t = 0; t < mesh.triangleCount; ++t) {
                for (int k = 0; k < 3; ++k) {
                    // In a loaded mesh every bone index, material index and parent must be in
                    // range; a root's parent is -1.
                    ASSERT_GE(mesh.triangles[t].bones[k], 0);
                    ASSERT_LT(mesh.triangles[t].bones[k], mesh.nodeCount);
                }
                ASSERT_LT(mesh.triangles[t].material, mesh.textureCount);
            }
            for (int j = 0; j < mesh.nodeCount; ++j) {
                ASSERT_GE(mesh.nodes[j].parent, -1);
                ASSERT_LT(mesh.nodes[j].parent, mesh.nodeCount);
            }
        } else {
            // A refused reference leaves the fresh model empty.
            ASSERT_EQ(0, fresh.meshCount);
            ASSERT_EQ(nullptr, fresh.meshes[0].nodes);
        }
        // Compact key frames load the same files and hold the same worlds.
        SmdModel compact;
        compact.compactKeyFrames = true;
        // Read first, so its result can be compared with the whole-node reading whichever way that
        // goes.
        const bool compactLoaded = compact.LoadAnimation(path.c_str());
        if (fresh.LoadAnimation(path.c_str())) {
            const SmdAnimation& animation = fresh.animations[0];
            ASSERT_GT(animation.frameCount, 0);
            ASSERT_NE(nullptr, animation.frames);
            ASSERT_TRUE(compactLoaded) << text;
            const SmdAnimation& worlds = compact.animations[0];
            ASSERT_EQ(animation.frameCount, worlds.frameCount);
            ASSERT_EQ(animation.nodeCount, worlds.nodeCount);
            for (int f = 0; f < animation.frameCount; ++f) {
                for (int j = 0; j < animation.nodeCount; ++j) {
                    ASSERT_EQ(0, std::memcmp(&animation.World(f, j), &worlds.World(f, j), sizeof(D3DXMATRIX))) << text;
                }
            }
        } else {
            ASSERT_EQ(0, fresh.animationCount);
            ASSERT_EQ(nullptr, fresh.animations[0].frames);
            ASSERT_FALSE(compactLoaded) << text;
            // A refusal leaves no key frames in the compact form either.
            ASSERT_EQ(nullptr, compact.animations[0].KeyFrames());
        }
    }
}

TEST_F(ReaderTest, compact_key_frames_hold_the_worlds_that_whole_nodes_hold)
{
    // Key frames out of order, a sparse block, a child before its parent, lines starting with
    // blanks, and motion along x and z removed afterwards.
    const std::string content = R"(version 1
nodes
0 "root" -1
1 "spine" 0
2 "arm" 1
3 "tail" 0
end
skeleton
time 2
2 0.5 1.25 -3 0.3 -1.1 2.2
  1 0 4.75 0.5 0.1 0.2 0.3
0 4 0.5 1 -0.4 0.6 1.7
3 -2 0 0.125 3.1 0 -2.9
time 0
0 0 0.5 0 0.01 0.02 0.03
1 0 4.5 0.5 0.1 0.25 0.3
2 0.5 1 -3 0.35 -1 2.1
3 -2 0 0 3 0.1 -3
time 1
	0 2 0.5 0.5 -0.2 0.3 0.9
end
)";
    // The key frames are 2, 0, 1, out of order; frame 1 lists only the root.
    const std::string path = WriteScratchFile("compact.smd", content);
    ASSERT_TRUE(model.LoadAnimation(path.c_str()));
    SmdModel compact;
    compact.compactKeyFrames = true;
    ASSERT_TRUE(compact.LoadAnimation(path.c_str()));
    SmdAnimation& whole = model.animations[0];
    SmdAnimation& worlds = compact.animations[0];
    // The compact form stores worlds without whole nodes.
    ASSERT_NE(nullptr, worlds.keyWorlds);
    EXPECT_EQ(nullptr, worlds.frames);
    ASSERT_EQ(whole.frameCount, worlds.frameCount);
    ASSERT_EQ(whole.nodeCount, worlds.nodeCount);
    for (int j = 0; j < whole.nodeCount; ++j) {
        // Nodes() gives the names and parents in either form.
        EXPECT_STREQ(whole.Nodes()[j].name, worlds.Nodes()[j].name);
        EXPECT_EQ(whole.Nodes()[j].parent, worlds.Nodes()[j].parent);
    }
    // Pass 0 compares the worlds as read; pass 1 compares them after x and z motion has been
    // removed from both, which must also agree.
    for (int pass = 0; pass < 2; ++pass) {
        for (int f = 0; f < whole.frameCount; ++f) {
            for (int j = 0; j < whole.nodeCount; ++j) {
                EXPECT_EQ(0, std::memcmp(&whole.World(f, j), &worlds.World(f, j), sizeof(D3DXMATRIX)))
                    << "pass " << pass << " frame " << f << " node " << j;
            }
        }
        SmdRemoveLinearMotion(&whole, SMD_MOTION_X | SMD_MOTION_Z);
        SmdRemoveLinearMotion(&worlds, SMD_MOTION_X | SMD_MOTION_Z);
    }
}

// Bone lines that start with their index are taken in a tight loop up to the first line that
// is not plain; the same lines behind a blank go through the line-by-line routines. Both must
// read the same poses, or refuse at the same line for the same reason.
TEST_F(ReaderTest, bone_lines_read_alike_with_and_without_a_leading_blank)
{
    // Three nodes and three key frames, with a comment among the bone lines, a number in exponent
    // form, a CRLF line and a blank CRLF line.
    const std::string animation =
        "version 1\n"
        "nodes\n"
        "0 \"root\" -1\n"
        "1 \"arm\" 0\n"
        "2 \"hand\" 1\n"
        "end\n"
        "skeleton\n"
        "time 0\n"
        "0 0.000000 1.500000 -2.250000 0.100000 0.200000 0.300000\n"
        "1 3.500000 0.000000 0.000000 -0.400000 0.000000 1.250000\n"
        "// a comment between bone lines\n"
        "2 1.5e0 0.25 0 0 0 0.5\n"
        "time 1\n"
        "2 -0.750000 0.000000 0.125000 0.000000 0.000000 -3.000000\r\n"
        "0 0.500000 1.500000 -2.250000 0.100000 0.200000 0.300000\n"
        "1 3.250000 0.000000 0.000000 -0.400000 0.000000 1.250000\n"
        "\r\n"
        "time 2\n"
        "1 3.125000 0.000000 0.000000 -0.400000 0.000000 1.250000\n"
        "end\n";
    // The arm's line in time 1, which the variants below turn into errors.
    const std::string secondArmLine = "1 3.250000 0.000000 0.000000 -0.400000 0.000000 1.250000\n";
    // Each variant after the first is refused: node 0 twice in one frame, node 7 not listed, a
    // short line, a value beyond the float range, the hand missing from the first key frame, and
    // no end line.
    const std::string variants[] = {
        animation,
        Replace(animation, secondArmLine, "0 3.250000 0.000000 0.000000 -0.400000 0.000000 1.250000\n"),
        Replace(animation, secondArmLine, "7 3.250000 0.000000 0.000000 -0.400000 0.000000 1.250000\n"),
        Replace(animation, secondArmLine, "1 3.250000 0.000000 0.000000 -0.400000 0.000000\n"),
        Replace(animation, secondArmLine, "1 3.250000 0.000000 0.000000 -0.400000 1e39 1.250000\n"),
        Replace(animation, "2 1.5e0 0.25 0 0 0 0.5\n", ""),
        animation.substr(0, animation.rfind("end")),
    };
    for (const std::string& plain : variants) {
        std::string behindBlanks;
        for (size_t start = 0; start < plain.size();) {
            // Taking the min with size - 1 makes the last piece end at the end of the file when it
            // has no newline.
            const size_t end = std::min(plain.find('\n', start), plain.size() - 1) + 1;
            const char first = plain[start];
            // Lines starting with a digit or a minus sign get a blank in front, which moves them
            // off the tight loop.
            behindBlanks += (first >= '0' && first <= '9') || first == '-' ? " " : "";
            behindBlanks += plain.substr(start, end - start);
            start = end;
        }
        SmdModel blanks;
        SmdLoadReport blanksReport;
        const bool loaded = LoadAnimation(plain);
        // Only the first variant loads.
        EXPECT_EQ(&plain == &variants[0], loaded) << plain;
        ASSERT_EQ(loaded, blanks.LoadAnimation(WriteScratchFile("blanks.smd", behindBlanks).c_str(), &blanksReport))
            << plain;
        // Loaded or not, both readings must stop at the same line for the same reason.
        EXPECT_EQ(blanksReport.lineNumber, report.lineNumber) << plain;
        EXPECT_STREQ(blanksReport.reason, report.reason) << plain;
        if (!loaded) {
            continue;
        }
        // The fixture model's latest animation, read from the plain text.
        const SmdAnimation& read = model.animations[model.animationCount - 1];
        ASSERT_EQ(3, read.frameCount);
        for (int f = 0; f < read.frameCount; ++f) {
            for (int j = 0; j < read.nodeCount; ++j) {
                EXPECT_EQ(0, std::memcmp(&blanks.animations[0].World(f, j), &read.World(f, j), sizeof(D3DXMATRIX)))
                    << "frame " << f << " node " << j;
            }
        }
    }
}
