// VTF files: every format read decodes to its known pixels through the texture loader (a
// NULLREF device, texels read back with LockRect), the largest level of the first frame and
// face is the one taken in every version, and damaged headers are refused with a reason.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "platform/d3d9/d3d9_driver.h"
#include "platform/d3dx9/d3dx9.h"
#include "platform/d3dx9/vtf_reader.h"
#include "platform/d3d9/d3d9_headless.h"
#include "tests/support/vtf_builder.h"

namespace {

// Returns the path even when the file cannot be opened, after a non-fatal failure, so the loader
// call that follows stops the test; the same name in one process overwrites the earlier file.
std::string WriteVtfFile(const char* name, const std::vector<uint8_t>& bytes)
{
    // Named per process: ctest runs the tests of this file in parallel processes.
    const std::string path = ::testing::TempDir() + std::to_string(getpid()) + "_" + name;
    FILE* file = std::fopen(path.c_str(), "wb");
    EXPECT_NE(file, nullptr) << path;
    if (file) {
        std::fwrite(bytes.data(), 1, bytes.size(), file);
        std::fclose(file);
    }
    return path;
}

// Packs a locked level row by row: rowBytes are copied from each source row, which advances by
// locked.Pitch because rows may be padded. A 2 x 1 A8R8G8B8 level is rowBytes 8, rows 1; for DXT a
// row is a row of 4 x 4 blocks.
std::vector<uint8_t> ReadLevel(IDirect3DTexture9* texture, UINT level, size_t rowBytes, size_t rows)
{
    D3DLOCKED_RECT locked{};
    EXPECT_EQ(texture->LockRect(level, &locked, nullptr, D3DLOCK_READONLY), D3D_OK);
    std::vector<uint8_t> bytes(rowBytes * rows);
    for (size_t row = 0; row < rows; ++row)
        std::memcpy(&bytes[row * rowBytes], static_cast<uint8_t*>(locked.pBits) + row * locked.Pitch, rowBytes);
    texture->UnlockRect(level);
    return bytes;
}

// Each test gets its own NULLREF device and fails if any object created during the test outlives
// it, such as an unreleased texture.
class VtfTexture : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_EQ(CreateHeadlessDevice(D3DDEVTYPE_NULLREF, 64, 64, &direct3d, &device), D3D_OK);
        liveAtStart = GetLiveObjectReport().liveObjects;
    }
    void TearDown() override
    {
        // Checked before the device is released, since the baseline taken after device creation
        // includes it.
        EXPECT_EQ(GetLiveObjectReport().liveObjects, liveAtStart) << "a texture was left alive";
        if (device) device->Release();
        if (direct3d) direct3d->Release();
    }

    IDirect3D9* direct3d = nullptr;
    IDirect3DDevice9* device = nullptr;
    int liveAtStart = 0;
};

// One 2 x 1 image per format: red-ish then blue-ish, with alpha where the format has it.
struct FormatCase {
    const char* name;
    // Format number written into the header; data holds the two texels as the file stores them.
    uint32_t format;
    std::vector<uint8_t> data;
    std::vector<uint8_t> bgra;  // the two texels as B, G, R, A
};

TEST_F(VtfTexture, every_uncompressed_format_decodes_to_its_pixels_in_every_version)
{
    // RGBA8888 {200, 10, 20, 128} must come out as B 20, G 10, R 200, A 128; formats without alpha
    // get A 255, I8 copies its byte into B, G and R, and IA88 reads intensity then alpha.
    const FormatCase cases[] = {
        {"RGBA8888", 0, {200, 10, 20, 128, 30, 40, 250, 255}, {20, 10, 200, 128, 250, 40, 30, 255}},
        {"ABGR8888", 1, {128, 20, 10, 200, 255, 250, 40, 30}, {20, 10, 200, 128, 250, 40, 30, 255}},
        {"RGB888", 2, {200, 10, 20, 30, 40, 250}, {20, 10, 200, 255, 250, 40, 30, 255}},
        {"BGR888", 3, {20, 10, 200, 250, 40, 30}, {20, 10, 200, 255, 250, 40, 30, 255}},
        {"I8", 5, {7, 240}, {7, 7, 7, 255, 240, 240, 240, 255}},
        {"IA88", 6, {7, 9, 240, 250}, {7, 7, 7, 9, 240, 240, 240, 250}},
        {"BGRA8888", 12, {20, 10, 200, 128, 250, 40, 30, 255}, {20, 10, 200, 128, 250, 40, 30, 255}},
    };
    // Minor 0 to 5 are versions 7.0 through 7.5.
    for (uint32_t minor = 0; minor <= 5; ++minor) {
        for (const FormatCase& c : cases) {
            VtfFields fields;
            fields.minor = minor;
            fields.width = 2;
            fields.height = 1;
            fields.format = c.format;
            const std::string path = WriteVtfFile("format.vtf", BuildVtf(fields, c.data));
            IDirect3DTexture9* texture = nullptr;
            ASSERT_EQ(D3DXCreateTextureFromFileA(device, path.c_str(), &texture), D3D_OK) << c.name << " 7." << minor;
            D3DSURFACE_DESC desc{};
            ASSERT_EQ(texture->GetLevelDesc(0, &desc), D3D_OK);
            EXPECT_EQ(desc.Format, D3DFMT_A8R8G8B8) << c.name;
            // A 2 x 1 top level gives two levels: 2 x 1 and 1 x 1.
            EXPECT_EQ(texture->GetLevelCount(), 2u) << c.name;  // the chain is made below the largest level
            EXPECT_EQ(ReadLevel(texture, 0, 8, 1), c.bgra) << c.name << " 7." << minor;
            texture->Release();

            // Image information comes from the file alone, with no device.
            D3DXIMAGE_INFO info{};
            ASSERT_EQ(D3DXGetImageInfoFromFileA(path.c_str(), &info), D3D_OK) << c.name;
            EXPECT_EQ(info.Width, 2u);
            EXPECT_EQ(info.Height, 1u);
            EXPECT_EQ(info.ImageFileFormat, D3DXIFF_VTF);
        }
    }
}

// DXT blocks are handed to the device as they are, every level the file holds, the largest
// first although the file stores it last.
TEST_F(VtfTexture, dxt_formats_keep_their_blocks_and_levels)
{
    const struct {
        uint32_t format;
        D3DFORMAT loaded;
        size_t blockBytes;
    } cases[] = {{13, D3DFMT_DXT1, 8}, {14, D3DFMT_DXT3, 16}, {15, D3DFMT_DXT5, 16}};
    for (const auto& c : cases) {
        // 8 x 4: two blocks in level 0, one in each of levels 1 (4 x 2) and 2 (2 x 1), 3 (1 x 1).
        std::vector<uint8_t> level0(2 * c.blockBytes, 0x10);
        std::vector<uint8_t> small;
        // Data is stored smallest level first: levels 3, 2, 1, one block each filled with 0x20
        // plus the level, then level 0; for DXT1 that is 3 x 8 + 16 = 40 bytes.
        for (int level = 3; level >= 1; --level)
            small.insert(small.end(), c.blockBytes, uint8_t(0x20 + level));
        small.insert(small.end(), level0.begin(), level0.end());
        VtfFields fields;
        fields.width = 8;
        fields.height = 4;
        fields.format = c.format;
        // 8 x 4 has four levels: 8 x 4, 4 x 2, 2 x 1 and 1 x 1, the smaller ones one block each.
        fields.mips = 4;
        IDirect3DTexture9* texture = nullptr;
        ASSERT_EQ(
            D3DXCreateTextureFromFileA(device, WriteVtfFile("dxt.vtf", BuildVtf(fields, small)).c_str(), &texture),
            D3D_OK);
        D3DSURFACE_DESC desc{};
        ASSERT_EQ(texture->GetLevelDesc(0, &desc), D3D_OK);
        EXPECT_EQ(desc.Format, c.loaded);
        ASSERT_EQ(texture->GetLevelCount(), 4u);
        // Finding 0x10 in level 0 shows the largest level was taken from the end of the data, not
        // its start.
        EXPECT_EQ(ReadLevel(texture, 0, 2 * c.blockBytes, 1), level0);
        for (UINT level = 1; level < 4; ++level)
            EXPECT_EQ(ReadLevel(texture, level, c.blockBytes, 1), std::vector<uint8_t>(c.blockBytes, 0x20 + level));
        texture->Release();
    }
}

// The first frame and face of the largest level: cube maps before 7.5 carry a seventh face
// (the sphere map) unless the first frame is 0xFFFF, so the largest level starts further on.
TEST(VtfLayout, largest_level_of_the_first_frame_and_face)
{
    // Cases with flag 0x4000 are the cube maps of the names; the 7.0 cube case expects six images
    // before the largest level, like 7.5.
    const struct {
        const char* name;
        uint32_t minor;
        uint32_t flags;
        uint16_t frames;
        uint16_t firstFrame;
        size_t imagesBeforeLargest;  // 1 x 1 images of level 1
    } cases[] = {
        {"plain", 5, 0, 1, 0, 1},
        {"three frames", 5, 0, 3, 0, 3},
        {"cube 7.5", 5, 0x4000, 1, 0, 6},
        {"cube with sphere map 7.4", 4, 0x4000, 1, 0, 7},
        {"cube without sphere map 7.4", 4, 0x4000, 1, 0xFFFF, 6},
        {"cube 7.0", 0, 0x4000, 1, 0, 6},
    };
    for (const auto& c : cases) {
        VtfFields fields;
        fields.minor = c.minor;
        fields.width = 2;
        fields.height = 1;
        fields.format = 5;  // I8
        fields.mips = 2;
        fields.flags = c.flags;
        fields.frames = c.frames;
        fields.firstFrame = c.firstFrame;
        // Faces per frame are 7 or 6 for the cube cases and 1 otherwise; data is one byte per
        // level 1 image plus two per 2 x 1 I8 level 0 image, so three frames give 3 + 2 x 3 = 9
        // bytes.
        const size_t faces = c.flags ? c.imagesBeforeLargest / c.frames : 1;
        const std::vector<uint8_t> file =
            BuildVtf(fields, std::vector<uint8_t>(c.imagesBeforeLargest + 2 * faces * c.frames));
        VtfDescription vtf{};
        const char* error = nullptr;
        ASSERT_TRUE(ParseVtf(file, &vtf, &error)) << c.name << ": " << error;
        // Image data ends the file: in the plain case its 3 bytes put level 1 at size - 3 and
        // level 0, two bytes of I8, at size - 2.
        const size_t dataStart = file.size() - c.imagesBeforeLargest - 2 * faces * c.frames;
        EXPECT_EQ(vtf.surfaces[1].offset, dataStart) << c.name;
        EXPECT_EQ(vtf.surfaces[0].offset, dataStart + c.imagesBeforeLargest) << c.name;
        EXPECT_EQ(vtf.surfaces[0].size, 2u) << c.name;
        // One byte short of the last frame's last face: refused.
        std::vector<uint8_t> shorter(file.begin(), file.end() - 1);
        EXPECT_FALSE(ParseVtf(shorter, &vtf, &error)) << c.name;
    }
}

TEST(VtfLayout, damaged_files_are_refused_with_a_reason)
{
    // The untouched file must parse, even with no error pointer, so every case below fails only by
    // its change.
    const std::vector<uint8_t> good = BuildVtf(VtfFields{}, std::vector<uint8_t>(16, 1));
    VtfDescription vtf{};
    ASSERT_TRUE(ParseVtf(good, &vtf, nullptr));

    // Copies the good file and writes one field of size bytes at offset at, so each case built
    // with it damages a single field.
    const auto with = [&](size_t at, uint32_t value, int size) {
        std::vector<uint8_t> bytes = good;
        PutVtfValue(bytes, at, value, size);
        return bytes;
    };
    VtfFields volume;
    volume.depth = 4;
    VtfFields oldVersion;
    oldVersion.minor = 1;
    std::vector<uint8_t> oldFile = BuildVtf(oldVersion, std::vector<uint8_t>(16, 1));
    PutVtfValue(oldFile, 57, 4, 4);  // a thumbnail in RGB565
    const struct {
        const char* name;
        std::vector<uint8_t> bytes;
        const char* reason;
    } cases[] = {
        {"empty", {}, "shorter than a VTF header"},
        {"header cut", std::vector<uint8_t>(good.begin(), good.begin() + 70), "shorter than a VTF header"},
        {"not VTF", with(0, 0x20534444, 4), "not a VTF file"},
        {"version 8", with(4, 8, 4), "VTF version not supported"},
        {"version 7.6", with(8, 6, 4), "VTF version not supported"},
        {"header size past the file", with(12, 0x10000, 4), "header size is wrong"},
        {"header size below the fields", with(12, 20, 4), "header size is wrong"},
        {"zero width", with(16, 0, 2), "zero width or height"},
        {"too wide", with(16, 8193, 2), "width or height too large"},
        {"RGB565", with(52, 4, 4), "image format not supported"},
        {"negative format", with(52, 0xFFFFFFFF, 4), "image format not supported"},
        {"no levels", with(56, 0, 1), "no mip levels"},
        {"too many levels", with(56, 3, 1), "more mip levels than the size allows"},
        {"volume", BuildVtf(volume, std::vector<uint8_t>(64, 1)), "volume textures not supported"},
        {"huge resource table", with(68, 0x40000000, 4), "resource table longer than the file"},
        {"no image resource", with(88, 0x02, 4), "no image data in the resource table"},
        {"image data past the end", with(92, 0xFFFFFF00, 4), "image data starts past the end of the file"},
        {"thousands of frames", with(24, 60000, 2), "data shorter than the header says"},
        {"thumbnail format", oldFile, "thumbnail format not supported"},
        {"cut data", std::vector<uint8_t>(good.begin(), good.end() - 1), "data shorter than the header says"},
    };
    // Each file must fail with exactly its reason, and width, preset to 77, must be left as it
    // was, so a failing parse must not have written into the description's width.
    for (const auto& c : cases) {
        VtfDescription untouched{};
        untouched.width = 77;
        const char* error = nullptr;
        EXPECT_FALSE(ParseVtf(c.bytes, &untouched, &error)) << c.name;
        // EXPECT_STREQ also fails on a null error, so every refusal must set a reason.
        EXPECT_STREQ(error, c.reason) << c.name;
        EXPECT_EQ(untouched.width, 77u) << c.name;
    }
}

}  // namespace
