// Devices without a window, for tools and tests: the Direct3D object and one device of the given type
// (HAL draws through EGL surfaceless; NULLREF draws nothing) with a back buffer of the given
// size and a 24-bit depth buffer.
#pragma once

#include "platform/d3d9/d3d9.h"

inline D3DPRESENT_PARAMETERS HeadlessPresentParameters(UINT width, UINT height)
{
    D3DPRESENT_PARAMETERS parameters = {};
    parameters.BackBufferWidth = width;
    parameters.BackBufferHeight = height;
    parameters.BackBufferFormat = D3DFMT_UNKNOWN;
    parameters.SwapEffect = D3DSWAPEFFECT_DISCARD;
    parameters.Windowed = TRUE;
    parameters.EnableAutoDepthStencil = TRUE;
    parameters.AutoDepthStencilFormat = D3DFMT_D24S8;
    parameters.PresentationInterval = D3DPRESENT_INTERVAL_IMMEDIATE;
    return parameters;
}

// Creates both objects; the caller releases the device, then the Direct3D object. On failure
// *device is null and *direct3d, when created, is still the caller's to release.
inline HRESULT CreateHeadlessDevice(D3DDEVTYPE type, UINT width, UINT height, IDirect3D9** direct3d,
                                    IDirect3DDevice9** device)
{
    *device = nullptr;
    *direct3d = Direct3DCreate9(D3D_SDK_VERSION);
    if (*direct3d == nullptr) {
        return E_FAIL;
    }
    D3DPRESENT_PARAMETERS parameters = HeadlessPresentParameters(width, height);
    return (*direct3d)->CreateDevice(D3DADAPTER_DEFAULT, type, nullptr, D3DCREATE_HARDWARE_VERTEXPROCESSING,
                                     &parameters, device);
}
