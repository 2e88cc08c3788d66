// The DDS reader: the layouts it accepts, and every malformed header refused with the
// reason named and nothing read past the end.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "platform/d3dx9/dds_reader.h"
#include "tests/d3dx9_texture/dds_builder.h"

namespace {

// Reports a refusal with its message but returns the description anyway, so one bad case does not
// stop the other cases in the loop.
DdsDescription ParseOrFail(const std::vector<uint8_t>& file)
{
    DdsDescription description{};
    const char* error = "";
    EXPECT_TRUE(ParseDds(file, &description, &error)) << error;
    return description;
}

TEST(DdsReader, uncompressed_formats_are_told_apart_by_their_masks)
{
    struct Case {
        const char* name;
        uint32_t pixelFlags, bitCount, red, green, blue, alpha;
        D3DFORMAT format;
        // A 3-pixel row is 3 * 4 = 12 bytes at 32 bits and 3 * 3 = 9 bytes at 24 bits.
        uint32_t pitch;  // of a 3-pixel row
    };
    // The third case carries an alpha mask without the 0x1 alpha flag and is expected as X8R8G8B8,
    // so the mask alone does not make a format alpha.
    const Case cases[] = {
        {"ARGB", kDdsPixelRgb | 0x1, 32, 0xFF0000, 0xFF00, 0xFF, 0xFF000000, D3DFMT_A8R8G8B8, 12},
        {"XRGB", kDdsPixelRgb, 32, 0xFF0000, 0xFF00, 0xFF, 0, D3DFMT_X8R8G8B8, 12},
        {"ARGB mask without alpha flag", kDdsPixelRgb, 32, 0xFF0000, 0xFF00, 0xFF, 0xFF000000, D3DFMT_X8R8G8B8, 12},
        {"ABGR", kDdsPixelRgb | 0x1, 32, 0xFF, 0xFF00, 0xFF0000, 0xFF000000, D3DFMT_A8B8G8R8, 12},
        {"XBGR", kDdsPixelRgb, 32, 0xFF, 0xFF00, 0xFF0000, 0, D3DFMT_X8B8G8R8, 12},
        {"RGB 24", kDdsPixelRgb, 24, 0xFF0000, 0xFF00, 0xFF, 0, D3DFMT_R8G8B8, 9},
    };
    for (const Case& c : cases) {
        DdsFields fields;
        fields.width = 3;
        fields.height = 2;
        fields.pixelFlags = c.pixelFlags;
        fields.bitCount = c.bitCount;
        fields.redMask = c.red;
        fields.greenMask = c.green;
        fields.blueMask = c.blue;
        fields.alphaMask = c.alpha;
        // The data is exactly two rows, pitch * 2 bytes, so the file holds precisely what the
        // header asks for.
        const DdsDescription dds = ParseOrFail(BuildDds(fields, CountingBytes(c.pitch * 2)));
        EXPECT_EQ(dds.format, c.format) << c.name;
        EXPECT_EQ(dds.surfaces[0][0].pitch, c.pitch) << c.name;  // rows are packed, not padded
        EXPECT_EQ(dds.surfaces[0][0].size, c.pitch * 2) << c.name;
        // Offset 128 is the 4-byte magic plus the 124-byte header.
        EXPECT_EQ(dds.surfaces[0][0].offset, 128u) << c.name;
    }
}

TEST(DdsReader, dxt1_mip_chain_lies_level_after_level)
{
    // 8x8: 2x2 blocks, then 1x1 block for 4x4, 2x2 and 1x1, eight bytes a block.
    const DdsDescription dds = ParseOrFail(BuildDds(DxtFields("DXT1", 8, 8, 4), CountingBytes(32 + 8 + 8 + 8)));
    EXPECT_FALSE(dds.isCube);
    EXPECT_EQ(dds.format, D3DFMT_DXT1);
    ASSERT_EQ(dds.levelCount, 4u);
    // Level 0 has 2x2 blocks of 8 bytes, 32 bytes in all, so level 1 starts at 128 + 32 = 160;
    // each later level is a single block, giving 168 and then 176.
    const size_t offsets[] = {128, 160, 168, 176};
    const uint32_t edges[] = {8, 4, 2, 1};
    for (int level = 0; level < 4; ++level) {
        const DdsSurface& s = dds.surfaces[0][level];
        EXPECT_EQ(s.offset, offsets[level]) << level;
        EXPECT_EQ(s.width, edges[level]) << level;
        EXPECT_EQ(s.height, edges[level]) << level;
        EXPECT_EQ(s.size, level == 0 ? 32u : 8u) << level;
        EXPECT_EQ(s.pitch, level == 0 ? 16u : 8u) << level;  // one row of blocks
        EXPECT_EQ(s.rows, level == 0 ? 2u : 1u) << level;
    }
}

TEST(DdsReader, dxt5_edges_that_are_not_multiples_of_four_round_up_to_whole_blocks)
{
    // A 5x3 level needs ceil(5/4) by ceil(3/4) = 2x1 blocks, which is 32 bytes; level 1 is 2x1
    // pixels, one 16-byte block; 48 bytes in all.
    const DdsDescription dds = ParseOrFail(BuildDds(DxtFields("DXT5", 5, 3, 2), CountingBytes(2 * 16 + 16)));
    EXPECT_EQ(dds.format, D3DFMT_DXT5);
    EXPECT_EQ(dds.surfaces[0][0].size, 32u);  // 2x1 blocks of 16 bytes
    EXPECT_EQ(dds.surfaces[0][1].width, 2u);
    EXPECT_EQ(dds.surfaces[0][1].height, 1u);
    EXPECT_EQ(dds.surfaces[0][1].size, 16u);
}

TEST(DdsReader, cube_map_faces_follow_each_other_with_their_levels)
{
    DdsFields fields = DxtFields("DXT3", 4, 4, 3);
    fields.caps2 = kDdsCaps2Cube;
    // Each face has levels of 4x4, 2x2 and 1x1, each one 16-byte block, so a face is 48 bytes and
    // the six faces take 288.
    const DdsDescription dds = ParseOrFail(BuildDds(fields, CountingBytes(6 * 3 * 16)));
    EXPECT_TRUE(dds.isCube);
    ASSERT_EQ(dds.faceCount, 6u);
    // Faces are stored whole, one after another: face 2, level 1 lies at 128 + (2 * 3 + 1) * 16 =
    // 240.
    for (uint32_t face = 0; face < 6; ++face)
        for (uint32_t level = 0; level < 3; ++level)
            EXPECT_EQ(dds.surfaces[face][level].offset, 128 + (face * 3 + level) * 16) << face << "/" << level;
}

TEST(DdsReader, mip_count_zero_means_one_level_and_trailing_bytes_are_ignored)
{
    DdsFields fields;
    fields.mipMapCount = 0;
    // The mip-count flag is cleared together with the zero count, and the file must still parse as
    // one 4x4 level.
    fields.flags &= ~0x20000u;
    // A 4x4 level at 32 bits needs 64 bytes; the 7 extra bytes after it must not cause a refusal.
    const DdsDescription dds = ParseOrFail(BuildDds(fields, CountingBytes(4 * 4 * 4 + 7)));
    EXPECT_EQ(dds.levelCount, 1u);
    EXPECT_EQ(dds.width, 4u);
}

TEST(DdsReader, malformed_headers_are_refused_with_their_reason)
{
    struct Case {
        const char* name;
        std::function<void(DdsFields&)> change;
        std::function<void(std::vector<uint8_t>&)> patch;  // applied to the built file
        const char* reason;                                // part of the error message
    };
    // No-op halves for the cases that change only the fields or only the built bytes.
    auto none = [](DdsFields&) {};
    auto keep = [](std::vector<uint8_t>&) {};
    // The default image is 4x4, which allows at most 3 levels (4, 2, 1), so a mip count of 4 is
    // refused. Each reason is matched as a substring of the error text.
    const Case cases[] = {
        {"wrong magic", none, [](auto& b) { b[3] = 'X'; }, "not a DDS"},
        {"header size", none, [](auto& b) { PutU32(b, 4, 128); }, "header size"},
        {"pixel format size", none, [](auto& b) { PutU32(b, 76, 0); }, "header size"},
        {"zero width", [](auto& f) { f.width = 0; }, keep, "zero"},
        {"zero height", [](auto& f) { f.height = 0; }, keep, "zero"},
        {"width above the limit", [](auto& f) { f.width = kDdsMaxEdge + 1; }, keep, "too large"},
        {"size that overflows 32 bits", [](auto& f) { f.width = f.height = 0xFFFFFFFF; }, keep, "too large"},
        {"mip count above log2 of the size", [](auto& f) { f.mipMapCount = 4; }, keep, "mip levels"},
        {"huge mip count", [](auto& f) { f.mipMapCount = 0xFFFFFFFF; }, keep, "mip levels"},
        {"volume caps", [](auto& f) { f.caps2 = 0x200000; }, keep, "volume"},
        {"depth flag with depth 2",
         [](auto& f) {
             f.flags |= 0x800000;
             f.depth = 2;
         },
         keep, "volume"},
        {"cube map without -Z", [](auto& f) { f.caps2 = kDdsCaps2Cube & ~0x8000u; }, keep, "lacks faces"},
        {"cube map not square",
         [](auto& f) {
             f.caps2 = kDdsCaps2Cube;
             f.width = 8;
         },
         keep, "square"},
        {"DX10 header", [](auto& f) { f = DxtFields("DX10", 4, 4, 1); }, keep, "DX10"},
        {"other FourCC", [](auto& f) { f = DxtFields("ATI2", 4, 4, 1); }, keep, "FourCC"},
        {"16-bit RGB",
         [](auto& f) {
             f.bitCount = 16;
             f.redMask = 0xF800;
             f.greenMask = 0x7E0;
             f.blueMask = 0x1F;
         },
         keep, "masks"},
        {"luminance", [](auto& f) { f.pixelFlags = 0x20000; }, keep, "pixel format"},
        {"data one byte short", none, [](auto& b) { b.pop_back(); }, "shorter than the header says"},
        {"cube data for five faces", [](auto& f) { f.caps2 = kDdsCaps2Cube; }, [](auto& b) { b.resize(b.size() - 64); },
         "shorter than the header says"},
    };
    for (const Case& c : cases) {
        DdsFields fields;
        c.change(fields);
        // 0x200 is the cube bit inside kDdsCaps2Cube; cube cases get six faces of data, so only
        // the intended defect can cause the refusal.
        const bool cube = fields.caps2 & 0x200;
        // One default 4x4 level at 32 bits is 64 bytes; the six-face case that keeps only five
        // faces cuts exactly one 64-byte face.
        std::vector<uint8_t> file = BuildDds(fields, CountingBytes(4 * 4 * 4 * (cube ? 6 : 1)));
        c.patch(file);
        DdsDescription description{};
        // A marker value: a refused parse must leave the description as it found it.
        description.width = 77;
        // Starting from nullptr shows that every refusal sets a message.
        const char* error = nullptr;
        EXPECT_FALSE(ParseDds(file, &description, &error)) << c.name;
        ASSERT_NE(error, nullptr) << c.name;
        EXPECT_NE(std::string(error).find(c.reason), std::string::npos) << c.name << ": " << error;
        EXPECT_EQ(description.width, 77u) << c.name << ": description changed";
    }
}

// Every prefix of a valid file is refused; run under the sanitizers this also shows that
// no byte past the end is read.
TEST(DdsReader, every_truncation_is_refused)
{
    DdsFields cube = DxtFields("DXT1", 8, 8, 4);
    cube.caps2 = kDdsCaps2Cube;
    DdsFields mips;
    mips.width = 4;
    mips.height = 2;
    mips.mipMapCount = 3;
    // The cube file needs 6 * (32 + 8 + 8 + 8) = 336 data bytes; the mip file at 32 bits needs 32
    // bytes for 4x2, 8 for 2x1 and 4 for 1x1, which is 44.
    const std::vector<uint8_t> files[] = {
        BuildDds(cube, CountingBytes(6 * (32 + 8 + 8 + 8))),
        BuildDds(mips, CountingBytes(32 + 8 + 4)),
    };
    for (const std::vector<uint8_t>& file : files) {
        DdsDescription description{};
        // The full file must parse first, so that each refusal below comes from the truncation
        // alone; nullptr is passed for the error message.
        ASSERT_TRUE(ParseDds(file, &description, nullptr));
        // Lengths run from 0, an empty file, to one byte short of the whole file.
        for (size_t length = 0; length < file.size(); ++length) {
            // A copy of exactly `length` bytes, so that a read past it is a heap overflow.
            const std::vector<uint8_t> prefix(file.begin(), file.begin() + long(length));
            EXPECT_FALSE(ParseDds(prefix, &description, nullptr)) << "length " << length;
        }
    }
}

}  // namespace
