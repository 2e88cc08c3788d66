// Pictures drawn headless and read back: orientation, culling, fill mode, depth, textures,
// render targets and the overlay bitmap.
#include "tests/d3d9/draw_fixture.h"

namespace {
// Channels are in the R, G, B, A order that At reads from the frame.
constexpr DrawTest::Pixel kBlue = {0, 0, 255, 255};
constexpr DrawTest::Pixel kRed = {255, 0, 0, 255};
constexpr DrawTest::Pixel kGreen = {0, 255, 0, 255};
}  // namespace

// Top-left half of the target: (-1, +1) top-left, (+1, +1) top-right, (-1, -1) bottom-left.
// On screen that runs clockwise.
constexpr TestVertex kClockwiseTopLeft[3] = {{-1, 1, 0.5f, 0, 0}, {1, 1, 0.5f, 1, 0}, {-1, -1, 0.5f, 0, 1}};

TEST_F(DrawTest, a_vertex_at_clip_y_plus_one_lands_on_row_zero)
{
    // The triangle covers the pixels above the diagonal from top-right to bottom-left.
    Vertices({kClockwiseTopLeft[0], kClockwiseTopLeft[1], kClockwiseTopLeft[2]});
    ClearTo(D3DCOLOR_XRGB(0, 0, 255));
    UseFlatColor(1, 0, 0);
    ASSERT_EQ(device->DrawPrimitive(D3DPT_TRIANGLELIST, 0, 1), D3D_OK);
    device->Present(nullptr, nullptr, nullptr, nullptr);
    ReadFrame();
    // Red on row 0 shows that clip y = +1 becomes the top row of the frame, with no vertical flip
    // between the draw and ReadFrame.
    EXPECT_EQ(At(1, 0), kRed);                   // top-left corner
    EXPECT_EQ(At(kSize - 3, 0), kRed);           // along the top row
    EXPECT_EQ(At(0, kSize - 3), kRed);           // down the left column
    EXPECT_EQ(At(kSize - 1, kSize - 1), kBlue);  // bottom-right stays clear
}

TEST_F(DrawTest, cull_modes_follow_the_winding_seen_on_screen)
{
    const struct {
        DWORD cull;
        bool clockwiseDrawn;
        bool counterClockwiseDrawn;
    } cases[] = {
        {D3DCULL_NONE, true, true},
        {D3DCULL_CCW, true, false},  // the default: counter-clockwise triangles are back faces
        {D3DCULL_CW, false, true},
    };
    // Vertices 3 to 5 are the same points in the order 0, 2, 1, which reverses the winding to
    // counter-clockwise while covering the same area.
    Vertices({kClockwiseTopLeft[0], kClockwiseTopLeft[1], kClockwiseTopLeft[2], kClockwiseTopLeft[0],
              kClockwiseTopLeft[2], kClockwiseTopLeft[1]});
    UseFlatColor(1, 0, 0);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.cull);
        device->SetRenderState(D3DRS_CULLMODE, c.cull);
        for (int winding = 0; winding < 2; winding++) {
            ClearTo(D3DCOLOR_XRGB(0, 0, 255));
            // Start vertex 0 draws the clockwise triangle and 3 draws the counter-clockwise one.
            device->DrawPrimitive(D3DPT_TRIANGLELIST, winding * 3, 1);
            ReadFrame();
            const bool expected = winding == 0 ? c.clockwiseDrawn : c.counterClockwiseDrawn;
            // Pixel (2, 2) lies inside both triangles, so only culling decides whether it turns
            // red.
            EXPECT_EQ(At(2, 2), expected ? kRed : kBlue) << (winding == 0 ? "clockwise" : "counter-clockwise");
        }
    }
}

TEST_F(DrawTest, wireframe_draws_only_the_edges)
{
    Quad(-0.5f, 0.5f, 0.5f, -0.5f);  // pixels 8 to 23 each way
    UseFlatColor(1, 0, 0);
    const auto redInRow = [this](int y) {
        int count = 0;
        for (int x = 0; x < kSize; x++) {
            count += At(x, y) == kRed ? 1 : 0;
        }
        return count;
    };
    const struct {
        DWORD fillMode;
        // Solid fill covers pixels 8 to 23 of row 16, which is 16 pixels; wireframe crosses that
        // row once on each side and once on the shared diagonal.
        int redInMiddleRow;  // wireframe: the left edge, the diagonal and the right edge
    } cases[] = {{D3DFILL_WIREFRAME, 3}, {D3DFILL_SOLID, 16}};
    for (const auto& c : cases) {
        ClearTo(D3DCOLOR_XRGB(0, 0, 255));
        // The fill mode is set before each draw because it stays in effect for later draws.
        device->SetRenderState(D3DRS_FILLMODE, c.fillMode);
        device->DrawPrimitive(D3DPT_TRIANGLELIST, 0, 2);
        ReadFrame();
        EXPECT_EQ(redInRow(16), c.redInMiddleRow) << "fill mode " << c.fillMode;
    }
}

TEST_F(DrawTest, depth_test_keeps_the_nearer_surface_and_z_write_off_lets_later_draws_through)
{
    const struct {
        DWORD zWriteOfNear;
        Pixel expected;
    } cases[] = {{TRUE, kRed}, {FALSE, kGreen}};
    Quad(-1, 1, 1, -1, 0.2f);
    for (const auto& c : cases) {
        ClearTo(D3DCOLOR_XRGB(0, 0, 255));
        // With z-write on, the near quad leaves 0.2 in the depth buffer and the far quad at 0.8
        // fails; with it off, depth stays at 1.0 and the far quad passes.
        device->SetRenderState(D3DRS_ZWRITEENABLE, c.zWriteOfNear);
        // Each Quad call binds a new buffer at the requested depth to stream 0.
        Quad(-1, 1, 1, -1, 0.2f);
        UseFlatColor(1, 0, 0);
        device->DrawPrimitive(D3DPT_TRIANGLELIST, 0, 2);
        // Z-write goes back on for the far quad, so the next case starts from the same state.
        device->SetRenderState(D3DRS_ZWRITEENABLE, TRUE);
        Quad(-1, 1, 1, -1, 0.8f);
        UseFlatColor(0, 1, 0);
        device->DrawPrimitive(D3DPT_TRIANGLELIST, 0, 2);
        ReadFrame();
        EXPECT_EQ(At(16, 16), c.expected);
    }
    // With the depth test off the far quad wins whatever was written.
    ClearTo(D3DCOLOR_XRGB(0, 0, 255));
    // With the depth test off, draws land in order and the later green quad covers the red one.
    device->SetRenderState(D3DRS_ZENABLE, D3DZB_FALSE);
    Quad(-1, 1, 1, -1, 0.2f);
    UseFlatColor(1, 0, 0);
    device->DrawPrimitive(D3DPT_TRIANGLELIST, 0, 2);
    Quad(-1, 1, 1, -1, 0.8f);
    UseFlatColor(0, 1, 0);
    device->DrawPrimitive(D3DPT_TRIANGLELIST, 0, 2);
    ReadFrame();
    EXPECT_EQ(At(16, 16), kGreen);
}

TEST_F(DrawTest, texture_row_zero_appears_at_v_zero)
{
    IDirect3DTexture9* texture = nullptr;
    ASSERT_EQ(device->CreateTexture(2, 2, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &texture, nullptr), D3D_OK);
    owned.push_back(texture);
    D3DLOCKED_RECT locked = {};
    ASSERT_EQ(texture->LockRect(0, &locked, nullptr, 0), D3D_OK);
    // A8R8G8B8 bytes are stored as B, G, R, A in memory, so row 0 is red and row 1 is green.
    const uint8_t rows[2][8] = {{0, 0, 255, 255, 0, 0, 255, 255},   // B, G, R, A: red
                                {0, 255, 0, 255, 0, 255, 0, 255}};  // green
    for (int y = 0; y < 2; y++) {
        // Rows are placed at multiples of the returned pitch, which may be wider than the 8 bytes
        // of a row.
        std::memcpy(static_cast<uint8_t*>(locked.pBits) + y * locked.Pitch, rows[y], 8);
    }
    texture->UnlockRect(0);
    Quad(-1, 1, 1, -1);
    ClearTo(D3DCOLOR_XRGB(0, 0, 255));
    SetDriverProgram(device, textureProgram);
    // The stage is taken from the program's map parameter.
    device->SetTexture(textureProgram->FindParameter("map")->samplerStage, texture);
    device->DrawPrimitive(D3DPT_TRIANGLELIST, 0, 2);
    ReadFrame();
    // Row 3 is near v = 0 and shows texture row 0; row 29 is near v = 1 and shows row 1.
    EXPECT_EQ(At(5, 3), kRed);
    EXPECT_EQ(At(5, kSize - 3), kGreen);
}

TEST_F(DrawTest, a_picture_drawn_into_a_render_texture_keeps_its_orientation_when_sampled)
{
    IDirect3DTexture9* target = nullptr;
    ASSERT_EQ(
        device->CreateTexture(16, 16, 1, D3DUSAGE_RENDERTARGET, D3DFMT_A8R8G8B8, D3DPOOL_DEFAULT, &target, nullptr),
        D3D_OK);
    owned.push_back(target);
    IDirect3DSurface9* targetSurface = nullptr;
    // GetSurfaceLevel adds a reference, which owned releases in TearDown.
    ASSERT_EQ(target->GetSurfaceLevel(0, &targetSurface), D3D_OK);
    owned.push_back(targetSurface);
    IDirect3DSurface9* backBuffer = nullptr;
    // The back buffer and depth surface are held so they can be restored; both references are
    // released after restoring.
    ASSERT_EQ(device->GetRenderTarget(0, &backBuffer), D3D_OK);
    IDirect3DSurface9* depth = nullptr;
    ASSERT_EQ(device->GetDepthStencilSurface(&depth), D3D_OK);

    ASSERT_EQ(device->SetRenderTarget(0, targetSurface), D3D_OK);
    D3DVIEWPORT9 viewport = {};
    device->GetViewport(&viewport);
    EXPECT_EQ(viewport.Width, 16u);  // setting a target resets the viewport to it
    // The picture is drawn with no depth surface bound.
    ASSERT_EQ(device->SetDepthStencilSurface(nullptr), D3D_OK);
    device->Clear(0, nullptr, D3DCLEAR_TARGET, D3DCOLOR_XRGB(0, 255, 0), 1.0f, 0);
    // A red top-left triangle over a green clear, drawn into the 16x16 texture.
    Vertices({kClockwiseTopLeft[0], kClockwiseTopLeft[1], kClockwiseTopLeft[2]});
    UseFlatColor(1, 0, 0);
    device->DrawPrimitive(D3DPT_TRIANGLELIST, 0, 1);

    EXPECT_EQ(device->SetRenderTarget(0, nullptr), D3DERR_INVALIDCALL);  // changes nothing
    ASSERT_EQ(device->SetRenderTarget(0, backBuffer), D3D_OK);
    device->GetViewport(&viewport);
    // Restoring the back buffer resets the viewport to its 32 pixels.
    EXPECT_EQ(viewport.Width, static_cast<DWORD>(kSize));
    backBuffer->Release();
    device->SetDepthStencilSurface(depth);
    depth->Release();
    ClearTo(D3DCOLOR_XRGB(0, 0, 255));
    Quad(-1, 1, 1, -1);
    SetDriverProgram(device, textureProgram);
    device->SetTexture(0, target);
    device->DrawPrimitive(D3DPT_TRIANGLELIST, 0, 2);
    device->Present(nullptr, nullptr, nullptr, nullptr);
    ReadFrame();
    // Red at the top-left and green at the bottom-right show that the texture's top row is sampled
    // at v = 0, so the picture is not flipped on its way through the render texture.
    EXPECT_EQ(At(2, 2), kRed);
    EXPECT_EQ(At(kSize - 3, kSize - 3), kGreen);
}

TEST_F(DrawTest, alpha_blending_mixes_with_the_target)
{
    Quad(-1, 1, 1, -1);
    ClearTo(D3DCOLOR_XRGB(0, 0, 255));
    device->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
    device->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
    device->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
    UseFlatColor(1, 0, 0, 0.5f);
    device->DrawPrimitive(D3DPT_TRIANGLELIST, 0, 2);
    ReadFrame();
    const Pixel mixed = At(16, 16);
    // With source alpha 0.5, red is 255 × 0.5 ≈ 128 and blue from the target is 255 × 0.5 ≈ 127,
    // within 2.
    EXPECT_NEAR(mixed.r, 128, 2);
    EXPECT_NEAR(mixed.b, 127, 2);
    // The colour write mask keeps channels out.
    device->SetRenderState(D3DRS_ALPHABLENDENABLE, FALSE);
    // 0x2 is the green write bit; red is 1, blue 4 and alpha 8.
    device->SetRenderState(D3DRS_COLORWRITEENABLE, 0x2);  // green only
    UseFlatColor(1, 1, 1, 1);
    device->DrawPrimitive(D3DPT_TRIANGLELIST, 0, 2);
    ReadFrame();
    EXPECT_EQ(At(16, 16).g, 255);
    // Red keeps the blended value because its write bit is clear.
    EXPECT_NEAR(At(16, 16).r, 128, 2);
}

TEST_F(DrawTest, indexed_draws_honour_the_base_vertex)
{
    // Six vertices: a left quad and a right quad; the indices name the first four.
    Vertices({{-1, 1, 0.5f, 0, 0},
              {0, 1, 0.5f, 0, 0},
              {-1, -1, 0.5f, 0, 0},
              {0, -1, 0.5f, 0, 0},
              {1, 1, 0.5f, 0, 0},
              {1, -1, 0.5f, 0, 0}});
    IDirect3DIndexBuffer9* indices = nullptr;
    // Twelve bytes hold six 16-bit indices.
    ASSERT_EQ(device->CreateIndexBuffer(12, 0, D3DFMT_INDEX16, D3DPOOL_DEFAULT, &indices, nullptr), D3D_OK);
    owned.push_back(indices);
    void* data = nullptr;
    indices->Lock(0, 0, &data, 0);
    const uint16_t values[6] = {0, 1, 2, 1, 3, 2};
    std::memcpy(data, values, sizeof(values));
    indices->Unlock();
    device->SetIndices(indices);
    ClearTo(D3DCOLOR_XRGB(0, 0, 255));
    UseFlatColor(1, 0, 0);
    // Base vertex 2 turns vertices 0..3 into 2..5: x from 0 to +1 on the right.
    // Vertex 2+0 = (-1,-1), 2+1 = (0,-1), 2+2 = (1,1), 2+3 = (1,-1).
    ASSERT_EQ(device->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 2, 0, 4, 0, 2), D3D_OK);
    ReadFrame();
    EXPECT_EQ(At(kSize - 2, kSize - 2), kRed);
    EXPECT_EQ(At(1, 1), kBlue);
    // Indices reaching past the vertex buffer are refused rather than read.
    EXPECT_EQ(device->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 3, 0, 4, 0, 2), D3DERR_INVALIDCALL);
    // Starting at index 4, one triangle needs indices 4 to 6, past the six in the buffer.
    EXPECT_EQ(device->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, 0, 4, 4, 1), D3DERR_INVALIDCALL);
}

TEST_F(DrawTest, draws_without_a_program_or_with_a_released_buffer_are_skipped)
{
    IDirect3DVertexBuffer9* buffer = Quad(-1, 1, 1, -1);
    ClearTo(D3DCOLOR_XRGB(0, 0, 255));
    // Returns success without drawing, since no program is set.
    EXPECT_EQ(device->DrawPrimitive(D3DPT_TRIANGLELIST, 0, 2), D3D_OK);  // no program yet
    UseFlatColor(1, 0, 0);
    // Three triangles need 9 vertices, but the buffer holds 6.
    EXPECT_EQ(device->DrawPrimitive(D3DPT_TRIANGLELIST, 0, 3), D3DERR_INVALIDCALL);  // past the end
    // So many triangles that three vertices each wrap around 32 bits to a count that fits.
    EXPECT_EQ(device->DrawPrimitive(D3DPT_TRIANGLELIST, 0, 0x55555556), D3DERR_INVALIDCALL);
    // Taken out of owned so that TearDown does not release it a second time.
    owned.erase(std::find(owned.begin(), owned.end(), buffer));
    EXPECT_EQ(buffer->Release(), 0u);
    // Stream 0 still names the released buffer; the draw reports success and changes nothing.
    EXPECT_EQ(device->DrawPrimitive(D3DPT_TRIANGLELIST, 0, 2), D3D_OK);
    ReadFrame();
    EXPECT_EQ(At(16, 16), kBlue);
    // The driver reports no GL draw calls for this device, matching the blue frame.
    EXPECT_EQ(GetDriverCounters(device).glDrawCalls, 0u);
}

TEST_F(DrawTest, overlay_bitmap_blends_its_coverage_and_drops_what_falls_outside)
{
    ClearTo(D3DCOLOR_XRGB(0, 0, 255));
    // 3x2 coverage, pitch 4: full, none, full / half, full, none.
    const uint8_t coverage[8] = {255, 0, 255, 99, 128, 255, 0, 99};
    // Placed at (10, 20) in yellow; a coverage of 0 leaves the blue clear untouched.
    ASSERT_EQ(DrawOverlayBitmap(device, 10, 20, 3, 2, coverage, 4, D3DCOLOR_XRGB(255, 255, 0)), D3D_OK);
    // At (-1, -1) the first row and first column fall outside the target and are dropped.
    ASSERT_EQ(DrawOverlayBitmap(device, -1, -1, 3, 2, coverage, 4, D3DCOLOR_XRGB(255, 255, 0)), D3D_OK);
    ReadFrame();
    const Pixel yellow = {255, 255, 0, 255};
    EXPECT_EQ(At(10, 20), yellow);
    EXPECT_EQ(At(11, 20), kBlue);
    EXPECT_EQ(At(12, 20), yellow);
    // Coverage 128 mixes yellow over blue: red ≈ 128 and blue ≈ 127.
    EXPECT_NEAR(At(10, 21).r, 128, 2);
    EXPECT_NEAR(At(10, 21).b, 127, 2);
    EXPECT_EQ(At(11, 21), yellow);
    // Column 13 and row 22 lie just past the 3x2 bitmap.
    EXPECT_EQ(At(13, 20), kBlue);
    EXPECT_EQ(At(10, 22), kBlue);
    // The clipped copy: its second row, second column lands on (0, 0).
    EXPECT_EQ(At(0, 0), yellow);
    EXPECT_EQ(At(1, 0), kBlue);
    // A pitch of 2 is less than the width of 3.
    EXPECT_EQ(DrawOverlayBitmap(device, 0, 0, 3, 2, coverage, 2, 0), D3DERR_INVALIDCALL);  // pitch too small
    // Direct3D state the caller can see is unchanged, and the next draw is as before.
    DWORD value = 0;
    device->GetRenderState(D3DRS_ALPHABLENDENABLE, &value);
    // The overlay leaves the caller's alpha-blend state at FALSE.
    EXPECT_EQ(value, static_cast<DWORD>(FALSE));
    Quad(-1, 1, 1, -1);
    UseFlatColor(0, 1, 0);
    device->DrawPrimitive(D3DPT_TRIANGLELIST, 0, 2);
    ReadFrame();
    // The green quad covers the overlay's pixels, so the next draw behaves as before.
    EXPECT_EQ(At(10, 20), kGreen);
}
