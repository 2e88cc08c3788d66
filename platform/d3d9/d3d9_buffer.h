// Vertex and index buffers: a CPU copy that Lock hands out; the bytes changed since the
// last upload (a dirty range that every written lock widens) reach the GL buffer at the
// next draw. Both kinds are one class; an index buffer also knows its index format.
#pragma once

#include <epoxy/gl.h>

#include <cstdint>
#include <type_traits>

#include "platform/d3d9/d3d9_device_child.h"
#include "platform/d3d9/page_memory.h"

class Device;

// A half-open range of bytes [begin, end); empty when begin >= end.
struct ByteRange {
    UINT begin = 0;
    UINT end = 0;
    bool Empty() const { return begin >= end; }
    // Widens this range to the smallest one that holds both; an empty range adds nothing.
    void Join(ByteRange other);
};

template <class Interface>
class Buffer final : public DeviceChild<Interface> {
public:
    // format is D3DFMT_INDEX16 or D3DFMT_INDEX32 for an index buffer, D3DFMT_VERTEXDATA otherwise.
    Buffer(Device* device, D3DFORMAT format);
    HRESULT Allocate(UINT length);

    static constexpr bool kIndices = std::is_same_v<Interface, IDirect3DIndexBuffer9>;

    D3DRESOURCETYPE GetType() override { return kIndices ? D3DRTYPE_INDEXBUFFER : D3DRTYPE_VERTEXBUFFER; }
    HRESULT Lock(UINT OffsetToLock, UINT SizeToLock, void** ppbData, DWORD Flags) override;
    HRESULT Unlock() override;

    UINT Length() const { return length; }
    const uint8_t* Bytes() const { return bytes.get(); }
    bool NeedsUpload() const { return !dirty.Empty() || glBuffer == 0; }
    // Creates the GL buffer on first use and uploads the dirty range. Needs the context current.
    void Upload();
    GLuint GlBuffer() const { return glBuffer; }

    UINT IndexSize() const { return format == D3DFMT_INDEX32 ? 4 : 2; }
    GLenum GlIndexType() const { return format == D3DFMT_INDEX32 ? GL_UNSIGNED_INT : GL_UNSIGNED_SHORT; }
    // The smallest and largest index in [first, first + count) of the CPU copy.
    void IndexRange(UINT first, UINT count, UINT* minIndex, UINT* maxIndex) const;

private:
    void Destroy() override;

    using DeviceChild<Interface>::device;
    D3DFORMAT format;
    // Zero pages that cost nothing until touched, so a buffer that is only ever written (or
    // never locked, on a NULLREF device) is not cleared page by page first.
    PageMemory bytes;
    UINT length = 0;
    ByteRange dirty;
    UINT lockCount = 0;
    ByteRange locked;  // range of the open locks, added to the dirty range at the last Unlock
    bool lockWrites = false;
    GLuint glBuffer = 0;
};

using VertexBuffer = Buffer<IDirect3DVertexBuffer9>;
using IndexBuffer = Buffer<IDirect3DIndexBuffer9>;
