// Reference counts, object lifetimes and the live-object report.
#include "tests/d3d9/device_fixture.h"

// Fixture for every test here: it records the live-object report first and then creates a 16x16
// device, so each test measures its counts against a baseline taken before the fixture's own
// objects existed.
class ReferenceCountTest : public DeviceTest {
protected:
    void SetUp() override
    {
        // The order matters. Taken after CreateDevice, the baseline would already include the
        // Direct3D object, the device and its two surfaces, and the "+ 4" checks below would fail.
        before = GetLiveObjectReport();
        CreateDevice(D3DDEVTYPE_HAL, 16, 16);
    }
    // The liveObjects and overReleases values from before the device existed; the tests compare
    // the report against these.
    LiveObjectReport before = {};
};

TEST_F(ReferenceCountTest, resources_hold_the_device_and_release_returns_the_remaining_count)
{
    IDirect3DVertexBuffer9* buffer = nullptr;
    ASSERT_EQ(device->CreateVertexBuffer(96, 0, 0, D3DPOOL_DEFAULT, &buffer, nullptr), D3D_OK);
    // AddRef returns the new count: 1 from creation plus this one makes 2.
    EXPECT_EQ(buffer->AddRef(), 2u);
    EXPECT_EQ(buffer->Release(), 1u);
    // The buffer holds one reference on the device: releasing the caller's leaves one.
    EXPECT_EQ(device->AddRef(), 3u);
    EXPECT_EQ(device->Release(), 2u);
    IDirect3DDevice9* owner = nullptr;
    // GetDevice adds a reference to the device. The Release below drops it, so that call also
    // returns 2: the fixture's reference plus the buffer's.
    ASSERT_EQ(buffer->GetDevice(&owner), D3D_OK);
    EXPECT_EQ(owner, device);
    EXPECT_EQ(owner->Release(), 2u);
    // The caller's last reference is gone, so the buffer is freed and drops its hold on the
    // device.
    EXPECT_EQ(buffer->Release(), 0u);
    EXPECT_EQ(GetLiveObjectReport().liveObjects, before.liveObjects + 4);  // Direct3D, device, 2 surfaces
}

TEST_F(ReferenceCountTest, surface_queries_add_a_reference_and_a_level_surface_holds_its_texture)
{
    // GetRenderTarget adds a reference, so the count is 2 until the Release below.
    IDirect3DSurface9* backBuffer = nullptr;
    ASSERT_EQ(device->GetRenderTarget(0, &backBuffer), D3D_OK);
    EXPECT_EQ(backBuffer->Release(), 1u);  // the device keeps its own
    IDirect3DSurface9* depth = nullptr;
    ASSERT_EQ(device->GetDepthStencilSurface(&depth), D3D_OK);
    EXPECT_EQ(depth->Release(), 1u);
    // Unbinding leaves the device with no depth surface, so the next query reports not found and
    // writes null to its output.
    ASSERT_EQ(device->SetDepthStencilSurface(nullptr), D3D_OK);
    EXPECT_EQ(device->GetDepthStencilSurface(&depth), D3DERR_NOTFOUND);
    EXPECT_EQ(depth, nullptr);

    IDirect3DTexture9* texture = nullptr;
    ASSERT_EQ(
        device->CreateTexture(8, 8, 1, D3DUSAGE_RENDERTARGET, D3DFMT_A8R8G8B8, D3DPOOL_DEFAULT, &texture, nullptr),
        D3D_OK);
    IDirect3DSurface9* level = nullptr;
    ASSERT_EQ(texture->GetSurfaceLevel(0, &level), D3D_OK);
    EXPECT_EQ(texture->Release(), 1u);  // the surface still holds it
    D3DSURFACE_DESC desc = {};
    ASSERT_EQ(level->GetDesc(&desc), D3D_OK);
    EXPECT_EQ(desc.Width, 8u);
    EXPECT_EQ(desc.Usage, static_cast<DWORD>(D3DUSAGE_RENDERTARGET));
    // The level held the texture's last reference, so freeing the level frees the texture as well.
    EXPECT_EQ(level->Release(), 0u);
}

TEST_F(ReferenceCountTest, over_release_is_counted_and_never_frees_twice)
{
    IDirect3DIndexBuffer9* buffer = nullptr;
    ASSERT_EQ(device->CreateIndexBuffer(12, 0, D3DFMT_INDEX16, D3DPOOL_DEFAULT, &buffer, nullptr), D3D_OK);
    EXPECT_EQ(buffer->Release(), 0u);
    // The buffer's count is already 0, so this call is an over-release.
    EXPECT_EQ(buffer->Release(), 0u);  // the dead object is still there to say no
    // The second Release is recorded as exactly one over-release.
    EXPECT_EQ(GetLiveObjectReport().overReleases, before.overReleases + 1);
    // After both releases the buffer is not counted as live.
    EXPECT_EQ(GetLiveObjectReport().liveObjects, before.liveObjects + 4);
}

TEST_F(ReferenceCountTest, a_released_texture_still_bound_is_skipped_not_read)
{
    IDirect3DTexture9* texture = nullptr;
    ASSERT_EQ(device->CreateTexture(4, 4, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &texture, nullptr), D3D_OK);
    ASSERT_EQ(device->SetTexture(0, texture), D3D_OK);
    // Binding added no reference that keeps the texture alive: Release reaches 0 while the texture
    // is still bound to stage 0.
    EXPECT_EQ(texture->Release(), 0u);
    // The device still points at the dead texture: clearing and presenting must not touch it.
    EXPECT_EQ(device->Clear(0, nullptr, D3DCLEAR_TARGET, 0, 1.0f, 0), D3D_OK);
    // Unbinding the dead texture must succeed as well.
    EXPECT_EQ(device->SetTexture(0, nullptr), D3D_OK);
}

// This test has no fixture: it creates its own Direct3D object and device, so every object it
// makes must be gone by the end.
TEST(LiveObjectReportTest, everything_released_leaves_nothing_live)
{
    const LiveObjectReport before = GetLiveObjectReport();
    IDirect3D9* direct3d = Direct3DCreate9(D3D_SDK_VERSION);
    D3DPRESENT_PARAMETERS parameters = HeadlessPresentParameters(8, 8);
    IDirect3DDevice9* device = nullptr;
    ASSERT_EQ(
        direct3d->CreateDevice(0, D3DDEVTYPE_HAL, nullptr, D3DCREATE_HARDWARE_VERTEXPROCESSING, &parameters, &device),
        D3D_OK);
    IDirect3DCubeTexture9* cube = nullptr;
    ASSERT_EQ(device->CreateCubeTexture(4, 0, 0, D3DFMT_DXT1, D3DPOOL_MANAGED, &cube, nullptr), D3D_OK);
    // Released in the wrong order: the device lives until its last resource is gone.
    EXPECT_EQ(device->Release(), 1u);
    // The Direct3D object reaches 0 even though the device it created still lives.
    EXPECT_EQ(direct3d->Release(), 0u);
    // The cube held the device's last reference, so freeing the cube also frees the device.
    EXPECT_EQ(cube->Release(), 0u);
    EXPECT_EQ(GetLiveObjectReport().liveObjects, before.liveObjects);
    EXPECT_EQ(GetLiveObjectReport().overReleases, before.overReleases);
}
