// The frame's calls in order, on a recording device and effect; the frame without an effect;
// a failed BeginScene; the parameters' values.
#include <cstring>

#include <gtest/gtest.h>

#include "app/app.h"
#include "tests/support/recording_device.h"

namespace {

// Each test starts from an App drawing to an 800 by 600 recording device and effect, with the
// technique "TShader"; the log is emptied after SetUpScene so that the lists below hold only the
// calls the test itself causes.
struct FrameFixture : ::testing::Test {
    CallLog log;
    RecordingDevice device{&log};
    RecordingEffect effect{&log};
    App app;

    void SetUp() override
    {
        app.graphics.device = &device;
        app.graphics.width = 800;
        app.graphics.height = 600;
        app.graphics.SetUpScene();
        app.effect = &effect;
        app.technique = "TShader";
        log.calls.clear();
    }
    // Leaves the App with no pointer to the fixture's own device and effect, which are members
    // rather than objects the App created.
    void TearDown() override
    {
        app.graphics.device = nullptr;
        app.effect = nullptr;
    }
};

// The three states set before each pass; a nonzero depth turns both the z test and z writes on,
// and 0 turns both off. Only pass 3 uses depth.
std::vector<std::string> PassStates(int depth)
{
    return {"SetRenderState(D3DRS_CULLMODE,D3DCULL_NONE)",
            std::string("SetRenderState(D3DRS_ZENABLE,") + (depth ? "D3DZB_TRUE)" : "D3DZB_FALSE)"),
            std::string("SetRenderState(D3DRS_ZWRITEENABLE,") + (depth ? "TRUE)" : "FALSE)")};
}

TEST_F(FrameFixture, runs_the_four_passes_between_begin_scene_and_present)
{
    app.RenderFrame();

    // The inverse viewport sizes come from the 800 by 600 set in SetUp: 1 / 800 = 0.00125 and 1 /
    // 600 ≈ 0.00166667.
    std::vector<std::string> expected = {
        "BeginScene()",
        "Clear(0,D3DCLEAR_TARGET|D3DCLEAR_ZBUFFER,ff0000ff,1,0)",
        "SetRenderState(D3DRS_ZWRITEENABLE,FALSE)",
        "LightEnable(0,FALSE)",
        "SetRenderState(D3DRS_LIGHTING,FALSE)",
        "effect.SetTexture(EnvironmentMap,null)",
        "effect.SetTexture(shadeMap,null)",
        "effect.SetMatrix(matViewProjection)",
        "effect.SetMatrix(matWorldView)",
        "effect.SetMatrix(matProjection)",
        "effect.SetMatrix(matWorldViewProjection)",
        "effect.SetVector(vViewPosition,0,100,-200,1)",
        "effect.SetVector(EdgeColor,0,0,0,1)",
        "effect.SetVector(fvLightPosition,500,500,-500,1)",
        "effect.SetFloat(fThickness,5)",
        "effect.SetFloat(fTexcoordV,0.4)",
        "effect.SetFloat(fInverseViewportWidth,0.00125)",
        "effect.SetFloat(fInverseViewportHeight,0.00166667)",
        "effect.SetTechnique(TShader)",
        "effect.Begin(0)",
        "GetRenderTarget(0)",
        "GetDepthStencilSurface()",
        "GetViewport()",
        "SetRenderTarget(0,null)",
        "SetDepthStencilSurface(null)",
        "SetViewport(0,0,800,600,0,1)",
        "effect.SetTexture(EnvironmentMap,null)",
    };
    const auto append = [&expected](const std::vector<std::string>& calls) {
        expected.insert(expected.end(), calls.begin(), calls.end());
    };
    append(PassStates(0));
    // Pass 0 draws the sky box: 24 vertices of 32 bytes and 12 triangles, the counts the sky box
    // test checks on a real device.
    append({"effect.BeginPass(0)", "SetVertexDeclaration()", "SetStreamSource(0,null,0,32)", "SetIndices()",
            "DrawIndexedPrimitive(D3DPT_TRIANGLELIST,0,0,24,0,12)", "effect.EndPass()", "effect.BeginPass(1)"});
    append(PassStates(0));
    // Between pass 1 and pass 2 the target, depth surface and viewport are set again. Passes 1 to
    // 3 only set the vertex declaration, since the fixture loads no model to draw.
    append({"SetVertexDeclaration()", "effect.EndPass()", "SetRenderTarget(0,null)", "SetDepthStencilSurface(null)",
            "SetViewport(0,0,800,600,0,1)"});
    append(PassStates(0));
    append({"effect.BeginPass(2)", "SetVertexDeclaration()", "effect.EndPass()"});
    append(PassStates(1));
    append({"effect.BeginPass(3)", "SetVertexDeclaration()", "effect.EndPass()", "effect.End()", "EndScene()",
            "Present()"});
    EXPECT_EQ(log.calls, expected);
}

// With no effect there are no parameters, technique or passes, but the scene is still begun,
// cleared and presented.
TEST_F(FrameFixture, without_an_effect_only_clears_and_presents)
{
    app.effect = nullptr;
    app.RenderFrame();
    const std::vector<std::string> expected = {"BeginScene()", "Clear(0,D3DCLEAR_TARGET|D3DCLEAR_ZBUFFER,ff0000ff,1,0)",
                                               "EndScene()", "Present()"};
    EXPECT_EQ(log.calls, expected);
}

// When BeginScene fails, the frame skips Clear, the passes and EndScene, yet Present still runs.
TEST_F(FrameFixture, a_failed_begin_scene_still_presents)
{
    device.beginSceneResult = D3DERR_INVALIDCALL;
    app.RenderFrame();
    const std::vector<std::string> expected = {"BeginScene()", "Present()"};
    EXPECT_EQ(log.calls, expected);
}

// The four matrices are compared in the order SetEffectParameters sets them. The products follow
// D3DX's row-vector order, world, then view, then projection.
TEST_F(FrameFixture, matrices_are_the_row_vector_products_of_world_view_projection)
{
    app.SetEffectParameters();
    ASSERT_EQ(effect.matrices.size(), 4u);
    D3DXMATRIX viewProjection;
    D3DXMATRIX worldView;
    D3DXMATRIX worldViewProjection;
    D3DXMatrixMultiply(&viewProjection, &app.graphics.viewMatrix, &app.graphics.projectionMatrix);
    D3DXMatrixMultiply(&worldView, &app.graphics.worldMatrix, &app.graphics.viewMatrix);
    D3DXMatrixMultiply(&worldViewProjection, &worldView, &app.graphics.projectionMatrix);
    EXPECT_EQ(std::memcmp(&effect.matrices[0], &viewProjection, sizeof(D3DXMATRIX)), 0);
    EXPECT_EQ(std::memcmp(&effect.matrices[1], &worldView, sizeof(D3DXMATRIX)), 0);
    EXPECT_EQ(std::memcmp(&effect.matrices[2], &app.graphics.projectionMatrix, sizeof(D3DXMATRIX)), 0);
    EXPECT_EQ(std::memcmp(&effect.matrices[3], &worldViewProjection, sizeof(D3DXMATRIX)), 0);

    // The model origin lands in front of the camera, inside the view volume.
    const D3DXVECTOR3 origin(0.0f, 0.0f, 0.0f);
    D3DXVECTOR3 clip;
    // A transformed z between 0 and 1 puts the origin within the depth range, and an x of 0 puts
    // it on the view's centre line.
    D3DXVec3TransformCoord(&clip, &origin, &worldViewProjection);
    EXPECT_NEAR(clip.x, 0.0f, 1e-5f);
    EXPECT_GT(clip.z, 0.0f);
    EXPECT_LT(clip.z, 1.0f);
}

// A zero-sized client still gets a 1 by 1 viewport. A 1024 by 300 client is cut to the target's
// 800 in width but keeps its 300 in height.
TEST_F(FrameFixture, a_resized_or_minimised_client_keeps_a_sound_offscreen_viewport)
{
    app.width = 0;
    app.height = 0;
    app.RenderFrame();
    EXPECT_EQ(app.renderTargetViewport.Width, 1u);
    EXPECT_EQ(app.renderTargetViewport.Height, 1u);

    app.width = 1024;
    app.height = 300;
    app.RenderFrame();
    EXPECT_EQ(app.renderTargetViewport.Width, 800u);  // clamped to the back-buffer-sized target
    EXPECT_EQ(app.renderTargetViewport.Height, 300u);
}

}  // namespace
