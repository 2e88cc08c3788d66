// The window procedure: life-cycle messages, activation, client size, keyboard commands
// (camera, light, wireframe, animation controls, screenshot, preset views), the right-button
// drag that turns the camera, and the model-viewer mouse (mouse_camera.cpp).
#include "app/app.h"

#include <cstdio>

static const float kRollStep = 0.017453292f;  // one degree
static const float kMouseTurnScale = 0.005f;  // radians per pixel

LRESULT App::HandleMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    // Signed: a drag holds the mouse captured and may report points outside the window.
    const int x = GET_X_LPARAM(lParam);
    const int y = GET_Y_LPARAM(lParam);

    switch (message) {
    case WM_CREATE:
    case WM_ACTIVATEAPP:
    case WM_INITMENU: return 0;
    case WM_MOUSEWHEEL: OnMouseWheel(GET_WHEEL_DELTA_WPARAM(wParam)); return 0;
    case WM_DESTROY: PostQuitMessage(0); return 0;
    case WM_SIZE: OnSize(LOWORD(lParam), HIWORD(lParam)); return 0;
    case WM_ACTIVATE:
        active = LOWORD(wParam) != 0;
        if (!active) {
            EndAllDrags();
        }
        return 0;
    case WM_KEYDOWN: OnKeyDown(window, wParam, lParam); return 0;
    case WM_COMMAND: return OnCommand();
    case WM_DROPFILES: OnDropFiles(reinterpret_cast<HDROP>(wParam)); return 0;
    case WM_LBUTTONDOWN:
    case WM_MBUTTONDOWN: StartDrag(window, message, wParam, x, y); return 0;
    case WM_LBUTTONUP:
    case WM_MBUTTONUP: EndDrag(message, x, y); return 0;
    case WM_RBUTTONDOWN:
        if (!rightDragging) {
            dragLastX = x;
            dragLastY = y;
        }
        rightDragging = true;
        SetCapture(window);
        return 0;
    case WM_MOUSEMOVE:
        DragAboutPivot(x, y);
        if (rightDragging) {
            graphics.camera.Yaw(static_cast<float>(x - dragLastX) * kMouseTurnScale);
            graphics.camera.Pitch(static_cast<float>(y - dragLastY) * kMouseTurnScale);
            graphics.RebuildView();
        }
        dragLastX = x;
        dragLastY = y;
        return 0;
    case WM_RBUTTONUP:
        if (rightDragging) {
            rightDragging = false;
            graphics.camera.Yaw(static_cast<float>(x - dragLastX) * kMouseTurnScale);
            graphics.camera.Pitch(static_cast<float>(y - dragLastY) * kMouseTurnScale);
            graphics.RebuildView();
        }
        EndDrag(message, x, y);
        return 0;
    default: return DefWindowProcA(window, message, wParam, lParam);
    }
}

void App::OnKeyDown(HWND, WPARAM virtualKey, LPARAM lParam)
{
    // Pause and the screenshot act once per press, not on the keyboard's auto-repeat.
    const bool repeat = (lParam & (1 << 30)) != 0;
    if (OnCameraKey(virtualKey) || OnLightKey(virtualKey) || OnAnimationKey(virtualKey, repeat)) {
        return;
    }
    switch (virtualKey) {
    case VK_ESCAPE: PostQuitMessage(0); break;
    case VK_SPACE:
        fillMode = fillMode == D3DFILL_SOLID ? D3DFILL_WIREFRAME : D3DFILL_SOLID;
        if (graphics.device != nullptr) {
            graphics.device->SetRenderState(D3DRS_FILLMODE, static_cast<DWORD>(fillMode));
        }
        break;
    case VK_HOME: FrameModel(); break;
    case '1':
    case '3':
    case '7': ShowPresetView(virtualKey); break;
    case 'B': ChangeBodyGroup(GetKeyState(VK_SHIFT) < 0); break;
    case 'K': ChangeSkin(); break;
    case 'L':
        if (!repeat) {
            listShown = !listShown;
        }
        break;
    case VK_F12:
        if (!repeat && GetKeyState(VK_SHIFT) < 0) {
            StartRecording();
        } else if (!repeat) {
            SaveScreenshot();
        }
        break;
    default: break;
    }
}

// W and S walk, A and D strafe, R and F rise, Q and E roll.
bool App::OnCameraKey(WPARAM virtualKey)
{
    Camera& camera = graphics.camera;
    switch (virtualKey) {
    case 'W': camera.Walk(framing.cameraStep); break;
    case 'S': camera.Walk(-framing.cameraStep); break;
    case 'A': camera.Strafe(-framing.cameraStep); break;
    case 'D': camera.Strafe(framing.cameraStep); break;
    case 'R': camera.Rise(framing.cameraStep); break;
    case 'F': camera.Rise(-framing.cameraStep); break;
    case 'Q': camera.Roll(kRollStep); break;
    case 'E': camera.Roll(-kRollStep); break;
    default: return false;
    }
    graphics.RebuildView();
    return true;
}

// The number pad moves the light: 4 and 6 along x, 5 and 8 along y, 7 and 9 along z.
bool App::OnLightKey(WPARAM virtualKey)
{
    D3DVECTOR& light = graphics.light.Position;
    switch (virtualKey) {
    case VK_NUMPAD4: light.x -= framing.lightStep; break;
    case VK_NUMPAD6: light.x += framing.lightStep; break;
    case VK_NUMPAD5: light.y -= framing.lightStep; break;
    case VK_NUMPAD8: light.y += framing.lightStep; break;
    case VK_NUMPAD7: light.z -= framing.lightStep; break;
    case VK_NUMPAD9: light.z += framing.lightStep; break;
    default: return false;
    }
    return true;
}

// Tab, Page Down and Page Up choose the animation; P pauses, period and comma step a key frame,
// plus and minus change the speed.
bool App::OnAnimationKey(WPARAM virtualKey, bool repeat)
{
    switch (virtualKey) {
    case VK_TAB: animationControls.Select(model, GetKeyState(VK_SHIFT) < 0 ? -1 : 1); break;
    case VK_NEXT: animationControls.Select(model, 1); break;
    case VK_PRIOR: animationControls.Select(model, -1); break;
    case 'P':
        if (!repeat) {
            animationControls.TogglePause();
        }
        break;
    case VK_OEM_PERIOD: animationControls.StepKeyFrame(model, 1, PlayedFps()); break;
    case VK_OEM_COMMA: animationControls.StepKeyFrame(model, -1, PlayedFps()); break;
    case VK_OEM_PLUS:
    case VK_ADD: animationControls.ChangeSpeed(1); break;
    case VK_OEM_MINUS:
    case VK_SUBTRACT: animationControls.ChangeSpeed(-1); break;
    default: return false;
    }
    return true;
}

LRESULT App::OnCommand() { return 0; }

// Each dropped file is opened in turn: a model replaces the shown one, an animation is added;
// with Shift held a reference is added as an animation of its skeleton's pose.
void App::OnDropFiles(HDROP drop)
{
    const bool asAnimation = GetKeyState(VK_SHIFT) < 0;
    const UINT count = DragQueryFileA(drop, 0xFFFFFFFFu, nullptr, 0);
    for (UINT i = 0; i < count; ++i) {
        char path[PATH_MAX];
        if (DragQueryFileA(drop, i, nullptr, 0) >= sizeof path) {
            SetStatus("dropped file path longer than %d characters", PATH_MAX - 1);
            continue;
        }
        DragQueryFileA(drop, i, path, sizeof path);
        OpenFile(path, asAnimation);
    }
    DragFinish(drop);
}

bool App::OnSize(int newWidth, int newHeight)
{
    width = newWidth;
    height = newHeight;
    return true;
}
