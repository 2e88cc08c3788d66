// Device creation, scenes, clears, read-back, states and reference counts.
#include "tests/d3d9/device_fixture.h"

TEST(Direct3DCreate9Test, only_the_published_sdk_version_is_accepted)
{
    // Any version other than D3D_SDK_VERSION gives nullptr; 31 is one such value. Only adapter 0
    // exists, and a null caps pointer is refused. A Release returning 0 shows the test held the
    // last reference.
    EXPECT_EQ(Direct3DCreate9(31), nullptr);
    IDirect3D9* direct3d = Direct3DCreate9(D3D_SDK_VERSION);
    ASSERT_NE(direct3d, nullptr);
    D3DCAPS9 caps = {};
    EXPECT_EQ(direct3d->GetDeviceCaps(D3DADAPTER_DEFAULT, D3DDEVTYPE_HAL, &caps), D3D_OK);
    EXPECT_NE(caps.DevCaps & D3DDEVCAPS_HWTRANSFORMANDLIGHT, 0u);
    EXPECT_EQ(direct3d->GetDeviceCaps(1, D3DDEVTYPE_HAL, &caps), D3DERR_INVALIDCALL);
    EXPECT_EQ(direct3d->GetDeviceCaps(D3DADAPTER_DEFAULT, D3DDEVTYPE_HAL, nullptr), D3DERR_INVALIDCALL);
    EXPECT_EQ(direct3d->Release(), 0u);
}

TEST(CreateDeviceTest, refuses_bad_arguments_and_leaves_the_out_pointer_null)
{
    IDirect3D9* direct3d = Direct3DCreate9(D3D_SDK_VERSION);
    ASSERT_NE(direct3d, nullptr);
    struct Case {
        const char* what;
        UINT adapter;
        D3DDEVTYPE type;
        DWORD flags;
        D3DFORMAT depthFormat;
        HRESULT expected;
    };
    const Case cases[] = {
        {"second adapter", 1, D3DDEVTYPE_HAL, D3DCREATE_HARDWARE_VERTEXPROCESSING, D3DFMT_D24S8, D3DERR_INVALIDCALL},
        {"no vertex processing", 0, D3DDEVTYPE_HAL, 0, D3DFMT_D24S8, D3DERR_INVALIDCALL},
        {"both vertex processings", 0, D3DDEVTYPE_HAL,
         D3DCREATE_HARDWARE_VERTEXPROCESSING | D3DCREATE_SOFTWARE_VERTEXPROCESSING, D3DFMT_D24S8, D3DERR_INVALIDCALL},
        {"reference rasteriser", 0, D3DDEVTYPE_REF, D3DCREATE_HARDWARE_VERTEXPROCESSING, D3DFMT_D24S8,
         D3DERR_NOTAVAILABLE},
        {"colour format as depth", 0, D3DDEVTYPE_HAL, D3DCREATE_HARDWARE_VERTEXPROCESSING, D3DFMT_A8R8G8B8,
         D3DERR_INVALIDCALL},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        D3DPRESENT_PARAMETERS parameters = HeadlessPresentParameters(8, 8);
        parameters.AutoDepthStencilFormat = c.depthFormat;
        // The out pointer starts non-null, pointing at an unrelated object. The EXPECT below then
        // proves that a failing CreateDevice writes nullptr rather than leaving the old value in
        // place.
        IDirect3DDevice9* device = reinterpret_cast<IDirect3DDevice9*>(&parameters);  // must be overwritten
        EXPECT_EQ(direct3d->CreateDevice(c.adapter, c.type, nullptr, c.flags, &parameters, &device), c.expected);
        EXPECT_EQ(device, nullptr);
    }
    IDirect3DDevice9* device = nullptr;
    // Null present parameters are refused even when every other argument is valid.
    EXPECT_EQ(direct3d->CreateDevice(0, D3DDEVTYPE_HAL, nullptr, D3DCREATE_HARDWARE_VERTEXPROCESSING, nullptr, &device),
              D3DERR_INVALIDCALL);
    EXPECT_EQ(direct3d->Release(), 0u);
}

class HeadlessDeviceTest : public DeviceTest {
protected:
    // Every test in this fixture gets a 64x48 HAL device from the DeviceTest helper.
    void SetUp() override { CreateDevice(D3DDEVTYPE_HAL, 64, 48); }
};

TEST_F(HeadlessDeviceTest, clear_to_blue_reads_back_opaque_blue_everywhere)
{
    ASSERT_EQ(device->BeginScene(), D3D_OK);
    ASSERT_EQ(device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, D3DCOLOR_XRGB(0, 0, 255), 1.0f, 0), D3D_OK);
    ASSERT_EQ(device->EndScene(), D3D_OK);
    ASSERT_EQ(device->Present(nullptr, nullptr, nullptr, nullptr), D3D_OK);
    ReadFrame();
    ASSERT_EQ(frameWidth, 64);
    ASSERT_EQ(frameHeight, 48);
    for (int y = 0; y < frameHeight; y++) {
        for (int x = 0; x < frameWidth; x++) {
            // Alpha reads back as 255 even though the clear colour was given as XRGB.
            ASSERT_EQ(At(x, y), (Pixel{0, 0, 255, 255})) << "at " << x << ", " << y;
        }
    }
    // One Present counts one frame.
    EXPECT_EQ(GetDriverCounters(device).frames, 1u);
}

TEST_F(HeadlessDeviceTest, clear_fills_only_the_viewport_and_the_rectangles_inside_it)
{
    device->Clear(0, nullptr, D3DCLEAR_TARGET, D3DCOLOR_XRGB(0, 0, 0), 1.0f, 0);
    // The viewport covers x 8..23 and y 4..13.
    D3DVIEWPORT9 viewport = {8, 4, 16, 10, 0.0f, 1.0f};
    ASSERT_EQ(device->SetViewport(&viewport), D3D_OK);
    device->Clear(0, nullptr, D3DCLEAR_TARGET, D3DCOLOR_XRGB(255, 0, 0), 1.0f, 0);
    // A rectangle that reaches outside the viewport is cut to it.
    D3DRECT rect = {20, 10, 40, 30};
    // The rect is given as x1, y1, x2, y2. Cut to the viewport it fills x 20..23 and y 10..13, so
    // (20, 10) turns green while (24, 13) and (23, 14) stay black.
    device->Clear(1, &rect, D3DCLEAR_TARGET, D3DCOLOR_XRGB(0, 255, 0), 1.0f, 0);
    ReadFrame();
    EXPECT_EQ(At(7, 4), (Pixel{0, 0, 0, 255}));    // left of the viewport
    EXPECT_EQ(At(8, 4), (Pixel{255, 0, 0, 255}));  // its top-left pixel: row 0 is the top
    EXPECT_EQ(At(8, 3), (Pixel{0, 0, 0, 255}));
    EXPECT_EQ(At(19, 13), (Pixel{255, 0, 0, 255}));
    EXPECT_EQ(At(20, 10), (Pixel{0, 255, 0, 255}));
    EXPECT_EQ(At(23, 13), (Pixel{0, 255, 0, 255}));  // the viewport's bottom-right pixel
    EXPECT_EQ(At(24, 13), (Pixel{0, 0, 0, 255}));
    EXPECT_EQ(At(23, 14), (Pixel{0, 0, 0, 255}));
}

TEST_F(HeadlessDeviceTest, clear_refuses_bad_arguments)
{
    // The clears refused here are: a count of 1 with no rects, no clear flags, and a Z of 1.5,
    // which lies outside [0, 1].
    EXPECT_EQ(device->Clear(1, nullptr, D3DCLEAR_TARGET, 0, 1.0f, 0), D3DERR_INVALIDCALL);
    EXPECT_EQ(device->Clear(0, nullptr, 0, 0, 1.0f, 0), D3DERR_INVALIDCALL);
    EXPECT_EQ(device->Clear(0, nullptr, D3DCLEAR_ZBUFFER, 0, 1.5f, 0), D3DERR_INVALIDCALL);
    ASSERT_EQ(device->SetDepthStencilSurface(nullptr), D3D_OK);
    // With the depth surface removed, a Z clear is refused but a target-only clear still succeeds.
    EXPECT_EQ(device->Clear(0, nullptr, D3DCLEAR_ZBUFFER, 0, 1.0f, 0), D3DERR_INVALIDCALL);
    EXPECT_EQ(device->Clear(0, nullptr, D3DCLEAR_TARGET, 0, 1.0f, 0), D3D_OK);
}

TEST_F(HeadlessDeviceTest, scenes_do_not_nest)
{
    // EndScene without a scene is refused. So is a second BeginScene while a scene is open, and a
    // second EndScene after the scene has closed.
    EXPECT_EQ(device->EndScene(), D3DERR_INVALIDCALL);
    EXPECT_EQ(device->BeginScene(), D3D_OK);
    EXPECT_EQ(device->BeginScene(), D3DERR_INVALIDCALL);
    EXPECT_EQ(device->EndScene(), D3D_OK);
    EXPECT_EQ(device->EndScene(), D3DERR_INVALIDCALL);
}

TEST_F(HeadlessDeviceTest, states_start_at_the_direct3d_defaults_and_hold_what_is_set)
{
    const struct {
        D3DRENDERSTATETYPE state;
        DWORD value;
    } defaults[] = {
        {D3DRS_ZENABLE, D3DZB_TRUE},     {D3DRS_FILLMODE, D3DFILL_SOLID}, {D3DRS_ZWRITEENABLE, TRUE},
        {D3DRS_CULLMODE, D3DCULL_CCW},   {D3DRS_ZFUNC, D3DCMP_LESSEQUAL}, {D3DRS_LIGHTING, TRUE},
        {D3DRS_ALPHABLENDENABLE, FALSE}, {D3DRS_SRCBLEND, D3DBLEND_ONE},  {D3DRS_DESTBLEND, D3DBLEND_ZERO},
        {D3DRS_BLENDOP, D3DBLENDOP_ADD}, {D3DRS_COLORWRITEENABLE, 0xF},   {D3DRS_SPECULARENABLE, FALSE},
    };
    for (const auto& expected : defaults) {
        // The value is primed with a marker, so a Get that writes nothing fails the comparison
        // instead of matching by chance.
        DWORD value = 0xDEAD;
        ASSERT_EQ(device->GetRenderState(expected.state, &value), D3D_OK);
        EXPECT_EQ(value, expected.value) << "render state " << expected.state;
    }
    DWORD value = 0;
    device->GetSamplerState(1, D3DSAMP_MINFILTER, &value);
    EXPECT_EQ(value, static_cast<DWORD>(D3DTEXF_POINT));
    device->GetSamplerState(1, D3DSAMP_MIPFILTER, &value);
    EXPECT_EQ(value, static_cast<DWORD>(D3DTEXF_NONE));
    device->GetSamplerState(1, D3DSAMP_ADDRESSV, &value);
    EXPECT_EQ(value, static_cast<DWORD>(D3DTADDRESS_WRAP));

    EXPECT_EQ(device->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE), D3D_OK);
    EXPECT_EQ(device->SetSamplerState(1, D3DSAMP_MINFILTER, D3DTEXF_LINEAR), D3D_OK);
    device->GetRenderState(D3DRS_CULLMODE, &value);
    EXPECT_EQ(value, static_cast<DWORD>(D3DCULL_NONE));
    device->GetSamplerState(1, D3DSAMP_MINFILTER, &value);
    EXPECT_EQ(value, static_cast<DWORD>(D3DTEXF_LINEAR));
    EXPECT_EQ(device->LightEnable(0, FALSE), D3D_OK);

    // D3DRS_COUNT is one past the last render state, and D3D_MAX_SAMPLERS is one past the last
    // sampler index. Both are refused.
    EXPECT_EQ(device->SetRenderState(static_cast<D3DRENDERSTATETYPE>(D3DRS_COUNT), 0), D3DERR_INVALIDCALL);
    EXPECT_EQ(device->GetRenderState(D3DRS_ZENABLE, nullptr), D3DERR_INVALIDCALL);
    EXPECT_EQ(device->SetSamplerState(D3D_MAX_SAMPLERS, D3DSAMP_MINFILTER, 0), D3DERR_INVALIDCALL);
}

TEST_F(HeadlessDeviceTest, viewport_is_the_full_back_buffer_at_start_and_clamped_to_the_target)
{
    D3DVIEWPORT9 viewport = {};
    ASSERT_EQ(device->GetViewport(&viewport), D3D_OK);
    EXPECT_EQ(viewport.Width, 64u);
    EXPECT_EQ(viewport.Height, 48u);
    EXPECT_EQ(viewport.MaxZ, 1.0f);
    // After a window grows, callers hand over a bigger viewport than the target.
    D3DVIEWPORT9 larger = {0, 0, 800, 600, 0.0f, 1.0f};
    // An oversized viewport is accepted and cut down to the 64x48 target rather than refused. A
    // viewport that starts at X = 64, the first column past the edge, is refused.
    ASSERT_EQ(device->SetViewport(&larger), D3D_OK);
    device->GetViewport(&viewport);
    EXPECT_EQ(viewport.Width, 64u);
    EXPECT_EQ(viewport.Height, 48u);
    D3DVIEWPORT9 outside = {64, 0, 10, 10, 0.0f, 1.0f};
    EXPECT_EQ(device->SetViewport(&outside), D3DERR_INVALIDCALL);
    EXPECT_EQ(device->SetViewport(nullptr), D3DERR_INVALIDCALL);
}

TEST(HeadlessBackBufferTest, zero_size_without_a_window_becomes_one_pixel_and_is_reported)
{
    IDirect3D9* direct3d = Direct3DCreate9(D3D_SDK_VERSION);
    ASSERT_NE(direct3d, nullptr);
    // Sizes of 0 with no window become 1x1. The device writes that size back into the caller's
    // parameters, together with the X8R8G8B8 format.
    D3DPRESENT_PARAMETERS parameters = HeadlessPresentParameters(0, 0);
    IDirect3DDevice9* device = nullptr;
    ASSERT_EQ(
        direct3d->CreateDevice(0, D3DDEVTYPE_HAL, nullptr, D3DCREATE_HARDWARE_VERTEXPROCESSING, &parameters, &device),
        D3D_OK);
    EXPECT_EQ(parameters.BackBufferWidth, 1u);
    EXPECT_EQ(parameters.BackBufferHeight, 1u);
    EXPECT_EQ(parameters.BackBufferFormat, D3DFMT_X8R8G8B8);
    std::vector<uint8_t> rgba;
    int width = 0;
    int height = 0;
    device->Clear(0, nullptr, D3DCLEAR_TARGET, D3DCOLOR_XRGB(10, 20, 30), 1.0f, 0);
    // The frame is read straight after the Clear, with no Present in between. The single pixel
    // comes back as R, G, B and then 255.
    ASSERT_TRUE(ReadPresentedFrame(device, &rgba, &width, &height));
    EXPECT_EQ(width, 1);
    EXPECT_EQ(rgba, (std::vector<uint8_t>{10, 20, 30, 255}));
    EXPECT_EQ(device->Release(), 0u);
    EXPECT_EQ(direct3d->Release(), 0u);
}

TEST(HeadlessBackBufferTest, devices_made_one_after_another_and_side_by_side_each_keep_their_picture)
{
    IDirect3D9* direct3d = Direct3DCreate9(D3D_SDK_VERSION);
    ASSERT_NE(direct3d, nullptr);
    IDirect3DDevice9* devices[2] = {};
    // Two rounds each make two devices from one IDirect3D9 and clear them to different colours.
    // Reading the first pixel of each shows that neither device sees the other's picture. The
    // second round checks that devices created after earlier ones were released still work, and
    // each Release returning 0 shows nothing else holds them.
    for (int round = 0; round < 2; round++) {
        for (IDirect3DDevice9*& device : devices) {
            D3DPRESENT_PARAMETERS parameters = HeadlessPresentParameters(4, 4);
            ASSERT_EQ(direct3d->CreateDevice(0, D3DDEVTYPE_HAL, nullptr, D3DCREATE_HARDWARE_VERTEXPROCESSING,
                                             &parameters, &device),
                      D3D_OK);
        }
        devices[0]->Clear(0, nullptr, D3DCLEAR_TARGET, D3DCOLOR_XRGB(255, 0, 0), 1.0f, 0);
        devices[1]->Clear(0, nullptr, D3DCLEAR_TARGET, D3DCOLOR_XRGB(0, 255, 0), 1.0f, 0);
        std::vector<uint8_t> rgba;
        int width = 0;
        int height = 0;
        ASSERT_TRUE(ReadPresentedFrame(devices[0], &rgba, &width, &height));
        EXPECT_EQ(rgba[0], 255);
        EXPECT_EQ(rgba[1], 0);
        ASSERT_TRUE(ReadPresentedFrame(devices[1], &rgba, &width, &height));
        EXPECT_EQ(rgba[0], 0);
        EXPECT_EQ(rgba[1], 255);
        EXPECT_EQ(devices[0]->Release(), 0u);
        EXPECT_EQ(devices[1]->Release(), 0u);
    }
    EXPECT_EQ(direct3d->Release(), 0u);
}
