// The graphics context: scene set-up arithmetic and calls, light defaults, text colour and
// text rectangle, release.
#include <cmath>
#include <cstring>
#include <string>

#include <gtest/gtest.h>

#include "graphics/graphics_context.h"
#include "tests/support/recording_device.h"
#include "tests/support/recording_font.h"

namespace {

// Shared tolerance for matrix and vector entries; the matrix maths is single-precision, so exact
// equality would fail.
const float kTolerance = 1e-4f;

struct SceneFixture : ::testing::Test {
    CallLog log;
    // Members are built in declaration order, so `log` already exists when the device takes its
    // address.
    RecordingDevice device{&log};
    GraphicsContext graphics;

    void SetUp() override
    {
        // Device and size must be set before `SetUpScene`, which reads both: the viewport call it
        // records carries 800 and 600.
        graphics.device = &device;
        graphics.width = 800;
        graphics.height = 600;
        graphics.SetUpScene();
    }
    // The pointer is cleared so the context no longer refers to the fixture's device once the test
    // ends.
    void TearDown() override { graphics.device = nullptr; }
};

TEST_F(SceneFixture, projection_has_the_rows_of_a_left_handed_perspective_for_800_by_600)
{
    // Field of view π/4 gives yScale = 1/tan(π/8) ≈ 2.414. The x scale divides that by the aspect
    // 800/600, giving ≈ 1.811. With near 1 and far 5000, q ≈ 1.0002 and the last row holds -near·q
    // = -q.
    const float yScale = 1.0f / std::tan(D3DX_PI / 8.0f);
    const float q = 5000.0f / (5000.0f - 1.0f);
    const float expected[4][4] = {{yScale * 600.0f / 800.0f, 0, 0, 0}, {0, yScale, 0, 0}, {0, 0, q, 1}, {0, 0, -q, 0}};
    for (int row = 0; row < 4; ++row) {
        for (int column = 0; column < 4; ++column) {
            EXPECT_NEAR(graphics.projectionMatrix.m[row][column], expected[row][column], kTolerance);
        }
    }
}

TEST_F(SceneFixture, view_starts_at_the_camera_start)
{
    // The eye at (0, 100, -200) with identity axes gives the translation row (0, -100, 200), the
    // negated position.
    const float expected[4][4] = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, -100, 200, 1}};
    for (int row = 0; row < 4; ++row) {
        for (int column = 0; column < 4; ++column) {
            EXPECT_NEAR(graphics.viewMatrix.m[row][column], expected[row][column], kTolerance);
        }
    }
}

TEST_F(SceneFixture, world_maps_model_point_to_minus_x_z_y_plus_100)
{
    // For example, (12.5, -7, 160) should land at (-12.5, 160, 93).
    const float points[][3] = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {12.5f, -7, 160}};
    for (const auto& p : points) {
        const D3DXVECTOR3 model(p[0], p[1], p[2]);
        D3DXVECTOR3 world;
        // Row vector times matrix, then divided by w.
        D3DXVec3TransformCoord(&world, &model, &graphics.worldMatrix);
        EXPECT_NEAR(world.x, -p[0], kTolerance);
        EXPECT_NEAR(world.y, p[2], kTolerance);
        EXPECT_NEAR(world.z, p[1] + 100.0f, kTolerance);
    }
}

TEST_F(SceneFixture, sets_viewport_states_and_samplers_in_order)
{
    // The whole log is compared, so an extra, missing or reordered call fails.
    const std::vector<std::string> expected = {
        "SetViewport(0,0,800,600,0,1)",
        "SetRenderState(D3DRS_SPECULARENABLE,TRUE)",
        "SetRenderState(D3DRS_CULLMODE,D3DCULL_NONE)",
        "SetRenderState(D3DRS_ZENABLE,D3DZB_TRUE)",
        "SetSamplerState(0,D3DSAMP_MAGFILTER,D3DTEXF_LINEAR)",
        "SetSamplerState(0,D3DSAMP_MINFILTER,D3DTEXF_LINEAR)",
        "SetSamplerState(1,D3DSAMP_MAGFILTER,D3DTEXF_LINEAR)",
        "SetSamplerState(1,D3DSAMP_MINFILTER,D3DTEXF_LINEAR)",
        "SetSamplerState(0,D3DSAMP_MIPFILTER,D3DTEXF_LINEAR)",
        "SetSamplerState(1,D3DSAMP_MIPFILTER,D3DTEXF_LINEAR)",
    };
    EXPECT_EQ(log.calls, expected);
}

TEST_F(SceneFixture, rebuild_view_follows_the_camera_and_keeps_the_projection)
{
    // Copied first, so the byte comparison below proves `RebuildView` leaves the projection
    // untouched, not merely close.
    const D3DXMATRIX projection = graphics.projectionMatrix;
    graphics.camera.Walk(10.0f);
    graphics.RebuildView();
    // The row moves from 200 to 190, so the walk carried the eye 10 units along +Z.
    EXPECT_NEAR(graphics.viewMatrix._43, 190.0f, kTolerance);
    EXPECT_EQ(std::memcmp(&projection, &graphics.projectionMatrix, sizeof(projection)), 0);
}

TEST(Light, is_a_point_light_pointing_at_the_origin_and_keys_move_only_its_position)
{
    Light light;
    EXPECT_EQ(light.Type, D3DLIGHT_POINT);
    EXPECT_FLOAT_EQ(light.Position.x, 500.0f);
    EXPECT_FLOAT_EQ(light.Position.y, 500.0f);
    EXPECT_FLOAT_EQ(light.Position.z, -500.0f);
    // (-1, -1, 1)/√3 is the unit vector from (500, 500, -500) towards the origin.
    const float third = 1.0f / std::sqrt(3.0f);
    EXPECT_NEAR(light.Direction.x, -third, 1e-6f);
    EXPECT_NEAR(light.Direction.y, -third, 1e-6f);
    EXPECT_NEAR(light.Direction.z, third, 1e-6f);
    EXPECT_FLOAT_EQ(light.Range, 50000.0f);
    EXPECT_FLOAT_EQ(light.Attenuation0, 1.0f);
    EXPECT_FLOAT_EQ(light.Diffuse.r, 1.0f);
    EXPECT_FLOAT_EQ(light.Specular.g, 0.5f);
    EXPECT_FLOAT_EQ(light.Ambient.b, 0.1f);

    // `Direction` is a stored field, not recomputed from `Position`, so it stays where it was.
    light.Position.y += 100.0f;
    EXPECT_NEAR(light.Direction.y, -third, 1e-6f);
}

TEST(TextColor, components_become_bytes_clamped_and_rounded)
{
    const struct {
        float component;
        BYTE byte;
    } cases[] = {{1.0f, 255}, {1.5f, 255}, {0.5f, 128}, {0.0f, 0}, {-0.25f, 0}, {0.2f, 51}};
    for (const auto& c : cases) {
        EXPECT_EQ(ColorComponentToByte(c.component), c.byte) << c.component;
    }
}

TEST(TextLine, rectangle_comes_from_the_byte_count_and_the_colour_is_packed_argb)
{
    RecordingFont font;
    GraphicsContext graphics;
    graphics.font = &font;
    graphics.textStyle.fontHeight = 20;
    EXPECT_FLOAT_EQ(graphics.textStyle.textColor[0], 1.0f);  // yellow until the App sets its own
    // Arguments are red, green, blue, alpha: (0, 1, 1, 1) packs to 0xFF00FFFF.
    graphics.SetTextColor(0.0f, 1.0f, 1.0f, 1.0f);

    // "[광원]X" in code page 949: 7 bytes, of which the two syllables take two each.
    graphics.DrawTextLine("[\xB1\xA4\xBF\xF8]X", 1, 50);
    ASSERT_EQ(font.lines.size(), 1u);
    const RECT& rect = font.lines[0].rect;
    EXPECT_EQ(rect.left, 1);
    EXPECT_EQ(rect.top, 50);
    // Width is bytes times font height: 7 · 20 = 140. The bottom is top plus height: 50 + 20 = 70.
    EXPECT_EQ(rect.right, 7 * 20);
    EXPECT_EQ(rect.bottom, 70);
    // -1 lets the font find the end of the null-terminated string itself.
    EXPECT_EQ(font.lastCount, -1);
    EXPECT_EQ(font.lastFormat, static_cast<DWORD>(DT_TOP | DT_LEFT));
    EXPECT_EQ(font.lines[0].color, 0xFF00FFFFu);

    const RECT before = graphics.textStyle.textRect;
    // Null text draws nothing and leaves the stored rectangle as it was.
    graphics.DrawTextLine(nullptr, 5, 5);
    EXPECT_EQ(font.lines.size(), 1u);
    EXPECT_EQ(std::memcmp(&before, &graphics.textStyle.textRect, sizeof(RECT)), 0);

    graphics.ReleaseAll();
    // The first call nulls `font`, so the second has nothing left to release.
    graphics.ReleaseAll();
    EXPECT_EQ(font.releases, 1);
    EXPECT_EQ(graphics.font, nullptr);
}

}  // namespace
