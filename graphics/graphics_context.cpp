// The graphics context: device and font creation, scene set-up, view rebuild, text lines.
#include "graphics/graphics_context.h"

#include "graphics/framing.h"

#include "graphics/safe_release.h"

#include <algorithm>
#include <cmath>
#include <cstring>

// The product scaling x rotation x translation is applied to row vectors (v times the matrix), so
// a vertex is scaled first, then turned, then moved; multiplying in the other order would move the
// model before turning it and swing it about the origin.
D3DXMATRIX Transform::ToMatrix() const
{
    D3DXMATRIX scaling;
    D3DXMATRIX rotationMatrix;
    D3DXMATRIX translation;
    D3DXMatrixScaling(&scaling, scale.x, scale.y, scale.z);
    // D3DX takes yaw, pitch and roll in that order, so rotation.y, rotation.x and rotation.z are
    // passed in that sequence.
    D3DXMatrixRotationYawPitchRoll(&rotationMatrix, rotation.y, rotation.x, rotation.z);
    D3DXMatrixTranslation(&translation, position.x, position.y, position.z);

    D3DXMATRIX result;
    D3DXMatrixMultiply(&result, &scaling, &rotationMatrix);
    D3DXMatrixMultiply(&result, &result, &translation);
    return result;
}

// The base is zero-initialised first, so Falloff, Attenuation1, Attenuation2, Theta and Phi stay
// zero. With Attenuation0 at 1 the light keeps full strength at any distance within its Range,
// which reaches well past the default far plane of 5000. The start position matches Framing's
// default lightPosition.
Light::Light() : D3DLIGHT9{}
{
    Type = D3DLIGHT_POINT;
    Range = 50000.0f;
    Attenuation0 = 1.0f;
    SetPosition(500.0f, 500.0f, -500.0f);
    Ambient = {0.1f, 0.1f, 0.1f, 1.0f};
    Diffuse = {1.0f, 1.0f, 1.0f, 1.0f};
    Specular = {0.5f, 0.5f, 0.5f, 1.0f};
}

// The direction points from the light toward the origin.
void Light::SetPosition(float x, float y, float z)
{
    Position = {x, y, z};
    D3DXVECTOR3 unit;
    const D3DXVECTOR3 position(x, y, z);
    // Example: position (500, 500, -500) normalises to about (0.577, 0.577, -0.577), so Direction
    // becomes (-0.577, -0.577, 0.577).
    D3DXVec3Normalize(&unit, &position);
    Direction = {-unit.x, -unit.y, -unit.z};
}

// The back buffer of the given size in the desktop's format, with a 24-bit depth and 8-bit
// stencil buffer, presented at once.
static D3DPRESENT_PARAMETERS PresentParameters(int width, int height)
{
    // The structure is cleared before each field is set, so no field keeps stack contents.
    D3DPRESENT_PARAMETERS presentParameters;
    std::memset(&presentParameters, 0, sizeof(presentParameters));
    presentParameters.BackBufferWidth = static_cast<UINT>(width);
    presentParameters.BackBufferHeight = static_cast<UINT>(height);
    presentParameters.BackBufferFormat = D3DFMT_UNKNOWN;
    // A count of 0 is taken as one back buffer.
    presentParameters.BackBufferCount = 0;
    presentParameters.MultiSampleType = D3DMULTISAMPLE_NONE;
    presentParameters.MultiSampleQuality = 0;
    presentParameters.SwapEffect = D3DSWAPEFFECT_DISCARD;
    // With no device window here, the device presents to the focus window given to CreateDevice.
    presentParameters.hDeviceWindow = nullptr;
    presentParameters.Windowed = TRUE;
    presentParameters.EnableAutoDepthStencil = TRUE;
    presentParameters.AutoDepthStencilFormat = D3DFMT_D24S8;
    presentParameters.Flags = 0;
    presentParameters.FullScreen_RefreshRateInHz = 0;
    presentParameters.PresentationInterval = D3DPRESENT_INTERVAL_IMMEDIATE;
    return presentParameters;
}

// Example: 0.5 gives 127.5 + 0.5 = 128 after truncation, and 0.999 gives 255; the two early
// returns keep the product inside 0..255 before the cast.
BYTE ColorComponentToByte(float component)
{
    if (component >= 1.0f) {
        return 255;
    }
    if (component <= 0.0f) {
        return 0;
    }
    return static_cast<BYTE>(component * 255.0f + 0.5f);
}

GraphicsContext::~GraphicsContext() { ReleaseAll(); }

// The steps run in the order Direct3D object, device, font, scene, and each needs the one before.
// On a failure E_FAIL returns at once, and whatever was created stays in its field until
// ReleaseAll or the destructor frees it. The size and font height are stored first because
// PresentParameters and SetTextRect read them.
HRESULT GraphicsContext::Create(HWND window, int backBufferWidth, int backBufferHeight, int fontHeight)
{
    width = backBufferWidth;
    height = backBufferHeight;
    textStyle.fontHeight = fontHeight;

    direct3d = Direct3DCreate9(D3D_SDK_VERSION);
    if (direct3d == nullptr) {
        return E_FAIL;
    }

    D3DPRESENT_PARAMETERS presentParameters = PresentParameters(width, height);

    // A failed capability query leaves the caps zeroed: software vertex processing.
    D3DCAPS9 caps;
    std::memset(&caps, 0, sizeof(caps));
    direct3d->GetDeviceCaps(D3DADAPTER_DEFAULT, D3DDEVTYPE_HAL, &caps);
    // A HAL device with hardware transform and lighting gets hardware vertex processing; otherwise
    // vertices are processed in software.
    const DWORD behaviorFlags = (caps.DevCaps & D3DDEVCAPS_HWTRANSFORMANDLIGHT) != 0
                                    ? D3DCREATE_HARDWARE_VERTEXPROCESSING
                                    : D3DCREATE_SOFTWARE_VERTEXPROCESSING;

    if (FAILED(direct3d->CreateDevice(D3DADAPTER_DEFAULT, D3DDEVTYPE_HAL, window, behaviorFlags, &presentParameters,
                                      &device))) {
        // Cleared so that ReleaseAll, through SafeRelease, never calls Release on whatever the
        // failed call left in the field.
        device = nullptr;
        return E_FAIL;
    }

    // Height fontHeight, width 0 so that it follows from the height, bold weight, one mip level,
    // not italic, Arial face.
    if (FAILED(D3DXCreateFontA(device, fontHeight, 0, FW_BOLD, 1, FALSE, DEFAULT_CHARSET, OUT_DEFAULT_PRECIS,
                               DEFAULT_QUALITY, DEFAULT_PITCH | FF_DONTCARE, "Arial", &font))) {
        // As for the device: a cleared field keeps ReleaseAll from releasing it.
        font = nullptr;
        return E_FAIL;
    }

    // SetUpScene runs last because its SetDeviceStates calls into the device.
    SetUpScene();
    return S_OK;
}

// Example: an 800 x 600 back buffer gives 1.333.
float GraphicsContext::AspectRatio() const
{
    // A minimised window may report a zero height; the projection then keeps a unit aspect.
    return height != 0 ? static_cast<float>(width) / static_cast<float>(height) : 1.0f;
}

void GraphicsContext::SetProjection(float nearPlane, float farPlane)
{
    // Left-handed perspective. Resize leaves projectionMatrix untouched, so a new aspect takes
    // effect only when this runs again.
    D3DXMatrixPerspectiveFovLH(&projectionMatrix, kFieldOfView, AspectRatio(), nearPlane, farPlane);
}

void GraphicsContext::SetUpScene()
{
    modelTransform.position = D3DXVECTOR3(0.0f, 0.0f, 100.0f);
    // Pitch -pi/2 then yaw pi stand a model whose up is +Z upright in the Y-up world: (0, 0, 1)
    // becomes (0, 1, 0) after the pitch, the yaw leaves it there, and the move gives (0, 1, 100).
    modelTransform.rotation = D3DXVECTOR3(-D3DX_PI / 2.0f, D3DX_PI, 0.0f);
    modelTransform.scale = D3DXVECTOR3(1.0f, 1.0f, 1.0f);

    // A default-constructed Framing supplies the start eye position and the near and far planes,
    // so the start view uses the values Framing declares.
    const Framing start;
    camera.SetPosition(&start.cameraPosition);

    worldMatrix = modelTransform.ToMatrix();
    viewMatrix = camera.BuildViewMatrix();
    SetProjection(start.nearPlane, start.farPlane);
    SetDeviceStates();
}

// The viewport over the whole back buffer, and the render and sampler states of the scene.
void GraphicsContext::SetDeviceStates()
{
    const D3DVIEWPORT9 viewport = {0, 0, static_cast<DWORD>(width), static_cast<DWORD>(height), 0.0f, 1.0f};
    device->SetViewport(&viewport);

    // Culling is off, so triangles of either winding are drawn; the depth test uses the D24S8
    // buffer created with the device.
    device->SetRenderState(D3DRS_SPECULARENABLE, TRUE);
    device->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
    device->SetRenderState(D3DRS_ZENABLE, D3DZB_TRUE);

    // Samplers 0 and 1 both filter linearly in magnification, in minification and between mip
    // levels.
    device->SetSamplerState(0, D3DSAMP_MAGFILTER, D3DTEXF_LINEAR);
    device->SetSamplerState(0, D3DSAMP_MINFILTER, D3DTEXF_LINEAR);
    device->SetSamplerState(1, D3DSAMP_MAGFILTER, D3DTEXF_LINEAR);
    device->SetSamplerState(1, D3DSAMP_MINFILTER, D3DTEXF_LINEAR);
    device->SetSamplerState(0, D3DSAMP_MIPFILTER, D3DTEXF_LINEAR);
    device->SetSamplerState(1, D3DSAMP_MIPFILTER, D3DTEXF_LINEAR);
}

// Reset returns the device's render states, sampler states and viewport to their defaults, hence
// SetDeviceStates afterwards. Width and height change only after Reset succeeds.
HRESULT GraphicsContext::Resize(int backBufferWidth, int backBufferHeight)
{
    D3DPRESENT_PARAMETERS presentParameters = PresentParameters(backBufferWidth, backBufferHeight);
    if (device == nullptr || FAILED(device->Reset(&presentParameters))) {
        return E_FAIL;
    }
    width = backBufferWidth;
    height = backBufferHeight;
    SetDeviceStates();
    return S_OK;
}

// OrbitCamera, ZoomCamera, PanCamera and the preset views change only the camera's fields; the
// view matrix follows them only when this runs.
void GraphicsContext::RebuildView() { viewMatrix = camera.BuildViewMatrix(); }

// Released in reverse order of creation: the font depends on the device, and the device on the
// Direct3D object.
void GraphicsContext::ReleaseAll()
{
    SafeRelease(font);
    SafeRelease(device);
    SafeRelease(direct3d);
}

// Stored unclamped; TextColor clamps each component when packing.
void GraphicsContext::SetTextColor(float red, float green, float blue, float alpha)
{
    textStyle.textColor[0] = red;
    textStyle.textColor[1] = green;
    textStyle.textColor[2] = blue;
    textStyle.textColor[3] = alpha;
}

// The rectangle is (x, y) to (byte count x font height, y + font height): its right edge is
// not offset by x. It bounds clipping only.
void GraphicsContext::SetTextRect(int x, int y, int byteCount)
{
    // Example: x 10, y 20, 5 bytes and font height 16 give the rectangle (10, 20) to (80, 36).
    textStyle.textRect.left = x;
    textStyle.textRect.top = y;
    textStyle.textRect.right = byteCount * textStyle.fontHeight;
    textStyle.textRect.bottom = y + textStyle.fontHeight;
}

// Packed as ARGB, with alpha in the top byte, then red, green and blue; the default yellow {1, 1,
// 0, 1} gives 0xFFFFFF00.
D3DCOLOR GraphicsContext::TextColor() const
{
    return (static_cast<D3DCOLOR>(ColorComponentToByte(textStyle.textColor[3])) << 24) |
           (static_cast<D3DCOLOR>(ColorComponentToByte(textStyle.textColor[0])) << 16) |
           (static_cast<D3DCOLOR>(ColorComponentToByte(textStyle.textColor[1])) << 8) |
           static_cast<D3DCOLOR>(ColorComponentToByte(textStyle.textColor[2]));
}

void GraphicsContext::DrawTextLine(const char* text, int x, int y)
{
    if (text == nullptr || font == nullptr) {
        return;
    }
    SetTextRect(x, y, static_cast<int>(std::strlen(text)));
    // A count of -1 has the font read up to the terminating null.
    font->DrawTextA(nullptr, text, -1, &textStyle.textRect, DT_TOP | DT_LEFT, TextColor());
}

int GraphicsContext::WidenNames(const char* utf8, int byteCount)
{
    // Each UTF-8 byte yields at most one UTF-16 unit, so a byte count cut to kNamesTextSize - 1
    // always fits the kNamesTextSize - 1 units allowed. The last element of wideText is never
    // written and keeps its zero.
    byteCount = std::min(byteCount, kNamesTextSize - 1);
    if (byteCount <= 0) {
        return 0;
    }
    // MultiByteToWideChar returns 0 on failure, which both callers treat as nothing to measure or
    // draw.
    return MultiByteToWideChar(CP_UTF8, 0, utf8, byteCount, wideText, kNamesTextSize - 1);
}

int GraphicsContext::NamesTextWidth(const char* utf8, int byteCount)
{
    if (utf8 == nullptr || font == nullptr) {
        return 0;
    }
    const int count = WidenNames(utf8, byteCount);
    if (count == 0) {
        return 0;
    }
    RECT bounds = {0, 0, 0, 0};
    // DT_CALCRECT only measures: the rectangle grows from its (0, 0) corner to fit the text and
    // nothing is drawn, so right - left is the width in pixels.
    font->DrawTextW(nullptr, wideText, count, &bounds, DT_CALCRECT, 0);
    return bounds.right - bounds.left;
}

void GraphicsContext::DrawNamesLine(const char* utf8, int x, int y)
{
    if (utf8 == nullptr || font == nullptr) {
        return;
    }
    const int byteCount = static_cast<int>(std::strlen(utf8));
    const int count = WidenNames(utf8, byteCount);
    if (count == 0) {
        return;
    }
    // The clip rectangle is sized from the whole byte count, even when WidenNames cut the text.
    SetTextRect(x, y, byteCount);
    font->DrawTextW(nullptr, wideText, count, &textStyle.textRect, DT_TOP | DT_LEFT, TextColor());
}
