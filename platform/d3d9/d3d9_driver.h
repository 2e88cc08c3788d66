// What the Direct3D stand-in offers beyond the Direct3D names: read-back of the presented
// frame and counters for tests and tools, live-object accounting, and the driver calls
// that the D3DX stand-ins (effect, font) build on. The system never includes this file.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/d3d9/d3d9.h"

// The largest texture edge every device creates (its caps' MaxTextureWidth and
// MaxTextureHeight): the D3DX texture loaders check files against it before decoding.
constexpr UINT kDriverMaxTextureSize = 8192;

// ---- Read-back, counters, accounting -------------------------------------------------

// The back buffer as the last Present left it, 8-bit RGBA, rows from the top, width*4 bytes
// a row. Valid until the next draw or clear. False for a NULLREF device.
bool ReadPresentedFrame(IDirect3DDevice9* device, std::vector<uint8_t>* rgba, int* width, int* height);

// The same for a surface: true only for a device's back buffer.
bool ReadSurfacePixels(IDirect3DSurface9* surface, std::vector<uint8_t>* rgba, int* width, int* height);

// Work done since the last ResetDriverCounters: what the caller asked for and what reached GL.
struct DriverCounters {
    uint64_t drawCalls;     // DrawPrimitive and DrawIndexedPrimitive calls received
    uint64_t glDrawCalls;   // draws issued to GL after merging
    uint64_t glStateCalls;  // GL state calls issued (binds, enables, uniforms, ...)
    uint64_t frames;        // Present calls
};
DriverCounters GetDriverCounters(IDirect3DDevice9* device);
void ResetDriverCounters(IDirect3DDevice9* device);

// Turns the GL state cache and draw merging off (for debugging and for measuring the floor).
void SetDriverCaching(IDirect3DDevice9* device, bool enabled);

// Every object of this layer (Direct3D, device, resources, declarations, and the D3DX objects
// made on them) counts itself here while it lives. A Release of an object whose count is
// already zero is reported to stderr and counted, never freed twice.
struct LiveObjectReport {
    int liveObjects;
    int overReleases;
};
LiveObjectReport GetLiveObjectReport();
// Writes one line per live object (its kind and reference count) to stderr.
void PrintLiveObjects();
// With the environment variable GLIM_CHECK_LIVE_OBJECTS set, the process writes its report
// to stderr once every static destructor has run, and exits with status 86 when objects are
// left alive or were released once too often.

// ---- Driver programs: GLSL vertex + fragment pairs for the effect stand-in --------------

enum DriverParameterType {
    DRIVER_PARAM_FLOAT,
    DRIVER_PARAM_FLOAT2,
    DRIVER_PARAM_FLOAT3,
    DRIVER_PARAM_FLOAT4,
    DRIVER_PARAM_MATRIX,  // mat4; uploaded as the 16 floats of a D3DXMATRIX, untransposed
    DRIVER_PARAM_SAMPLER_2D,
    DRIVER_PARAM_SAMPLER_CUBE,
};

// Floats a value of the type takes: 1 to 4 for the vectors, 16 for a matrix, 0 for a sampler.
inline UINT DriverParameterFloatCount(DriverParameterType type)
{
    switch (type) {
    case DRIVER_PARAM_FLOAT: return 1;
    case DRIVER_PARAM_FLOAT2: return 2;
    case DRIVER_PARAM_FLOAT3: return 3;
    case DRIVER_PARAM_FLOAT4: return 4;
    case DRIVER_PARAM_MATRIX: return 16;
    default: return 0;
    }
}

struct DriverParameter {
    std::string name;
    DriverParameterType type;
    int location;      // uniform location (values) or -1
    int samplerStage;  // texture stage the sampler reads (SetTexture stage), or -1
};

// A linked program. Vertex inputs are bound by name: "inPosition" (POSITION0), "inNormal"
// (NORMAL0), "inTexCoord" (TEXCOORD0), "inColor" (COLOR0). Samplers get stages 0, 1, ...
// in the order GL reports them.
struct IDriverProgram : IUnknown {
    virtual UINT GetParameterCount() = 0;
    virtual const DriverParameter* GetParameter(UINT index) = 0;
    virtual const DriverParameter* FindParameter(const char* name) = 0;
};

// Compiles and links. On failure returns a negative result and puts GL's messages in *log.
// On a NULLREF device the program is parsed for nothing and has no parameters.
HRESULT CreateDriverProgram(IDirect3DDevice9* device, const char* vertexSource, const char* fragmentSource,
                            IDriverProgram** program, std::string* log);

// The program the next draws run with (null: none, draws are skipped). A change ends the
// current batch of merged draws.
HRESULT SetDriverProgram(IDirect3DDevice9* device, IDriverProgram* program);

// Sets a value parameter of a program; floatCount floats. Ends the current batch only when
// the value differs from what the program already holds.
HRESULT SetDriverProgramValue(IDirect3DDevice9* device, IDriverProgram* program, const DriverParameter* parameter,
                              const float* values, UINT floatCount);

// ---- Overlay bitmaps for the font stand-in --------------------------------------------

// Blends an 8-bit coverage bitmap (width*height bytes, pitch bytes a row) in the given colour
// onto the current render target, its top-left at pixel (x, y) of the target, without
// changing any Direct3D state the caller can see. Pixels outside the target are dropped.
HRESULT DrawOverlayBitmap(IDirect3DDevice9* device, int x, int y, int width, int height, const uint8_t* coverage,
                          int pitch, D3DCOLOR color);
