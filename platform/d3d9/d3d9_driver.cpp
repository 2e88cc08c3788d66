// The driver calls of d3d9_driver.h that read or steer a device.
#include "platform/d3d9/d3d9_device.h"

bool ReadPresentedFrame(IDirect3DDevice9* device, std::vector<uint8_t>* rgba, int* width, int* height)
{
    // A null device reads nothing; otherwise the device copies its own back buffer, so the
    // surface-free path needs no reference juggling.
    return device != nullptr && AsDevice(device)->ReadBackBuffer(rgba, width, height);
}

bool ReadSurfacePixels(IDirect3DSurface9* surface, std::vector<uint8_t>* rgba, int* width, int* height)
{
    IDirect3DDevice9* device = nullptr;
    // GetDevice hands out a counted reference, which must be released on every path after this
    // point.
    if (surface == nullptr || FAILED(surface->GetDevice(&device))) {
        return false;
    }
    // Only the device's own back buffer can be read; any other surface of the device gives false,
    // without touching rgba.
    const bool read = AsDevice(device)->IsBackBuffer(surface) && AsDevice(device)->ReadBackBuffer(rgba, width, height);
    // Drops the reference GetDevice added, whether or not the read worked.
    device->Release();
    return read;
}

DriverCounters GetDriverCounters(IDirect3DDevice9* device)
{
    // A null device reports all four counters as zero.
    return device != nullptr ? AsDevice(device)->Counters() : DriverCounters{};
}

void ResetDriverCounters(IDirect3DDevice9* device)
{
    if (device != nullptr) {
        AsDevice(device)->ResetCounters();
    }
}

void SetDriverCaching(IDirect3DDevice9* device, bool enabled)
{
    if (device != nullptr) {
        AsDevice(device)->SetCaching(enabled);
    }
}

HRESULT DrawOverlayBitmap(IDirect3DDevice9* device, int x, int y, int width, int height, const uint8_t* coverage,
                          int pitch, D3DCOLOR color)
{
    if (device == nullptr) {
        return D3DERR_INVALIDCALL;
    }
    return AsDevice(device)->DrawOverlay(x, y, width, height, coverage, pitch, color);
}
