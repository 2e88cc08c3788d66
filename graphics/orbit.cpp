// Orbit, zoom, pan and preset views about a pivot.
#include "graphics/orbit.h"

#include <algorithm>
#include <cmath>

namespace {

D3DXVECTOR3 Add(const D3DXVECTOR3& a, const D3DXVECTOR3& b) { return D3DXVECTOR3(a.x + b.x, a.y + b.y, a.z + b.z); }
D3DXVECTOR3 Subtract(const D3DXVECTOR3& a, const D3DXVECTOR3& b)
{
    return D3DXVECTOR3(a.x - b.x, a.y - b.y, a.z - b.z);
}
D3DXVECTOR3 Scale(const D3DXVECTOR3& v, float s) { return D3DXVECTOR3(v.x * s, v.y * s, v.z * s); }

// value moved by change, limited to [low, high] unless it already lies beyond: then it may
// only move back toward the range.
float ClampChange(float value, float change, float low, float high)
{
    // Example: a value of 1.5, beyond a high of 1.48, becomes the upper bound itself, so a change
    // of 0.1 clamps back to 1.5 while a change of -0.1 gives 1.4.
    return std::clamp(value + change, std::min(low, value), std::max(high, value));
}

}  // namespace

void OrbitCamera(Camera* camera, const D3DXVECTOR3& pivot, float yaw, float pitch)
{
    D3DXVECTOR3 offset = Subtract(camera->position, pivot);
    const float distance = D3DXVec3Length(&offset);
    if (distance > 0.0f) {
        // The ratio is clamped because rounding can push it just past 1, where asin has no real
        // result.
        const float elevation = std::asin(std::clamp(offset.y / distance, -1.0f, 1.0f));
        // Pitch becomes the part of the turn the elevation may still take: at elevation 1.4 a
        // pitch of 0.2 is cut to about 0.0835. An eye on the pivot skips this and turns unclamped.
        pitch = ClampChange(elevation, pitch, -kOrbitMaxElevation, kOrbitMaxElevation) - elevation;
    }
    D3DXMATRIX pitchTurn;
    D3DXMATRIX yawTurn;
    D3DXMATRIX turn;
    D3DXMatrixRotationAxis(&pitchTurn, &camera->right, pitch);
    D3DXMatrixRotationY(&yawTurn, yaw);
    // In row-vector order the pitch turn applies first, then the yaw. The offset and all three
    // axes get the same turn, so the eye keeps facing the pivot.
    D3DXMatrixMultiply(&turn, &pitchTurn, &yawTurn);

    D3DXVec3TransformNormal(&offset, &offset, &turn);
    D3DXVec3TransformNormal(&camera->right, &camera->right, &turn);
    D3DXVec3TransformNormal(&camera->up, &camera->up, &turn);
    D3DXVec3TransformNormal(&camera->look, &camera->look, &turn);
    camera->position = Add(pivot, offset);
}

void ZoomCamera(Camera* camera, const D3DXVECTOR3& pivot, float notches, float nearest, float farthest)
{
    const D3DXVECTOR3 offset = Subtract(camera->position, pivot);
    const float distance = D3DXVec3Length(&offset);
    if (distance <= 0.0f) {
        return;
    }
    // Example: distance 100 with one notch gives 90, with two gives 81, and with minus one gives
    // about 111.1.
    const float wanted = distance * std::pow(kZoomStepFactor, notches);
    const float next = ClampChange(distance, wanted - distance, nearest, farthest);
    // The offset is scaled, not replaced, so the eye stays on its line through the pivot; the
    // early return above keeps this division off zero.
    camera->position = Add(pivot, Scale(offset, next / distance));
}

void PanCamera(Camera* camera, D3DXVECTOR3* pivot, float right, float up)
{
    const D3DXVECTOR3 move = Add(Scale(camera->right, right), Scale(camera->up, up));
    camera->position = Add(camera->position, move);
    *pivot = Add(*pivot, move);
}

// Example: distance 316, field of view pi/4 (tan of pi/8 is about 0.414) and 600 pixels give 2 x
// 316 x 0.414 / 600, about 0.436. A height under 1 is taken as 1.
float PixelSizeAtPivot(const Camera& camera, const D3DXVECTOR3& pivot, float fieldOfView, int viewportHeight)
{
    const D3DXVECTOR3 offset = Subtract(camera.position, pivot);
    return 2.0f * D3DXVec3Length(&offset) * std::tan(fieldOfView * 0.5f) /
           static_cast<float>(std::max(viewportHeight, 1));
}

void ViewFromAxis(Camera* camera, const D3DXVECTOR3& pivot, float distance, const D3DXVECTOR3& look,
                  const D3DXVECTOR3& up)
{
    camera->look = look;
    camera->up = up;
    // With look +Z and up +Y this gives right +X, as in the start frame.
    D3DXVec3Cross(&camera->right, &up, &look);
    camera->position = Subtract(pivot, Scale(look, distance));
}

void ViewFromAngles(Camera* camera, const D3DXVECTOR3& pivot, float distance, float yaw, float pitch)
{
    const float cosPitch = std::cos(pitch);
    const float sinPitch = std::sin(pitch);
    // Yaw -pi/2 and pitch 0 give look (-1, 0, 0), so the eye sits at the pivot plus distance along
    // +X.
    const D3DXVECTOR3 look(std::sin(yaw) * cosPitch, -sinPitch, std::cos(yaw) * cosPitch);
    const D3DXVECTOR3 up(std::sin(yaw) * sinPitch, cosPitch, std::cos(yaw) * sinPitch);
    ViewFromAxis(camera, pivot, distance, look, up);
}
