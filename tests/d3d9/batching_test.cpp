// Draw merging and the GL state cache, with the driver's counters as the oracle.
#include "tests/d3d9/draw_fixture.h"

#include <cmath>

// Adds two 1x1 managed textures to the draw fixture: textures[0] starts red and textures[1] green.
// Each is pushed onto owned, just as Grid pushes its buffer.
class BatchingTest : public DrawTest {
protected:
    void SetUp() override
    {
        DrawTest::SetUp();
        // The loop variable is a reference, so CreateTexture writes straight into the array slot.
        // The ASSERT ends only SetUp, not the test binary.
        for (IDirect3DTexture9*& texture : textures) {
            ASSERT_EQ(device->CreateTexture(1, 1, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &texture, nullptr), D3D_OK);
            owned.push_back(texture);
        }
        Fill(textures[0], 0xFFFF0000);
        Fill(textures[1], 0xFF00FF00);
    }

    // One 4-byte write fills the single texel of level 0, because the textures are 1x1. The lock
    // result is not checked.
    static void Fill(IDirect3DTexture9* texture, D3DCOLOR color)
    {
        D3DLOCKED_RECT locked = {};
        texture->LockRect(0, &locked, nullptr, 0);
        std::memcpy(locked.pBits, &color, 4);
        texture->UnlockRect(0);
    }

    // kTriangles small triangles in a grid, one after another in the buffer.
    static constexpr int kTriangles = 64;
    // Triangle t sits in column t % 8 and row t / 8 of an 8x8 grid of 0.25-wide cells. Its three
    // vertices are 3t..3t+2, so consecutive triangles are consecutive in the buffer, which is what
    // the merging tests rely on. For t = 9: left = -0.75 and top = 0.75. The buffer holds exactly
    // kTriangles * 3 = 192 vertices and is bound as stream 0.
    IDirect3DVertexBuffer9* Grid()
    {
        IDirect3DVertexBuffer9* buffer = nullptr;
        EXPECT_EQ(
            device->CreateVertexBuffer(kTriangles * 3 * sizeof(TestVertex), 0, 0, D3DPOOL_DEFAULT, &buffer, nullptr),
            D3D_OK);
        TestVertex* vertices = nullptr;
        buffer->Lock(0, 0, reinterpret_cast<void**>(&vertices), 0);
        for (int t = 0; t < kTriangles; t++) {
            const float left = -1.0f + 0.25f * static_cast<float>(t % 8);
            const float top = 1.0f - 0.25f * static_cast<float>(t / 8);
            vertices[3 * t + 0] = {left, top, 0.5f, 0.5f, 0.5f};
            vertices[3 * t + 1] = {left + 0.25f, top, 0.5f, 0.5f, 0.5f};
            vertices[3 * t + 2] = {left, top - 0.25f, 0.5f, 0.5f, 0.5f};
        }
        buffer->Unlock();
        device->SetStreamSource(0, buffer, 0, sizeof(TestVertex));
        owned.push_back(buffer);
        return buffer;
    }

    // The system's way: one draw per triangle, its texture set before it.
    void DrawPerTriangle(int texturePeriod)
    {
        SetDriverProgram(device, textureProgram);
        for (int t = 0; t < kTriangles; t++) {
            // The texture index is (t / texturePeriod) % 2. A period of kTriangles keeps
            // textures[0] for all 64 triangles. A period of 8 gives 8 runs, and a period of 5
            // gives 13 runs, the last being triangles 60..63.
            device->SetTexture(0, textures[(t / texturePeriod) % 2]);
            device->SetRenderState(D3DRS_FILLMODE, D3DFILL_SOLID);  // redundant, as the system sets it per mesh
            // An ASSERT here returns only from this helper, so callers keep running after a failed
            // draw.
            ASSERT_EQ(device->DrawPrimitive(D3DPT_TRIANGLELIST, 3 * t, 1), D3D_OK);
        }
    }

    IDirect3DTexture9* textures[2] = {};
};

TEST_F(BatchingTest, contiguous_triangle_draws_with_the_same_texture_reach_gl_as_one_draw)
{
    Grid();
    ClearTo(D3DCOLOR_XRGB(0, 0, 255));
    device->BeginScene();
    ResetDriverCounters(device);
    DrawPerTriangle(kTriangles);
    // A continuing draw past the end of the buffer is refused; the batch keeps what it had.
    EXPECT_EQ(device->DrawPrimitive(D3DPT_TRIANGLELIST, 3 * kTriangles, 1), D3DERR_INVALIDCALL);
    device->EndScene();
    const DriverCounters counters = GetDriverCounters(device);
    // drawCalls counts the refused draw too, hence 64 + 1. The 64 accepted triangles share one
    // texture and are contiguous, so they leave as a single GL draw.
    EXPECT_EQ(counters.drawCalls, static_cast<uint64_t>(kTriangles) + 1);
    EXPECT_EQ(counters.glDrawCalls, 1u);
}

TEST_F(BatchingTest, a_different_texture_ends_the_batch)
{
    Grid();
    device->BeginScene();
    ResetDriverCounters(device);
    DrawPerTriangle(8);  // the texture changes every eighth triangle
    device->EndScene();
    // 64 / 8 = 8 runs of one texture, each one GL draw.
    EXPECT_EQ(GetDriverCounters(device).glDrawCalls, static_cast<uint64_t>(kTriangles / 8));
}

// The first draw sets the state before the counters are reset. Triangles 1..9 then follow it
// contiguously with every set repeating the current value. The single GL draw counted after the
// reset shows the first draw was held back and flushed later, together with the rest, at Present.
TEST_F(BatchingTest, redundant_sets_make_no_gl_call_and_keep_the_batch)
{
    Grid();
    UseFlatColor(1, 0, 0);
    device->DrawPrimitive(D3DPT_TRIANGLELIST, 0, 1);
    ResetDriverCounters(device);
    const float red[4] = {1, 0, 0, 1};
    for (int t = 1; t < 10; t++) {
        device->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
        device->SetRenderState(D3DRS_ZENABLE, D3DZB_TRUE);
        device->SetRenderState(D3DRS_LIGHTING, FALSE);  // stored only: no GL state follows it
        device->SetSamplerState(0, D3DSAMP_MINFILTER, D3DTEXF_POINT);
        device->SetVertexDeclaration(declaration);
        SetDriverProgram(device, flatProgram);
        SetDriverProgramValue(device, flatProgram, flatProgram->FindParameter("color"), red, 4);
        device->DrawPrimitive(D3DPT_TRIANGLELIST, 3 * t, 1);
    }
    device->Present(nullptr, nullptr, nullptr, nullptr);
    DriverCounters counters = GetDriverCounters(device);
    EXPECT_EQ(counters.glStateCalls, 0u);
    EXPECT_EQ(counters.glDrawCalls, 1u);
}

TEST_F(BatchingTest, state_changes_and_gaps_end_the_batch)
{
    Grid();
    UseFlatColor(1, 0, 0);
    // The expected draws are: triangle 0; triangle 2, after a gap, so a new draw; triangle 3,
    // after a ZFUNC change, so a new draw; triangles 4 and 5, after a colour change, merged into
    // one. That makes 4 GL draws.
    ResetDriverCounters(device);
    device->DrawPrimitive(D3DPT_TRIANGLELIST, 0, 1);
    device->DrawPrimitive(D3DPT_TRIANGLELIST, 6, 1);  // a gap: triangle 1 is skipped
    device->SetRenderState(D3DRS_ZFUNC, D3DCMP_ALWAYS);
    device->DrawPrimitive(D3DPT_TRIANGLELIST, 9, 1);
    const float green[4] = {0, 1, 0, 1};
    SetDriverProgramValue(device, flatProgram, flatProgram->FindParameter("color"), green, 4);
    device->DrawPrimitive(D3DPT_TRIANGLELIST, 12, 1);
    device->DrawPrimitive(D3DPT_TRIANGLELIST, 15, 1);  // merges with the one before
    device->Present(nullptr, nullptr, nullptr, nullptr);
    EXPECT_EQ(GetDriverCounters(device).glDrawCalls, 4u);
}

TEST_F(BatchingTest, unlocking_a_bound_buffer_ends_the_batch_and_the_next_draw_sees_the_new_bytes)
{
    IDirect3DVertexBuffer9* buffer = Quad(-1, 1, 0, 0);  // top-left quarter
    ClearTo(D3DCOLOR_XRGB(0, 0, 255));
    UseFlatColor(1, 0, 0);
    ResetDriverCounters(device);
    device->DrawPrimitive(D3DPT_TRIANGLELIST, 0, 1);
    // Move the second triangle to the bottom-right quarter before drawing it.
    TestVertex* vertices = nullptr;
    // The lock covers only vertices 3..5, the quad's second triangle. The first triangle has
    // already been drawn with the old bytes.
    ASSERT_EQ(buffer->Lock(3 * sizeof(TestVertex), 3 * sizeof(TestVertex), reinterpret_cast<void**>(&vertices), 0),
              D3D_OK);
    vertices[0] = {1, 0, 0.5f, 0, 0};
    vertices[1] = {1, -1, 0.5f, 0, 0};
    vertices[2] = {0, -1, 0.5f, 0, 0};
    buffer->Unlock();
    device->DrawPrimitive(D3DPT_TRIANGLELIST, 3, 1);
    ReadFrame();
    // The two draws are contiguous, yet they reach GL separately because the unlock ended the
    // batch.
    EXPECT_EQ(GetDriverCounters(device).glDrawCalls, 2u);
    EXPECT_EQ(At(2, 2), (Pixel{255, 0, 0, 255}));                  // first triangle, old bytes
    EXPECT_EQ(At(kSize - 2, kSize - 2), (Pixel{255, 0, 0, 255}));  // second one, new bytes
    // Near the top-left quarter's inner corner the clear colour remains.
    EXPECT_EQ(At(kSize / 2 - 2, kSize / 2 - 2), (Pixel{0, 0, 255, 255}));
}

TEST_F(BatchingTest, the_merged_picture_equals_the_unmerged_picture)
{
    Grid();
    std::vector<uint8_t> pictures[2];
    DriverCounters counters[2] = {};
    // Runs with caching on (index 1) first, then off (index 0). Each picture and counter set is
    // stored under its caching value.
    for (int caching = 1; caching >= 0; caching--) {
        SetDriverCaching(device, caching == 1);
        ClearTo(D3DCOLOR_XRGB(0, 0, 255));
        ResetDriverCounters(device);
        // 64 textured draws plus 32 wireframe draws make 96 calls. The cached run must send fewer
        // than 24 GL draws to pass the second assertion.
        DrawPerTriangle(5);
        // Switching fill mode between the passes forces a state change in the middle of the frame.
        // Restoring SOLID afterwards makes the second round start from the same state as the
        // first.
        device->SetRenderState(D3DRS_FILLMODE, D3DFILL_WIREFRAME);
        UseFlatColor(1, 1, 1);
        for (int t = 0; t < kTriangles / 2; t++) {
            device->DrawPrimitive(D3DPT_TRIANGLELIST, 3 * t, 1);
        }
        device->SetRenderState(D3DRS_FILLMODE, D3DFILL_SOLID);
        device->Present(nullptr, nullptr, nullptr, nullptr);
        counters[caching] = GetDriverCounters(device);
        ReadFrame();
        pictures[caching] = frame;
    }
    EXPECT_EQ(pictures[0], pictures[1]);
    EXPECT_EQ(counters[0].glDrawCalls, counters[0].drawCalls);  // unmerged: one GL draw per call
    EXPECT_LT(counters[1].glDrawCalls * 4, counters[1].drawCalls);
    EXPECT_LT(counters[1].glStateCalls * 4, counters[0].glStateCalls);
}

TEST_F(BatchingTest, relocking_a_bound_texture_reaches_the_next_draw)
{
    Quad(-1, 1, 1, -1);
    ClearTo(D3DCOLOR_XRGB(0, 0, 0));
    SetDriverProgram(device, textureProgram);
    device->SetTexture(0, textures[0]);
    device->DrawPrimitive(D3DPT_TRIANGLELIST, 0, 2);
    ReadFrame();
    EXPECT_EQ(At(16, 16), (Pixel{255, 0, 0, 255}));
    // The texture stays bound across the relock. The next draw must still sample the new texel,
    // even though no SetTexture call separates the two draws.
    Fill(textures[0], 0xFF0000FF);  // blue, while still bound
    device->DrawPrimitive(D3DPT_TRIANGLELIST, 0, 2);
    ReadFrame();
    EXPECT_EQ(At(16, 16), (Pixel{0, 0, 255, 255}));
}
