// Frame benchmark: time per RenderFrame at 800 by 600, headless on llvmpipe, split into
// animation + skinning, submission and GPU time, beside the floor: the same frame with the
// model drawn by one draw call per pass. Skinning speed is measured on its own.
//
//   glimvar-frame-bench [--data DIR] [--frames N]
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <unistd.h>

#include "app/app.h"
#include "platform/d3d9/d3d9_driver.h"
#include "render/effect_names.h"
#include "smd/smd_model.h"

namespace {

using Clock = std::chrono::steady_clock;

double MillisecondsSince(Clock::time_point start)
{
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// Waits until GL has finished the frame (the read-back synchronises; it costs the same in
// every variant measured).
void FinishFrame(IDirect3DDevice9* device)
{
    std::vector<uint8_t> pixels;
    int width = 0;
    int height = 0;
    ReadPresentedFrame(device, &pixels, &width, &height);
}

struct FrameTimes {
    double submitMs = 0.0;  // RenderFrame on the processor: animation, skinning, submission
    double gpuMs = 0.0;     // waiting for GL afterwards
};

// The states RenderFrame sets around each pass: cull none, z test and write on or off.
void SetPassStates(IDirect3DDevice9* device, BOOL depth)
{
    device->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
    device->SetRenderState(D3DRS_ZENABLE, depth ? D3DZB_TRUE : D3DZB_FALSE);
    device->SetRenderState(D3DRS_ZWRITEENABLE, depth);
}

// The model pass of the floor frame: the same pose and skinning, one draw for the whole mesh.
void DrawModelInOneCall(App& app)
{
    SmdModel* model = app.model;
    IDirect3DDevice9* device = app.graphics.device;
    device->SetVertexDeclaration(app.vertexDeclaration);
    for (int m = 0; m < model->meshCount; ++m) {
        SmdMesh& mesh = model->meshes[m];
        mesh.Skin();
        device->SetStreamSource(0, mesh.vertexBuffer, 0, sizeof(SmdVertex));
        app.effect->SetTexture(kParamDiffuseMap, mesh.textureCount > 0 ? mesh.textures[0] : nullptr);
        app.effect->CommitChanges();
        device->DrawPrimitive(D3DPT_TRIANGLELIST, 0, static_cast<UINT>(mesh.triangleCount));
    }
}

// The frame of RenderFrame with the floor model draw.
void RenderFloorFrame(App& app)
{
    IDirect3DDevice9* device = app.graphics.device;
    device->BeginScene();
    device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, D3DCOLOR_ARGB(255, 0, 0, 255), 1.0f, 0);
    device->SetRenderState(D3DRS_ZWRITEENABLE, FALSE);
    app.SetEffectParameters();
    UINT passes = 0;
    app.effect->SetTechnique(app.technique);
    app.effect->Begin(&passes, 0);
    IDirect3DSurface9* savedTarget = nullptr;
    IDirect3DSurface9* savedDepth = nullptr;
    device->GetRenderTarget(0, &savedTarget);
    device->GetDepthStencilSurface(&savedDepth);
    device->SetRenderTarget(0, app.renderTargetSurface);
    device->SetDepthStencilSurface(app.renderTargetDepth);
    SetPassStates(device, FALSE);
    app.effect->BeginPass(kPassSkyToTarget);
    app.DrawSkyBox();
    app.effect->EndPass();
    app.effect->BeginPass(kPassModelToTarget);
    SetPassStates(device, FALSE);
    DrawModelInOneCall(app);
    app.effect->EndPass();
    device->SetRenderTarget(0, savedTarget);
    device->SetDepthStencilSurface(savedDepth);
    savedTarget->Release();
    savedDepth->Release();
    app.effect->SetTexture(kParamRenderTargetMap, app.renderTargetTexture);
    for (unsigned pass : {kPassModelEdges, kPassModelShaded}) {
        SetPassStates(device, pass == kPassModelShaded);
        app.effect->BeginPass(pass);
        DrawModelInOneCall(app);
        app.effect->EndPass();
    }
    app.effect->End();
    app.DrawHud();
    device->EndScene();
    device->Present(nullptr, nullptr, nullptr, nullptr);
}

// Processor and GPU times of single frames; their medians, since the machine is shared and
// single frames can be disturbed.
struct FrameSamples {
    std::vector<double> submitMs;
    std::vector<double> gpuMs;

    template <class RenderOne>
    void Add(IDirect3DDevice9* device, RenderOne renderOne)
    {
        const Clock::time_point start = Clock::now();
        renderOne();
        submitMs.push_back(MillisecondsSince(start));
        const Clock::time_point finishStart = Clock::now();
        FinishFrame(device);
        gpuMs.push_back(MillisecondsSince(finishStart));
    }
    FrameTimes Medians()
    {
        std::sort(submitMs.begin(), submitMs.end());
        std::sort(gpuMs.begin(), gpuMs.end());
        return FrameTimes{submitMs[submitMs.size() / 2], gpuMs[gpuMs.size() / 2]};
    }
};

// Skinning alone: every mesh skinned into its vertex buffer, vertices per second on one core.
double MeasureSkinning(SmdModel* model, double* millisecondsPerSkin)
{
    int vertices = 0;
    for (int m = 0; m < model->meshCount; ++m) {
        vertices += model->meshes[m].triangleCount * 3;
    }
    const int rounds = 200;
    const Clock::time_point start = Clock::now();
    for (int i = 0; i < rounds; ++i) {
        for (int m = 0; m < model->meshCount; ++m) {
            model->meshes[m].Skin();
        }
    }
    const double ms = MillisecondsSince(start);
    *millisecondsPerSkin = ms / rounds;
    return static_cast<double>(vertices) * rounds / (ms / 1000.0);
}

}  // namespace

int main(int argc, char** argv)
{
    std::string dataDirectory = GLIM_RUN_DIR;
    int frames = 60;
    for (int i = 1; i + 1 < argc; i += 2) {
        if (std::strcmp(argv[i], "--data") == 0) {
            dataDirectory = argv[i + 1];
        } else if (std::strcmp(argv[i], "--frames") == 0) {
            frames = std::max(1, std::atoi(argv[i + 1]));
        }
    }
    if (chdir(dataDirectory.c_str()) != 0) {
        std::fprintf(stderr, "glimvar-frame-bench: no data directory %s\n", dataDirectory.c_str());
        return 2;
    }
    unsetenv("DISPLAY");
    unsetenv("WAYLAND_DISPLAY");

    App& app = App::Instance();
    if (!app.StartUp(GetModuleHandleA(nullptr), SW_SHOWNORMAL) || app.effect == nullptr || app.model->meshCount == 0) {
        std::fprintf(stderr, "glimvar-frame-bench: start-up failed in %s\n", dataDirectory.c_str());
        return 2;
    }
    IDirect3DDevice9* device = app.graphics.device;
    const int triangles = app.model->meshes[0].triangleCount;

    for (int i = 0; i < 10; ++i) {
        app.RenderFrame();
    }
    FinishFrame(device);

    // The frame and its floor alternate, so that both see the same load.
    FrameSamples frameSamples;
    FrameSamples floorSamples;
    for (int i = 0; i < frames; ++i) {
        frameSamples.Add(device, [&app] { app.RenderFrame(); });
        floorSamples.Add(device, [&app] { RenderFloorFrame(app); });
    }
    const FrameTimes frame = frameSamples.Medians();
    const FrameTimes floor = floorSamples.Medians();

    ResetDriverCounters(device);
    app.RenderFrame();
    const DriverCounters counters = GetDriverCounters(device);
    FinishFrame(device);

    SetDriverCaching(device, false);
    FrameSamples uncachedSamples;
    for (int i = 0; i < std::max(3, frames / 4); ++i) {
        uncachedSamples.Add(device, [&app] { app.RenderFrame(); });
    }
    const FrameTimes uncached = uncachedSamples.Medians();
    SetDriverCaching(device, true);

    double skinMs = 0.0;
    const double verticesPerSecond = MeasureSkinning(app.model, &skinMs);

    const double frameMs = frame.submitMs + frame.gpuMs;
    const double floorMs = floor.submitMs + floor.gpuMs;
    std::printf("data: %s, %d triangles, 800x600, median of %d frames\n", dataDirectory.c_str(), triangles, frames);
    std::printf(
        "  RenderFrame            %8.2f ms  (processor %.2f ms: animation + skinning %.2f ms, "
        "submission %.2f ms; GPU %.2f ms)\n",
        frameMs, frame.submitMs, 3.0 * skinMs, frame.submitMs - 3.0 * skinMs, frame.gpuMs);
    std::printf("  floor (1 draw a pass)  %8.2f ms  (processor %.2f ms, GPU %.2f ms)\n", floorMs, floor.submitMs,
                floor.gpuMs);
    std::printf("  ratio to floor         %8.2f\n", frameMs / floorMs);
    std::printf("  without caching/merge  %8.2f ms  (processor %.2f ms, GPU %.2f ms)\n",
                uncached.submitMs + uncached.gpuMs, uncached.submitMs, uncached.gpuMs);
    std::printf("  per frame: %.0f DrawPrimitive calls -> %.0f GL draws, %.0f GL state calls\n",
                static_cast<double>(counters.drawCalls), static_cast<double>(counters.glDrawCalls),
                static_cast<double>(counters.glStateCalls));
    std::printf("  skinning               %8.1f M vertices/s on one core (%.3f ms per skin)\n", verticesPerSecond / 1e6,
                skinMs);
    return 0;
}
