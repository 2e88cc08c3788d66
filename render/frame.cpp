// One frame: clear, the four effect passes (sky box and model into the off-screen picture,
// then the model twice onto the back buffer), the on-screen text, present, count.
#include <algorithm>

#include "app/app.h"
#include "graphics/safe_release.h"
#include "render/effect_names.h"
#include "render/sky_box.h"
#include "smd/smd_model.h"

// Cull none, and z test and write on or off, as each pass wants them.
static void SetPassStates(IDirect3DDevice9* device, BOOL depth)
{
    device->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
    device->SetRenderState(D3DRS_ZENABLE, depth ? D3DZB_TRUE : D3DZB_FALSE);
    device->SetRenderState(D3DRS_ZWRITEENABLE, depth);
}

// The off-screen viewport follows the client size, clamped to the target it draws into so
// that a resized or minimised window never gives an empty or oversized viewport.
static D3DVIEWPORT9 OffscreenViewport(int clientWidth, int clientHeight, IDirect3DTexture9* target, int backBufferWidth,
                                      int backBufferHeight)
{
    UINT targetWidth = static_cast<UINT>(std::max(backBufferWidth, 1));
    UINT targetHeight = static_cast<UINT>(std::max(backBufferHeight, 1));
    D3DSURFACE_DESC description;
    if (target != nullptr && SUCCEEDED(target->GetLevelDesc(0, &description))) {
        targetWidth = description.Width;
        targetHeight = description.Height;
    }
    const DWORD viewportWidth = std::clamp<UINT>(static_cast<UINT>(std::max(clientWidth, 1)), 1, targetWidth);
    const DWORD viewportHeight = std::clamp<UINT>(static_cast<UINT>(std::max(clientHeight, 1)), 1, targetHeight);
    return D3DVIEWPORT9{0, 0, viewportWidth, viewportHeight, 0.0f, 1.0f};
}

void App::RenderFrame()
{
    IDirect3DDevice9* device = graphics.device;
    if (recording.Open()) {
        PoseRecordedFrame();
    }
    AdvanceClock();
    modelPosed = false;
    if (SUCCEEDED(device->BeginScene())) {
        device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, backgroundColor, 1.0f, 0);
        if (effect != nullptr) {
            DrawEffectPasses();
        }
        if (recording.Open()) {
            RecordFrame();
        }
        if (hudShown) {
            DrawHud();
        }
        device->EndScene();
    }
    device->Present(nullptr, nullptr, nullptr, nullptr);
    UpdateFrameRate();
}

// The effect's four passes: the sky box and the model into the off-screen target, then, with
// that picture as a texture, the model's edges and its shading onto the back buffer.
void App::DrawEffectPasses()
{
    IDirect3DDevice9* device = graphics.device;
    device->SetRenderState(D3DRS_ZWRITEENABLE, FALSE);
    device->LightEnable(0, FALSE);
    device->SetRenderState(D3DRS_LIGHTING, FALSE);
    SetEffectParameters();

    UINT passCount = 0;
    effect->SetTechnique(technique);
    effect->Begin(&passCount, 0);

    DrawIntoRenderTarget();
    if (renderTargetTexture != nullptr) {
        effect->SetTexture(kParamRenderTargetMap, renderTargetTexture);
    }

    SetPassStates(device, FALSE);
    effect->BeginPass(kPassModelEdges);
    DrawModel();
    effect->EndPass();

    SetPassStates(device, TRUE);
    effect->BeginPass(kPassModelShaded);
    DrawModel();
    effect->EndPass();

    effect->End();
}

// The sky box and model passes into the off-screen target, whose viewport follows the client
// size; the back buffer's target, depth surface and viewport are put back after.
void App::DrawIntoRenderTarget()
{
    IDirect3DDevice9* device = graphics.device;
    device->GetRenderTarget(0, &savedRenderTarget);
    device->GetDepthStencilSurface(&savedDepthStencil);
    device->GetViewport(&savedViewport);

    device->SetRenderTarget(0, renderTargetSurface);
    device->SetDepthStencilSurface(renderTargetDepth);
    renderTargetViewport = OffscreenViewport(width, height, renderTargetTexture, graphics.width, graphics.height);
    device->SetViewport(&renderTargetViewport);

    effect->SetTexture(kParamEnvironmentMap, environmentMap);

    SetPassStates(device, FALSE);
    effect->BeginPass(kPassSkyToTarget);
    DrawSkyBox();
    effect->EndPass();

    effect->BeginPass(kPassModelToTarget);
    SetPassStates(device, FALSE);
    DrawModel();
    effect->EndPass();

    device->SetRenderTarget(0, savedRenderTarget);
    device->SetDepthStencilSurface(savedDepthStencil);
    device->SetViewport(&savedViewport);
    SafeRelease(savedRenderTarget);
    SafeRelease(savedDepthStencil);
}

void App::SetEffectParameters()
{
    const D3DXMATRIX& world = graphics.worldMatrix;
    const D3DXMATRIX& view = graphics.viewMatrix;
    const D3DXMATRIX& projection = graphics.projectionMatrix;
    D3DXMATRIX viewProjection;
    D3DXMATRIX worldView;
    D3DXMATRIX worldViewProjection;
    D3DXMatrixMultiply(&viewProjection, &view, &projection);
    D3DXMatrixMultiply(&worldView, &world, &view);
    D3DXMatrixMultiply(&worldViewProjection, &worldView, &projection);

    const D3DXVECTOR3& eye = graphics.camera.position;
    const D3DVECTOR& light = graphics.light.Position;
    const D3DXVECTOR4 viewPosition(eye.x, eye.y, eye.z, 1.0f);
    const D3DXVECTOR4 edgeColor(0.0f, 0.0f, 0.0f, 1.0f);
    const D3DXVECTOR4 lightPosition(light.x, light.y, light.z, 1.0f);
    // The back-buffer size is fixed at device creation; a zero size counts as one pixel.
    const float inverseWidth = 1.0f / static_cast<float>(std::max(graphics.width, 1));
    const float inverseHeight = 1.0f / static_cast<float>(std::max(graphics.height, 1));

    effect->SetTexture(kParamEnvironmentMap, environmentMap);
    effect->SetTexture(kParamShadeMap, shadeMap);
    effect->SetMatrix(kParamViewProjection, &viewProjection);
    effect->SetMatrix(kParamWorldView, &worldView);
    effect->SetMatrix(kParamProjection, &projection);
    effect->SetMatrix(kParamWorldViewProjection, &worldViewProjection);
    effect->SetVector(kParamViewPosition, &viewPosition);
    effect->SetVector(kParamEdgeColor, &edgeColor);
    effect->SetVector(kParamLightPosition, &lightPosition);
    effect->SetFloat(kParamThickness, outlineThickness);
    effect->SetFloat(kParamTexcoordV, 0.4f);
    effect->SetFloat(kParamInverseViewportWidth, inverseWidth);
    effect->SetFloat(kParamInverseViewportHeight, inverseHeight);
}

void App::DrawSkyBox()
{
    IDirect3DDevice9* device = graphics.device;
    device->SetVertexDeclaration(vertexDeclaration);
    device->SetStreamSource(0, skyVertexBuffer, 0, kSkyVertexStride);
    device->SetIndices(skyIndexBuffer);
    device->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, 0, kSkyVertexCount, 0, kSkyTriangleCount);
}

void App::AdvanceClock()
{
    if (!animationControls.realTime) {
        return;
    }
    double seconds = 0.0;
    if (clockStep > 0.0) {
        seconds = clockStarted ? clockStep : 0.0;
    } else {
        const DWORD now = timeGetTime();
        seconds = clockStarted ? static_cast<double>(now - lastFrameTime) * 0.001 : 0.0;
        lastFrameTime = now;
    }
    clockStarted = true;
    animationControls.Advance(seconds);
}

// Poses, skins and draws the model with the current pass. The default character's animation
// advances by one step at every call unless it is paused; an opened model is posed at its
// clock's time and skinned once a frame, and every pass draws that pose.
void App::DrawModel()
{
    graphics.device->SetVertexDeclaration(vertexDeclaration);
    if (model == nullptr) {
        return;
    }
    if (animationControls.realTime) {
        if (!modelPosed) {
            modelPosed = true;
            if (animationControls.animationIndex >= model->animationCount) {
                animationControls.animationIndex = 0;
            }
            const int played = animationControls.animationIndex;
            if (played < model->animationCount && model->animations[played].frameCount > 0) {
                animationControls.PoseAtTime(&model->animations[played], PlayedFps());
                model->PoseAnimation(played);
            }
            model->SkinMeshes(opened.meshShown);
        }
        model->DrawMeshes(graphics.device, fillMode, useEffectTextures, effect, opened.meshShown);
        return;
    }
    const AnimationStep step = animationControls.NextStep(model, animationSpeed);
    model->AnimateAndDraw(graphics.device, fillMode, 0, step.endFrame, step.speed, step.animationIndex,
                          useEffectTextures, effect);
}
