// The free camera: an eye position and three unit axes that the keyboard and mouse move and
// turn, and from which the view matrix is built. Every move and turn follows the camera's own
// axes; there is no fixed vertical axis.
#pragma once

#include "platform/d3dx9/d3dx9.h"

class Camera {
public:
    D3DXVECTOR3 position{0.0f, 0.0f, 0.0f};
    D3DXVECTOR3 right{1.0f, 0.0f, 0.0f};
    D3DXVECTOR3 up{0.0f, 1.0f, 0.0f};
    D3DXVECTOR3 look{0.0f, 0.0f, 1.0f};

    void Walk(float distance);
    void Strafe(float distance);
    void Rise(float distance);
    void Pitch(float angle);
    void Yaw(float angle);
    void Roll(float angle);
    void SetPosition(const D3DXVECTOR3* newPosition);
    // Re-orthonormalises the axes (look keeps its direction) and returns the view matrix.
    D3DXMATRIX BuildViewMatrix();
};
