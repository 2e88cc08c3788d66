// Vertex and index buffers: a CPU copy that Lock hands out; the bytes changed since the
// last upload (a dirty range that every Lock widens) reach the GL buffer at the next draw.
#pragma once

#include <epoxy/gl.h>

#include <cstdint>
#include <cstdlib>
#include <memory>

#include "platform/d3d9/live_objects.h"

class Device;

class BufferStorage {
public:
    HRESULT Allocate(UINT length);
    HRESULT Lock(UINT offset, UINT size, void** data, DWORD flags);
    // Ends one lock; true in *changed when the bytes may have been written.
    HRESULT Unlock(bool* changed);
    UINT Length() const { return length; }
    const uint8_t* Bytes() const { return bytes.get(); }
    bool NeedsUpload() const { return dirtyBegin < dirtyEnd || glBuffer == 0; }
    // Creates the GL buffer on first use and uploads the dirty range. Needs the context current.
    void Upload();
    GLuint GlBuffer() const { return glBuffer; }
    // Frees the GL buffer and the CPU copy.
    void Free(Device* device);

private:
    struct FreeBytes {
        void operator()(uint8_t* p) const { std::free(p); }
    };
    // From calloc: a large copy is mapped zero pages that cost nothing until touched, so a
    // buffer that is only ever written (or never locked, on a NULLREF device) is not cleared
    // page by page first.
    std::unique_ptr<uint8_t[], FreeBytes> bytes;
    UINT length = 0;
    UINT dirtyBegin = 0;
    UINT dirtyEnd = 0;
    UINT lockCount = 0;
    UINT lockBegin = 0;  // range of the open locks, added to the dirty range at Unlock
    UINT lockEnd = 0;
    bool lockWrites = false;
    GLuint glBuffer = 0;
};

class VertexBuffer final : public RefCounted<IDirect3DVertexBuffer9> {
public:
    explicit VertexBuffer(Device* device);
    HRESULT GetDevice(IDirect3DDevice9** ppDevice) override;
    D3DRESOURCETYPE GetType() override { return D3DRTYPE_VERTEXBUFFER; }
    HRESULT Lock(UINT OffsetToLock, UINT SizeToLock, void** ppbData, DWORD Flags) override;
    HRESULT Unlock() override;

    BufferStorage storage;

private:
    void Destroy() override;
    Device* device;
};

class IndexBuffer final : public RefCounted<IDirect3DIndexBuffer9> {
public:
    IndexBuffer(Device* device, D3DFORMAT format);
    HRESULT GetDevice(IDirect3DDevice9** ppDevice) override;
    D3DRESOURCETYPE GetType() override { return D3DRTYPE_INDEXBUFFER; }
    HRESULT Lock(UINT OffsetToLock, UINT SizeToLock, void** ppbData, DWORD Flags) override;
    HRESULT Unlock() override;

    UINT IndexSize() const { return format == D3DFMT_INDEX32 ? 4 : 2; }
    GLenum GlIndexType() const { return format == D3DFMT_INDEX32 ? GL_UNSIGNED_INT : GL_UNSIGNED_SHORT; }
    // The smallest and largest index in [first, first + count) of the CPU copy.
    void IndexRange(UINT first, UINT count, UINT* minIndex, UINT* maxIndex) const;

    BufferStorage storage;

private:
    void Destroy() override;
    Device* device;
    D3DFORMAT format;
};
