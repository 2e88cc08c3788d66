// The free camera: moves and turns along its own axes, and the view matrix.
#include <cmath>

#include <gtest/gtest.h>

#include "graphics/camera.h"

namespace {

// The allowed float error for every axis and matrix comparison.
const float kTolerance = 1e-5f;

void ExpectVector(const D3DXVECTOR3& actual, float x, float y, float z)
{
    EXPECT_NEAR(actual.x, x, kTolerance);
    EXPECT_NEAR(actual.y, y, kTolerance);
    EXPECT_NEAR(actual.z, z, kTolerance);
}

// Moves the camera away from the origin so that the translation row of the view matrix is not
// zero.
Camera StartCamera()
{
    Camera camera;
    const D3DXVECTOR3 start(0.0f, 100.0f, -200.0f);
    camera.SetPosition(&start);
    return camera;
}

TEST(Camera, starts_at_origin_looking_along_z)
{
    const Camera camera;
    ExpectVector(camera.position, 0, 0, 0);
    ExpectVector(camera.right, 1, 0, 0);
    ExpectVector(camera.up, 0, 1, 0);
    ExpectVector(camera.look, 0, 0, 1);
}

TEST(Camera, start_view_is_identity_rotation_with_eye_translation)
{
    Camera camera = StartCamera();
    const D3DXMATRIX view = camera.BuildViewMatrix();
    // The view matrix uses row vectors, so its last row holds minus the position projected on each
    // axis: (0, -100, 200) for identity axes.
    const float expected[4][4] = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, -100, 200, 1}};
    for (int row = 0; row < 4; ++row) {
        for (int column = 0; column < 4; ++column) {
            EXPECT_NEAR(view.m[row][column], expected[row][column], kTolerance) << row << "," << column;
        }
    }
}

TEST(Camera, moves_follow_the_camera_axes)
{
    Camera walked = StartCamera();
    walked.Walk(10.0f);
    // A walk moves along look, (0, 0, 1), so z goes from -200 to -190.
    ExpectVector(walked.position, 0, 100, -190);

    Camera risen = StartCamera();
    risen.Rise(10.0f);
    ExpectVector(risen.position, 0, 110, -200);

    Camera strafed = StartCamera();
    strafed.Strafe(-10.0f);
    // A negative strafe moves against right, so x becomes -10.
    ExpectVector(strafed.position, -10, 100, -200);

    // After a quarter pitch the camera looks straight down, so a walk goes down.
    Camera lookingDown = StartCamera();
    // After a pitch of pi/2, look is (0, -sin, cos) = (0, -1, 0), so a walk of 10 takes y from 100
    // to 90.
    lookingDown.Pitch(D3DX_PI / 2.0f);
    lookingDown.BuildViewMatrix();
    lookingDown.Walk(10.0f);
    ExpectVector(lookingDown.position, 0, 90, -200);
}

TEST(Camera, turns_follow_the_left_handed_sense)
{
    const float a = 0.3f;

    Camera yawed;
    yawed.Yaw(D3DX_PI / 2.0f);
    // In this left-handed frame a quarter yaw turns look from +Z to +X and right from +X to -Z.
    ExpectVector(yawed.look, 1, 0, 0);
    ExpectVector(yawed.right, 0, 0, -1);
    yawed.BuildViewMatrix();
    ExpectVector(yawed.up, 0, 1, 0);

    Camera pitched;  // a positive pitch looks down
    pitched.Pitch(a);
    // For a = 0.3, look becomes about (0, -0.2955, 0.9553).
    ExpectVector(pitched.look, 0, -std::sin(a), std::cos(a));
    ExpectVector(pitched.up, 0, std::cos(a), std::sin(a));
    ExpectVector(pitched.right, 1, 0, 0);

    Camera rolled;
    rolled.Roll(a);
    // For a = 0.3, right becomes about (0.9553, 0.2955, 0).
    ExpectVector(rolled.right, std::cos(a), std::sin(a), 0);
    ExpectVector(rolled.up, -std::sin(a), std::cos(a), 0);
    ExpectVector(rolled.look, 0, 0, 1);
}

TEST(Camera, view_rebuild_restores_orthonormal_axes)
{
    Camera camera;
    // The three axes are deliberately neither unit length nor perpendicular.
    camera.look = D3DXVECTOR3(0.1f, 0.2f, 3.0f);
    camera.up = D3DXVECTOR3(0.3f, 2.0f, 0.1f);
    camera.right = D3DXVECTOR3(1.5f, -0.2f, 0.4f);
    camera.BuildViewMatrix();

    const D3DXVECTOR3* axes[3] = {&camera.right, &camera.up, &camera.look};
    for (int i = 0; i < 3; ++i) {
        EXPECT_NEAR(D3DXVec3Length(axes[i]), 1.0f, kTolerance);
        for (int j = i + 1; j < 3; ++j) {
            EXPECT_NEAR(D3DXVec3Dot(axes[i], axes[j]), 0.0f, kTolerance);
        }
    }
    // look keeps its direction.
    const float length = std::sqrt(0.1f * 0.1f + 0.2f * 0.2f + 9.0f);
    // Here the length is sqrt(0.01 + 0.04 + 9) = sqrt(9.05), about 3.0083.
    ExpectVector(camera.look, 0.1f / length, 0.2f / length, 3.0f / length);

    // Many small turns drift; a rebuild removes the drift.
    Camera turned;
    // The 3000 small rotations let float error build up.
    for (int i = 0; i < 1000; ++i) {
        turned.Yaw(0.01f);
        turned.Pitch(0.013f);
        turned.Roll(0.007f);
    }
    turned.BuildViewMatrix();
    D3DXVECTOR3 cross;
    // In this left-handed basis, look × right equals up; at the defaults, (0, 0, 1) × (1, 0, 0)
    // gives (0, 1, 0).
    D3DXVec3Cross(&cross, &turned.look, &turned.right);
    ExpectVector(cross, turned.up.x, turned.up.y, turned.up.z);
}

}  // namespace
