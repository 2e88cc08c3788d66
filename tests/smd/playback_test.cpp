// Playback and skinning: the advance rule, the element-wise blend, the skinned vertex buffer
// and the calls that draw it.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "smd/smd_model.h"
#include "smd/smd_motion.h"
#include "smd_test_support.h"
#include "tests/support/recording_device.h"

namespace {

// One node; one triangle with material A whose first stored vertex is at the origin, and a
// second triangle with material B.
const std::string kReference = R"(version 1
nodes
0 "root" -1
end
skeleton
time 0
0 0 0 0 0 0 0
end
triangles
A
0 0 0 0 0 1 0 0.25 0.5
0 1 0 0 0 1 0 0 0
0 0 1 0 0 1 0 0 0
B
0 0 0 1 0 1 0 0 0
0 1 0 1 0 1 0 0 0
0 0 1 1 0 1 0 0 0
end
)";

// Key frame f moves the root by (10 f, 0, 0).
std::string Animation(int frames)
{
    std::string text = "version 1\nnodes\n0 \"root\" -1\nend\nskeleton\n";
    for (int f = 0; f < frames; ++f) {
        text += "time " + std::to_string(f) + "\n0 " + std::to_string(10 * f) + " 0 0 0 0 0\n";
    }
    return text + "end\n";
}

class PlaybackTest : public ::testing::Test {
protected:
    void Load(int frames)
    {
        ASSERT_TRUE(model.LoadReference(&device, WriteScratchFile("playback_ref.smd", kReference).c_str()));
        buffer = device.lastBuffer;
        if (frames > 0) {
            ASSERT_TRUE(model.LoadAnimation(WriteScratchFile("playback_ani.smd", Animation(frames)).c_str()));
        }
        log.calls.clear();
    }
    bool Step(int startFrame, int endFrame, int animationIndex = 0)
    {
        return model.AnimateAndDraw(&device, D3DFILL_SOLID, startFrame, endFrame, 0.01f, animationIndex, 1, &effect);
    }
    // The first vertex of the buffer: the origin moved by the drawn pose.
    D3DXVECTOR3 DrawnOrigin() const
    {
        SmdVertex vertex;
        std::memcpy(&vertex, buffer->bytes.data(), sizeof vertex);
        return vertex.position;
    }

    MessageBoxRecorder boxes;
    CallLog log;
    RecordingDevice device{&log};
    CallLog effectLog;
    RecordingEffect effect{&effectLog};
    SmdModel model;
    RecordingVertexBuffer* buffer = nullptr;
};

}  // namespace

TEST_F(PlaybackTest, key_frames_advance_every_101_calls_and_loop)
{
    Load(4);
    const SmdAnimation& animation = model.animations[0];
    ASSERT_TRUE(Step(0, 4));
    EXPECT_EQ(0.0f, DrawnOrigin().x);
    EXPECT_FLOAT_EQ(0.01f, animation.blend);
    for (int call = 2; call <= 101; ++call) {
        ASSERT_TRUE(Step(0, 4));
        ASSERT_EQ(0, animation.currentFrame) << call;
        ASSERT_EQ(0, animation.nextFrame) << call;
        ASSERT_EQ(0.0f, DrawnOrigin().x) << call;
        if (call == 100) {
            EXPECT_LT(animation.blend, 1.0f);  // a hundred steps of 0.01 stay just below 1 in single precision
        }
    }
    ASSERT_TRUE(Step(0, 4));  // call 102
    EXPECT_EQ(1, animation.currentFrame);
    EXPECT_EQ(2, animation.nextFrame);
    EXPECT_EQ(10.0f, DrawnOrigin().x);  // key frame 1 exactly
    struct Pair {
        int current;
        int next;
    };
    const Pair following[] = {{2, 3}, {3, 0}, {0, 1}, {1, 2}};
    for (const Pair& pair : following) {
        for (int call = 0; call < 101; ++call) {
            ASSERT_TRUE(Step(0, 4));
        }
        EXPECT_EQ(pair.current, animation.currentFrame);
        EXPECT_EQ(pair.next, animation.nextFrame);
        EXPECT_EQ(10.0f * pair.current, DrawnOrigin().x);
    }
    EXPECT_EQ(0, model.currentAnimation);
}

TEST_F(PlaybackTest, end_frame_two_advances_to_one_then_back_to_zero)
{
    Load(4);
    for (int call = 0; call < 102; ++call) {
        ASSERT_TRUE(Step(0, 2));
    }
    EXPECT_EQ(1, model.animations[0].currentFrame);
    EXPECT_EQ(0, model.animations[0].nextFrame);
}

TEST_F(PlaybackTest, blend_is_element_wise_between_the_two_frames)
{
    Load(2);
    SmdAnimation& animation = model.animations[0];
    D3DXMatrixTranslation(&animation.frames[1][0].world, 4, 0, 0);
    animation.currentFrame = 0;
    animation.nextFrame = 1;
    animation.blend = 0.25f;
    ASSERT_TRUE(model.AnimateAndDraw(&device, D3DFILL_SOLID, 0, 2, 0.0f, 0, 1, &effect));
    const D3DXVECTOR3 origin = DrawnOrigin();
    EXPECT_FLOAT_EQ(1.0f, origin.x);
    EXPECT_EQ(0.0f, origin.y);
    EXPECT_FLOAT_EQ(1.0f, model.meshes[0].nodes[0].world._41);
    EXPECT_FLOAT_EQ(1.0f, model.meshes[0].nodes[0].world._11);
    // Playback writes only the buffer: the stored bone-space vertex is still the origin.
    EXPECT_EQ(0.0f, model.meshes[0].triangles[0].vertices[0].position.x);
}

TEST_F(PlaybackTest, refused_frame_ranges_change_only_the_current_animation)
{
    Load(3);
    ASSERT_TRUE(Step(0, 3));
    struct Case {
        int start;
        int end;
        int currentFrame;  // afterwards: raised to a larger start frame
    };
    const Case cases[] = {{3, 3, 3}, {0, 4, 0}, {-1, 3, 0}, {0, -1, 0}, {7, 2, 7}};
    for (const Case& test : cases) {
        SmdAnimation& animation = model.animations[0];
        animation.currentFrame = 0;
        model.currentAnimation = 5;
        log.calls.clear();
        effectLog.calls.clear();
        EXPECT_FALSE(Step(test.start, test.end)) << test.start << " " << test.end;
        EXPECT_EQ(0, model.currentAnimation);
        EXPECT_EQ(test.currentFrame, animation.currentFrame);
        EXPECT_FLOAT_EQ(0.01f, animation.blend);
        EXPECT_TRUE(log.calls.empty());
        EXPECT_TRUE(effectLog.calls.empty());
    }
    // A frame left beyond the key frames by a refused call is never read: the loop restarts.
    model.animations[0].blend = 0.5f;
    ASSERT_TRUE(Step(0, 3));
    EXPECT_EQ(0, model.animations[0].currentFrame);
}

TEST_F(PlaybackTest, unloaded_or_out_of_range_animations_draw_nothing)
{
    Load(2);
    EXPECT_FALSE(Step(0, 0, 5));  // never loaded: no key frames
    EXPECT_EQ(5, model.currentAnimation);
    EXPECT_FALSE(Step(0, 2, SMD_MAX_ANIMATIONS));
    EXPECT_FALSE(Step(0, 2, 1000));
    EXPECT_EQ(5, model.currentAnimation);
    EXPECT_TRUE(log.calls.empty());
}

TEST_F(PlaybackTest, one_key_frame_never_moves)
{
    Load(1);
    for (int call = 0; call < 250; ++call) {
        ASSERT_TRUE(Step(0, 1));
        ASSERT_EQ(0, model.animations[0].currentFrame);
        ASSERT_EQ(0, model.animations[0].nextFrame);
        ASSERT_EQ(0.0f, DrawnOrigin().x);
    }
}

TEST_F(PlaybackTest, no_animation_step_draws_the_bind_pose)
{
    const std::string moved = R"(version 1
nodes
0 "root" -1
end
skeleton
time 0
0 5 0 0 0 0 1.5707963
end
triangles
A
0 1 2 3 0 0 1 0.25 0.5
0 4 5 6 1 0 0 0 0
0 7 8 9 0 1 0 0 0
end
)";
    ASSERT_TRUE(model.LoadReference(&device, WriteScratchFile("bind.smd", moved).c_str()));
    buffer = device.lastBuffer;
    ASSERT_TRUE(model.AnimateAndDraw(&device, D3DFILL_WIREFRAME, 0, 0, 0.01f, -1, 1, &effect));
    SmdVertex vertices[3];
    std::memcpy(vertices, buffer->bytes.data(), sizeof vertices);
    const float expected[3][6] = {{1, 2, 3, 0, 0, 1}, {7, 8, 9, 0, 1, 0}, {4, 5, 6, 1, 0, 0}};
    for (int k = 0; k < 3; ++k) {
        EXPECT_NEAR(expected[k][0], vertices[k].position.x, 1e-5f) << k;
        EXPECT_NEAR(expected[k][1], vertices[k].position.y, 1e-5f) << k;
        EXPECT_NEAR(expected[k][2], vertices[k].position.z, 1e-5f) << k;
        EXPECT_NEAR(expected[k][3], vertices[k].normal.x, 1e-5f) << k;
        EXPECT_NEAR(expected[k][4], vertices[k].normal.y, 1e-5f) << k;
        EXPECT_NEAR(expected[k][5], vertices[k].normal.z, 1e-5f) << k;
    }
    EXPECT_FLOAT_EQ(0.25f, vertices[0].u);
    EXPECT_FLOAT_EQ(0.5f, vertices[0].v);
    EXPECT_EQ(0, model.currentAnimation);
}

TEST_F(PlaybackTest, each_triangle_is_drawn_after_its_texture_is_committed)
{
    Load(2);
    ASSERT_TRUE(model.AnimateAndDraw(&device, D3DFILL_WIREFRAME, 0, 2, 0.01f, 0, 1, &effect));
    const std::vector<std::string> expectedDevice = {
        "SetStreamSource(0,buffer,0,32)",
        "SetRenderState(D3DRS_FILLMODE,D3DFILL_WIREFRAME)",
        "DrawPrimitive(D3DPT_TRIANGLELIST,0,1)",
        "DrawPrimitive(D3DPT_TRIANGLELIST,3,1)",
    };
    EXPECT_EQ(expectedDevice, log.calls);
    // No texture loaded: each triangle unbinds "DiffuseMap" and commits before its draw.
    const std::vector<std::string> expectedEffect = {
        "effect.SetTexture(DiffuseMap,null)",
        "effect.CommitChanges()",
        "effect.SetTexture(DiffuseMap,null)",
        "effect.CommitChanges()",
    };
    EXPECT_EQ(expectedEffect, effectLog.calls);

    log.calls.clear();
    effectLog.calls.clear();
    ASSERT_TRUE(model.AnimateAndDraw(&device, D3DFILL_SOLID, 0, 2, 0.01f, 0, 0, &effect));
    const std::vector<std::string> withoutEffect = {
        "SetStreamSource(0,buffer,0,32)",
        "SetRenderState(D3DRS_FILLMODE,D3DFILL_SOLID)",
        "SetTexture(0,null)",
        "DrawPrimitive(D3DPT_TRIANGLELIST,0,1)",
        "SetTexture(0,null)",
        "DrawPrimitive(D3DPT_TRIANGLELIST,3,1)",
    };
    EXPECT_EQ(withoutEffect, log.calls);
    EXPECT_TRUE(effectLog.calls.empty());
}

TEST_F(PlaybackTest, meshes_that_cannot_be_posed_or_drawn_are_skipped)
{
    // A mesh without a vertex buffer is neither skinned nor drawn.
    device.failVertexBuffers = true;
    ASSERT_TRUE(model.LoadReference(&device, WriteScratchFile("nobuffer.smd", kReference).c_str()));
    EXPECT_EQ(nullptr, model.meshes[0].vertexBuffer);
    device.failVertexBuffers = false;

    // A mesh node that the animation lacks keeps its bind-pose local: "root" follows key frame 0
    // (at the origin), "other" stays where the reference puts it.
    const std::string twoNodes = R"(version 1
nodes
0 "root" -1
1 "other" -1
end
skeleton
time 0
0 0 3 0 0 0 0
1 0 7 0 0 0 0
end
triangles
A
0 0 3 0 0 1 0 0 0
1 1 0 0 0 1 0 0 0
1 0 1 0 0 1 0 0 0
end
)";
    ASSERT_TRUE(model.LoadReference(&device, WriteScratchFile("twonodes.smd", twoNodes).c_str()));
    buffer = device.lastBuffer;
    ASSERT_TRUE(model.LoadAnimation(WriteScratchFile("onenode.smd", Animation(2)).c_str()));
    log.calls.clear();
    ASSERT_TRUE(Step(0, 2));
    ExpectVector(0, 0, 0, DrawnOrigin(), "vertex on root");
    SmdVertex onOther;
    std::memcpy(&onOther, buffer->bytes.data() + sizeof onOther, sizeof onOther);
    ExpectVector(0, 1, 0, onOther.position, "vertex on other");
    EXPECT_EQ(3, static_cast<int>(log.calls.size()));  // only the second mesh: stream, fill, one draw

    // A buffer that cannot be locked is drawn with what it held.
    buffer->failLocks = true;
    EXPECT_FALSE(model.meshes[1].Skin());
    log.calls.clear();
    EXPECT_TRUE(Step(0, 2));
    EXPECT_EQ(3, static_cast<int>(log.calls.size()));
}

// Node names longer than the 79 characters a node stores: two names alike up to there and
// different after it stay two nodes, so each mesh node is posed by its own animation node, as
// also when the animation lists them in another order. The stored names stay cut.
TEST_F(PlaybackTest, nodes_whose_names_differ_after_79_characters_pose_their_own_nodes)
{
    const std::string prefix(79, 'n');
    const std::string reference = "version 1\nnodes\n0 \"root\" -1\n1 \"" + prefix + "_left\" 0\n2 \"" + prefix +
                                  "_right\" 0\nend\nskeleton\ntime 0\n0 0 0 0 0 0 0\n1 0 0 0 0 0 0\n2 0 0 0 0 0 0\n"
                                  "end\ntriangles\nA\n1 0 0 0 0 0 1 0 0\n1 1 0 0 0 0 1 0 0\n2 0 1 0 0 0 1 0 0\nend\n";
    // The animation lists the right node first, and in capitals: names match ignoring case.
    const std::string animation = "version 1\nnodes\n0 \"root\" -1\n1 \"" + prefix + "_RIGHT\" 0\n2 \"" + prefix +
                                  "_left\" 0\nend\nskeleton\ntime 0\n0 0 0 0 0 0 0\n1 0 20 0 0 0 0\n"
                                  "2 10 0 0 0 0 0\nend\n";
    ASSERT_TRUE(model.LoadReference(&device, WriteScratchFile("long_names_ref.smd", reference).c_str()));
    ASSERT_TRUE(model.LoadAnimation(WriteScratchFile("long_names_ani.smd", animation).c_str()));
    const SmdMesh& mesh = model.meshes[0];
    EXPECT_EQ(prefix, mesh.nodes[1].name);
    EXPECT_EQ(prefix, mesh.nodes[2].name);
    EXPECT_EQ(prefix + "_left", SmdWholeName(mesh.nodes, mesh.longNames, 1));
    EXPECT_STREQ("root", SmdWholeName(mesh.nodes, mesh.longNames, 0));

    model.PoseAnimation(0);
    EXPECT_FLOAT_EQ(10.0f, mesh.nodes[1].world._41);
    EXPECT_FLOAT_EQ(0.0f, mesh.nodes[1].world._42);
    EXPECT_FLOAT_EQ(0.0f, mesh.nodes[2].world._41);
    EXPECT_FLOAT_EQ(20.0f, mesh.nodes[2].world._42);
    EXPECT_EQ(3, SmdMatchedNodes(mesh, model.animations[0]));

    // An animation whose long name matches neither whole name matches the root alone.
    const std::string other = "version 1\nnodes\n0 \"root\" -1\n1 \"" + prefix +
                              "_up\" 0\nend\nskeleton\ntime 0\n0 0 0 0 0 0 0\n1 0 0 5 0 0 0\nend\n";
    ASSERT_TRUE(model.LoadAnimation(WriteScratchFile("long_names_other.smd", other).c_str()));
    EXPECT_EQ(1, SmdMatchedNodes(mesh, model.animations[1]));
}
