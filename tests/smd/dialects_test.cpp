// What real exporters write beyond the plain form: comments, weight links, node IDs that are
// not 0 .. n - 1, key frames that list only the nodes that change, and animations whose nodes
// stand in another order or lack some of the mesh's. Checked on the skinned vertex buffer.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "smd/smd_model.h"
#include "smd_test_support.h"
#include "tests/support/recording_device.h"

namespace {

// Node IDs 0, 5, 7: a static root, an arm at (0, 10, 0) and a hand 5 above it. The first vertex
// names the root in its first field but links to the arm alone; the second blends arm and
// hand 3 : 1; the third follows the root (a link count of 0). The lines have the form most
// exporters write, every value with six decimals.
const std::string kReference = R"(// Created by a decompiler
version 1
nodes
0 "root" -1
5 "arm" 0   # the upper arm
7 "hand" 5
end
skeleton
time 0
0 0 0 0 0 0 0
5 0 10 0 0 0 0 ; bind pose
7 0 5 0 0 0 0
end
triangles
skin.bmp
0 0.000000 10.000000 0.000000 0.000000 0.000000 1.000000 0.000000 0.000000 1 5 1.000000
0 1.000000 15.000000 0.000000 0.000000 0.000000 1.000000 0.000000 0.000000 2 5 0.750000 7 0.250000
0 2.000000 0.000000 0.000000 0.000000 0.000000 1.000000 0.000000 0.000000 0
end
)";

// The same skeleton under other IDs and in another order; the arm moved by (4, 0, 0) and the
// hand turned a quarter about z, so that the hand's (1, 0, 0) points along y.
const std::string kReordered = R"(version 1
nodes
0 "hand" 2
1 "root" -1
2 "arm" 1
end
skeleton
time 0
1 0 0 0 0 0 0
2 4 10 0 0 0 0
0 0 5 0 0 0 1.57079633
end
)";

// Only root and arm, the arm moved as above.
const std::string kWithoutHand = R"(version 1
nodes
0 "root" -1
1 "arm" 0
end
skeleton
time 0
0 0 0 0 0 0 0
1 4 10 0 0 0 0
end
)";

class DialectsTest : public ::testing::Test {
protected:
    void LoadAndPose(const std::string& animation)
    {
        ASSERT_TRUE(model.LoadReference(&device, WriteScratchFile("dialect_ref.smd", kReference).c_str(), {}, &report))
            << report.reason << " at " << report.lineNumber;
        referenceDialect = report.dialect;
        ASSERT_TRUE(model.LoadAnimation(WriteScratchFile("dialect_ani.smd", animation).c_str(), &report))
            << report.reason << " at " << report.lineNumber;
        // The first call of a fresh animation draws key frame 0 exactly.
        ASSERT_TRUE(model.AnimateAndDraw(&device, D3DFILL_SOLID, 0, 1, 0.01f, 0, 0, nullptr));
    }
    // Vertex i of the buffer; the file's vertex lines a, b, c stand as a, c, b.
    D3DXVECTOR3 Drawn(int i) const
    {
        SmdVertex vertex;
        std::memcpy(&vertex, device.lastBuffer->bytes.data() + i * sizeof vertex, sizeof vertex);
        return vertex.position;
    }

    MessageBoxRecorder boxes;
    CallLog log;
    RecordingDevice device{&log};
    SmdModel model;
    SmdLoadReport report;
    SmdDialect referenceDialect{};
};

}  // namespace

TEST_F(DialectsTest, links_blend_bones_and_win_over_the_first_field)
{
    ASSERT_NO_FATAL_FAILURE(LoadAndPose(kReordered));
    const SmdMesh& mesh = model.meshes[0];
    ASSERT_EQ(3, mesh.nodeCount);
    EXPECT_STREQ("arm", mesh.nodes[1].name);
    EXPECT_EQ(1, mesh.nodes[2].parent);
    EXPECT_TRUE(referenceDialect.comments);
    EXPECT_TRUE(referenceDialect.mappedIds);
    EXPECT_EQ(2, referenceDialect.largestLinkCount);

    ExpectVector(4, 10, 0, Drawn(0), "linked to the arm alone, first field the root");
    ExpectVector(2, 0, 0, Drawn(1), "on the root");
    // Arm: (1, 15, 0) + (4, 0, 0); hand: its (1, 0, 0) offset turned to (0, 1, 0) at (4, 15, 0).
    ExpectVector(0.75f * 5 + 0.25f * 4, 0.75f * 15 + 0.25f * 16, 0, Drawn(2), "arm 3 : hand 1");
}

TEST_F(DialectsTest, a_mesh_node_the_animation_lacks_keeps_its_bind_local_under_its_posed_parent)
{
    ASSERT_NO_FATAL_FAILURE(LoadAndPose(kWithoutHand));
    ExpectVector(4, 15, 0, Apply(model.meshes[0].nodes[2].world, 0, 0, 0), "hand on the moved arm");
    ExpectVector(5, 15, 0, Drawn(2), "both bones moved by (4, 0, 0)");
}

TEST_F(DialectsTest, a_sparse_key_frame_carries_the_nodes_it_does_not_list)
{
    const std::string sparse =
        kReordered.substr(0, kReordered.rfind("end")) + "time 1\n2 4 10 3 0 0 0\ntime 2\n1 0 0 -1 0 0 0\nend\n";
    ASSERT_NO_FATAL_FAILURE(LoadAndPose(sparse));
    const SmdAnimation& animation = model.animations[0];
    ASSERT_EQ(3, animation.frameCount);
    EXPECT_EQ(2, report.dialect.sparseBlocks);
    // Frame 1: the hand keeps its turned local under the arm moved to z = 3.
    ExpectVector(4, 16, 3, Apply(animation.frames[1][0].world, 1, 0, 0), "hand, frame 1");
    // Frame 2: arm and hand carried from frame 1, under the root moved to z = -1.
    ExpectVector(4, 16, 2, Apply(animation.frames[2][0].world, 1, 0, 0), "hand, frame 2");
    ExpectVector(4, 10, 2, Apply(animation.frames[2][2].world, 0, 0, 0), "arm, frame 2");
}

TEST_F(DialectsTest, links_in_any_spelling_are_stored_as_in_the_plain_spelling)
{
    // The plain spelling is read in place; the others number by number. Text after the pairs is
    // ignored.
    const char* const tails[] = {
        " 3 1 0.5 2 0.25 3 0.25",          " 3 1 0.500000 2 0.250000 3 0.250000",
        "\t3\t1\t0.5  2 0.25 3 0.25   \r", " +3 1 5e-1 2 .25 3 +0.25",
        " 3 1 0.5 2 0.25 3 0.25 extra",    " 3 1 0.50000000001 2 0.2500000000 3 0.25",
        " 3 1 0.5 2 0.25 3 0.25 4 0.9",    " 3 01 0.5 0002 00.25 3 0.25",
    };
    SmdVertexLinks expected = {};
    for (const char* tail : tails) {
        const std::string reference = RootsAtOrigin({"a", "b", "c", "d"}) +
                                      "A\n0 0.000000 0.000000 0.000000 0.000000 0.000000 1.000000 0.000000 0.000000" +
                                      tail + "\n0 1 0 0 0 0 1 0 0\n0 0 1 0 0 0 1 0 0\nend\n";
        SmdModel loaded;
        SmdLoadReport spelledReport;
        ASSERT_TRUE(
            loaded.LoadReference(&device, WriteScratchFile("spelled.smd", reference).c_str(), {}, &spelledReport))
            << tail << ": " << spelledReport.reason;
        ASSERT_FALSE(loaded.meshes[0].links.empty()) << tail;
        const SmdVertexLinks& links = loaded.meshes[0].links[0];
        if (tail == tails[0]) {
            expected = links;
            EXPECT_EQ(3, links.count);
        }
        EXPECT_EQ(0, std::memcmp(&expected, &links, sizeof links)) << tail;
    }
}

TEST_F(DialectsTest, links_keep_the_four_largest_weights_renormalised)
{
    const std::string reference = R"(version 1
nodes
0 "a" -1
1 "b" -1
2 "c" -1
3 "d" -1
4 "e" -1
end
skeleton
time 0
0 0 0 0 0 0 0
1 0 0 0 0 0 0
2 0 0 0 0 0 0
3 0 0 0 0 0 0
4 0 0 0 0 0 0
end
triangles
A
0 0 0 0 0 0 1 0 0 5 0 0.05 1 0.3 2 0.25 3 0.1 4 0.2
0 1 0 0 0 0 1 0 0 3 2 0.5 2 0.25 0 0
0 0 1 0 0 0 1 0 0
end
)";
    ASSERT_TRUE(model.LoadReference(&device, WriteScratchFile("links.smd", reference).c_str(), {}, &report))
        << report.reason;
    const SmdMesh& mesh = model.meshes[0];
    ASSERT_FALSE(mesh.links.empty());
    const SmdVertexLinks& five = mesh.links[0];
    ASSERT_EQ(4, five.count);
    const int bones[] = {1, 2, 4, 3};
    const float weights[] = {0.3f, 0.25f, 0.2f, 0.1f};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(bones[i], five.bones[i]) << i;
        EXPECT_NEAR(weights[i] / 0.85f, five.weights[i], 1e-6f) << i;
    }
    // Links to one bone add up and a weight of 0 is dropped: one bone with weight 1, no links.
    EXPECT_EQ(0, mesh.links[2].count);
    EXPECT_EQ(2, mesh.triangles[0].bones[2]);
    EXPECT_EQ(0, mesh.links[1].count);
    EXPECT_EQ(0, mesh.triangles[0].bones[1]);
    EXPECT_EQ(5, report.dialect.largestLinkCount);
}
