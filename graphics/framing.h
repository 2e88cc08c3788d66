// Framing a model: its bounds after the model transform, in its bind pose or over an animation, and the camera, light,
// steps and depth range that show it whole and centred, filling about 80 % of the picture's
// height or width, whichever binds first.
#pragma once

#include "platform/d3dx9/d3dx9.h"

struct SmdModel;

struct ModelBounds {
    D3DXVECTOR3 minimum;
    D3DXVECTOR3 maximum;
    bool empty;
};

// Default: the scene's own start view, steps and depth range, which frame the default character.
struct Framing {
    // The camera keeps the start frame: right +X, up +Y, look +Z.
    D3DXVECTOR3 cameraPosition = D3DXVECTOR3(0.0f, 100.0f, -200.0f);
    D3DXVECTOR3 lightPosition = D3DXVECTOR3(500.0f, 500.0f, -500.0f);  // above and in front of the model
    float cameraStep = 10.0f;                                          // walk, strafe and rise per key press
    float lightStep = 100.0f;                                          // light move per key press
    float nearPlane = 1.0f;
    float farPlane = 5000.0f;
    // The point the start view looks at, the model's middle, and the eye's distance from it:
    // the mouse turns the view about it and the preset views look at it from that distance.
    D3DXVECTOR3 centre = D3DXVECTOR3(0.0f, 100.0f, 116.0f);
    float distance = 316.0f;
};

// Share of the picture's height or width that a framed model fills.
#define FRAMING_FILL 0.8f

// Bounds of every mesh's triangles in the bind pose (their nodes' world matrices as the
// reference file left them), moved by world.
ModelBounds BindPoseBounds(const SmdModel& model, const D3DXMATRIX& world);

// Bounds of every mesh over its bind pose and the poses of an animation: every key frame, or an
// even sample of SMD_FRAMING_SAMPLES of them. The nodes' current pose is kept; an index that
// names no loaded animation gives the bind pose alone.
#define SMD_FRAMING_SAMPLES 64
ModelBounds AnimatedBounds(SmdModel& model, int animationIndex, const D3DXMATRIX& world);

// The framing of bounds for a perspective of vertical field of view fieldOfView and the given
// aspect (width / height).
Framing FrameBounds(const ModelBounds& bounds, float fieldOfView, float aspect);
