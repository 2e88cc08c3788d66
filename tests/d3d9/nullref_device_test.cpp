// A NULLREF device: no GL, resources in memory only, draws and presents that do nothing.
#include <cstring>

#include "tests/d3d9/device_fixture.h"

// A 32x32 NULLREF device only; there is no declaration or program set up.
class NullRefDeviceTest : public DeviceTest {
protected:
    void SetUp() override { CreateDevice(D3DDEVTYPE_NULLREF, 32, 32); }
};

TEST_F(NullRefDeviceTest, buffers_hold_what_was_written_across_locks)
{
    IDirect3DVertexBuffer9* buffer = nullptr;
    ASSERT_EQ(device->CreateVertexBuffer(64, 0, 0, D3DPOOL_DEFAULT, &buffer, nullptr), D3D_OK);
    void* data = nullptr;
    // The 64 bytes are filled with 0xAB, which later locks read back.
    ASSERT_EQ(buffer->Lock(0, 0, &data, 0), D3D_OK);  // size 0: the whole buffer
    std::memset(data, 0xAB, 64);
    ASSERT_EQ(buffer->Unlock(), D3D_OK);
    // The lock at offset 16 points data at byte 16, so index 7 is byte 23; it still holds what the
    // first lock wrote.
    ASSERT_EQ(buffer->Lock(16, 8, &data, D3DLOCK_READONLY), D3D_OK);
    EXPECT_EQ(static_cast<uint8_t*>(data)[7], 0xAB);
    ASSERT_EQ(buffer->Unlock(), D3D_OK);
    EXPECT_EQ(buffer->Unlock(), D3DERR_INVALIDCALL);               // not locked
    // 60 + 8 = 68 reaches past the 64-byte buffer.
    EXPECT_EQ(buffer->Lock(60, 8, &data, 0), D3DERR_INVALIDCALL);  // past the end
    // A failed lock also clears the out pointer left by the earlier lock.
    EXPECT_EQ(data, nullptr);
    EXPECT_EQ(buffer->Release(), 0u);

    IDirect3DIndexBuffer9* indices = nullptr;
    // A8R8G8B8 is a pixel format, not an index format, so the buffer is refused and the out
    // pointer stays null.
    EXPECT_EQ(device->CreateIndexBuffer(12, 0, D3DFMT_A8R8G8B8, D3DPOOL_DEFAULT, &indices, nullptr),
              D3DERR_INVALIDCALL);
    EXPECT_EQ(indices, nullptr);
    // A zero-length buffer is refused.
    EXPECT_EQ(device->CreateVertexBuffer(0, 0, 0, D3DPOOL_DEFAULT, &buffer, nullptr), D3DERR_INVALIDCALL);
}

TEST_F(NullRefDeviceTest, textures_lock_every_level_and_face)
{
    IDirect3DTexture9* texture = nullptr;
    // Zero levels asks for the full chain: halving 8x4 down to 1x1 gives four levels.
    ASSERT_EQ(device->CreateTexture(8, 4, 0, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &texture, nullptr), D3D_OK);
    EXPECT_EQ(texture->GetLevelCount(), 4u);  // 8x4, 4x2, 2x1, 1x1
    D3DSURFACE_DESC desc = {};
    ASSERT_EQ(texture->GetLevelDesc(3, &desc), D3D_OK);
    EXPECT_EQ(desc.Width, 1u);
    EXPECT_EQ(desc.Height, 1u);
    D3DLOCKED_RECT locked = {};
    ASSERT_EQ(texture->LockRect(1, &locked, nullptr, 0), D3D_OK);
    // Level 1 is 4x2 at 4 bytes a pixel, so rows are packed at 4 × 4 = 16 bytes.
    EXPECT_EQ(locked.Pitch, 16);
    static_cast<uint8_t*>(locked.pBits)[0] = 7;
    // A level already locked refuses a second lock until UnlockRect.
    EXPECT_EQ(texture->LockRect(1, &locked, nullptr, 0), D3DERR_INVALIDCALL);  // already locked
    ASSERT_EQ(texture->UnlockRect(1), D3D_OK);
    // Valid levels are 0 to 3.
    EXPECT_EQ(texture->LockRect(4, &locked, nullptr, 0), D3DERR_INVALIDCALL);
    EXPECT_EQ(texture->Release(), 0u);

    IDirect3DCubeTexture9* cube = nullptr;
    ASSERT_EQ(device->CreateCubeTexture(16, 1, 0, D3DFMT_X8R8G8B8, D3DPOOL_MANAGED, &cube, nullptr), D3D_OK);
    ASSERT_EQ(cube->LockRect(D3DCUBEMAP_FACE_NEGATIVE_Z, 0, &locked, nullptr, 0), D3D_OK);
    // A 16-pixel row at 4 bytes a pixel gives a pitch of 64.
    EXPECT_EQ(locked.Pitch, 64);
    ASSERT_EQ(cube->UnlockRect(D3DCUBEMAP_FACE_NEGATIVE_Z, 0), D3D_OK);
    EXPECT_EQ(cube->Release(), 0u);
}

TEST_F(NullRefDeviceTest, compressed_levels_lock_as_rows_of_four_by_four_blocks)
{
    const struct {
        D3DFORMAT format;
        // A 4x4 block is 8 bytes in DXT1 and 16 in DXT3 and DXT5; 12 pixels make 3 blocks, giving
        // 24 or 48 bytes per block row.
        INT pitch;  // of a 12-pixel-wide level: 3 blocks
    } cases[] = {{D3DFMT_DXT1, 24}, {D3DFMT_DXT3, 48}, {D3DFMT_DXT5, 48}};
    for (const auto& c : cases) {
        IDirect3DTexture9* texture = nullptr;
        ASSERT_EQ(device->CreateTexture(12, 8, 1, 0, c.format, D3DPOOL_MANAGED, &texture, nullptr), D3D_OK);
        D3DLOCKED_RECT whole = {};
        ASSERT_EQ(texture->LockRect(0, &whole, nullptr, 0), D3D_OK);
        EXPECT_EQ(whole.Pitch, c.pitch);
        texture->UnlockRect(0);
        // A rectangle starts at its block: second block row, second block column.
        RECT rect = {4, 4, 8, 8};
        D3DLOCKED_RECT part = {};
        ASSERT_EQ(texture->LockRect(0, &part, &rect, 0), D3D_OK);
        // Rect (4, 4) starts one block row and one block in, so its offset is pitch + pitch / 3:
        // for DXT1, 24 + 8 = 32.
        EXPECT_EQ(static_cast<uint8_t*>(part.pBits) - static_cast<uint8_t*>(whole.pBits), c.pitch + c.pitch / 3);
        texture->UnlockRect(0);
        RECT unaligned = {2, 0, 8, 4};
        // A left edge of 2 is not on a block boundary, so the lock is refused.
        EXPECT_EQ(texture->LockRect(0, &part, &unaligned, 0), D3DERR_INVALIDCALL);
        EXPECT_EQ(texture->Release(), 0u);
    }
}

TEST_F(NullRefDeviceTest, draws_clears_and_presents_succeed_without_pictures)
{
    EXPECT_EQ(device->BeginScene(), D3D_OK);
    EXPECT_EQ(device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, D3DCOLOR_XRGB(0, 0, 255), 1.0f, 0), D3D_OK);
    // Accepted with no vertex buffer or program bound.
    EXPECT_EQ(device->DrawPrimitive(D3DPT_TRIANGLELIST, 0, 1), D3D_OK);
    EXPECT_EQ(device->EndScene(), D3D_OK);
    EXPECT_EQ(device->Present(nullptr, nullptr, nullptr, nullptr), D3D_OK);
    std::vector<uint8_t> rgba;
    int width = 0;
    int height = 0;
    // A NULLREF device has no picture to read back, so this returns false.
    EXPECT_FALSE(ReadPresentedFrame(device, &rgba, &width, &height));
    IDriverProgram* program = nullptr;
    std::string log;
    // Text that is not GLSL is still accepted and yields a program with no parameters.
    ASSERT_EQ(CreateDriverProgram(device, "not even GLSL", "", &program, &log), D3D_OK);
    EXPECT_EQ(program->GetParameterCount(), 0u);
    EXPECT_EQ(program->Release(), 0u);
    const uint8_t coverage[4] = {255, 255, 255, 255};
    EXPECT_EQ(DrawOverlayBitmap(device, 0, 0, 2, 2, coverage, 2, D3DCOLOR_XRGB(255, 255, 255)), D3D_OK);
}
