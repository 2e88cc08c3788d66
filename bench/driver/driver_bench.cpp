// The driver under the system's load: a frame of three passes, each a full vertex-buffer
// upload and one DrawPrimitive per triangle with a texture set before it, on a headless
// device. Reports GL draws and GL state calls per frame beside the time.
#include <benchmark/benchmark.h>

#include <cstring>
#include <string>
#include <vector>

#include "platform/d3d9/d3d9.h"
#include "platform/d3d9/d3d9_driver.h"

namespace {

constexpr int kTriangles = 5000;
constexpr int kPasses = 3;
constexpr int kMaterials = 4;  // textures, each used by a contiguous run of triangles
// 32 bytes a vertex: three floats of position, three of normal and two of texture coordinates,
// matching the declaration's offsets 0, 12 and 24 and the 8 floats a vertex in vertices.
constexpr UINT kVertexBytes = 32;

struct Scene {
    IDirect3D9* direct3d = nullptr;
    IDirect3DDevice9* device = nullptr;
    IDirect3DVertexBuffer9* buffer = nullptr;
    IDirect3DVertexDeclaration9* declaration = nullptr;
    IDriverProgram* program = nullptr;
    IDirect3DTexture9* textures[kMaterials] = {};
    std::vector<float> vertices;

    // False when no device or no program can be made; whatever was made by then stays in the
    // fields, so the caller still calls Release.
    bool Create()
    {
        direct3d = Direct3DCreate9(D3D_SDK_VERSION);
        D3DPRESENT_PARAMETERS parameters = {};
        parameters.BackBufferWidth = 800;
        parameters.BackBufferHeight = 600;
        parameters.Windowed = TRUE;
        parameters.EnableAutoDepthStencil = TRUE;
        parameters.AutoDepthStencilFormat = D3DFMT_D24S8;
        if (direct3d == nullptr ||
            FAILED(direct3d->CreateDevice(0, D3DDEVTYPE_HAL, nullptr, D3DCREATE_HARDWARE_VERTEXPROCESSING, &parameters,
                                          &device))) {
            return false;
        }
        const D3DVERTEXELEMENT9 elements[] = {
            {0, 0, D3DDECLTYPE_FLOAT3, D3DDECLMETHOD_DEFAULT, D3DDECLUSAGE_POSITION, 0},
            {0, 12, D3DDECLTYPE_FLOAT3, D3DDECLMETHOD_DEFAULT, D3DDECLUSAGE_NORMAL, 0},
            {0, 24, D3DDECLTYPE_FLOAT2, D3DDECLMETHOD_DEFAULT, D3DDECLUSAGE_TEXCOORD, 0},
            D3DDECL_END(),
        };
        device->CreateVertexDeclaration(elements, &declaration);
        // One buffer holds every triangle's vertices: 5000 * 3 * 32 = 480000 bytes, refilled in
        // full by each pass of Frame.
        device->CreateVertexBuffer(kTriangles * 3 * kVertexBytes, 0, 0, D3DPOOL_DEFAULT, &buffer, nullptr);
        for (IDirect3DTexture9*& texture : textures) {
            // Levels 0 asks for the full mip chain of a 64 by 64 texture; the texels are never
            // written.
            device->CreateTexture(64, 64, 0, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &texture, nullptr);
        }
        std::string log;
        const char* vertexSource = R"(#version 330 core
in vec3 inPosition;
in vec2 inTexCoord;
uniform mat4 matWorldViewProjection;
out vec2 uv;
void main() { uv = inTexCoord; gl_Position = vec4(inPosition, 1.0) * matWorldViewProjection; })";
        const char* fragmentSource = R"(#version 330 core
uniform sampler2D DiffuseMap;
in vec2 uv;
out vec4 outColor;
void main() { outColor = texture(DiffuseMap, uv); })";
        if (FAILED(CreateDriverProgram(device, vertexSource, fragmentSource, &program, &log))) {
            return false;
        }
        const float identity[16] = {0.01f, 0, 0, 0, 0, 0.01f, 0, 0, 0, 0, 0.001f, 0, 0, 0, 0.5f, 1};
        SetDriverProgramValue(device, program, program->FindParameter("matWorldViewProjection"), identity, 16);
        // Small triangles scattered over the screen, as a skinned character's would be.
        vertices.resize(static_cast<size_t>(kTriangles) * 3 * 8);
        // Column t % 100 gives x from -50 to 49 and row t / 100 gives y from -25 to 24; t = 4999
        // gives x 49, y 24. Each triangle is a unit right triangle at z 100 facing -z, with
        // texture coordinates from the bits of k: k 1 gives (1, 0), k 2 gives (0, 1).
        for (int t = 0; t < kTriangles; t++) {
            const float x = static_cast<float>(t % 100) - 50.0f;
            const float y = static_cast<float>(t / 100) - 25.0f;
            const float corners[3][2] = {{x, y}, {x + 1.0f, y}, {x, y + 1.0f}};
            for (int k = 0; k < 3; k++) {
                float* v = &vertices[(static_cast<size_t>(t) * 3 + k) * 8];
                v[0] = corners[k][0];
                v[1] = corners[k][1];
                v[2] = 100.0f;
                v[3] = 0.0f;
                v[4] = 0.0f;
                v[5] = -1.0f;
                v[6] = static_cast<float>(k & 1);
                v[7] = static_cast<float>(k >> 1);
            }
        }
        return true;
    }

    void Frame()
    {
        device->BeginScene();
        device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, D3DCOLOR_XRGB(0, 0, 255), 1.0f, 0);
        device->SetVertexDeclaration(declaration);
        SetDriverProgram(device, program);
        // Each pass locks the whole buffer (offset and size 0), copies every vertex and sets the
        // stream source and fill mode again, so the same state settings reach the driver three
        // times a frame.
        for (int pass = 0; pass < kPasses; pass++) {
            void* data = nullptr;
            buffer->Lock(0, 0, &data, 0);
            std::memcpy(data, vertices.data(), vertices.size() * sizeof(float));
            buffer->Unlock();
            device->SetStreamSource(0, buffer, 0, kVertexBytes);
            device->SetRenderState(D3DRS_FILLMODE, D3DFILL_SOLID);
            for (int t = 0; t < kTriangles; t++) {
                // t * 4 / 5000 picks texture 0 for triangles 0 to 1249, 1 up to 2499, 2 up to 3749
                // and 3 after, so the texture changes three times within a pass; t * 4 stays below
                // 20000.
                device->SetTexture(0, textures[t * kMaterials / kTriangles]);
                // One triangle per call starting at vertex 3t: 15000 DrawPrimitive calls a frame
                // over three passes.
                device->DrawPrimitive(D3DPT_TRIANGLELIST, 3 * t, 1);
            }
        }
        device->EndScene();
        device->Present(nullptr, nullptr, nullptr, nullptr);
    }

    // Each pointer is checked, so this also undoes a partial Create; the program is unbound from
    // the device before its release, and the device and then Direct3D go last.
    void Release()
    {
        for (IDirect3DTexture9* texture : textures) {
            if (texture != nullptr) {
                texture->Release();
            }
        }
        if (program != nullptr) {
            SetDriverProgram(device, nullptr);
            program->Release();
        }
        if (buffer != nullptr) {
            buffer->Release();
        }
        if (declaration != nullptr) {
            declaration->Release();
        }
        if (device != nullptr) {
            device->Release();
        }
        if (direct3d != nullptr) {
            direct3d->Release();
        }
    }
};

// Argument: 1 with the state cache and draw merging, 0 without.
void BM_SystemFrame(benchmark::State& state)
{
    Scene scene;
    if (!scene.Create()) {
        state.SkipWithError("no headless device");
        scene.Release();
        return;
    }
    SetDriverCaching(scene.device, state.range(0) != 0);
    // One warm-up frame before the counters are reset, so its work stays out of the per-frame
    // figures.
    scene.Frame();
    ResetDriverCounters(scene.device);
    for (auto _ : state) {
        scene.Frame();
    }
    const DriverCounters counters = GetDriverCounters(scene.device);
    // Counts are divided by the frames the driver itself counted, not by the benchmark's
    // iterations.
    const double frames = static_cast<double>(counters.frames);
    state.counters["drawCalls/frame"] = static_cast<double>(counters.drawCalls) / frames;
    state.counters["glDrawCalls/frame"] = static_cast<double>(counters.glDrawCalls) / frames;
    state.counters["glStateCalls/frame"] = static_cast<double>(counters.glStateCalls) / frames;
    scene.Release();
}
// Runs with caching and merging (1) first, then without (0), timed in milliseconds.
BENCHMARK(BM_SystemFrame)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond);

}  // namespace
