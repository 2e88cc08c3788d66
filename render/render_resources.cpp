// The effect and its render resources: sky-box buffers, cube map, shade ramp, off-screen
// target, vertex declaration and effect; created once at start-up, released at teardown.
#include <cstring>

#include "app/app.h"
#include "graphics/safe_release.h"
#include "render/effect_names.h"
#include "render/sky_box.h"

// A cube of half-size 100 about the origin, four vertices per face.
static const float kSkyPositions[kSkyVertexCount][3] = {
    {-100, 100, -100},  {100, 100, -100},  {-100, -100, -100}, {100, -100, -100},   // z = -100
    {100, 100, -100},   {100, 100, 100},   {100, -100, -100},  {100, -100, 100},    // x = 100
    {100, 100, 100},    {-100, 100, 100},  {100, -100, 100},   {-100, -100, 100},   // z = 100
    {-100, 100, 100},   {-100, 100, -100}, {-100, -100, 100},  {-100, -100, -100},  // x = -100
    {-100, 100, 100},   {100, 100, 100},   {-100, 100, -100},  {100, 100, -100},    // y = 100
    {-100, -100, -100}, {100, -100, -100}, {-100, -100, 100},  {100, -100, 100},    // y = -100
};

HRESULT App::CreateSkyVertexBuffer()
{
    if (FAILED(graphics.device->CreateVertexBuffer(kSkyVertexCount * kSkyVertexStride, 0, 0, D3DPOOL_DEFAULT,
                                                   &skyVertexBuffer, nullptr))) {
        skyVertexBuffer = nullptr;
        return E_FAIL;
    }
    void* data = nullptr;
    if (FAILED(skyVertexBuffer->Lock(0, 0, &data, 0))) {
        return E_FAIL;
    }
    // Only the positions are written; the rest of each 32-byte vertex stays as created.
    for (UINT i = 0; i < kSkyVertexCount; ++i) {
        std::memcpy(static_cast<BYTE*>(data) + i * kSkyVertexStride, kSkyPositions[i], sizeof(kSkyPositions[i]));
    }
    skyVertexBuffer->Unlock();
    return S_OK;
}

// Two triangles per face: b, b+1, b+2 and b+1, b+3, b+2 with b = 4 x face.
HRESULT App::CreateSkyIndexBuffer()
{
    if (FAILED(graphics.device->CreateIndexBuffer(kSkyIndexCount * sizeof(WORD), 0, D3DFMT_INDEX16, D3DPOOL_DEFAULT,
                                                  &skyIndexBuffer, nullptr))) {
        skyIndexBuffer = nullptr;
        return E_FAIL;
    }
    void* data = nullptr;
    if (FAILED(skyIndexBuffer->Lock(0, 0, &data, 0))) {
        return E_FAIL;
    }
    WORD* indices = static_cast<WORD*>(data);
    for (WORD face = 0; face < 6; ++face) {
        const WORD b = static_cast<WORD>(face * 4);
        const WORD faceIndices[6] = {b,
                                     static_cast<WORD>(b + 1),
                                     static_cast<WORD>(b + 2),
                                     static_cast<WORD>(b + 1),
                                     static_cast<WORD>(b + 3),
                                     static_cast<WORD>(b + 2)};
        std::memcpy(indices + face * 6, faceIndices, sizeof(faceIndices));
    }
    skyIndexBuffer->Unlock();
    return S_OK;
}

// The cube map and the shade ramp are required; the off-screen target objects are not: a
// frame without them goes on with null pointers.
HRESULT App::CreateTexturesAndTarget()
{
    IDirect3DDevice9* device = graphics.device;
    char path[PATH_MAX];
    if (FAILED(D3DXCreateCubeTextureFromFileA(device, DataPath(kCubeMapPath, path), &environmentMap))) {
        environmentMap = nullptr;
        return E_FAIL;
    }
    if (FAILED(D3DXCreateTextureFromFileA(device, DataPath(kShadeRampPath, path), &shadeMap))) {
        shadeMap = nullptr;
        return E_FAIL;
    }
    CreateRenderTarget();
    return S_OK;
}

// The off-screen target at the client size: depth surface, colour texture and its level 0.
// An object that cannot be made stays null.
void App::CreateRenderTarget()
{
    IDirect3DDevice9* device = graphics.device;
    const UINT targetWidth = static_cast<UINT>(width);
    const UINT targetHeight = static_cast<UINT>(height);
    if (FAILED(device->CreateDepthStencilSurface(targetWidth, targetHeight, D3DFMT_D16, D3DMULTISAMPLE_NONE, 0, TRUE,
                                                 &renderTargetDepth, nullptr))) {
        renderTargetDepth = nullptr;
    }
    if (FAILED(device->CreateTexture(targetWidth, targetHeight, 1, D3DUSAGE_RENDERTARGET, D3DFMT_A8R8G8B8,
                                     D3DPOOL_DEFAULT, &renderTargetTexture, nullptr))) {
        renderTargetTexture = nullptr;
    }
    if (renderTargetTexture == nullptr || FAILED(renderTargetTexture->GetSurfaceLevel(0, &renderTargetSurface))) {
        renderTargetSurface = nullptr;
    }
}

// A failed effect is tolerated: frames then show the clear colour and the text only.
HRESULT App::CreateEffect()
{
    static const D3DVERTEXELEMENT9 kVertexElements[] = {
        {0, 0, D3DDECLTYPE_FLOAT3, D3DDECLMETHOD_DEFAULT, D3DDECLUSAGE_POSITION, 0},
        {0, 12, D3DDECLTYPE_FLOAT3, D3DDECLMETHOD_DEFAULT, D3DDECLUSAGE_NORMAL, 0},
        {0, 24, D3DDECLTYPE_FLOAT2, D3DDECLMETHOD_DEFAULT, D3DDECLUSAGE_TEXCOORD, 0},
        D3DDECL_END(),
    };
    const HRESULT declarationResult = graphics.device->CreateVertexDeclaration(kVertexElements, &vertexDeclaration);
    if (FAILED(declarationResult)) {
        vertexDeclaration = nullptr;
        return declarationResult;
    }

    ID3DXBuffer* messages = nullptr;
    char path[PATH_MAX];
    if (FAILED(D3DXCreateEffectFromFileA(graphics.device, DataPath(kEffectPath, path), nullptr, nullptr,
                                         D3DXSHADER_DEBUG, nullptr, &effect, &messages))) {
        effect = nullptr;
        if (messages != nullptr) {
            MessageBoxA(nullptr, static_cast<const char*>(messages->GetBufferPointer()), "ERROR", MB_OK);
        }
    } else {
        technique = effect->GetTechniqueByName(kTechniqueName);
    }
    SafeRelease(messages);
    return S_OK;
}

void App::ReleaseRenderResources()
{
    SafeRelease(skyIndexBuffer);
    SafeRelease(skyVertexBuffer);
    SafeRelease(environmentMap);
    SafeRelease(shadeMap);
    ReleaseRenderTarget();
}

void App::ReleaseRenderTarget()
{
    SafeRelease(renderTargetDepth);
    SafeRelease(renderTargetSurface);
    SafeRelease(renderTargetTexture);
}
