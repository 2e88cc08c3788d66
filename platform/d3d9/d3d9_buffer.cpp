// Vertex and index buffers.
#include "platform/d3d9/d3d9_buffer.h"

#include <algorithm>
#include <cstring>
#include <utility>

#include "platform/d3d9/d3d9_device.h"

// Joins to the smallest range holding both, gap included: [4,8) joined with [12,16) gives [4,16).
// Empty sides are handled first, so the empty default range [0,0) never pulls begin down to 0.
void ByteRange::Join(ByteRange other)
{
    if (other.Empty()) {
        return;
    }
    if (Empty()) {
        *this = other;
        return;
    }
    begin = std::min(begin, other.begin);
    end = std::max(end, other.end);
}

// The device reference taken here is dropped by the Release at the end of Destroy.
template <class Interface>
Buffer<Interface>::Buffer(Device* device_, D3DFORMAT format_)
    : DeviceChild<Interface>(kIndices ? "IDirect3DIndexBuffer9" : "IDirect3DVertexBuffer9", device_), format(format_)
{
    device->AddRef();
}

// bytes and length change only after the allocation succeeds, so on E_OUTOFMEMORY the buffer keeps
// its previous state.
template <class Interface>
HRESULT Buffer<Interface>::Allocate(UINT size)
{
    PageMemory zeroed = AllocatePageMemory(size);
    if (zeroed == nullptr) {
        return E_OUTOFMEMORY;
    }
    bytes = std::move(zeroed);
    length = size;
    return D3D_OK;
}

template <class Interface>
HRESULT Buffer<Interface>::Lock(UINT OffsetToLock, UINT SizeToLock, void** ppbData, DWORD Flags)
{
    if (ppbData == nullptr) {
        return D3DERR_INVALIDCALL;
    }
    *ppbData = nullptr;
    // The size is compared with length - OffsetToLock instead of being added to the offset, so the
    // sum cannot wrap. SizeToLock 0 means up to the end: length 100, offset 40, size 0 locks
    // [40,100); offset 100 with size 0 gives an empty range that Unlock ignores.
    if (OffsetToLock > length || (SizeToLock != 0 && SizeToLock > length - OffsetToLock)) {
        return D3DERR_INVALIDCALL;
    }
    // The first of nested locks starts a fresh range and later ones widen it; any one lock without
    // D3DLOCK_READONLY makes the whole set count as written.
    if (lockCount == 0) {
        locked = ByteRange{};
        lockWrites = false;
    }
    locked.Join(ByteRange{OffsetToLock, SizeToLock == 0 ? length : OffsetToLock + SizeToLock});
    if ((Flags & D3DLOCK_READONLY) == 0) {
        lockWrites = true;
    }
    lockCount++;
    *ppbData = bytes.get() + OffsetToLock;
    return D3D_OK;
}

template <class Interface>
HRESULT Buffer<Interface>::Unlock()
{
    if (lockCount == 0) {
        return D3DERR_INVALIDCALL;
    }
    // Only the outermost Unlock of a written, non-empty range grows the dirty range and tells the
    // device, which marks its binding dirty if this buffer is bound.
    if (--lockCount > 0 || !lockWrites || locked.Empty()) {
        return D3D_OK;
    }
    dirty.Join(locked);
    device->OnBufferChanged(this);
    return D3D_OK;
}

template <class Interface>
void Buffer<Interface>::Upload()
{
    // The first upload sends the whole CPU copy, which covers any dirty range too; later ones send
    // only [begin, end). GL_COPY_WRITE_BUFFER is not vertex array state, so binding it leaves the
    // bound vertex array's element buffer alone.
    if (glBuffer == 0) {
        glGenBuffers(1, &glBuffer);
        glBindBuffer(GL_COPY_WRITE_BUFFER, glBuffer);
        glBufferData(GL_COPY_WRITE_BUFFER, static_cast<GLsizeiptr>(length), bytes.get(), GL_DYNAMIC_DRAW);
    } else if (!dirty.Empty()) {
        glBindBuffer(GL_COPY_WRITE_BUFFER, glBuffer);
        glBufferSubData(GL_COPY_WRITE_BUFFER, dirty.begin, dirty.end - dirty.begin, bytes.get() + dirty.begin);
    }
    dirty = ByteRange{};
}

template <class Interface>
void Buffer<Interface>::IndexRange(UINT first, UINT count, UINT* minIndex, UINT* maxIndex) const
{
    *minIndex = 0xFFFFFFFFu;
    *maxIndex = 0;
    // The caller keeps [first, first + count) inside the buffer; DrawRangeFits checks this first.
    // memcpy reads indices at any alignment. With count 0, min stays 0xFFFFFFFF and max 0.
    const uint8_t* data = bytes.get() + static_cast<size_t>(first) * IndexSize();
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

// Frees the GL buffer and the CPU copy.
template <class Interface>
void Buffer<Interface>::Destroy()
{
    device->OnObjectDestroyed();
    // The GL buffer is deleted only if the context can be made current, and the cache is told to
    // forget its name before the delete. The device is released last, after every other use of it
    // here.
    if (glBuffer != 0 && device->MakeCurrent()) {
        device->Cache().ForgetBuffer(glBuffer);
        glDeleteBuffers(1, &glBuffer);
    }
    glBuffer = 0;
    bytes.reset();
    length = 0;
    device->Release();
}

template class Buffer<IDirect3DVertexBuffer9>;
template class Buffer<IDirect3DIndexBuffer9>;
