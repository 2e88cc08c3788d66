// DXT block decoding (used when GL cannot sample compressed blocks) and compressed
// textures drawn through whichever path the GL offers.
#include "platform/d3d9/d3d9_texture_format.h"
#include "tests/d3d9/draw_fixture.h"

namespace {

// A DXT1 colour block: two 5:6:5 colours, then 2-bit indices, pixel 0 in the lowest bits.
std::vector<uint8_t> ColorBlock(uint16_t c0, uint16_t c1, uint32_t indices)
{
    // Each field is stored low byte first; for example, c0 = 0xF800 becomes the bytes 0x00, 0xF8.
    return {static_cast<uint8_t>(c0),
            static_cast<uint8_t>(c0 >> 8),
            static_cast<uint8_t>(c1),
            static_cast<uint8_t>(c1 >> 8),
            static_cast<uint8_t>(indices),
            static_cast<uint8_t>(indices >> 8),
            static_cast<uint8_t>(indices >> 16),
            static_cast<uint8_t>(indices >> 24)};
}

// Reads the four bytes of pixel (x, y) from tightly packed RGBA rows of the given width. For width
// 4, pixel (3, 3) starts at byte (3 * 4 + 3) * 4 = 60.
std::vector<uint8_t> Pixel(const std::vector<uint8_t>& rgba, int width, int x, int y)
{
    const uint8_t* p = &rgba[(static_cast<size_t>(y) * width + x) * 4];
    return {p[0], p[1], p[2], p[3]};
}

// Pure red and pure blue in 5:6:5, so each decodes to 255 in one channel and 0 in the other two.
constexpr uint16_t kRed565 = 0xF800;
constexpr uint16_t kBlue565 = 0x001F;

}  // namespace

TEST(DxtDecodeTest, dxt1_four_colour_and_three_colour_blocks)
{
    // Pixels 0..3 of the first row take indices 0, 1, 2, 3; the rest index 0.
    std::vector<uint8_t> rgba(16 * 4);
    DecodeDxt(D3DFMT_DXT1, ColorBlock(kRed565, kBlue565, 0b11100100).data(), 4, 4, rgba.data());
    EXPECT_EQ(Pixel(rgba, 4, 0, 0), (std::vector<uint8_t>{255, 0, 0, 255}));
    EXPECT_EQ(Pixel(rgba, 4, 1, 0), (std::vector<uint8_t>{0, 0, 255, 255}));
    // Index 2 is two thirds of colour 0 plus one third of colour 1: red 255 * 2 / 3 = 170, blue
    // 255 / 3 = 85.
    EXPECT_EQ(Pixel(rgba, 4, 2, 0), (std::vector<uint8_t>{170, 0, 85, 255}));
    // Index 3 is the reverse mix: one third of colour 0 and two thirds of colour 1.
    EXPECT_EQ(Pixel(rgba, 4, 3, 0), (std::vector<uint8_t>{85, 0, 170, 255}));
    EXPECT_EQ(Pixel(rgba, 4, 3, 3), (std::vector<uint8_t>{255, 0, 0, 255}));
    // First colour not above the second: index 2 is the mean, index 3 transparent black.
    DecodeDxt(D3DFMT_DXT1, ColorBlock(kBlue565, kRed565, 0b11100100).data(), 4, 4, rgba.data());
    // Half of 255 truncates to 127 in both red and blue.
    EXPECT_EQ(Pixel(rgba, 4, 2, 0), (std::vector<uint8_t>{127, 0, 127, 255}));
    // Index 3 in this mode gives zero in all four channels, alpha included.
    EXPECT_EQ(Pixel(rgba, 4, 3, 0), (std::vector<uint8_t>{0, 0, 0, 0}));
}

TEST(DxtDecodeTest, dxt3_and_dxt5_alpha)
{
    std::vector<uint8_t> block(16, 0);
    block[0] = 0x8F;  // DXT3: pixel 0 alpha 15, pixel 1 alpha 8 (4 bits each, low first)
    std::vector<uint8_t> color = ColorBlock(kRed565, kBlue565, 0);
    // DXT3 and DXT5 keep the colour block in bytes 8 to 15, after the 8 alpha bytes.
    std::copy(color.begin(), color.end(), block.begin() + 8);
    std::vector<uint8_t> rgba(16 * 4);
    DecodeDxt(D3DFMT_DXT3, block.data(), 4, 4, rgba.data());
    EXPECT_EQ(Pixel(rgba, 4, 0, 0), (std::vector<uint8_t>{255, 0, 0, 255}));
    // A 4-bit alpha widens by multiplying by 17, so 8 becomes 136.
    EXPECT_EQ(Pixel(rgba, 4, 1, 0)[3], 136);
    // The alpha nibbles after the first byte are zero.
    EXPECT_EQ(Pixel(rgba, 4, 2, 0)[3], 0);

    // DXT5: alpha 255 and 0 with six steps between; pixel 0 index 2, pixel 1 index 1.
    std::fill(block.begin(), block.begin() + 8, 0);
    block[0] = 255;
    block[1] = 0;
    // Alpha indices take 3 bits each, starting at the lowest bit: 010 for pixel 0 and 001 for
    // pixel 1.
    block[2] = 0b00001010;
    DecodeDxt(D3DFMT_DXT5, block.data(), 4, 4, rgba.data());
    // With alpha0 above alpha1, index 2 is (6 * alpha0 + 1 * alpha1) / 7, which here is 6 * 255 /
    // 7.
    EXPECT_EQ(Pixel(rgba, 4, 0, 0)[3], (6 * 255) / 7);
    // Index 1 is alpha1 itself, here 0.
    EXPECT_EQ(Pixel(rgba, 4, 1, 0)[3], 0);
    // Every other pixel has alpha index 0, which is alpha0 = 255.
    EXPECT_EQ(Pixel(rgba, 4, 2, 0)[3], 255);
}

TEST(DxtDecodeTest, a_level_smaller_than_its_blocks_writes_only_its_own_pixels)
{
    // 6x2 pixels: two blocks wide, one high; the output holds exactly 6x2 pixels.
    std::vector<uint8_t> blocks = ColorBlock(kRed565, kBlue565, 0);
    std::vector<uint8_t> second = ColorBlock(kBlue565, kRed565, 0);
    blocks.insert(blocks.end(), second.begin(), second.end());
    // The vector is sized to exactly 6x2 pixels, so the decoder must clip the second block to
    // columns 4 and 5.
    std::vector<uint8_t> rgba(6 * 2 * 4, 7);
    DecodeDxt(D3DFMT_DXT1, blocks.data(), 6, 2, rgba.data());
    // Pixel (3, 1) lies in the first block; index 0 selects that block's colour 0, red.
    EXPECT_EQ(Pixel(rgba, 6, 3, 1), (std::vector<uint8_t>{255, 0, 0, 255}));
    // Pixel (5, 1) is column 1 of the second block, whose colour 0 is blue.
    EXPECT_EQ(Pixel(rgba, 6, 5, 1), (std::vector<uint8_t>{0, 0, 255, 255}));
}

TEST_F(DrawTest, a_dxt1_texture_draws_its_decoded_colours_top_row_first)
{
    IDirect3DTexture9* texture = nullptr;
    ASSERT_EQ(device->CreateTexture(4, 4, 1, 0, D3DFMT_DXT1, D3DPOOL_MANAGED, &texture, nullptr), D3D_OK);
    owned.push_back(texture);
    D3DLOCKED_RECT locked = {};
    ASSERT_EQ(texture->LockRect(0, &locked, nullptr, 0), D3D_OK);
    // Rows 0 and 1 red (index 0), rows 2 and 3 blue (index 1).
    const std::vector<uint8_t> block = ColorBlock(kRed565, kBlue565, 0x55550000);
    // A 4x4 DXT1 level is a single 8-byte block, so this copy fills the whole level.
    std::memcpy(locked.pBits, block.data(), block.size());
    texture->UnlockRect(0);
    Quad(-1, 1, 1, -1);
    ClearTo(D3DCOLOR_XRGB(0, 255, 0));
    SetDriverProgram(device, textureProgram);
    device->SetTexture(0, texture);
    device->DrawPrimitive(D3DPT_TRIANGLELIST, 0, 2);
    ReadFrame();
    // A pixel near the frame's top must be red and one near its bottom blue, so texture row 0
    // lands at the top.
    EXPECT_EQ(At(16, 2), (Pixel{255, 0, 0, 255}));
    EXPECT_EQ(At(16, kSize - 2), (Pixel{0, 0, 255, 255}));
}

TEST_F(DrawTest, a_cube_texture_samples_the_face_a_direction_points_at)
{
    constexpr const char* kCubeFragmentSource = R"(#version 330 core
uniform samplerCube environment;
uniform vec3 direction;
out vec4 outColor;
void main()
{
    outColor = texture(environment, direction);
}
)";
    IDriverProgram* program = nullptr;
    std::string log;
    // log receives the compiler's messages and is printed if creation fails.
    ASSERT_EQ(CreateDriverProgram(device, kPassThroughVertexSource, kCubeFragmentSource, &program, &log), D3D_OK)
        << log;
    owned.push_back(program);
    const DriverParameter* sampler = program->FindParameter("environment");
    ASSERT_NE(sampler, nullptr);
    EXPECT_EQ(sampler->type, DRIVER_PARAM_SAMPLER_CUBE);
    IDirect3DCubeTexture9* cube = nullptr;
    // Each face is one pixel with one level, so every face samples as a single texel.
    ASSERT_EQ(device->CreateCubeTexture(1, 1, 0, D3DFMT_X8R8G8B8, D3DPOOL_MANAGED, &cube, nullptr), D3D_OK);
    owned.push_back(cube);
    // D3DCOLOR is 0xAARRGGBB, so the low three bytes are red, green and blue; the alpha byte is 0
    // in every entry.
    const D3DCOLOR faceColors[6] = {0xFF0000, 0x00FF00, 0x0000FF, 0xFFFF00, 0x00FFFF, 0xFF00FF};
    for (int face = 0; face < 6; face++) {
        D3DLOCKED_RECT locked = {};
        cube->LockRect(static_cast<D3DCUBEMAP_FACES>(face), 0, &locked, nullptr, 0);
        // Writes the face's single texel. The X8 format leaves the top byte unused, so the sampled
        // alpha is expected as 255 below.
        std::memcpy(locked.pBits, &faceColors[face], 4);
        cube->UnlockRect(static_cast<D3DCUBEMAP_FACES>(face), 0);
    }
    Quad(-1, 1, 1, -1);
    ClearTo(D3DCOLOR_XRGB(0, 0, 0));
    device->SetRenderState(D3DRS_ZENABLE, D3DZB_FALSE);
    SetDriverProgram(device, program);
    // The sampler's stage is taken from the program rather than assumed to be 0.
    device->SetTexture(sampler->samplerStage, cube);
    // Listed in D3DCUBEMAP_FACES order (+X, -X, +Y, -Y, +Z, -Z), so directions[i] points at the
    // face coloured faceColors[i].
    const float directions[6][3] = {{1, 0, 0}, {-1, 0, 0}, {0, 1, 0}, {0, -1, 0}, {0, 0, 1}, {0, 0, -1}};
    for (int face = 0; face < 6; face++) {
        SetDriverProgramValue(device, program, program->FindParameter("direction"), directions[face], 3);
        device->DrawPrimitive(D3DPT_TRIANGLELIST, 0, 2);
        ReadFrame();
        const D3DCOLOR color = faceColors[face];
        // Unpacks red, green and blue from the colour; for example, 0xFFFF00 gives 255, 255, 0.
        EXPECT_EQ(At(16, 16), (Pixel{static_cast<int>((color >> 16) & 0xFF), static_cast<int>((color >> 8) & 0xFF),
                                     static_cast<int>(color & 0xFF), 255}))
            << "face " << face;
    }
    SetDriverProgram(device, nullptr);
}
