// Turning the camera as a model viewer does: about a pivot (the framed model's centre) rather
// than about the eye. Orbiting carries the eye and its axes around the pivot, yaw about the
// world's up axis and pitch about the camera's right axis, with the eye kept short of the
// poles; zooming moves the eye toward or away from the pivot; panning moves eye and pivot
// together across the view; a preset view puts the eye on one axis through the pivot.
#pragma once

#include "graphics/camera.h"
#include "platform/d3dx9/d3dx9.h"

// Highest elevation of the eye above (or below) the pivot that orbiting reaches: 85 degrees.
constexpr float kOrbitMaxElevation = 1.4835298f;
// A wheel notch forward brings the eye a tenth of its distance closer to the pivot.
constexpr float kZoomStepFactor = 0.9f;

// Turns the eye and its axes about the pivot: pitch first (positive raises the eye and
// looks down, as Camera::Pitch looks down), then yaw about +Y (positive turns as Camera::Yaw
// does). The pitch stops at kOrbitMaxElevation; an eye already beyond it may only come back.
void OrbitCamera(Camera* camera, const D3DXVECTOR3& pivot, float yaw, float pitch);

// Moves the eye along its line to the pivot: notches > 0 closer, each by a tenth of the
// distance, notches < 0 away by the same factor. The distance stays within nearest and
// farthest (or comes no further out of them); an eye on the pivot stays there.
void ZoomCamera(Camera* camera, const D3DXVECTOR3& pivot, float notches, float nearest, float farthest);

// Moves the eye and the pivot by right and up distances along the camera's own axes.
void PanCamera(Camera* camera, D3DXVECTOR3* pivot, float right, float up);

// The world size of one pixel at the pivot's distance, for a perspective of vertical field of
// view fieldOfView over a picture viewportHeight pixels high: a pan follows the pointer.
float PixelSizeAtPivot(const Camera& camera, const D3DXVECTOR3& pivot, float fieldOfView, int viewportHeight);

// The eye at distance from the pivot, looking along look with up as its up axis (both unit
// and perpendicular); right follows as up x look.
void ViewFromAxis(Camera* camera, const D3DXVECTOR3& pivot, float distance, const D3DXVECTOR3& look,
                  const D3DXVECTOR3& up);

// The eye at distance from the pivot in the direction given by yaw and pitch (radians), looking
// at the pivot: yaw 0 and pitch 0 look along +Z (the front), yaw -pi/2 from +X (the side),
// pitch pi/2 from above with +Z up on the picture. Yaw and pitch turn the eye as OrbitCamera's
// do from the front.
void ViewFromAngles(Camera* camera, const D3DXVECTOR3& pivot, float distance, float yaw, float pitch);
