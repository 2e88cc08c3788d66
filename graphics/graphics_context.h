// The graphics context: the one owner of the Direct3D object, the device and the font, and
// of the scene state every frame needs (model transform, matrices, camera, point light,
// text style).
#pragma once

#include <climits>

#include "graphics/camera.h"
#include "platform/d3dx9/d3dx9.h"

// Placement of the model: scaled, then rotated (roll, pitch, yaw), then translated.
struct Transform {
    D3DXVECTOR3 position{0.0f, 0.0f, 0.0f};
    D3DXVECTOR3 rotation{-1.5707964f, 3.1415927f, 0.0f};  // pitch about X, yaw about Y, roll about Z
    D3DXVECTOR3 scale{1.0f, 1.0f, 1.0f};

    D3DXMATRIX ToMatrix() const;
};

// The point light, laid out as D3DLIGHT9 so that it could be handed to a device unchanged.
struct Light : D3DLIGHT9 {
    Light();
    void SetPosition(float x, float y, float z);
};
static_assert(sizeof(Light) == sizeof(D3DLIGHT9));

struct TextStyle {
    RECT textRect;
    int fontHeight = 0;
    float textColor[4] = {1.0f, 1.0f, 0.0f, 1.0f};  // red, green, blue, alpha
};

// One colour component as a byte: clamped to 0..255, rounded to nearest.
BYTE ColorComponentToByte(float component);

// The vertical field of view of every projection.
constexpr float kFieldOfView = D3DX_PI / 4.0f;

class GraphicsContext {
public:
    IDirect3D9* direct3d = nullptr;
    IDirect3DDevice9* device = nullptr;
    ID3DXFont* font = nullptr;
    TextStyle textStyle;
    D3DXMATRIX worldMatrix{};
    D3DXMATRIX viewMatrix{};
    D3DXMATRIX projectionMatrix{};
    Transform modelTransform;
    Camera camera;
    Light light;
    int width = 0;
    int height = 0;

    GraphicsContext() = default;
    ~GraphicsContext();
    GraphicsContext(const GraphicsContext&) = delete;
    GraphicsContext& operator=(const GraphicsContext&) = delete;

    HRESULT Create(HWND window, int backBufferWidth, int backBufferHeight, int fontHeight);
    void SetUpScene();
    void SetDeviceStates();
    // A back buffer of the new size (the device is reset, the scene's device states set
    // again); the matrices and the camera stay. E_FAIL keeps the old size.
    HRESULT Resize(int backBufferWidth, int backBufferHeight);
    // Width over height of the back buffer (1 for a zero height), and the perspective of
    // kFieldOfView over that aspect with the given depth range.
    float AspectRatio() const;
    void SetProjection(float nearPlane, float farPlane);
    void RebuildView();
    void ReleaseAll();
    void SetTextColor(float red, float green, float blue, float alpha);
    // The system's own text, in code page 949.
    void DrawTextLine(const char* text, int x, int y);
    // Text that holds names of files: UTF-8 as the system gives the names, never read as
    // CP949. Drawn as DrawTextLine draws, cut at kNamesTextSize - 1 bytes.
    void DrawNamesLine(const char* utf8, int x, int y);
    int NamesTextWidth(const char* utf8, int byteCount);

private:
    static const int kNamesTextSize = PATH_MAX + 256;
    WCHAR wideText[kNamesTextSize] = {};  // the last names line as code points
    // Converts byteCount bytes (at most kNamesTextSize - 1) into wideText; returns the count.
    int WidenNames(const char* utf8, int byteCount);
    D3DCOLOR TextColor() const;
    void SetTextRect(int x, int y, int byteCount);
};
