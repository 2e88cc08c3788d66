// Image decoding, DDS pixel conversion and the mip box filter, on the CPU.
//
// Fixtures in tests/data/images, written with stb_image_write:
//   pattern_4x2.bmp (24-bit, rows stored bottom-up), pattern_4x2.tga (32-bit, RLE),
//   pattern_4x2_alpha.png: the 4x2 pattern below (the PNG with alpha 0, 64, 128, 192 in row 0);
//   halves_16x8.jpg: left half red, right half blue; ramp_5x3.png: grey 0, 17, 34, ... by row.
#include <gtest/gtest.h>

#include <string>

#include "platform/d3dx9/image_file.h"
#include "image_test_support.h"

namespace {

// The pattern's pixels as R, G, B, top row first.
const uint8_t kPatternRgb[8][3] = {{255, 0, 0}, {0, 255, 0},  {0, 0, 255},    {255, 255, 255},
                                   {0, 0, 0},   {10, 20, 30}, {200, 100, 50}, {0, 128, 255}};

TEST(ImageFile, lossless_formats_decode_to_bgra_with_row_zero_at_the_top)
{
    const struct {
        const char* file;
        uint8_t alpha[8];
    } cases[] = {
        {"pattern_4x2.bmp", {255, 255, 255, 255, 255, 255, 255, 255}},
        {"pattern_4x2.tga", {255, 255, 255, 255, 255, 255, 255, 255}},
        {"pattern_4x2_alpha.png", {0, 64, 128, 192, 255, 255, 255, 255}},
    };
    for (const auto& c : cases) {
        const std::vector<uint8_t> file = ReadFixture(c.file);
        ASSERT_FALSE(file.empty()) << c.file;
        BgraImage image;
        ASSERT_TRUE(DecodeImageFile(file, &image, nullptr)) << c.file;
        ASSERT_EQ(image.width, 4u);
        ASSERT_EQ(image.height, 2u);
        for (int i = 0; i < 8; ++i) {
            const uint8_t* p = &image.pixels[i * 4];
            EXPECT_EQ(p[0], kPatternRgb[i][2]) << c.file << " pixel " << i << " blue";
            EXPECT_EQ(p[1], kPatternRgb[i][1]) << c.file << " pixel " << i << " green";
            EXPECT_EQ(p[2], kPatternRgb[i][0]) << c.file << " pixel " << i << " red";
            EXPECT_EQ(p[3], c.alpha[i]) << c.file << " pixel " << i << " alpha";
        }
    }
}

TEST(ImageFile, jpeg_decodes_close_to_its_colours)
{
    BgraImage image;
    ASSERT_TRUE(DecodeImageFile(ReadFixture("halves_16x8.jpg"), &image, nullptr));
    ASSERT_EQ(image.width, 16u);
    ASSERT_EQ(image.height, 8u);
    const uint8_t* left = &image.pixels[(4 * 16 + 2) * 4];
    const uint8_t* right = &image.pixels[(4 * 16 + 13) * 4];
    EXPECT_GT(left[2], 220);  // red
    EXPECT_LT(left[0], 40);
    EXPECT_GT(right[0], 220);  // blue
    EXPECT_LT(right[2], 40);
    EXPECT_EQ(left[3], 255);
}

TEST(ImageFile, undecodable_or_oversized_data_is_refused_and_leaves_the_image_alone)
{
    const std::vector<uint8_t> png = ReadFixture("pattern_4x2_alpha.png");
    const std::vector<uint8_t> bmp = ReadFixture("pattern_4x2.bmp");
    const std::vector<uint8_t> tga = ReadFixture("pattern_4x2.tga");
    ASSERT_FALSE(png.empty());
    ASSERT_FALSE(bmp.empty());
    ASSERT_FALSE(tga.empty());
    auto withU32 = [](std::vector<uint8_t> bytes, size_t at, uint32_t value, bool bigEndian) {
        for (int i = 0; i < 4; ++i)
            bytes[at + i] = uint8_t(value >> (bigEndian ? 24 - 8 * i : 8 * i));
        return bytes;
    };
    const struct {
        const char* name;
        std::vector<uint8_t> bytes;
    } cases[] = {
        {"empty", {}},
        {"text", {'h', 'e', 'l', 'l', 'o', ' ', 'w', 'o', 'r', 'l', 'd'}},
        {"PNG cut in half", std::vector<uint8_t>(png.begin(), png.begin() + long(png.size() / 2))},
        {"PNG signature only", std::vector<uint8_t>(png.begin(), png.begin() + 8)},
        {"PNG 0 pixels wide", withU32(png, 16, 0, true)},
        {"PNG wider than the limit", withU32(png, 16, kImageMaxEdge + 1, true)},
        {"PNG 2^31 pixels wide", withU32(png, 16, 0x80000000u, true)},
        {"BMP taller than the limit", withU32(bmp, 22, 0x7FFFFFFF, false)},
        // stb_image would fill the missing pixels of these two with zeros.
        {"BMP pixel data cut off", std::vector<uint8_t>(bmp.begin(), bmp.begin() + 60)},
        {"TGA run-length packets cut off", std::vector<uint8_t>(tga.begin(), tga.begin() + 30)},
        {"TGA header only", std::vector<uint8_t>(tga.begin(), tga.begin() + 18)},
    };
    for (const auto& c : cases) {
        ExpectRefusedAndUnchanged(c.bytes, c.name);
    }
}

TEST(ImageFile, dds_layouts_convert_to_bgra)
{
    // One pixel whose channels are 1, 2, 3, 4 in memory order, in a row padded to 8 bytes.
    const uint8_t rows[] = {1, 2, 3, 4, 0, 0, 0, 0, 5, 6, 7, 8};
    const struct {
        D3DFORMAT format;
        uint8_t expected[4];
    } cases[] = {
        {D3DFMT_R8G8B8, {1, 2, 3, 255}}, {D3DFMT_A8R8G8B8, {1, 2, 3, 4}},   {D3DFMT_X8R8G8B8, {1, 2, 3, 255}},
        {D3DFMT_A8B8G8R8, {3, 2, 1, 4}}, {D3DFMT_X8B8G8R8, {3, 2, 1, 255}},
    };
    for (const auto& c : cases) {
        BgraImage image;
        ConvertToBgra(c.format, rows, 8, 1, 2, &image);
        ASSERT_EQ(image.pixels.size(), 8u);
        for (int i = 0; i < 4; ++i)
            EXPECT_EQ(image.pixels[i], c.expected[i]) << c.format << " byte " << i;
        EXPECT_EQ(image.pixels[4], c.format == D3DFMT_A8B8G8R8 || c.format == D3DFMT_X8B8G8R8 ? 7 : 5)
            << c.format << ": second row starts a pitch further";
    }
}

TEST(ImageFile, halving_averages_blocks_and_stops_at_one_texel)
{
    BgraImage image;
    ASSERT_TRUE(DecodeImageFile(ReadFixture("ramp_5x3.png"), &image, nullptr));
    ASSERT_EQ(FullMipLevelCount(image.width, image.height), 3u);  // 5x3, 2x1, 1x1

    BgraImage half;
    HalveImage(image, &half);
    ASSERT_EQ(half.width, 2u);
    ASSERT_EQ(half.height, 1u);
    // Grey value of pixel (x, y) is (y * 5 + x) * 17: the 2x2 blocks at x 0-1 and 2-3 of rows 0-1.
    EXPECT_EQ(half.pixels[0], (0 + 17 + 85 + 102 + 2) / 4);
    EXPECT_EQ(half.pixels[4], (34 + 51 + 119 + 136 + 2) / 4);
    EXPECT_EQ(half.pixels[3], 255);

    BgraImage quarter;
    HalveImage(half, &quarter);
    ASSERT_EQ(quarter.width, 1u);
    ASSERT_EQ(quarter.height, 1u);
    EXPECT_EQ(quarter.pixels[0], (half.pixels[0] + half.pixels[4] + 1) / 2);

    EXPECT_EQ(FullMipLevelCount(1, 1), 1u);
    EXPECT_EQ(FullMipLevelCount(256, 1), 9u);
}

}  // namespace
