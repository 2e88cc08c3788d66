// The window procedure driven with synthetic messages: keys, drag, activation, size, quit.
#include <cmath>
#include <cstring>

#include <gtest/gtest.h>

#include "app/app.h"
#include "tests/support/recording_device.h"

namespace {

const float kTolerance = 1e-4f;
const LPARAM kRepeatBit = 1 << 30;

struct WindowProcFixture : ::testing::Test {
    CallLog log;
    RecordingDevice device{&log};
    App app;

    void SetUp() override
    {
        app.graphics.device = &device;
        app.graphics.width = 800;
        app.graphics.height = 600;
        app.graphics.SetUpScene();
        log.calls.clear();
        DrainQueue();
    }
    void TearDown() override
    {
        app.graphics.device = nullptr;
        DrainQueue();
    }

    LRESULT Send(UINT message, WPARAM wParam = 0, LPARAM lParam = 0)
    {
        return app.HandleMessage(nullptr, message, wParam, lParam);
    }
    void Key(WPARAM virtualKey, LPARAM lParam = 1) { EXPECT_EQ(Send(WM_KEYDOWN, virtualKey, lParam), 0); }

    // Takes every posted message; returns the WM_QUIT code, or -1 when none was posted.
    static int DrainQueue()
    {
        int quitCode = -1;
        MSG message{};
        while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) {
            if (message.message == WM_QUIT) {
                quitCode = static_cast<int>(message.wParam);
            }
        }
        return quitCode;
    }
};

TEST_F(WindowProcFixture, space_toggles_wireframe_and_sets_the_fill_mode_at_once)
{
    Key(VK_SPACE);
    EXPECT_EQ(app.fillMode, D3DFILL_WIREFRAME);
    Key(VK_SPACE);
    EXPECT_EQ(app.fillMode, D3DFILL_SOLID);
    const std::vector<std::string> expected = {"SetRenderState(D3DRS_FILLMODE,D3DFILL_WIREFRAME)",
                                               "SetRenderState(D3DRS_FILLMODE,D3DFILL_SOLID)"};
    EXPECT_EQ(log.calls, expected);
}

TEST_F(WindowProcFixture, every_key_message_moves_the_camera_auto_repeat_included)
{
    Key('W');
    Key('W', 1 | kRepeatBit);
    Key('W', 1 | kRepeatBit);
    EXPECT_NEAR(app.graphics.camera.position.z, -170.0f, kTolerance);
    EXPECT_NEAR(app.graphics.viewMatrix._43, 170.0f, kTolerance);

    const struct {
        WPARAM key;
        float x, y, z;
    } moves[] = {
        {'S', 0, 100, -180}, {'A', -10, 100, -180}, {'D', 0, 100, -180}, {'R', 0, 110, -180}, {'F', 0, 100, -180}};
    for (const auto& move : moves) {
        Key(move.key);
        EXPECT_NEAR(app.graphics.camera.position.x, move.x, kTolerance) << static_cast<char>(move.key);
        EXPECT_NEAR(app.graphics.camera.position.y, move.y, kTolerance) << static_cast<char>(move.key);
        EXPECT_NEAR(app.graphics.camera.position.z, move.z, kTolerance) << static_cast<char>(move.key);
    }
}

TEST_F(WindowProcFixture, q_and_e_roll_by_one_degree)
{
    const float degree = 0.017453292f;
    Key('Q');
    EXPECT_NEAR(app.graphics.camera.right.x, std::cos(degree), 1e-6f);
    EXPECT_NEAR(app.graphics.camera.right.y, std::sin(degree), 1e-6f);
    Key('E');
    Key('E');
    EXPECT_NEAR(app.graphics.camera.right.y, -std::sin(degree), 1e-6f);
    EXPECT_NEAR(app.graphics.camera.up.x, std::sin(degree), 1e-6f);
}

TEST_F(WindowProcFixture, keypad_moves_only_the_light_position_whatever_the_help_line_says)
{
    const D3DVECTOR direction = app.graphics.light.Direction;
    Key(VK_NUMPAD8);
    Key(VK_NUMPAD6);
    EXPECT_FLOAT_EQ(app.graphics.light.Position.x, 600.0f);
    EXPECT_FLOAT_EQ(app.graphics.light.Position.y, 600.0f);
    Key(VK_NUMPAD4);
    Key(VK_NUMPAD5);
    Key(VK_NUMPAD7);
    EXPECT_FLOAT_EQ(app.graphics.light.Position.x, 500.0f);
    EXPECT_FLOAT_EQ(app.graphics.light.Position.y, 500.0f);
    EXPECT_FLOAT_EQ(app.graphics.light.Position.z, -600.0f);
    Key(VK_NUMPAD9);
    EXPECT_FLOAT_EQ(app.graphics.light.Position.z, -500.0f);
    EXPECT_EQ(std::memcmp(&direction, &app.graphics.light.Direction, sizeof(direction)), 0);
    EXPECT_TRUE(log.calls.empty());
}

TEST_F(WindowProcFixture, unlisted_keys_change_nothing)
{
    const D3DXVECTOR3 position = app.graphics.camera.position;
    const D3DVECTOR light = app.graphics.light.Position;
    for (WPARAM key : {WPARAM('2'), WPARAM('Z'), WPARAM(VK_LEFT), WPARAM(VK_UP), WPARAM(VK_NUMPAD1), WPARAM(VK_NUMPAD0),
                       WPARAM(VK_RETURN), WPARAM(VK_F1)}) {
        Key(key);
    }
    EXPECT_EQ(std::memcmp(&position, &app.graphics.camera.position, sizeof(position)), 0);
    EXPECT_EQ(std::memcmp(&light, &app.graphics.light.Position, sizeof(light)), 0);
    EXPECT_EQ(app.fillMode, D3DFILL_SOLID);
    EXPECT_TRUE(log.calls.empty());
    EXPECT_EQ(DrainQueue(), -1);
}

TEST_F(WindowProcFixture, steps_follow_the_framed_model_and_home_returns_to_the_start_view)
{
    // The default character: the start view of the scene set-up.
    Key('W');
    app.graphics.camera.Yaw(0.5f);
    Key(VK_HOME);
    EXPECT_NEAR(app.graphics.camera.position.y, 100.0f, kTolerance);
    EXPECT_NEAR(app.graphics.camera.position.z, -200.0f, kTolerance);
    EXPECT_NEAR(app.graphics.camera.look.z, 1.0f, kTolerance);

    // A framed user model: its own steps and start view.
    app.framing.cameraPosition = D3DXVECTOR3(5.0f, 1000.0f, -4000.0f);
    app.framing.cameraStep = 100.0f;
    app.framing.lightStep = 1000.0f;
    Key(VK_HOME);
    Key('R');
    EXPECT_NEAR(app.graphics.camera.position.y, 1100.0f, 1e-2f);
    const float lightX = app.graphics.light.Position.x;
    Key(VK_NUMPAD6);
    EXPECT_NEAR(app.graphics.light.Position.x, lightX + 1000.0f, 1e-2f);
    Key(VK_HOME);
    EXPECT_NEAR(app.graphics.camera.position.x, 5.0f, 1e-3f);
    EXPECT_NEAR(app.graphics.camera.position.y, 1000.0f, 1e-2f);
    EXPECT_NEAR(app.graphics.camera.position.z, -4000.0f, 1e-2f);
}

TEST_F(WindowProcFixture, right_drag_turns_by_the_movement_since_the_last_position)
{
    const D3DXVECTOR3 look = app.graphics.camera.look;
    // Press and release at the same point: no turn at all.
    Send(WM_RBUTTONDOWN, MK_RBUTTON, MAKELPARAM(100, 100));
    Send(WM_RBUTTONUP, 0, MAKELPARAM(100, 100));
    EXPECT_EQ(std::memcmp(&look, &app.graphics.camera.look, sizeof(look)), 0);
    EXPECT_FALSE(app.rightDragging);

    // Moving without the button only tracks the position.
    Send(WM_MOUSEMOVE, 0, MAKELPARAM(300, 300));
    EXPECT_EQ(app.dragLastX, 300);
    EXPECT_EQ(std::memcmp(&look, &app.graphics.camera.look, sizeof(look)), 0);

    // Press at (100, 100); a second press keeps the stored position; moving 20 px right yaws
    // by 0.1 rad toward +X.
    Send(WM_RBUTTONDOWN, MK_RBUTTON, MAKELPARAM(100, 100));
    Send(WM_RBUTTONDOWN, MK_RBUTTON, MAKELPARAM(150, 150));
    EXPECT_EQ(app.dragLastX, 100);
    Send(WM_MOUSEMOVE, MK_RBUTTON, MAKELPARAM(120, 100));
    EXPECT_NEAR(app.graphics.camera.look.x, std::sin(0.1f), kTolerance);
    EXPECT_NEAR(app.graphics.camera.look.y, 0.0f, kTolerance);

    // The release applies the movement since the last move: 20 px down pitches down by 0.1.
    Send(WM_RBUTTONUP, 0, MAKELPARAM(120, 120));
    EXPECT_FALSE(app.rightDragging);
    EXPECT_NEAR(app.graphics.camera.look.y, -std::sin(0.1f), kTolerance);
    EXPECT_EQ(app.dragLastY, 100);  // the release leaves the last position as it was

    // The window losing the focus ends the drag: moving over it afterwards turns nothing.
    Send(WM_RBUTTONDOWN, MK_RBUTTON, MAKELPARAM(10, 10));
    Send(WM_MOUSEMOVE, MK_RBUTTON, MAKELPARAM(10, 30));
    Send(WM_ACTIVATE, WA_INACTIVE);
    EXPECT_FALSE(app.rightDragging);
    const D3DXVECTOR3 lookAfterFocus = app.graphics.camera.look;
    Send(WM_MOUSEMOVE, 0, MAKELPARAM(10, 50));
    EXPECT_EQ(std::memcmp(&lookAfterFocus, &app.graphics.camera.look, sizeof(look)), 0);
}

// The model-viewer mouse from the default start view: the pivot is the framed centre, 316
// units ahead of the eye.
TEST_F(WindowProcFixture, left_drag_orbits_shift_or_middle_drag_pans_and_the_wheel_zooms)
{
    const Camera& camera = app.graphics.camera;
    const D3DXVECTOR3 centre = app.framing.centre;
    ASSERT_EQ(app.pivot.z, centre.z);

    // 314 pixels right: a quarter turn about the pivot, to the model's side. The release at
    // the same point adds nothing and lets the mouse go.
    Send(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(100, 100));
    EXPECT_TRUE(app.leftDragging);
    Send(WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(414, 100));
    Send(WM_LBUTTONUP, 0, MAKELPARAM(414, 100));
    EXPECT_FALSE(app.leftDragging);
    EXPECT_NEAR(camera.position.x, -316.0f, 0.5f);
    EXPECT_NEAR(camera.position.z, centre.z, 0.5f);
    EXPECT_NEAR(camera.look.x, 1.0f, 1e-3f);
    EXPECT_NEAR(app.graphics.viewMatrix._41, -(camera.right.x * camera.position.x + camera.right.z * camera.position.z),
                1e-2f);
    Send(WM_MOUSEMOVE, 0, MAKELPARAM(500, 100));
    EXPECT_NEAR(camera.look.x, 1.0f, 1e-3f) << "a move without the button turned the view";

    // Key 1: the front again. Shift+left and middle drags pan eye and pivot with the pointer:
    // one pixel is the picture's height at the pivot over 600.
    Key('1');
    EXPECT_NEAR(camera.position.z, -200.0f, 1e-3f);
    const float pixel = 2.0f * 316.0f * std::tan(D3DX_PI / 8) / 600.0f;
    Send(WM_LBUTTONDOWN, MK_LBUTTON | MK_SHIFT, MAKELPARAM(0, 0));
    Send(WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(10, 0));
    Send(WM_LBUTTONUP, 0, MAKELPARAM(10, 0));
    EXPECT_NEAR(camera.position.x, -10.0f * pixel, 1e-3f);
    EXPECT_NEAR(app.pivot.x, -10.0f * pixel, 1e-3f);
    Send(WM_MBUTTONDOWN, MK_MBUTTON, MAKELPARAM(0, 0));
    Send(WM_MOUSEMOVE, MK_MBUTTON, MAKELPARAM(0, 20));
    Send(WM_MBUTTONUP, 0, MAKELPARAM(0, 20));
    EXPECT_NEAR(camera.position.y, 100.0f + 20.0f * pixel, 1e-3f);
    EXPECT_NEAR(camera.look.z, 1.0f, 1e-6f);

    // The wheel: a notch forward is a tenth of the distance; half notches add up.
    Key('1');
    Send(WM_MOUSEWHEEL, MAKEWPARAM(0, WHEEL_DELTA), 0);
    EXPECT_NEAR(camera.position.z, centre.z - 316.0f * 0.9f, 1e-3f);
    Send(WM_MOUSEWHEEL, MAKEWPARAM(0, static_cast<WORD>(-WHEEL_DELTA / 2)), 0);
    EXPECT_NEAR(camera.position.z, centre.z - 316.0f * 0.9f, 1e-3f);
    Send(WM_MOUSEWHEEL, MAKEWPARAM(0, static_cast<WORD>(-WHEEL_DELTA / 2)), 0);
    EXPECT_NEAR(camera.position.z, -200.0f, 1e-3f);

    // Losing the focus ends the left drag as it ends the right one.
    Send(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(0, 0));
    Send(WM_ACTIVATE, WA_INACTIVE);
    EXPECT_FALSE(app.leftDragging);
    Send(WM_MOUSEMOVE, 0, MAKELPARAM(50, 0));
    EXPECT_NEAR(camera.look.z, 1.0f, 1e-6f);
    EXPECT_TRUE(log.calls.empty());
}

TEST_F(WindowProcFixture, keys_1_3_7_show_front_side_and_top_and_home_puts_the_light_back)
{
    const Camera& camera = app.graphics.camera;
    const struct {
        WPARAM key;
        D3DXVECTOR3 position, look;
    } views[] = {
        {'3', {316, 100, 116}, {-1, 0, 0}},
        {'7', {0, 416, 116}, {0, -1, 0}},
        {'1', {0, 100, -200}, {0, 0, 1}},
    };
    for (const auto& view : views) {
        Key('W');
        Key(view.key);
        EXPECT_NEAR(camera.position.x, view.position.x, 1e-3f) << char(view.key);
        EXPECT_NEAR(camera.position.y, view.position.y, 1e-3f) << char(view.key);
        EXPECT_NEAR(camera.position.z, view.position.z, 1e-3f) << char(view.key);
        EXPECT_NEAR(camera.look.x, view.look.x, 1e-6f) << char(view.key);
        EXPECT_NEAR(camera.look.y, view.look.y, 1e-6f) << char(view.key);
        EXPECT_NEAR(camera.look.z, view.look.z, 1e-6f) << char(view.key);
    }
    // The keypad's 7 stays with the light.
    Key(VK_NUMPAD7);
    Key(VK_NUMPAD8);
    EXPECT_EQ(app.graphics.light.Position.z, -600.0f);
    app.pivot.x = 40.0f;
    Key(VK_HOME);
    EXPECT_EQ(app.graphics.light.Position.x, 500.0f);
    EXPECT_EQ(app.graphics.light.Position.y, 500.0f);
    EXPECT_EQ(app.graphics.light.Position.z, -500.0f);
    EXPECT_EQ(app.pivot.x, 0.0f);
    EXPECT_NEAR(camera.position.z, -200.0f, 1e-6f);
}

TEST_F(WindowProcFixture, activation_size_and_quit)
{
    Send(WM_ACTIVATE, WA_INACTIVE);
    EXPECT_FALSE(app.active);
    Send(WM_ACTIVATE, WA_CLICKACTIVE);
    EXPECT_TRUE(app.active);
    Send(WM_ACTIVATE, WA_INACTIVE);
    Send(WM_ACTIVATE, MAKEWPARAM(WA_ACTIVE, 1));  // the minimised flag is not read
    EXPECT_TRUE(app.active);

    Send(WM_SIZE, SIZE_MINIMIZED, MAKELPARAM(0, 0));
    EXPECT_EQ(app.width, 0);
    EXPECT_EQ(app.height, 0);
    Send(WM_SIZE, SIZE_RESTORED, MAKELPARAM(1024, 768));
    EXPECT_EQ(app.width, 1024);
    EXPECT_EQ(app.height, 768);
    EXPECT_EQ(app.graphics.width, 800);  // the device keeps its start-up size

    for (UINT quiet :
         {UINT(WM_CREATE), UINT(WM_ACTIVATEAPP), UINT(WM_INITMENU), UINT(WM_MOUSEWHEEL), UINT(WM_COMMAND)}) {
        EXPECT_EQ(Send(quiet, 1, 1), 0);
    }
    EXPECT_EQ(DrainQueue(), -1);

    Key(VK_ESCAPE);
    EXPECT_EQ(DrainQueue(), 0);
    EXPECT_EQ(Send(WM_DESTROY), 0);
    EXPECT_EQ(DrainQueue(), 0);
}

}  // namespace
