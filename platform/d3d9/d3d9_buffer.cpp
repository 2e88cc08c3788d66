// Vertex and index buffers.
#include "platform/d3d9/d3d9_buffer.h"

#include <algorithm>
#include <cstring>

#include "platform/d3d9/d3d9_device.h"

HRESULT BufferStorage::Allocate(UINT size)
{
    uint8_t* zeroed = static_cast<uint8_t*>(std::calloc(size == 0 ? 1 : size, 1));
    if (zeroed == nullptr) {
        return E_OUTOFMEMORY;
    }
    bytes.reset(zeroed);
    length = size;
    return D3D_OK;
}

HRESULT BufferStorage::Lock(UINT offset, UINT size, void** data, DWORD flags)
{
    if (data == nullptr) {
        return D3DERR_INVALIDCALL;
    }
    *data = nullptr;
    if (offset > length || (size != 0 && size > length - offset)) {
        return D3DERR_INVALIDCALL;
    }
    const UINT end = size == 0 ? length : offset + size;
    if (lockCount == 0) {
        lockBegin = offset;
        lockEnd = end;
        lockWrites = false;
    } else {
        lockBegin = std::min(lockBegin, offset);
        lockEnd = std::max(lockEnd, end);
    }
    if ((flags & D3DLOCK_READONLY) == 0) {
        lockWrites = true;
    }
    lockCount++;
    *data = bytes.get() + offset;
    return D3D_OK;
}

HRESULT BufferStorage::Unlock(bool* changed)
{
    *changed = false;
    if (lockCount == 0) {
        return D3DERR_INVALIDCALL;
    }
    if (--lockCount > 0 || !lockWrites || lockBegin >= lockEnd) {
        return D3D_OK;
    }
    if (dirtyBegin < dirtyEnd) {
        dirtyBegin = std::min(dirtyBegin, lockBegin);
        dirtyEnd = std::max(dirtyEnd, lockEnd);
    } else {
        dirtyBegin = lockBegin;
        dirtyEnd = lockEnd;
    }
    *changed = true;
    return D3D_OK;
}

void BufferStorage::Upload()
{
    if (glBuffer == 0) {
        glGenBuffers(1, &glBuffer);
        glBindBuffer(GL_COPY_WRITE_BUFFER, glBuffer);
        glBufferData(GL_COPY_WRITE_BUFFER, static_cast<GLsizeiptr>(length), bytes.get(), GL_DYNAMIC_DRAW);
    } else if (dirtyBegin < dirtyEnd) {
        glBindBuffer(GL_COPY_WRITE_BUFFER, glBuffer);
        glBufferSubData(GL_COPY_WRITE_BUFFER, dirtyBegin, dirtyEnd - dirtyBegin, bytes.get() + dirtyBegin);
    }
    dirtyBegin = dirtyEnd = 0;
}

void BufferStorage::Free(Device* device)
{
    if (glBuffer != 0 && device->MakeCurrent()) {
        device->Cache().ForgetBuffer(glBuffer);
        glDeleteBuffers(1, &glBuffer);
    }
    glBuffer = 0;
    bytes.reset();
    length = 0;
}

VertexBuffer::VertexBuffer(Device* device_) : RefCounted("IDirect3DVertexBuffer9"), device(device_)
{
    device->AddRef();
}

HRESULT VertexBuffer::GetDevice(IDirect3DDevice9** ppDevice)
{
    if (ppDevice == nullptr) {
        return D3DERR_INVALIDCALL;
    }
    device->AddRef();
    *ppDevice = device;
    return D3D_OK;
}

HRESULT VertexBuffer::Lock(UINT OffsetToLock, UINT SizeToLock, void** ppbData, DWORD Flags)
{
    return storage.Lock(OffsetToLock, SizeToLock, ppbData, Flags);
}

HRESULT VertexBuffer::Unlock()
{
    bool changed = false;
    HRESULT result = storage.Unlock(&changed);
    if (changed) {
        device->OnVertexBufferChanged(this);
    }
    return result;
}

void VertexBuffer::Destroy()
{
    device->OnObjectDestroyed();
    storage.Free(device);
    device->Release();
}

IndexBuffer::IndexBuffer(Device* device_, D3DFORMAT format_)
    : RefCounted("IDirect3DIndexBuffer9"), device(device_), format(format_)
{
    device->AddRef();
}

HRESULT IndexBuffer::GetDevice(IDirect3DDevice9** ppDevice)
{
    if (ppDevice == nullptr) {
        return D3DERR_INVALIDCALL;
    }
    device->AddRef();
    *ppDevice = device;
    return D3D_OK;
}

HRESULT IndexBuffer::Lock(UINT OffsetToLock, UINT SizeToLock, void** ppbData, DWORD Flags)
{
    return storage.Lock(OffsetToLock, SizeToLock, ppbData, Flags);
}

HRESULT IndexBuffer::Unlock()
{
    bool changed = false;
    HRESULT result = storage.Unlock(&changed);
    if (changed) {
        device->OnIndexBufferChanged(this);
    }
    return result;
}

void IndexBuffer::IndexRange(UINT first, UINT count, UINT* minIndex, UINT* maxIndex) const
{
    *minIndex = 0xFFFFFFFFu;
    *maxIndex = 0;
    const uint8_t* data = storage.Bytes() + static_cast<size_t>(first) * IndexSize();
    for (UINT i = 0; i < count; i++) {
        UINT index = 0;
        if (format == D3DFMT_INDEX32) {
            uint32_t value = 0;
            std::memcpy(&value, data + i * 4, 4);
            index = value;
        } else {
            uint16_t value = 0;
            std::memcpy(&value, data + i * 2, 2);
            index = value;
        }
        *minIndex = std::min(*minIndex, index);
        *maxIndex = std::max(*maxIndex, index);
    }
}

void IndexBuffer::Destroy()
{
    device->OnObjectDestroyed();
    storage.Free(device);
    device->Release();
}
