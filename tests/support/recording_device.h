// A Direct3D device and an effect that only record the calls they receive, for tests that
// check the order of calls. Used in addition to the real device, never instead of it.
#pragma once

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <string>
#include <vector>

#include "platform/d3dx9/d3dx9.h"

// Collects one formatted line per call, in call order. A device and an effect given the same log
// write into one vector, so the order between device and effect calls shows too.
class CallLog {
public:
    std::vector<std::string> calls;

    // Formats printf-style into a 256-byte buffer, so vsnprintf cuts longer text to 255
    // characters. The format attribute counts `this` as argument 1, which is why the format string
    // is argument 2.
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

// Names of the enum values the recordings show; a value without a name shows as its number.
struct EnumName {
    DWORD value;
    const char* name;
};

// Linear search in which the first matching entry wins; a value found nowhere becomes its decimal
// text, e.g. NameOf(7, kBoolNames) gives "7".
template <size_t N>
std::string NameOf(DWORD value, const EnumName (&names)[N])
{
    for (const EnumName& entry : names) {
        if (entry.value == value) {
            return entry.name;
        }
    }
    return std::to_string(value);
}

inline const EnumName kBoolNames[] = {{FALSE, "FALSE"}, {TRUE, "TRUE"}};
// Only these render states print by name; any other state, such as a stencil state, prints as its
// number.
inline const EnumName kRenderStateNames[] = {
    {D3DRS_ZENABLE, "D3DRS_ZENABLE"},
    {D3DRS_FILLMODE, "D3DRS_FILLMODE"},
    {D3DRS_SHADEMODE, "D3DRS_SHADEMODE"},
    {D3DRS_ZWRITEENABLE, "D3DRS_ZWRITEENABLE"},
    {D3DRS_ALPHATESTENABLE, "D3DRS_ALPHATESTENABLE"},
    {D3DRS_SRCBLEND, "D3DRS_SRCBLEND"},
    {D3DRS_DESTBLEND, "D3DRS_DESTBLEND"},
    {D3DRS_CULLMODE, "D3DRS_CULLMODE"},
    {D3DRS_ZFUNC, "D3DRS_ZFUNC"},
    {D3DRS_ALPHAREF, "D3DRS_ALPHAREF"},
    {D3DRS_ALPHAFUNC, "D3DRS_ALPHAFUNC"},
    {D3DRS_ALPHABLENDENABLE, "D3DRS_ALPHABLENDENABLE"},
    {D3DRS_SPECULARENABLE, "D3DRS_SPECULARENABLE"},
    {D3DRS_LIGHTING, "D3DRS_LIGHTING"},
    {D3DRS_COLORWRITEENABLE, "D3DRS_COLORWRITEENABLE"},
    {D3DRS_BLENDOP, "D3DRS_BLENDOP"},
};
inline const EnumName kZBufferNames[] = {{D3DZB_FALSE, "D3DZB_FALSE"}, {D3DZB_TRUE, "D3DZB_TRUE"}};
inline const EnumName kFillNames[] = {
    {D3DFILL_POINT, "D3DFILL_POINT"}, {D3DFILL_WIREFRAME, "D3DFILL_WIREFRAME"}, {D3DFILL_SOLID, "D3DFILL_SOLID"}};
inline const EnumName kCullNames[] = {
    {D3DCULL_NONE, "D3DCULL_NONE"}, {D3DCULL_CW, "D3DCULL_CW"}, {D3DCULL_CCW, "D3DCULL_CCW"}};
inline const EnumName kSamplerStateNames[] = {
    {D3DSAMP_ADDRESSU, "D3DSAMP_ADDRESSU"},   {D3DSAMP_ADDRESSV, "D3DSAMP_ADDRESSV"},
    {D3DSAMP_ADDRESSW, "D3DSAMP_ADDRESSW"},   {D3DSAMP_BORDERCOLOR, "D3DSAMP_BORDERCOLOR"},
    {D3DSAMP_MAGFILTER, "D3DSAMP_MAGFILTER"}, {D3DSAMP_MINFILTER, "D3DSAMP_MINFILTER"},
    {D3DSAMP_MIPFILTER, "D3DSAMP_MIPFILTER"}, {D3DSAMP_MAXANISOTROPY, "D3DSAMP_MAXANISOTROPY"},
};
inline const EnumName kFilterNames[] = {{D3DTEXF_NONE, "D3DTEXF_NONE"},
                                        {D3DTEXF_POINT, "D3DTEXF_POINT"},
                                        {D3DTEXF_LINEAR, "D3DTEXF_LINEAR"},
                                        {D3DTEXF_ANISOTROPIC, "D3DTEXF_ANISOTROPIC"}};
inline const EnumName kAddressNames[] = {{D3DTADDRESS_WRAP, "D3DTADDRESS_WRAP"},
                                         {D3DTADDRESS_MIRROR, "D3DTADDRESS_MIRROR"},
                                         {D3DTADDRESS_CLAMP, "D3DTADDRESS_CLAMP"},
                                         {D3DTADDRESS_BORDER, "D3DTADDRESS_BORDER"}};
inline const EnumName kPrimitiveNames[] = {
    {D3DPT_POINTLIST, "D3DPT_POINTLIST"},         {D3DPT_LINELIST, "D3DPT_LINELIST"},
    {D3DPT_LINESTRIP, "D3DPT_LINESTRIP"},         {D3DPT_TRIANGLELIST, "D3DPT_TRIANGLELIST"},
    {D3DPT_TRIANGLESTRIP, "D3DPT_TRIANGLESTRIP"}, {D3DPT_TRIANGLEFAN, "D3DPT_TRIANGLEFAN"},
};
inline const EnumName kPoolNames[] = {{D3DPOOL_DEFAULT, "D3DPOOL_DEFAULT"},
                                      {D3DPOOL_MANAGED, "D3DPOOL_MANAGED"},
                                      {D3DPOOL_SYSTEMMEM, "D3DPOOL_SYSTEMMEM"},
                                      {D3DPOOL_SCRATCH, "D3DPOOL_SCRATCH"}};

// A render state's value by the name of its kind: D3DFILL_WIREFRAME, TRUE, ...
inline std::string RenderStateValueName(D3DRENDERSTATETYPE state, DWORD value)
{
    // Chooses the value table from the state. For example, SetRenderState(D3DRS_CULLMODE,
    // D3DCULL_NONE) shows "D3DCULL_NONE", while blend factors such as D3DRS_SRCBLEND fall to the
    // default and show as numbers.
    switch (state) {
    case D3DRS_ZENABLE: return NameOf(value, kZBufferNames);
    case D3DRS_FILLMODE: return NameOf(value, kFillNames);
    case D3DRS_CULLMODE: return NameOf(value, kCullNames);
    case D3DRS_ZWRITEENABLE:
    case D3DRS_ALPHATESTENABLE:
    case D3DRS_ALPHABLENDENABLE:
    case D3DRS_SPECULARENABLE:
    case D3DRS_LIGHTING: return NameOf(value, kBoolNames);
    default: return std::to_string(value);
    }
}

// Filters print for the three filter states and address modes for U, V and W; border colour and
// max anisotropy print as plain numbers.
inline std::string SamplerStateValueName(D3DSAMPLERSTATETYPE type, DWORD value)
{
    switch (type) {
    case D3DSAMP_MAGFILTER:
    case D3DSAMP_MINFILTER:
    case D3DSAMP_MIPFILTER: return NameOf(value, kFilterNames);
    case D3DSAMP_ADDRESSU:
    case D3DSAMP_ADDRESSV:
    case D3DSAMP_ADDRESSW: return NameOf(value, kAddressNames);
    default: return std::to_string(value);
    }
}

// D3DCLEAR_ flags joined by '|'.
inline std::string ClearFlagNames(DWORD flags)
{
    const EnumName names[] = {{D3DCLEAR_TARGET, "D3DCLEAR_TARGET"},
                              {D3DCLEAR_ZBUFFER, "D3DCLEAR_ZBUFFER"},
                              {D3DCLEAR_STENCIL, "D3DCLEAR_STENCIL"}};
    std::string text;
    // Each named bit that is set is appended and then cleared from flags, so only unnamed bits are
    // left for the tail.
    for (const EnumName& flag : names) {
        if ((flags & flag.value) != 0) {
            text += (text.empty() ? "" : "|") + std::string(flag.name);
            flags &= ~flag.value;
        }
    }
    // Leftover bits are added as one decimal number, e.g. target plus an unnamed bit of value 8
    // gives "D3DCLEAR_TARGET|8". Empty flags take this branch as well and print "0".
    if (flags != 0 || text.empty()) {
        text += (text.empty() ? "" : "|") + std::to_string(flags);
    }
    return text;
}

// "null" for a null object, otherwise what it is.
inline const char* ObjectName(const void* object, const char* kind) { return object != nullptr ? kind : "null"; }

// A vertex buffer in memory, handed out by the recording device.
class RecordingVertexBuffer : public IDirect3DVertexBuffer9 {
public:
    // The buffer's memory is a zero-filled vector of exactly the requested length.
    explicit RecordingVertexBuffer(UINT length) : bytes(length) {}
    ULONG AddRef() override { return ++references; }
    // References start at 1, so the creator's single Release deletes the buffer. Any use after
    // that point touches freed memory.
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
    // Offset and size are ignored: every lock hands out the start of the whole vector. Writes
    // through that pointer land directly in bytes, and locks counts only the locks that succeeded.
    HRESULT Lock(UINT, UINT, void** data, DWORD) override
    {
        if (failLocks) {
            return D3DERR_INVALIDCALL;
        }
        ++locks;
        *data = bytes.data();
        return D3D_OK;
    }
    HRESULT Unlock() override { return D3D_OK; }

    std::vector<unsigned char> bytes;
    bool failLocks = false;
    int locks = 0;

private:
    ULONG references = 1;
};

// Every call is logged as "Name(arguments)", enum values by name. Vertex buffers live in
// memory; every other creation fails, so the device is for order checks only.
class RecordingDevice final : public IDirect3DDevice9 {
public:
    // The log is not owned and must outlive the device.
    explicit RecordingDevice(CallLog* log) : log_(log) {}

    // Reference counting is fixed at 1, so the device never deletes itself; its lifetime is that
    // of the test's object.
    ULONG AddRef() override { return 1; }
    ULONG Release() override { return 1; }
    // The comma expression logs the call and discards Record's S_OK, returning beginSceneResult
    // instead. A test can therefore make BeginScene fail and still see it in the log.
    HRESULT BeginScene() override { return Record("BeginScene()"), beginSceneResult; }
    HRESULT EndScene() override { return Record("EndScene()"); }
    HRESULT Clear(DWORD count, const D3DRECT*, DWORD flags, D3DCOLOR color, float z, DWORD stencil) override
    {
        // The colour is logged as eight hex digits; the rectangles are not logged.
        log_->Add("Clear(%u,%s,%08x,%g,%u)", count, ClearFlagNames(flags).c_str(), color, z, stencil);
        return S_OK;
    }
    HRESULT Present(const RECT*, const RECT*, HWND, const RGNDATA*) override { return Record("Present()"); }
    HRESULT Reset(D3DPRESENT_PARAMETERS* p) override
    {
        log_->Add("Reset(%u,%u)", p->BackBufferWidth, p->BackBufferHeight);
        return S_OK;
    }
    HRESULT SetViewport(const D3DVIEWPORT9* v) override
    {
        // The viewport is stored so that GetViewport returns the last one set; before any call it
        // returns the 800x600, 0 to 1 default.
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
        log_->Add("SetRenderState(%s,%s)", NameOf(state, kRenderStateNames).c_str(),
                  RenderStateValueName(state, value).c_str());
        return S_OK;
    }
    // This getter is not logged and always reports 0, whatever SetRenderState was given earlier.
    HRESULT GetRenderState(D3DRENDERSTATETYPE, DWORD* value) override { return *value = 0, S_OK; }
    HRESULT SetSamplerState(DWORD sampler, D3DSAMPLERSTATETYPE type, DWORD value) override
    {
        log_->Add("SetSamplerState(%u,%s,%s)", sampler, NameOf(type, kSamplerStateNames).c_str(),
                  SamplerStateValueName(type, value).c_str());
        return S_OK;
    }
    HRESULT GetSamplerState(DWORD, D3DSAMPLERSTATETYPE, DWORD* value) override { return *value = 0, S_OK; }
    HRESULT LightEnable(DWORD index, BOOL enable) override
    {
        // The BOOL is shown by name only for TRUE and FALSE; any other nonzero value prints as a
        // number.
        log_->Add("LightEnable(%u,%s)", index, NameOf(static_cast<DWORD>(enable), kBoolNames).c_str());
        return S_OK;
    }
    HRESULT CreateVertexBuffer(UINT length, DWORD usage, DWORD fvf, D3DPOOL pool, IDirect3DVertexBuffer9** buffer,
                               HANDLE*) override
    {
        // The call is logged before the failure check, so refused creations still appear. A zero
        // length is refused like failVertexBuffers, and each success replaces lastBuffer.
        log_->Add("CreateVertexBuffer(%u,%u,%u,%s)", length, usage, fvf, NameOf(pool, kPoolNames).c_str());
        if (failVertexBuffers || length == 0) {
            return D3DERR_INVALIDCALL;
        }
        lastBuffer = new RecordingVertexBuffer(length);
        *buffer = lastBuffer;
        return D3D_OK;
    }
    // Index buffers, textures, depth surfaces and declarations all fail with E_FAIL and leave no
    // log line.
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
    // Returns S_OK with a null surface, so code that later restores this target logs
    // SetRenderTarget(0,null).
    HRESULT GetRenderTarget(DWORD index, IDirect3DSurface9** surface) override
    {
        *surface = nullptr;
        log_->Add("GetRenderTarget(%u)", index);
        return S_OK;
    }
    HRESULT SetRenderTarget(DWORD index, IDirect3DSurface9* surface) override
    {
        log_->Add("SetRenderTarget(%u,%s)", index, ObjectName(surface, "surface"));
        return S_OK;
    }
    HRESULT GetDepthStencilSurface(IDirect3DSurface9** surface) override
    {
        *surface = nullptr;
        return Record("GetDepthStencilSurface()");
    }
    HRESULT SetDepthStencilSurface(IDirect3DSurface9* surface) override
    {
        log_->Add("SetDepthStencilSurface(%s)", ObjectName(surface, "surface"));
        return S_OK;
    }
    HRESULT SetTexture(DWORD stage, IDirect3DBaseTexture9* texture) override
    {
        log_->Add("SetTexture(%u,%s)", stage, ObjectName(texture, "texture"));
        return S_OK;
    }
    HRESULT SetVertexDeclaration(IDirect3DVertexDeclaration9*) override { return Record("SetVertexDeclaration()"); }
    // Only buffers this device created may be bound, because DrawPrimitive reads the pointer as a
    // RecordingVertexBuffer; binding null stops the copies.
    HRESULT SetStreamSource(UINT stream, IDirect3DVertexBuffer9* buffer, UINT offset, UINT stride) override
    {
        log_->Add("SetStreamSource(%u,%s,%u,%u)", stream, ObjectName(buffer, "buffer"), offset, stride);
        streamSource = static_cast<RecordingVertexBuffer*>(buffer);
        return S_OK;
    }
    HRESULT SetIndices(IDirect3DIndexBuffer9*) override { return Record("SetIndices()"); }
    // Whatever the primitive type, the copy takes 3 vertices of 32 bytes per primitive, clamped to
    // the buffer's size. For example, start 2 and count 4 copy bytes 64 up to 448. The copy fixes
    // the content at draw time, so later writes to the buffer don't change it.
    HRESULT DrawPrimitive(D3DPRIMITIVETYPE type, UINT start, UINT count) override
    {
        log_->Add("DrawPrimitive(%s,%u,%u)", NameOf(type, kPrimitiveNames).c_str(), start, count);
        if (streamSource != nullptr) {
            const size_t from = std::min<size_t>(start * 32u, streamSource->bytes.size());
            const size_t to = std::min<size_t>((start + 3u * count) * 32u, streamSource->bytes.size());
            drawnVertices.emplace_back(streamSource->bytes.begin() + from, streamSource->bytes.begin() + to);
        }
        return S_OK;
    }
    // Indexed draws are only logged; no vertex data is captured for them.
    HRESULT DrawIndexedPrimitive(D3DPRIMITIVETYPE type, INT base, UINT minIndex, UINT vertices, UINT start,
                                 UINT count) override
    {
        log_->Add("DrawIndexedPrimitive(%s,%d,%u,%u,%u,%u)", NameOf(type, kPrimitiveNames).c_str(), base, minIndex,
                  vertices, start, count);
        return S_OK;
    }

    // Returned by BeginScene after it has logged the call.
    HRESULT beginSceneResult = S_OK;
    D3DVIEWPORT9 viewport{0, 0, 800, 600, 0.0f, 1.0f};
    RecordingVertexBuffer* lastBuffer = nullptr;  // owned by whoever it was created for
    // The vertex buffers of this device only: the bytes of the 32-byte vertices each
    // DrawPrimitive of a triangle list drew, as the buffer held them then.
    RecordingVertexBuffer* streamSource = nullptr;
    std::vector<std::vector<unsigned char>> drawnVertices;
    // When set, CreateVertexBuffer logs the call and then refuses it.
    bool failVertexBuffers = false;

private:
    // Logs a call that has no arguments and returns S_OK, so methods can use it as their return
    // value.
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
    // The log is not owned; reference counting is fixed at 1, as in the device.
    explicit RecordingEffect(CallLog* log) : log_(log) {}

    ULONG AddRef() override { return 1; }
    ULONG Release() override { return 1; }
    // The handle is the name pointer itself, so each logging method below can print a handle as a
    // C string. This holds only for handles obtained here or passed as literal names.
    D3DXHANDLE GetTechniqueByName(LPCSTR name) override { return name; }
    HRESULT SetTechnique(D3DXHANDLE technique) override
    {
        log_->Add("effect.SetTechnique(%s)", technique != nullptr ? technique : "null");
        return S_OK;
    }
    // Always reports 4 passes, so a caller that loops over the passes issues BeginPass 0 through
    // 3. Only the flags are logged.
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
    // Besides logging the name, a copy of each matrix is kept in call order; vectors and floats
    // are only logged inline.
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
        log_->Add("effect.SetTexture(%s,%s)", name, ObjectName(texture, "texture"));
        return S_OK;
    }

    // Every matrix SetMatrix received, oldest first, for checks of the transforms that were sent.
    std::vector<D3DXMATRIX> matrices;

private:
    CallLog* log_;
};
