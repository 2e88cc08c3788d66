// Texture formats and the DXT decoder.
#include "platform/d3d9/d3d9_texture_format.h"

#include <cstring>

bool GetTextureFormatInfo(D3DFORMAT format, TextureFormatInfo* info)
{
    switch (format) {
    case D3DFMT_A8R8G8B8:
        // Bytes B, G, R, A in memory.
        *info = {false, 4, GL_RGBA8, GL_BGRA, GL_UNSIGNED_BYTE, {GL_RED, GL_GREEN, GL_BLUE, GL_ALPHA}};
        return true;
    case D3DFMT_X8R8G8B8:
        *info = {false, 4, GL_RGBA8, GL_BGRA, GL_UNSIGNED_BYTE, {GL_RED, GL_GREEN, GL_BLUE, GL_ONE}};
        return true;
    case D3DFMT_R8G8B8:
        *info = {false, 3, GL_RGB8, GL_BGR, GL_UNSIGNED_BYTE, {GL_RED, GL_GREEN, GL_BLUE, GL_ONE}};
        return true;
    case D3DFMT_A8:
        *info = {false, 1, GL_R8, GL_RED, GL_UNSIGNED_BYTE, {GL_ZERO, GL_ZERO, GL_ZERO, GL_RED}};
        return true;
    // The byte in red is repeated into R, G and B, and alpha reads one.
    case D3DFMT_L8: *info = {false, 1, GL_R8, GL_RED, GL_UNSIGNED_BYTE, {GL_RED, GL_RED, GL_RED, GL_ONE}}; return true;
    case D3DFMT_DXT1:
        *info = {true,
                 8,
                 GL_COMPRESSED_RGBA_S3TC_DXT1_EXT,
                 GL_RGBA,
                 GL_UNSIGNED_BYTE,
                 {GL_RED, GL_GREEN, GL_BLUE, GL_ALPHA}};
        return true;
    case D3DFMT_DXT3:
        *info = {true,
                 16,
                 GL_COMPRESSED_RGBA_S3TC_DXT3_EXT,
                 GL_RGBA,
                 GL_UNSIGNED_BYTE,
                 {GL_RED, GL_GREEN, GL_BLUE, GL_ALPHA}};
        return true;
    case D3DFMT_DXT5:
        *info = {true,
                 16,
                 GL_COMPRESSED_RGBA_S3TC_DXT5_EXT,
                 GL_RGBA,
                 GL_UNSIGNED_BYTE,
                 {GL_RED, GL_GREEN, GL_BLUE, GL_ALPHA}};
        return true;
    default: return false;
    }
}

UINT TextureRowPitch(const TextureFormatInfo& info, UINT width)
{
    // Width 5 gives (5+3)/4 = 2 blocks, or 16 bytes, in DXT1, and 5*4 = 20 bytes in A8R8G8B8.
    return info.compressed ? ((width + 3) / 4) * info.unitBytes : width * info.unitBytes;
}

UINT TextureRowCount(const TextureFormatInfo& info, UINT height) { return info.compressed ? (height + 3) / 4 : height; }

namespace {

// Reads little-endian, low byte first.
uint16_t ReadU16(const uint8_t* bytes) { return static_cast<uint16_t>(bytes[0] | (bytes[1] << 8)); }

void Expand565(uint16_t color, uint8_t* rgb)
{
    uint8_t r = static_cast<uint8_t>((color >> 11) & 31);
    uint8_t g = static_cast<uint8_t>((color >> 5) & 63);
    uint8_t b = static_cast<uint8_t>(color & 31);
    // Top bits are repeated into the low bits, so 5-bit 31 becomes 248 | 7 = 255 and 0 stays 0.
    rgb[0] = static_cast<uint8_t>((r << 3) | (r >> 2));
    rgb[1] = static_cast<uint8_t>((g << 2) | (g >> 4));
    rgb[2] = static_cast<uint8_t>((b << 3) | (b >> 2));
}

// The 16 colours of a colour block. In DXT1 a block whose first colour is not above the
// second has three colours and transparent black; DXT3/5 always use four colours.
void DecodeColorBlock(const uint8_t* block, bool dxt1, uint8_t out[16][4])
{
    uint16_t c0 = ReadU16(block);
    uint16_t c1 = ReadU16(block + 2);
    uint8_t palette[4][4] = {};
    Expand565(c0, palette[0]);
    Expand565(c1, palette[1]);
    palette[0][3] = palette[1][3] = 255;
    // Only DXT1 with c0 <= c1 uses three colours plus transparent black.
    bool fourColors = !dxt1 || c0 > c1;
    for (int channel = 0; channel < 3; channel++) {
        int a = palette[0][channel];
        int b = palette[1][channel];
        if (fourColors) {
            // Thirds between the endpoints: a = 255, b = 0 gives 170 and 85.
            palette[2][channel] = static_cast<uint8_t>((2 * a + b) / 3);
            palette[3][channel] = static_cast<uint8_t>((a + 2 * b) / 3);
        } else {
            palette[2][channel] = static_cast<uint8_t>((a + b) / 2);
            palette[3][channel] = 0;
        }
    }
    palette[2][3] = 255;
    palette[3][3] = fourColors ? 255 : 0;
    // 2 bits per pixel, pixel 0 in the lowest bits, row by row across the 4x4 block.
    uint32_t indices =
        static_cast<uint32_t>(block[4]) | (block[5] << 8) | (block[6] << 16) | (static_cast<uint32_t>(block[7]) << 24);
    for (int pixel = 0; pixel < 16; pixel++) {
        std::memcpy(out[pixel], palette[(indices >> (2 * pixel)) & 3], 4);
    }
}

void DecodeExplicitAlpha(const uint8_t* block, uint8_t out[16][4])
{
    for (int pixel = 0; pixel < 16; pixel++) {
        // 4 bits per pixel, low nibble first; multiplying by 17 maps 15 to 255 and 0 to 0.
        uint8_t nibble = static_cast<uint8_t>((block[pixel / 2] >> (4 * (pixel & 1))) & 15);
        out[pixel][3] = static_cast<uint8_t>(nibble * 17);
    }
}

void DecodeInterpolatedAlpha(const uint8_t* block, uint8_t out[16][4])
{
    int a0 = block[0];
    int a1 = block[1];
    uint8_t palette[8];
    palette[0] = static_cast<uint8_t>(a0);
    palette[1] = static_cast<uint8_t>(a1);
    // a0 > a1 gives eight interpolated steps, e.g. a0 = 200, a1 = 60 makes palette[2] = (6*200 +
    // 60)/7 = 180; otherwise six steps plus 0 and 255.
    if (a0 > a1) {
        for (int i = 1; i < 7; i++) {
            palette[i + 1] = static_cast<uint8_t>(((7 - i) * a0 + i * a1) / 7);
        }
    } else {
        for (int i = 1; i < 5; i++) {
            palette[i + 1] = static_cast<uint8_t>(((5 - i) * a0 + i * a1) / 5);
        }
        palette[6] = 0;
        palette[7] = 255;
    }
    uint64_t bits = 0;
    // Six bytes hold sixteen 3-bit indices, 48 bits in all.
    for (int i = 0; i < 6; i++) {
        bits |= static_cast<uint64_t>(block[2 + i]) << (8 * i);
    }
    for (int pixel = 0; pixel < 16; pixel++) {
        out[pixel][3] = palette[(bits >> (3 * pixel)) & 7];
    }
}

}  // namespace

void DecodeDxt(D3DFORMAT format, const uint8_t* blocks, UINT width, UINT height, uint8_t* rgba)
{
    const UINT blockBytes = format == D3DFMT_DXT1 ? 8 : 16;
    const UINT blocksWide = (width + 3) / 4;
    const UINT blocksHigh = (height + 3) / 4;
    for (UINT by = 0; by < blocksHigh; by++) {
        for (UINT bx = 0; bx < blocksWide; bx++) {
            const uint8_t* block = blocks + (static_cast<size_t>(by) * blocksWide + bx) * blockBytes;
            uint8_t pixels[16][4];
            if (format == D3DFMT_DXT1) {
                DecodeColorBlock(block, true, pixels);
            } else {
                // The colour half sits in the second 8 bytes; it is decoded first because it
                // writes alpha 255, which the alpha decoders then overwrite.
                DecodeColorBlock(block + 8, false, pixels);
                if (format == D3DFMT_DXT3) {
                    DecodeExplicitAlpha(block, pixels);
                } else {
                    DecodeInterpolatedAlpha(block, pixels);
                }
            }
            for (UINT py = 0; py < 4; py++) {
                for (UINT px = 0; px < 4; px++) {
                    UINT x = bx * 4 + px;
                    UINT y = by * 4 + py;
                    // Edge blocks are clipped: width 6 uses 2 blocks, and pixels at x 6 and 7 are
                    // dropped.
                    if (x < width && y < height) {
                        std::memcpy(rgba + (static_cast<size_t>(y) * width + x) * 4, pixels[py * 4 + px], 4);
                    }
                }
            }
        }
    }
}
