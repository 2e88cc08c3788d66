// Direct3DCreate9 and IDirect3D9.
#include "platform/d3d9/d3d9_object.h"

#include "platform/d3d9/d3d9_decode.h"
#include "platform/d3d9/d3d9_device.h"

IDirect3D9* WINAPI Direct3DCreate9(UINT SDKVersion)
{
    // Any other SDK version gets no object, which CreateHeadlessDevice turns into E_FAIL.
    if (SDKVersion != D3D_SDK_VERSION) {
        return nullptr;
    }
    return new Direct3D9;
}

HRESULT Direct3D9::GetDeviceCaps(UINT Adapter, D3DDEVTYPE DeviceType, D3DCAPS9* pCaps)
{
    // Only the default adapter exists, so any other ordinal is an invalid call rather than a
    // missing device.
    if (pCaps == nullptr || Adapter != D3DADAPTER_DEFAULT) {
        return D3DERR_INVALIDCALL;
    }
    if (DeviceType != D3DDEVTYPE_HAL && DeviceType != D3DDEVTYPE_NULLREF) {
        return D3DERR_NOTAVAILABLE;
    }
    *pCaps = D3DCAPS9{};
    pCaps->DeviceType = DeviceType;
    pCaps->AdapterOrdinal = Adapter;
    pCaps->DevCaps = D3DDEVCAPS_HWTRANSFORMANDLIGHT;
    // These limits are the same for HAL and NULLREF, so a NULLREF device reports what a HAL device
    // would.
    pCaps->MaxTextureWidth = kMaxTextureSize;
    pCaps->MaxTextureHeight = kMaxTextureSize;
    pCaps->MaxPrimitiveCount = kMaxPrimitiveCount;
    pCaps->MaxVertexIndex = 0xFFFFFF;
    pCaps->MaxStreams = kMaxStreams;
    pCaps->NumSimultaneousRTs = 1;
    return D3D_OK;
}

HRESULT Direct3D9::CreateDevice(UINT Adapter, D3DDEVTYPE DeviceType, HWND hFocusWindow, DWORD BehaviorFlags,
                                D3DPRESENT_PARAMETERS* pPresentationParameters,
                                IDirect3DDevice9** ppReturnedDeviceInterface)
{
    if (ppReturnedDeviceInterface == nullptr) {
        return D3DERR_INVALIDCALL;
    }
    *ppReturnedDeviceInterface = nullptr;
    if (pPresentationParameters == nullptr || Adapter != D3DADAPTER_DEFAULT) {
        return D3DERR_INVALIDCALL;
    }
    const DWORD vertexProcessing = D3DCREATE_SOFTWARE_VERTEXPROCESSING | D3DCREATE_HARDWARE_VERTEXPROCESSING;
    // Exactly one of software or hardware vertex processing must be asked for: neither set, or
    // both set, is an invalid call.
    if ((BehaviorFlags & vertexProcessing) == 0 || (BehaviorFlags & vertexProcessing) == vertexProcessing) {
        return D3DERR_INVALIDCALL;
    }
    if (DeviceType != D3DDEVTYPE_HAL && DeviceType != D3DDEVTYPE_NULLREF) {
        return D3DERR_NOTAVAILABLE;
    }
    // The presentation window wins; the focus window is used only when hDeviceWindow is null, and
    // headless devices pass null for both.
    HWND window = pPresentationParameters->hDeviceWindow ? pPresentationParameters->hDeviceWindow : hFocusWindow;
    Device* device = nullptr;
    HRESULT result = Device::Create(DeviceType, window, pPresentationParameters, &device);
    if (FAILED(result)) {
        return result;
    }
    *ppReturnedDeviceInterface = device;
    return D3D_OK;
}
