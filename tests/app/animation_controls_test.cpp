// The animation controls through the window procedure: Tab, Shift+Tab and the page keys
// choose among the loaded animations, P holds the pose, comma and period step key frames,
// plus and minus change the speed, and the eighth text line says what plays.
#include <cstring>
#include <string>

#include <gtest/gtest.h>

#include "app/app.h"
#include "smd/smd_model.h"
#include "tests/smd/smd_test_support.h"
#include "tests/support/recording_font.h"

namespace {

// One node and one triangle bound to it.
const char kReference[] = R"(version 1
nodes
0 "root" -1
end
skeleton
time 0
0 0 0 0 0 0 0
end
triangles
skin
0 0 0 0 0 0 -1 0 0
0 1 0 0 0 0 -1 1 0
0 0 1 0 0 0 -1 0 1
end
)";

// Key frame f moves the root by f times (x, y, z).
std::string Animation(int frames, int x, int y, int z)
{
    std::string text = "version 1\nnodes\n0 \"root\" -1\nend\nskeleton\n";
    for (int f = 0; f < frames; ++f) {
        text += "time " + std::to_string(f) + "\n0 " + std::to_string(f * x) + " " + std::to_string(f * y) + " " +
                std::to_string(f * z) + " 0 0 0\n";
    }
    return text + "end\n";
}

struct AnimationControlsTest : ::testing::Test {
    NullDevice null;
    App app;

    void SetUp() override
    {
        ASSERT_NE(null.device, nullptr);
        app.graphics.device = null.device;
        app.model = new SmdModel;
        ASSERT_TRUE(app.model->LoadReference(null.device, WriteScratchFile("controls_ref.smd", kReference).c_str(),
                                             {.loadTextures = false}));
        // Three animations: 4 key frames along x, 3 along y, 5 along z.
        ASSERT_TRUE(app.model->LoadAnimation(WriteScratchFile("walk.smd", Animation(4, 10, 0, 0)).c_str()));
        ASSERT_TRUE(app.model->LoadAnimation(WriteScratchFile("JUMP.SMD", Animation(3, 0, 10, 0)).c_str()));
        ASSERT_TRUE(app.model->LoadAnimation(WriteScratchFile("idle.anim", Animation(5, 0, 0, 10)).c_str()));
        TakeMessages();
    }
    void TearDown() override
    {
        app.graphics.device = nullptr;
        TakeMessages();
    }

    void Key(WPARAM virtualKey, LPARAM lParam = 1) { app.HandleMessage(nullptr, WM_KEYDOWN, virtualKey, lParam); }
    // Key state changes count once their message is taken from the queue.
    static void TakeMessages()
    {
        MSG message{};
        while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) {
        }
    }
    void Shift(bool down)
    {
        PostMessageA(nullptr, down ? WM_KEYDOWN : WM_KEYUP, VK_SHIFT, down ? 1 : static_cast<LPARAM>(0xC0000001u));
        TakeMessages();
    }
    // One frame's three model draws.
    void DrawFrames(int frames)
    {
        for (int i = 0; i < 3 * frames; ++i) {
            app.DrawModel();
        }
    }
    const D3DXMATRIX& Pose() const { return app.model->meshes[0].nodes[0].world; }
    const SmdAnimation& Played() const { return app.model->animations[app.animationControls.animationIndex]; }
};

TEST_F(AnimationControlsTest, tab_cycles_and_wraps_shift_tab_and_the_page_keys_go_both_ways)
{
    const struct {
        WPARAM key;
        bool shift;
        int expected;
    } presses[] = {
        {VK_TAB, false, 1}, {VK_TAB, false, 2},   {VK_TAB, false, 0},   {VK_TAB, true, 2},
        {VK_TAB, true, 1},  {VK_PRIOR, false, 0}, {VK_PRIOR, false, 2}, {VK_NEXT, false, 0},
    };
    for (const auto& press : presses) {
        Shift(press.shift);
        Key(press.key);
        Shift(false);
        EXPECT_EQ(app.animationControls.animationIndex, press.expected)
            << "key " << press.key << (press.shift ? " with Shift" : "");
    }

    // The next draws play the chosen animation: JUMP moves the root along y.
    Key(VK_TAB);
    DrawFrames(40);
    EXPECT_EQ(app.model->currentAnimation, 1);
    EXPECT_EQ(Played().currentFrame, 1);
    EXPECT_FLOAT_EQ(Pose()._41, 0.0f);
    EXPECT_GT(Pose()._42, 10.0f);
}

TEST_F(AnimationControlsTest, pause_freezes_the_pose_and_a_step_moves_one_key_frame)
{
    DrawFrames(40);  // 120 calls: between key frames 1 and 2 of walk
    const D3DXMATRIX playing = Pose();
    ASSERT_GT(playing._41, 10.0f);
    ASSERT_LT(playing._41, 20.0f);

    Key('P');
    DrawFrames(200);
    EXPECT_EQ(std::memcmp(&playing, &Pose(), sizeof playing), 0) << "the pose moved while paused";

    // Period and comma move the held pose by whole key frames, wrapping at both ends.
    const struct {
        WPARAM key;
        int frame;
    } steps[] = {{VK_OEM_PERIOD, 2}, {VK_OEM_PERIOD, 3}, {VK_OEM_PERIOD, 0}, {VK_OEM_COMMA, 3}, {VK_OEM_COMMA, 2}};
    for (const auto& step : steps) {
        Key(step.key);
        DrawFrames(1);
        EXPECT_EQ(Played().currentFrame, step.frame);
        EXPECT_FLOAT_EQ(Pose()._41, 10.0f * static_cast<float>(step.frame)) << "after key " << step.key;
    }

    // P again plays on from the held key frame: still there for a while, then towards the next.
    Key('P');
    DrawFrames(20);
    EXPECT_GT(Pose()._41, 20.0f);
    EXPECT_LT(Pose()._41, 30.0f);

    // While playing, comma and period do nothing; P held down (auto-repeat) toggles once.
    const int frame = Played().currentFrame;
    const float blend = Played().blend;
    Key(VK_OEM_PERIOD);
    Key(VK_OEM_COMMA);
    EXPECT_EQ(Played().currentFrame, frame);
    EXPECT_EQ(Played().blend, blend);
    Key('P');
    Key('P', 1 | (1 << 30));
    EXPECT_TRUE(app.animationControls.paused);
}

TEST_F(AnimationControlsTest, plus_and_minus_double_and_halve_the_speed_within_bounds)
{
    const struct {
        WPARAM key;
        float speed;
    } presses[] = {
        {VK_OEM_PLUS, 0.02f}, {VK_ADD, 0.04f}, {VK_OEM_MINUS, 0.02f}, {VK_SUBTRACT, 0.01f}, {VK_SUBTRACT, 0.005f},
    };
    for (const auto& press : presses) {
        Key(press.key);
        const float blend = Played().blend;
        app.DrawModel();
        EXPECT_NEAR(Played().blend - blend, press.speed, 1e-6f) << "after key " << press.key;
        EXPECT_EQ(app.animationControls.NextStep(app.model, 0.01f).speed, press.speed) << "after key " << press.key;
    }
    for (int i = 0; i < 20; ++i) {
        Key(VK_ADD);
    }
    EXPECT_EQ(app.animationControls.NextStep(app.model, 0.01f).speed, 0.64f);
    for (int i = 0; i < 20; ++i) {
        Key(VK_SUBTRACT);
    }
    EXPECT_EQ(app.animationControls.NextStep(app.model, 0.01f).speed, 0.01f / 64.0f);
}

TEST_F(AnimationControlsTest, the_eighth_line_names_the_animation_its_frame_speed_and_pause)
{
    RecordingFont font;
    app.graphics.font = &font;
    app.graphics.textStyle.fontHeight = 20;

    app.DrawHud();
    Key(VK_TAB);
    Key(VK_OEM_PLUS);
    Key('P');
    Key(VK_OEM_PERIOD);
    app.DrawHud();
    Key(VK_TAB);
    Key(VK_SUBTRACT);
    Key(VK_SUBTRACT);
    app.DrawHud();
    app.graphics.font = nullptr;

    ASSERT_EQ(font.lines.size(), 24u);
    EXPECT_EQ(font.lines[7].text, "[ANIMATION] walk 1/3 [FRAME] 1/4 [SPEED] x1");
    EXPECT_EQ(font.lines[7].rect.top, 150);
    EXPECT_EQ(font.lines[15].text, "[ANIMATION] JUMP 2/3 [FRAME] 2/3 [SPEED] x2 PAUSED");
    EXPECT_EQ(font.lines[23].text, "[ANIMATION] idle.anim 3/3 [FRAME] 1/5 [SPEED] x0.5 PAUSED");
}

}  // namespace
