// The mouse as model viewers use it, next to the free camera's right-button turn: a left drag
// orbits the view about the pivot (the framed model's centre), a middle drag or a left drag
// begun with Shift pans, the wheel zooms toward the pivot; the keys 1, 3 and 7 of the main
// keyboard show the model from the front, the side and the top. A drag holds the mouse
// captured, so that releasing its button outside the window ends it; losing the focus ends
// every drag.
#include "app/app.h"
#include "graphics/orbit.h"

static const float kOrbitScale = 0.005f;  // radians per pixel, as the right-button turn

void App::StartDrag(HWND window, UINT message, WPARAM keyFlags, int x, int y)
{
    if (!leftDragging && !middleDragging && !rightDragging) {
        dragLastX = x;
        dragLastY = y;
    }
    if (message == WM_LBUTTONDOWN && !leftDragging) {
        leftDragging = true;
        leftDragPans = (keyFlags & MK_SHIFT) != 0;
    } else if (message == WM_MBUTTONDOWN) {
        middleDragging = true;
    }
    SetCapture(window);
}

// The movement since the last mouse message counts, as for the right button; the mouse is
// let go once no drag is left.
void App::EndDrag(UINT message, int x, int y)
{
    const bool ends = (message == WM_LBUTTONUP && leftDragging) || (message == WM_MBUTTONUP && middleDragging);
    if (ends) {
        DragAboutPivot(x, y);
        leftDragging = leftDragging && message != WM_LBUTTONUP;
        middleDragging = middleDragging && message != WM_MBUTTONUP;
    }
    if (!leftDragging && !middleDragging && !rightDragging) {
        ReleaseCapture();
    }
}

void App::EndAllDrags()
{
    leftDragging = false;
    middleDragging = false;
    rightDragging = false;
    ReleaseCapture();
}

// Orbits or pans by the movement from the last mouse position to (x, y).
void App::DragAboutPivot(int x, int y)
{
    const int dx = x - dragLastX;
    const int dy = y - dragLastY;
    if ((dx == 0 && dy == 0) || (!leftDragging && !middleDragging)) {
        return;
    }
    Camera& camera = graphics.camera;
    if (middleDragging || leftDragPans) {
        // The model follows the pointer: the eye moves the other way.
        const float pixel = PixelSizeAtPivot(camera, pivot, kFieldOfView, graphics.height);
        PanCamera(&camera, &pivot, -static_cast<float>(dx) * pixel, static_cast<float>(dy) * pixel);
    } else {
        OrbitCamera(&camera, pivot, static_cast<float>(dx) * kOrbitScale, static_cast<float>(dy) * kOrbitScale);
    }
    graphics.RebuildView();
}

// delta in WHEEL_DELTA units per notch, forward positive: forward brings the eye closer. The
// eye stays between twice the near plane and half the far plane from the pivot.
void App::OnMouseWheel(int delta)
{
    wheelRemainder += delta;
    const int notches = wheelRemainder / WHEEL_DELTA;
    wheelRemainder -= notches * WHEEL_DELTA;
    if (notches == 0) {
        return;
    }
    ZoomCamera(&graphics.camera, pivot, static_cast<float>(notches), 2.0f * framing.nearPlane, 0.5f * framing.farPlane);
    graphics.RebuildView();
}

// 1: the front (the framed start view), 3: the side, from +x, 7: the top; each at the framing
// distance from the framed centre, which becomes the pivot again.
void App::ShowPresetView(WPARAM key)
{
    pivot = framing.centre;
    Camera& camera = graphics.camera;
    switch (key) {
    case '1':
        ViewFromAxis(&camera, pivot, framing.distance, D3DXVECTOR3(0.0f, 0.0f, 1.0f), D3DXVECTOR3(0.0f, 1.0f, 0.0f));
        break;
    case '3':
        ViewFromAxis(&camera, pivot, framing.distance, D3DXVECTOR3(-1.0f, 0.0f, 0.0f), D3DXVECTOR3(0.0f, 1.0f, 0.0f));
        break;
    case '7':
        ViewFromAxis(&camera, pivot, framing.distance, D3DXVECTOR3(0.0f, -1.0f, 0.0f), D3DXVECTOR3(0.0f, 0.0f, 1.0f));
        break;
    default: return;
    }
    graphics.RebuildView();
}
