// IDirect3D9: the adapter's capabilities and device creation.
#pragma once

#include "platform/d3d9/live_objects.h"

class Direct3D9 final : public RefCounted<IDirect3D9> {
public:
    // The kind string is what the live-object accounting reports this object as.
    Direct3D9() : RefCounted("IDirect3D9") {}

    HRESULT GetDeviceCaps(UINT Adapter, D3DDEVTYPE DeviceType, D3DCAPS9* pCaps) override;
    HRESULT CreateDevice(UINT Adapter, D3DDEVTYPE DeviceType, HWND hFocusWindow, DWORD BehaviorFlags,
                         D3DPRESENT_PARAMETERS* pPresentationParameters,
                         IDirect3DDevice9** ppReturnedDeviceInterface) override;

private:
    // The object holds no device or GL resource of its own, so there is nothing to free here.
    void Destroy() override {}
};
