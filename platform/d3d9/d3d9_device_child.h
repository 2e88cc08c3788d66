// What every resource of a device shares: its reference count and the device that made it,
// which GetDevice hands out.
#pragma once

#include "platform/d3d9/d3d9.h"
#include "platform/d3d9/live_objects.h"

class Device;

// The device as its interface, with a reference for the caller (d3d9_device.cpp).
HRESULT HandOutDevice(Device* device, IDirect3DDevice9** ppDevice);

template <class Interface>
class DeviceChild : public RefCounted<Interface> {
public:
    DeviceChild(const char* kind, Device* device_) : RefCounted<Interface>(kind), device(device_) {}
    HRESULT GetDevice(IDirect3DDevice9** ppDevice) override { return HandOutDevice(device, ppDevice); }

protected:
    Device* device;
};
