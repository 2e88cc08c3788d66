// The free camera's moves, turns and view matrix.
#include "graphics/camera.h"

// Adds distance times each axis component; for example, 10 along look (0, 0, 1) raises z by 10.
// The axes are only renormalised in BuildViewMatrix.
static void MoveAlong(D3DXVECTOR3* point, const D3DXVECTOR3& axis, float distance)
{
    point->x += distance * axis.x;
    point->y += distance * axis.y;
    point->z += distance * axis.z;
}

void Camera::Walk(float distance) { MoveAlong(&position, look, distance); }
void Camera::Strafe(float distance) { MoveAlong(&position, right, distance); }
void Camera::Rise(float distance) { MoveAlong(&position, up, distance); }

// Turns up and look about right.
void Camera::Pitch(float angle)
{
    D3DXMATRIX rotation;
    // Turning about the camera's own right axis rotates the other two axes together, so they stay
    // perpendicular up to rounding.
    D3DXMatrixRotationAxis(&rotation, &right, angle);
    D3DXVec3TransformCoord(&up, &up, &rotation);
    D3DXVec3TransformCoord(&look, &look, &rotation);
}

// Turns right and look about up.
void Camera::Yaw(float angle)
{
    D3DXMATRIX rotation;
    D3DXMatrixRotationAxis(&rotation, &up, angle);
    D3DXVec3TransformCoord(&right, &right, &rotation);
    D3DXVec3TransformCoord(&look, &look, &rotation);
}

// Turns right and up about look.
void Camera::Roll(float angle)
{
    D3DXMATRIX rotation;
    D3DXMatrixRotationAxis(&rotation, &look, angle);
    D3DXVec3TransformCoord(&right, &right, &rotation);
    D3DXVec3TransformCoord(&up, &up, &rotation);
}

void Camera::SetPosition(const D3DXVECTOR3* newPosition) { position = *newPosition; }

D3DXMATRIX Camera::BuildViewMatrix()
{
    // Rebuilding up from look and right, then right from up and look, removes the drift left by
    // repeated turns while keeping look's direction.
    D3DXVec3Normalize(&look, &look);
    D3DXVec3Cross(&up, &look, &right);
    D3DXVec3Normalize(&up, &up);
    D3DXVec3Cross(&right, &up, &look);
    D3DXVec3Normalize(&right, &right);

    // The axes fill the columns of the upper 3 x 3, the inverse of the camera's rotation.
    D3DXMATRIX view;
    view._11 = right.x;
    view._12 = up.x;
    view._13 = look.x;
    view._14 = 0.0f;
    view._21 = right.y;
    view._22 = up.y;
    view._23 = look.y;
    view._24 = 0.0f;
    view._31 = right.z;
    view._32 = up.z;
    view._33 = look.z;
    view._34 = 0.0f;
    // Each axis dotted with the position, negated: for a position of (0, 0, -10) and look (0, 0,
    // 1), _43 is 10, which puts the eye at the origin.
    view._41 = -D3DXVec3Dot(&right, &position);
    view._42 = -D3DXVec3Dot(&up, &position);
    view._43 = -D3DXVec3Dot(&look, &position);
    view._44 = 1.0f;
    return view;
}
