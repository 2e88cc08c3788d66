// A device that keeps vertex buffers in memory and records the calls that playback makes,
// for checking call order; the tests use the real NULLREF device beside it.
#pragma once

#include <cstring>
#include <string>
#include <vector>

#include "platform/d3dx9/d3dx9.h"

// A vertex buffer backed by a byte vector: Lock hands out the vector's storage, so whatever the
// caller writes can be read back from bytes after Unlock.
class RecordingVertexBuffer : public IDirect3DVertexBuffer9 {
public:
    // bytes is sized to the requested length and zero-filled, so a buffer created with length 48
    // starts as 48 zero bytes.
    explicit RecordingVertexBuffer(UINT length) : bytes(length) {}
    ULONG AddRef() override { return ++references; }
    // The count starts at one. The call that brings it to zero deletes the object, so the result
    // is kept in a local before the delete and returned without touching members.
    ULONG Release() override
    {
        const ULONG left = --references;
        if (left == 0) {
            delete this;
        }
        return left;
    }
    HRESULT GetDevice(IDirect3DDevice9**) override { return D3DERR_INVALIDCALL; }
    D3DRESOURCETYPE GetType() override { return D3DRTYPE_VERTEXBUFFER; }
    // The offset, size and flags are ignored: every successful lock returns the start of bytes,
    // whatever range is asked for.
    HRESULT Lock(UINT, UINT, void** data, DWORD) override
    {
        // A test sets failLocks to make Lock fail with D3DERR_INVALIDCALL, leaving *data
        // unwritten.
        if (failLocks) {
            return D3DERR_INVALIDCALL;
        }
        *data = bytes.data();
        return D3D_OK;
    }
    HRESULT Unlock() override { return D3D_OK; }

    std::vector<unsigned char> bytes;
    bool failLocks = false;

private:
    // Starts at one, the reference handed to whoever receives the buffer from CreateVertexBuffer.
    ULONG references = 1;
};

// A device whose calls either succeed or fail without effect. Only render states, texture stages,
// stream sources, non-indexed draws and vertex-buffer creation append a line of text to calls, so
// a test can compare the exact sequence of those calls.
class RecordingDevice : public IDirect3DDevice9 {
public:
    // AddRef and Release return a fixed count and never delete, so the device lives exactly as
    // long as the test's own object.
    ULONG AddRef() override { return 1; }
    ULONG Release() override { return 1; }
    HRESULT BeginScene() override { return D3D_OK; }
    HRESULT EndScene() override { return D3D_OK; }
    HRESULT Clear(DWORD, const D3DRECT*, DWORD, D3DCOLOR, float, DWORD) override { return D3D_OK; }
    HRESULT Present(const RECT*, const RECT*, HWND, const RGNDATA*) override { return D3D_OK; }
    HRESULT SetViewport(const D3DVIEWPORT9*) override { return D3D_OK; }
    HRESULT GetViewport(D3DVIEWPORT9*) override { return D3D_OK; }
    HRESULT SetRenderState(D3DRENDERSTATETYPE state, DWORD value) override
    {
        // The state enum and the value are written as decimal numbers, for example "SetRenderState
        // 7 1".
        calls.push_back("SetRenderState " + std::to_string(state) + " " + std::to_string(value));
        return D3D_OK;
    }
    HRESULT GetRenderState(D3DRENDERSTATETYPE, DWORD*) override { return D3D_OK; }
    HRESULT SetSamplerState(DWORD, D3DSAMPLERSTATETYPE, DWORD) override { return D3D_OK; }
    HRESULT GetSamplerState(DWORD, D3DSAMPLERSTATETYPE, DWORD*) override { return D3D_OK; }
    HRESULT LightEnable(DWORD, BOOL) override { return D3D_OK; }
    HRESULT CreateVertexBuffer(UINT length, DWORD usage, DWORD fvf, D3DPOOL pool, IDirect3DVertexBuffer9** buffer,
                               HANDLE*) override
    {
        // The call is recorded before the failure check, so a creation that fails still appears in
        // calls.
        calls.push_back("CreateVertexBuffer " + std::to_string(length) + " " + std::to_string(usage) + " " +
                        std::to_string(fvf) + " " + std::to_string(pool));
        // A zero length or a set failVertexBuffers returns D3DERR_INVALIDCALL without writing
        // *buffer or changing lastBuffer.
        if (failVertexBuffers || length == 0) {
            return D3DERR_INVALIDCALL;
        }
        // The new buffer's single reference goes to the caller; the device keeps lastBuffer only
        // as a plain pointer, without AddRef.
        lastBuffer = new RecordingVertexBuffer(length);
        *buffer = lastBuffer;
        return D3D_OK;
    }
    // Index buffers, textures, surfaces and declarations can never be created here, so code under
    // test takes its failure path for each of them.
    HRESULT CreateIndexBuffer(UINT, DWORD, D3DFORMAT, D3DPOOL, IDirect3DIndexBuffer9**, HANDLE*) override
    {
        return D3DERR_INVALIDCALL;
    }
    HRESULT CreateTexture(UINT, UINT, UINT, DWORD, D3DFORMAT, D3DPOOL, IDirect3DTexture9**, HANDLE*) override
    {
        return D3DERR_INVALIDCALL;
    }
    HRESULT CreateCubeTexture(UINT, UINT, DWORD, D3DFORMAT, D3DPOOL, IDirect3DCubeTexture9**, HANDLE*) override
    {
        return D3DERR_INVALIDCALL;
    }
    HRESULT CreateDepthStencilSurface(UINT, UINT, D3DFORMAT, D3DMULTISAMPLE_TYPE, DWORD, BOOL, IDirect3DSurface9**,
                                      HANDLE*) override
    {
        return D3DERR_INVALIDCALL;
    }
    HRESULT CreateVertexDeclaration(const D3DVERTEXELEMENT9*, IDirect3DVertexDeclaration9**) override
    {
        return D3DERR_INVALIDCALL;
    }
    HRESULT GetRenderTarget(DWORD, IDirect3DSurface9**) override { return D3DERR_INVALIDCALL; }
    HRESULT SetRenderTarget(DWORD, IDirect3DSurface9*) override { return D3D_OK; }
    HRESULT GetDepthStencilSurface(IDirect3DSurface9**) override { return D3DERR_INVALIDCALL; }
    HRESULT SetDepthStencilSurface(IDirect3DSurface9*) override { return D3D_OK; }
    HRESULT SetTexture(DWORD stage, IDirect3DBaseTexture9* texture) override
    {
        // Only whether a texture was passed is recorded, not which one.
        calls.push_back("SetTexture " + std::to_string(stage) + (texture != nullptr ? " texture" : " null"));
        return D3D_OK;
    }
    HRESULT SetVertexDeclaration(IDirect3DVertexDeclaration9*) override { return D3D_OK; }
    HRESULT SetStreamSource(UINT stream, IDirect3DVertexBuffer9* buffer, UINT offset, UINT stride) override
    {
        // For example, "SetStreamSource 0 buffer 0 32"; the buffer's identity is not recorded.
        calls.push_back("SetStreamSource " + std::to_string(stream) + (buffer != nullptr ? " buffer " : " null ") +
                        std::to_string(offset) + " " + std::to_string(stride));
        return D3D_OK;
    }
    HRESULT SetIndices(IDirect3DIndexBuffer9*) override { return D3D_OK; }
    HRESULT DrawPrimitive(D3DPRIMITIVETYPE type, UINT start, UINT count) override
    {
        calls.push_back("DrawPrimitive " + std::to_string(type) + " " + std::to_string(start) + " " +
                        std::to_string(count));
        return D3D_OK;
    }
    HRESULT DrawIndexedPrimitive(D3DPRIMITIVETYPE, INT, UINT, UINT, UINT, UINT) override { return D3D_OK; }

    std::vector<std::string> calls;
    RecordingVertexBuffer* lastBuffer = nullptr;  // owned by the mesh it was created for
    bool failVertexBuffers = false;
};

// An effect that records the texture parameter and commits.
class RecordingEffect : public ID3DXEffect {
public:
    // The effect appends to a list it does not own; that list can be a device's calls vector, so
    // effect and device entries interleave in a single order.
    explicit RecordingEffect(std::vector<std::string>* calls_) : calls(calls_) {}
    ULONG AddRef() override { return 1; }
    ULONG Release() override { return 1; }
    // The name pointer itself serves as the handle, so a handle later passed to SetTexture prints
    // as that name.
    D3DXHANDLE GetTechniqueByName(LPCSTR name) override { return name; }
    HRESULT SetTechnique(D3DXHANDLE) override { return D3D_OK; }
    HRESULT Begin(UINT*, DWORD) override { return D3D_OK; }
    HRESULT BeginPass(UINT) override { return D3D_OK; }
    HRESULT CommitChanges() override
    {
        calls->push_back("CommitChanges");
        return D3D_OK;
    }
    HRESULT EndPass() override { return D3D_OK; }
    HRESULT End() override { return D3D_OK; }
    HRESULT SetMatrix(D3DXHANDLE, const D3DXMATRIX*) override { return D3D_OK; }
    HRESULT SetVector(D3DXHANDLE, const D3DXVECTOR4*) override { return D3D_OK; }
    HRESULT SetFloat(D3DXHANDLE, FLOAT) override { return D3D_OK; }
    HRESULT SetTexture(D3DXHANDLE name, LPDIRECT3DBASETEXTURE9 texture) override
    {
        calls->push_back(std::string("Effect SetTexture ") + name + (texture != nullptr ? " texture" : " null"));
        // lastTexture keeps the pointer most recently passed, without AddRef, so tests can compare
        // it.
        lastTexture = texture;
        return D3D_OK;
    }

    std::vector<std::string>* calls;
    LPDIRECT3DBASETEXTURE9 lastTexture = nullptr;
};
