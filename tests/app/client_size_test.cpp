// Following the client size on a real device: after a resize the back buffer, the off-screen
// target, the viewport and the projection take the new size, and the scene's device states
// are set again after the device reset.
#include <gtest/gtest.h>

#include "app/app.h"
#include "platform/d3d9/d3d9_driver.h"
#include "platform/d3d9/d3d9_headless.h"

namespace {

struct ClientSizeTest : ::testing::Test {
    IDirect3D9* direct3d = nullptr;
    IDirect3DDevice9* device = nullptr;
    App app;

    void SetUp() override
    {
        ASSERT_TRUE(SUCCEEDED(CreateHeadlessDevice(D3DDEVTYPE_HAL, 80, 60, &direct3d, &device)));
        app.graphics.device = device;
        app.graphics.width = app.width = 80;
        app.graphics.height = app.height = 60;
        app.graphics.SetUpScene();
        app.CreateRenderTarget();
    }
    void TearDown() override
    {
        app.ReleaseRenderTarget();
        app.graphics.device = nullptr;
        if (device != nullptr) {
            device->Release();
        }
        if (direct3d != nullptr) {
            direct3d->Release();
        }
    }

    static void ExpectSize(IDirect3DSurface9* surface, UINT width, UINT height)
    {
        ASSERT_NE(surface, nullptr);
        D3DSURFACE_DESC description;
        ASSERT_TRUE(SUCCEEDED(surface->GetDesc(&description)));
        EXPECT_EQ(description.Width, width);
        EXPECT_EQ(description.Height, height);
    }
};

TEST_F(ClientSizeTest, a_new_client_size_reaches_back_buffer_target_viewport_and_projection)
{
    app.fillMode = D3DFILL_WIREFRAME;
    app.width = 120;
    app.height = 50;
    app.FollowClientSize();

    EXPECT_EQ(app.graphics.width, 120);
    EXPECT_EQ(app.graphics.height, 50);
    IDirect3DSurface9* backBuffer = nullptr;
    ASSERT_TRUE(SUCCEEDED(device->GetRenderTarget(0, &backBuffer)));
    ExpectSize(backBuffer, 120, 50);
    backBuffer->Release();
    ExpectSize(app.renderTargetSurface, 120, 50);
    ExpectSize(app.renderTargetDepth, 120, 50);
    D3DVIEWPORT9 viewport;
    ASSERT_TRUE(SUCCEEDED(device->GetViewport(&viewport)));
    EXPECT_EQ(viewport.Width, 120u);
    EXPECT_EQ(viewport.Height, 50u);
    // The aspect follows: the same vertical field of view, wider.
    EXPECT_NEAR(app.graphics.projectionMatrix._11, app.graphics.projectionMatrix._22 * 50.0f / 120.0f, 1e-5f);

    // The reset returned every state to its default: the scene's are set again.
    DWORD value = 0;
    device->GetRenderState(D3DRS_CULLMODE, &value);
    EXPECT_EQ(value, static_cast<DWORD>(D3DCULL_NONE));
    device->GetRenderState(D3DRS_FILLMODE, &value);
    EXPECT_EQ(value, static_cast<DWORD>(D3DFILL_WIREFRAME));
    device->GetSamplerState(1, D3DSAMP_MINFILTER, &value);
    EXPECT_EQ(value, static_cast<DWORD>(D3DTEXF_LINEAR));

    // A frame at the new size clears all of it.
    device->Clear(0, nullptr, D3DCLEAR_TARGET, D3DCOLOR_ARGB(255, 0, 0, 255), 1.0f, 0);
    device->Present(nullptr, nullptr, nullptr, nullptr);
    std::vector<uint8_t> pixels;
    int width = 0;
    int height = 0;
    ASSERT_TRUE(ReadPresentedFrame(device, &pixels, &width, &height));
    EXPECT_EQ(width, 120);
    EXPECT_EQ(height, 50);
    EXPECT_EQ(pixels[(49 * 120 + 119) * 4 + 2], 255);
}

// Minimised (a zero size), or unchanged: nothing is made again.
TEST_F(ClientSizeTest, a_zero_or_unchanged_size_keeps_everything)
{
    IDirect3DSurface9* const target = app.renderTargetSurface;
    const int sizes[][2] = {{0, 0}, {0, 60}, {80, 60}};
    for (const auto& size : sizes) {
        app.width = size[0];
        app.height = size[1];
        app.FollowClientSize();
        EXPECT_EQ(app.renderTargetSurface, target);
        EXPECT_EQ(app.graphics.width, 80);
    }
}

}  // namespace
