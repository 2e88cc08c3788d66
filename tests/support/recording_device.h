// A Direct3D device and an effect that only record the calls they receive, for tests that
// check the order of calls. Used in addition to the real device, never instead of it.
#pragma once

#include <cstdarg>
#include <cstdio>
#include <string>
#include <vector>

#include "platform/d3dx9/d3dx9.h"

class CallLog {
public:
    std::vector<std::string> calls;

    void Add(const char* format, ...) __attribute__((format(printf, 2, 3)))
    {
        char line[256];
        va_list arguments;
        va_start(arguments, format);
        std::vsnprintf(line, sizeof(line), format, arguments);
        va_end(arguments);
        calls.emplace_back(line);
    }
};

// Every call is logged as "Name(arguments)"; creations and locks fail, so the device
// is for order checks only.
class RecordingDevice final : public IDirect3DDevice9 {
public:
    explicit RecordingDevice(CallLog* log) : log_(log) {}

    ULONG AddRef() override { return 1; }
    ULONG Release() override { return 1; }
    HRESULT BeginScene() override { return Record("BeginScene()"), beginSceneResult; }
    HRESULT EndScene() override { return Record("EndScene()"); }
    HRESULT Clear(DWORD count, const D3DRECT*, DWORD flags, D3DCOLOR color, float z, DWORD stencil) override
    {
        log_->Add("Clear(%u,%u,%08x,%g,%u)", count, flags, color, z, stencil);
        return S_OK;
    }
    HRESULT Present(const RECT*, const RECT*, HWND, const RGNDATA*) override { return Record("Present()"); }
    HRESULT SetViewport(const D3DVIEWPORT9* v) override
    {
        viewport = *v;
        log_->Add("SetViewport(%u,%u,%u,%u,%g,%g)", v->X, v->Y, v->Width, v->Height, v->MinZ, v->MaxZ);
        return S_OK;
    }
    HRESULT GetViewport(D3DVIEWPORT9* v) override
    {
        *v = viewport;
        return Record("GetViewport()");
    }
    HRESULT SetRenderState(D3DRENDERSTATETYPE state, DWORD value) override
    {
        log_->Add("SetRenderState(%d,%u)", state, value);
        return S_OK;
    }
    HRESULT GetRenderState(D3DRENDERSTATETYPE, DWORD* value) override { return *value = 0, S_OK; }
    HRESULT SetSamplerState(DWORD sampler, D3DSAMPLERSTATETYPE type, DWORD value) override
    {
        log_->Add("SetSamplerState(%u,%d,%u)", sampler, type, value);
        return S_OK;
    }
    HRESULT GetSamplerState(DWORD, D3DSAMPLERSTATETYPE, DWORD* value) override { return *value = 0, S_OK; }
    HRESULT LightEnable(DWORD index, BOOL enable) override
    {
        log_->Add("LightEnable(%u,%d)", index, enable);
        return S_OK;
    }
    HRESULT CreateVertexBuffer(UINT, DWORD, DWORD, D3DPOOL, IDirect3DVertexBuffer9**, HANDLE*) override
    {
        return E_FAIL;
    }
    HRESULT CreateIndexBuffer(UINT, DWORD, D3DFORMAT, D3DPOOL, IDirect3DIndexBuffer9**, HANDLE*) override
    {
        return E_FAIL;
    }
    HRESULT CreateTexture(UINT, UINT, UINT, DWORD, D3DFORMAT, D3DPOOL, IDirect3DTexture9**, HANDLE*) override
    {
        return E_FAIL;
    }
    HRESULT CreateCubeTexture(UINT, UINT, DWORD, D3DFORMAT, D3DPOOL, IDirect3DCubeTexture9**, HANDLE*) override
    {
        return E_FAIL;
    }
    HRESULT CreateDepthStencilSurface(UINT, UINT, D3DFORMAT, D3DMULTISAMPLE_TYPE, DWORD, BOOL, IDirect3DSurface9**,
                                      HANDLE*) override
    {
        return E_FAIL;
    }
    HRESULT CreateVertexDeclaration(const D3DVERTEXELEMENT9*, IDirect3DVertexDeclaration9**) override { return E_FAIL; }
    HRESULT GetRenderTarget(DWORD index, IDirect3DSurface9** surface) override
    {
        *surface = nullptr;
        log_->Add("GetRenderTarget(%u)", index);
        return S_OK;
    }
    HRESULT SetRenderTarget(DWORD index, IDirect3DSurface9* surface) override
    {
        log_->Add("SetRenderTarget(%u,%p)", index, static_cast<void*>(surface));
        return S_OK;
    }
    HRESULT GetDepthStencilSurface(IDirect3DSurface9** surface) override
    {
        *surface = nullptr;
        return Record("GetDepthStencilSurface()");
    }
    HRESULT SetDepthStencilSurface(IDirect3DSurface9* surface) override
    {
        log_->Add("SetDepthStencilSurface(%p)", static_cast<void*>(surface));
        return S_OK;
    }
    HRESULT SetTexture(DWORD stage, IDirect3DBaseTexture9* texture) override
    {
        log_->Add("SetTexture(%u,%p)", stage, static_cast<void*>(texture));
        return S_OK;
    }
    HRESULT SetVertexDeclaration(IDirect3DVertexDeclaration9*) override { return Record("SetVertexDeclaration()"); }
    HRESULT SetStreamSource(UINT stream, IDirect3DVertexBuffer9*, UINT offset, UINT stride) override
    {
        log_->Add("SetStreamSource(%u,%u,%u)", stream, offset, stride);
        return S_OK;
    }
    HRESULT SetIndices(IDirect3DIndexBuffer9*) override { return Record("SetIndices()"); }
    HRESULT DrawPrimitive(D3DPRIMITIVETYPE type, UINT start, UINT count) override
    {
        log_->Add("DrawPrimitive(%d,%u,%u)", type, start, count);
        return S_OK;
    }
    HRESULT DrawIndexedPrimitive(D3DPRIMITIVETYPE type, INT base, UINT minIndex, UINT vertices, UINT start,
                                 UINT count) override
    {
        log_->Add("DrawIndexedPrimitive(%d,%d,%u,%u,%u,%u)", type, base, minIndex, vertices, start, count);
        return S_OK;
    }

    HRESULT beginSceneResult = S_OK;
    D3DVIEWPORT9 viewport{0, 0, 800, 600, 0.0f, 1.0f};

private:
    HRESULT Record(const char* call)
    {
        log_->Add("%s", call);
        return S_OK;
    }

    CallLog* log_;
};

// An effect that logs every call with the parameter name as its handle.
class RecordingEffect final : public ID3DXEffect {
public:
    explicit RecordingEffect(CallLog* log) : log_(log) {}

    ULONG AddRef() override { return 1; }
    ULONG Release() override { return 1; }
    D3DXHANDLE GetTechniqueByName(LPCSTR name) override { return name; }
    HRESULT SetTechnique(D3DXHANDLE technique) override
    {
        log_->Add("effect.SetTechnique(%s)", technique != nullptr ? technique : "null");
        return S_OK;
    }
    HRESULT Begin(UINT* passes, DWORD flags) override
    {
        *passes = 4;
        log_->Add("effect.Begin(%u)", flags);
        return S_OK;
    }
    HRESULT BeginPass(UINT pass) override
    {
        log_->Add("effect.BeginPass(%u)", pass);
        return S_OK;
    }
    HRESULT CommitChanges() override
    {
        log_->Add("effect.CommitChanges()");
        return S_OK;
    }
    HRESULT EndPass() override
    {
        log_->Add("effect.EndPass()");
        return S_OK;
    }
    HRESULT End() override
    {
        log_->Add("effect.End()");
        return S_OK;
    }
    HRESULT SetMatrix(D3DXHANDLE name, const D3DXMATRIX* m) override
    {
        log_->Add("effect.SetMatrix(%s)", name);
        matrices.push_back(*m);
        return S_OK;
    }
    HRESULT SetVector(D3DXHANDLE name, const D3DXVECTOR4* v) override
    {
        log_->Add("effect.SetVector(%s,%g,%g,%g,%g)", name, v->x, v->y, v->z, v->w);
        return S_OK;
    }
    HRESULT SetFloat(D3DXHANDLE name, FLOAT f) override
    {
        log_->Add("effect.SetFloat(%s,%g)", name, f);
        return S_OK;
    }
    HRESULT SetTexture(D3DXHANDLE name, LPDIRECT3DBASETEXTURE9 texture) override
    {
        log_->Add("effect.SetTexture(%s,%p)", name, static_cast<void*>(texture));
        return S_OK;
    }

    std::vector<D3DXMATRIX> matrices;

private:
    CallLog* log_;
};
