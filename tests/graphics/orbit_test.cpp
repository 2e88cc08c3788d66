// Orbit, zoom, pan and preset views about a pivot: a table of drags and of wheel notches from
// the default start view (eye at (0, 100, -200), pivot at the framed centre (0, 100, 100)).
#include <cmath>

#include <gtest/gtest.h>

#include "graphics/orbit.h"

namespace {

const float kTolerance = 1e-3f;
const D3DXVECTOR3 kPivot(0.0f, 100.0f, 100.0f);

Camera StartCamera()
{
    Camera camera;
    const D3DXVECTOR3 start(0.0f, 100.0f, -200.0f);
    camera.SetPosition(&start);
    return camera;
}

void ExpectVector(const D3DXVECTOR3& actual, const D3DXVECTOR3& expected)
{
    EXPECT_NEAR(actual.x, expected.x, kTolerance);
    EXPECT_NEAR(actual.y, expected.y, kTolerance);
    EXPECT_NEAR(actual.z, expected.z, kTolerance);
}

float Distance(const D3DXVECTOR3& a, const D3DXVECTOR3& b)
{
    const D3DXVECTOR3 d(a.x - b.x, a.y - b.y, a.z - b.z);
    return D3DXVec3Length(&d);
}

// The pivot stays in the middle of the picture: it lies on the eye's look axis.
void ExpectPivotAhead(const Camera& camera, const D3DXVECTOR3& pivot)
{
    const float distance = Distance(camera.position, pivot);
    const D3DXVECTOR3 ahead(camera.position.x + camera.look.x * distance, camera.position.y + camera.look.y * distance,
                            camera.position.z + camera.look.z * distance);
    ExpectVector(ahead, pivot);
}

TEST(Orbit, drags_turn_the_eye_about_the_pivot_and_stop_short_of_the_poles)
{
    const float limit = kOrbitMaxElevation;
    const struct {
        float yaw, pitch;
        D3DXVECTOR3 position, look;
    } drags[] = {
        {0.0f, 0.0f, {0, 100, -200}, {0, 0, 1}},
        {D3DX_PI / 2, 0.0f, {-300, 100, 100}, {1, 0, 0}},  // to the model's side
        {D3DX_PI, 0.0f, {0, 100, 400}, {0, 0, -1}},        // its other side
        {0.0f, 0.5f, {0, 100 + 300 * std::sin(0.5f), 100 - 300 * std::cos(0.5f)}, {0, -std::sin(0.5f), std::cos(0.5f)}},
        {0.0f,
         3.0f,
         {0, 100 + 300 * std::sin(limit), 100 - 300 * std::cos(limit)},
         {0, -std::sin(limit), std::cos(limit)}},
        {0.0f,
         -3.0f,
         {0, 100 - 300 * std::sin(limit), 100 - 300 * std::cos(limit)},
         {0, std::sin(limit), std::cos(limit)}},
    };
    for (const auto& drag : drags) {
        SCOPED_TRACE(::testing::Message() << "yaw " << drag.yaw << ", pitch " << drag.pitch);
        Camera camera = StartCamera();
        OrbitCamera(&camera, kPivot, drag.yaw, drag.pitch);
        ExpectVector(camera.position, drag.position);
        ExpectVector(camera.look, drag.look);
        EXPECT_NEAR(Distance(camera.position, kPivot), 300.0f, kTolerance);
        ExpectPivotAhead(camera, kPivot);
        EXPECT_NEAR(camera.right.y, 0.0f, kTolerance) << "the horizon tilted";
    }

    // Many small drags add up as one, and keep the axes a frame.
    Camera camera = StartCamera();
    for (int i = 0; i < 100; ++i) {
        OrbitCamera(&camera, kPivot, 0.01f, 0.004f);
    }
    camera.BuildViewMatrix();
    EXPECT_NEAR(Distance(camera.position, kPivot), 300.0f, 1e-2f);
    ExpectPivotAhead(camera, kPivot);
    EXPECT_NEAR(camera.position.y, 100 + 300 * std::sin(0.4f), 1e-2f);
}

TEST(Orbit, an_eye_beyond_the_limit_only_comes_back)
{
    Camera camera = StartCamera();
    ViewFromAxis(&camera, kPivot, 300.0f, D3DXVECTOR3(0, -1, 0), D3DXVECTOR3(0, 0, 1));  // straight above
    OrbitCamera(&camera, kPivot, 0.0f, 0.2f);
    ExpectVector(camera.position, D3DXVECTOR3(0, 400, 100));
    OrbitCamera(&camera, kPivot, 0.0f, -0.2f);
    EXPECT_NEAR(camera.position.y, 100 + 300 * std::cos(0.2f), kTolerance);
    ExpectPivotAhead(camera, kPivot);
}

TEST(Orbit, wheel_notches_move_the_eye_a_tenth_of_the_distance_and_never_through_the_pivot)
{
    const struct {
        float notches, nearest, farthest, distance;
    } rows[] = {
        {1, 2, 2500, 270},           {2, 2, 2500, 243},
        {-1, 2, 2500, 300 / 0.9f},   {0.5f, 2, 2500, 300 * std::sqrt(0.9f)},
        {100, 2, 2500, 2},      // stops at the nearest distance
        {-100, 2, 2500, 2500},  // and at the farthest
        {1, 400, 2500, 300},    // already closer than the nearest: no further in
        {-1, 400, 2500, 300 / 0.9f},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(::testing::Message() << row.notches << " notches");
        Camera camera = StartCamera();
        ZoomCamera(&camera, kPivot, row.notches, row.nearest, row.farthest);
        EXPECT_NEAR(Distance(camera.position, kPivot), row.distance, kTolerance * row.distance);
        EXPECT_NEAR(camera.position.x, 0.0f, kTolerance);
        EXPECT_NEAR(camera.position.y, 100.0f, kTolerance);
        EXPECT_LT(camera.position.z, kPivot.z) << "the eye went through the pivot";
        ExpectVector(camera.look, D3DXVECTOR3(0, 0, 1));
    }
    // In and out again comes back to the start.
    Camera camera = StartCamera();
    ZoomCamera(&camera, kPivot, 3, 2, 2500);
    ZoomCamera(&camera, kPivot, -3, 2, 2500);
    ExpectVector(camera.position, D3DXVECTOR3(0, 100, -200));
    // An eye on the pivot stays there.
    camera.position = kPivot;
    ZoomCamera(&camera, kPivot, -1, 2, 2500);
    ExpectVector(camera.position, kPivot);
}

TEST(Orbit, pans_move_eye_and_pivot_across_the_view)
{
    Camera camera = StartCamera();
    OrbitCamera(&camera, kPivot, D3DX_PI / 2, 0.0f);  // looking along +X: right is -Z
    D3DXVECTOR3 pivot = kPivot;
    PanCamera(&camera, &pivot, 10.0f, 5.0f);
    ExpectVector(pivot, D3DXVECTOR3(0, 105, 90));
    ExpectVector(camera.position, D3DXVECTOR3(-300, 105, 90));
    ExpectPivotAhead(camera, pivot);

    // One pixel at the pivot: the picture's height spans 2 d tan(fov / 2).
    EXPECT_NEAR(PixelSizeAtPivot(StartCamera(), kPivot, D3DX_PI / 4, 600), 300.0f * 2 * std::tan(D3DX_PI / 8) / 600,
                1e-5f);
}

TEST(Orbit, preset_views_look_at_the_pivot_from_one_axis)
{
    Camera camera = StartCamera();
    ViewFromAxis(&camera, kPivot, 300.0f, D3DXVECTOR3(-1, 0, 0), D3DXVECTOR3(0, 1, 0));
    ExpectVector(camera.position, D3DXVECTOR3(300, 100, 100));
    ExpectVector(camera.right, D3DXVECTOR3(0, 0, 1));
    ViewFromAxis(&camera, kPivot, 300.0f, D3DXVECTOR3(0, -1, 0), D3DXVECTOR3(0, 0, 1));
    ExpectVector(camera.position, D3DXVECTOR3(0, 400, 100));
    ExpectVector(camera.right, D3DXVECTOR3(1, 0, 0));
    // The axes are a frame already: building the view keeps them.
    const D3DXVECTOR3 up = camera.up;
    camera.BuildViewMatrix();
    ExpectVector(camera.up, up);
}

// Views by angle: the front is the start view, a drag of the same angles from it lands on
// the same eye and axes, and the side and top match the preset views.
TEST(Orbit, views_by_angle_match_the_start_view_drags_and_presets)
{
    struct Case {
        float yaw, pitch;
    };
    for (const Case c : {Case{0.0f, 0.0f}, Case{0.7f, 0.0f}, Case{-2.5f, 0.3f}, Case{1.2f, -0.6f}}) {
        Camera dragged = StartCamera();
        OrbitCamera(&dragged, kPivot, c.yaw, c.pitch);
        Camera placed = StartCamera();
        ViewFromAngles(&placed, kPivot, 300.0f, c.yaw, c.pitch);
        SCOPED_TRACE(testing::Message() << "yaw " << c.yaw << " pitch " << c.pitch);
        ExpectVector(placed.position, dragged.position);
        ExpectVector(placed.look, dragged.look);
        ExpectVector(placed.up, dragged.up);
        ExpectVector(placed.right, dragged.right);
    }
    Camera camera = StartCamera();
    ViewFromAngles(&camera, kPivot, 300.0f, -D3DX_PI / 2, 0.0f);
    ExpectVector(camera.position, D3DXVECTOR3(300, 100, 100));
    ViewFromAngles(&camera, kPivot, 300.0f, 0.0f, D3DX_PI / 2);
    ExpectVector(camera.position, D3DXVECTOR3(0, 400, 100));
    ExpectVector(camera.up, D3DXVECTOR3(0, 0, 1));
    ExpectVector(camera.right, D3DXVECTOR3(1, 0, 0));
}

}  // namespace
