// Framing a model: its bind-pose bounds after the model transform, and the camera, light,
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

struct Framing {
    D3DXVECTOR3 cameraPosition;  // the camera keeps the start frame: right +X, up +Y, look +Z
    D3DXVECTOR3 lightPosition;   // above and in front of the model
    float cameraStep;            // walk, strafe and rise per key press
    float lightStep;             // light move per key press
    float nearPlane;
    float farPlane;
};

// Share of the picture's height or width that a framed model fills.
#define FRAMING_FILL 0.8f

// Bounds of every mesh's triangles in the bind pose (their nodes' world matrices as the
// reference file left them), moved by world.
ModelBounds BindPoseBounds(const SmdModel& model, const D3DXMATRIX& world);

// The framing of bounds for a perspective of vertical field of view fieldOfView and the given
// aspect (width / height).
Framing FrameBounds(const ModelBounds& bounds, float fieldOfView, float aspect);
