// D3DXCreateTextureFromFileA and D3DXCreateCubeTextureFromFileA on a NULLREF device: the
// texels are read back with LockRect.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "platform/d3d9/d3d9_driver.h"
#include "platform/d3dx9/d3dx9.h"
#include "tests/d3dx9_texture/dds_builder.h"
#include "platform/d3d9/d3d9_headless.h"

namespace {

// Absolute path of a checked-in image fixture, built from the source directory that the build
// defines.
std::string Fixture(const char* name) { return std::string(GLIM_SOURCE_DIR) + "/tests/data/images/" + name; }

// Writes the bytes to the temporary directory and returns the path. An empty vector skips fwrite
// and leaves an empty file.
std::string WriteTempFile(const char* name, const std::vector<uint8_t>& bytes)
{
    const std::string path = ::testing::TempDir() + name;
    FILE* file = std::fopen(path.c_str(), "wb");
    EXPECT_NE(file, nullptr) << path;
    if (file) {
        if (!bytes.empty()) std::fwrite(bytes.data(), 1, bytes.size(), file);
        std::fclose(file);
    }
    return path;
}

// Level `level` of a texture (or of one face of a cube) as tightly packed rows.
std::vector<uint8_t> ReadLevel(IDirect3DTexture9* texture, UINT level, size_t rowBytes, size_t rows)
{
    // Locks the level read-only and copies rowBytes from each of the rows, which are Pitch apart,
    // dropping any row padding, so the result compares directly with packed file data.
    D3DLOCKED_RECT locked{};
    EXPECT_EQ(texture->LockRect(level, &locked, nullptr, D3DLOCK_READONLY), D3D_OK);
    std::vector<uint8_t> bytes(rowBytes * rows);
    for (size_t row = 0; row < rows; ++row)
        std::memcpy(&bytes[row * rowBytes], static_cast<uint8_t*>(locked.pBits) + row * locked.Pitch, rowBytes);
    texture->UnlockRect(level);
    return bytes;
}
// Same as above for one face of a cube; face is a D3DCUBEMAP_FACES index from 0 to 5.
std::vector<uint8_t> ReadLevel(IDirect3DCubeTexture9* cube, UINT face, UINT level, size_t rowBytes, size_t rows)
{
    D3DLOCKED_RECT locked{};
    EXPECT_EQ(cube->LockRect(D3DCUBEMAP_FACES(face), level, &locked, nullptr, D3DLOCK_READONLY), D3D_OK);
    std::vector<uint8_t> bytes(rowBytes * rows);
    for (size_t row = 0; row < rows; ++row)
        std::memcpy(&bytes[row * rowBytes], static_cast<uint8_t*>(locked.pBits) + row * locked.Pitch, rowBytes);
    cube->UnlockRect(D3DCUBEMAP_FACES(face), level);
    return bytes;
}

// Copies size bytes starting at offset; offset + size must not exceed the vector's length.
std::vector<uint8_t> Slice(const std::vector<uint8_t>& bytes, size_t offset, size_t size)
{
    return std::vector<uint8_t>(bytes.begin() + long(offset), bytes.begin() + long(offset + size));
}

// Each test gets a fresh 64 x 64 NULLREF device. The live-object count taken after creating it is
// compared again in TearDown, so any texture a test leaves unreleased is reported.
class TextureLoader : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_EQ(CreateHeadlessDevice(D3DDEVTYPE_NULLREF, 64, 64, &direct3d, &device), D3D_OK);
        liveAtStart = GetLiveObjectReport().liveObjects;
    }
    void TearDown() override
    {
        // This comparison is made before the device and Direct3D are released, since both were
        // alive when SetUp took the count.
        EXPECT_EQ(GetLiveObjectReport().liveObjects, liveAtStart) << "a texture was left alive";
        if (device) device->Release();
        if (direct3d) direct3d->Release();
    }

    // Returns null, with a failed expectation, when the load fails, so callers must assert on the
    // pointer before using it.
    IDirect3DTexture9* Load(const std::string& path)
    {
        IDirect3DTexture9* texture = nullptr;
        EXPECT_EQ(D3DXCreateTextureFromFileA(device, path.c_str(), &texture), D3D_OK) << path;
        return texture;
    }

    IDirect3D9* direct3d = nullptr;
    IDirect3DDevice9* device = nullptr;
    int liveAtStart = 0;
};

TEST_F(TextureLoader, image_files_become_managed_argb_textures_with_a_full_box_filtered_chain)
{
    // 4x2 pattern (see image_file_test.cpp): level 0 as decoded, 2x1 and 1x1 averaged.
    const uint8_t expectedTop[4 * 4] = {0, 0, 255, 255, 0, 255, 0, 255, 255, 0, 0, 255, 255, 255, 255, 255};
    // expectedTop is row 0 of the pattern (red, green, blue, white) as B, G, R, A bytes, each with
    // alpha 255.
    for (const char* name : {"pattern_4x2.bmp", "pattern_4x2.tga", "pattern_4x2_alpha.png"}) {
        IDirect3DTexture9* texture = Load(Fixture(name));
        ASSERT_NE(texture, nullptr) << name;
        // A 4 x 2 image gives levels 4x2, 2x1 and 1x1: the chain goes on until both edges are 1.
        ASSERT_EQ(texture->GetLevelCount(), 3u) << name;
        D3DSURFACE_DESC desc{};
        ASSERT_EQ(texture->GetLevelDesc(0, &desc), D3D_OK);
        EXPECT_EQ(desc.Format, D3DFMT_A8R8G8B8) << name;
        EXPECT_EQ(desc.Pool, D3DPOOL_MANAGED) << name;
        EXPECT_EQ(desc.Width, 4u);
        EXPECT_EQ(desc.Height, 2u);

        const std::vector<uint8_t> top = ReadLevel(texture, 0, 16, 2);
        for (int i = 0; i < 16; ++i) {
            if (i % 4 == 3 && std::strstr(name, "alpha")) continue;  // the PNG's alpha differs
            EXPECT_EQ(top[i], expectedTop[i]) << name << " byte " << i;
        }
        // Level 1, texel 0: mean of red, green, black and (10, 20, 30), as B, G, R.
        const std::vector<uint8_t> half = ReadLevel(texture, 1, 8, 1);
        // The +2 rounds the mean of four to the nearest value: blue is (0 + 0 + 0 + 30 + 2) / 4 =
        // 8, green is 277 / 4 = 69 and red is 267 / 4 = 66.
        EXPECT_EQ(half[0], (0 + 0 + 0 + 30 + 2) / 4) << name;
        EXPECT_EQ(half[1], (0 + 255 + 0 + 20 + 2) / 4) << name;
        EXPECT_EQ(half[2], (255 + 0 + 0 + 10 + 2) / 4) << name;
        ASSERT_EQ(texture->GetLevelDesc(2, &desc), D3D_OK);
        EXPECT_EQ(desc.Width, 1u);
        EXPECT_EQ(desc.Height, 1u);
        texture->Release();
    }
}

TEST_F(TextureLoader, a_colour_key_clears_its_texels_before_the_chain_is_made_and_other_options_are_refused)
{
    // The pattern's second texel is pure green: keyed, it is transparent black on level 0 and
    // counts as such in level 1's mean of red, it, black and (10, 20, 30).
    const std::string bmp = Fixture("pattern_4x2.bmp");
    IDirect3DTexture9* texture = nullptr;
    // 0xFF00FF00 is opaque green in A8R8G8B8 order, which matches the second texel; every other
    // parameter is a default.
    ASSERT_EQ(D3DXCreateTextureFromFileExA(device, bmp.c_str(), D3DX_DEFAULT, D3DX_DEFAULT, D3DX_DEFAULT, 0,
                                           D3DFMT_UNKNOWN, D3DPOOL_MANAGED, D3DX_DEFAULT, D3DX_DEFAULT, 0xFF00FF00u,
                                           nullptr, nullptr, &texture),
              D3D_OK);
    const std::vector<uint8_t> top = ReadLevel(texture, 0, 16, 1);
    EXPECT_EQ(Slice(top, 0, 4), (std::vector<uint8_t>{0, 0, 255, 255}));
    EXPECT_EQ(Slice(top, 4, 4), (std::vector<uint8_t>{0, 0, 0, 0}));
    const std::vector<uint8_t> half = ReadLevel(texture, 1, 8, 1);
    // In level 1, the keyed texel adds 0 to green, giving (20 + 2) / 4 = 5, and 0 to alpha, giving
    // (255 + 0 + 255 + 255 + 2) / 4 = 191.
    EXPECT_EQ(half[1], (0 + 0 + 0 + 20 + 2) / 4);
    EXPECT_EQ(half[3], (255 + 0 + 255 + 255 + 2) / 4);
    texture->Release();

    // Anything but the defaults is not offered.
    texture = reinterpret_cast<IDirect3DTexture9*>(0x1);
    // A width of 2 instead of D3DX_DEFAULT is refused as not available, and the sentinel 0x1 set
    // above is overwritten with null.
    EXPECT_EQ(D3DXCreateTextureFromFileExA(device, bmp.c_str(), 2, D3DX_DEFAULT, D3DX_DEFAULT, 0, D3DFMT_UNKNOWN,
                                           D3DPOOL_MANAGED, D3DX_DEFAULT, D3DX_DEFAULT, 0, nullptr, nullptr, &texture),
              D3DERR_NOTAVAILABLE);
    EXPECT_EQ(texture, nullptr);
    // D3DPOOL_DEFAULT is refused in the same way as a non-default width.
    EXPECT_EQ(
        D3DXCreateTextureFromFileExA(device, bmp.c_str(), D3DX_DEFAULT, D3DX_DEFAULT, D3DX_DEFAULT, 0, D3DFMT_UNKNOWN,
                                     D3DPOOL_DEFAULT, D3DX_DEFAULT, D3DX_DEFAULT, 0, nullptr, nullptr, &texture),
        D3DERR_NOTAVAILABLE);
}

TEST_F(TextureLoader, windows_paths_with_backslashes_open)
{
    std::string path = Fixture("ramp_5x3.png");
    // Every slash becomes a backslash, then the first character is set back to a slash so the path
    // stays rooted. Opening it shows the loader reads backslashes as separators.
    for (char& c : path)
        if (c == '/') c = '\\';
    path[0] = '/';  // keep it absolute
    IDirect3DTexture9* texture = Load(path);
    ASSERT_NE(texture, nullptr);
    EXPECT_EQ(texture->GetLevelCount(), 3u);  // 5x3, 2x1, 1x1
    texture->Release();
}

TEST_F(TextureLoader, uncompressed_dds_keeps_its_own_levels_and_fills_in_the_rest)
{
    // 4x4 ARGB with two of its three levels in the file; 24-bit RGB with one.
    DdsFields argb;
    // The data sizes, 64 then 16 bytes, fit a 4 x 4 level 0 and a 2 x 2 level 1 at 4 bytes a
    // texel; the third level is not in the file.
    argb.mipMapCount = 2;
    const std::vector<uint8_t> argbData = CountingBytes(64 + 16, 1);
    IDirect3DTexture9* texture = Load(WriteTempFile("argb.dds", BuildDds(argb, argbData)));
    ASSERT_NE(texture, nullptr);
    ASSERT_EQ(texture->GetLevelCount(), 3u);
    EXPECT_EQ(ReadLevel(texture, 0, 16, 4), Slice(argbData, 0, 64));
    const std::vector<uint8_t> level1 = ReadLevel(texture, 1, 8, 2);
    EXPECT_EQ(level1, Slice(argbData, 64, 16)) << "the file's level 1, not one filtered from level 0";
    // Level 2 is made by the loader: per channel, the rounded mean of the four texels of the
    // file's level 1.
    const std::vector<uint8_t> level2 = ReadLevel(texture, 2, 4, 1);
    for (int c = 0; c < 4; ++c)
        EXPECT_EQ(level2[c], (level1[c] + level1[4 + c] + level1[8 + c] + level1[12 + c] + 2) / 4) << c;
    texture->Release();

    DdsFields rgb;
    rgb.width = 2;
    rgb.height = 1;
    rgb.pixelFlags = kDdsPixelRgb;
    rgb.bitCount = 24;
    rgb.alphaMask = 0;
    // 24-bit RGB keeps its bytes in memory order and gains an alpha of 255 as each texel's fourth
    // byte.
    texture = Load(WriteTempFile("rgb.dds", BuildDds(rgb, {10, 20, 30, 40, 50, 60})));
    ASSERT_NE(texture, nullptr);
    EXPECT_EQ(ReadLevel(texture, 0, 8, 1), (std::vector<uint8_t>{10, 20, 30, 255, 40, 50, 60, 255}));
    texture->Release();
}

TEST_F(TextureLoader, dxt_dds_is_copied_as_blocks_with_its_levels)
{
    // For an 8 x 8 DXT1, level 0 is 2 x 2 blocks of 8 bytes (32). Levels 4 x 4, 2 x 2 and 1 x 1
    // each round up to one 8-byte block.
    const std::vector<uint8_t> blocks = CountingBytes(32 + 8 + 8 + 8, 3);
    IDirect3DTexture9* texture = Load(WriteTempFile("dxt1.dds", BuildDds(DxtFields("DXT1", 8, 8, 4), blocks)));
    ASSERT_NE(texture, nullptr);
    ASSERT_EQ(texture->GetLevelCount(), 4u);
    D3DSURFACE_DESC desc{};
    ASSERT_EQ(texture->GetLevelDesc(0, &desc), D3D_OK);
    EXPECT_EQ(desc.Format, D3DFMT_DXT1);
    EXPECT_EQ(ReadLevel(texture, 0, 16, 2), Slice(blocks, 0, 32));  // two rows of two blocks
    // Each smaller level is a single block row of 8 bytes, taken from the file in order.
    for (UINT level = 1; level < 4; ++level)
        EXPECT_EQ(ReadLevel(texture, level, 8, 1), Slice(blocks, 32 + 8 * (level - 1), 8)) << level;
    texture->Release();
}

TEST_F(TextureLoader, cube_map_faces_land_in_face_order)
{
    // 2x2 ARGB cube with one level in the file; each face's texels count up from 40 * face.
    DdsFields fields;
    // Each face is 16 bytes, four texels of 4 bytes, and the faces follow one another in the data.
    fields.width = fields.height = 2;
    fields.caps2 = kDdsCaps2Cube;
    std::vector<uint8_t> data;
    for (int face = 0; face < 6; ++face) {
        const std::vector<uint8_t> faceData = CountingBytes(16, uint8_t(40 * face));
        data.insert(data.end(), faceData.begin(), faceData.end());
    }
    IDirect3DCubeTexture9* cube = nullptr;
    ASSERT_EQ(D3DXCreateCubeTextureFromFileA(device, WriteTempFile("cube.dds", BuildDds(fields, data)).c_str(), &cube),
              D3D_OK);
    ASSERT_NE(cube, nullptr);
    // The file holds one level; the second level, 1 x 1, is filled in by the box filter.
    ASSERT_EQ(cube->GetLevelCount(), 2u);
    for (UINT face = 0; face < 6; ++face) {
        EXPECT_EQ(ReadLevel(cube, face, 0, 8, 2), Slice(data, face * 16, 16)) << face;
        const std::vector<uint8_t> small = ReadLevel(cube, face, 1, 4, 1);
        // Byte 0 of the four texels is 40f, 40f + 4, 40f + 8 and 40f + 12, so the rounded mean is
        // 40f + (24 + 2) / 4 = 40f + 6.
        EXPECT_EQ(small[0], 40 * face + (0 + 4 + 8 + 12 + 2) / 4) << face;
    }
    cube->Release();

    // A DXT1 cube keeps its blocks.
    DdsFields dxt = DxtFields("DXT1", 4, 4, 1);
    dxt.caps2 = kDdsCaps2Cube;
    // Six faces of one 8-byte block each, for a single 4 x 4 level.
    const std::vector<uint8_t> blocks = CountingBytes(6 * 8, 5);
    ASSERT_EQ(D3DXCreateCubeTextureFromFileA(device, WriteTempFile("cube1.dds", BuildDds(dxt, blocks)).c_str(), &cube),
              D3D_OK);
    for (UINT face = 0; face < 6; ++face)
        EXPECT_EQ(ReadLevel(cube, face, 0, 8, 1), Slice(blocks, face * 8, 8)) << face;
    cube->Release();
}

TEST_F(TextureLoader, failures_return_an_error_and_no_texture)
{
    DdsFields fields;
    const std::vector<uint8_t> good = BuildDds(fields, CountingBytes(64));
    DdsFields volume = fields;
    volume.caps2 = 0x200000;
    // The truncated file is the valid 4 x 4 DDS with one byte cut from its data.
    const std::string truncated = WriteTempFile("truncated.dds", Slice(good, 0, good.size() - 1));
    const std::string volumeFile = WriteTempFile("volume.dds", BuildDds(volume, CountingBytes(64)));
    const std::string flat = WriteTempFile("flat.dds", good);
    const std::string empty = WriteTempFile("empty.png", {});
    const std::string garbage = WriteTempFile("garbage.bmp", {'B', 'M', 1, 2, 3, 4, 5});
    const std::string missing = ::testing::TempDir() + "no such file.bmp";
    // Passing a directory as the path must fail with the same code as a missing file.
    const std::string directory = ::testing::TempDir();

    const char* texturePaths[] = {missing.c_str(),   empty.c_str(),      garbage.c_str(),
                                  truncated.c_str(), volumeFile.c_str(), directory.c_str()};
    for (const char* path : texturePaths) {
        IDirect3DTexture9* texture = reinterpret_cast<IDirect3DTexture9*>(0x1);
        EXPECT_EQ(D3DXCreateTextureFromFileA(device, path, &texture), D3DXERR_INVALIDDATA) << path;
        EXPECT_EQ(texture, nullptr) << path;
    }
    const std::string bmp = Fixture("pattern_4x2.bmp");
    // A cube load refuses a flat DDS and a BMP, as well as missing and truncated files.
    const char* cubePaths[] = {missing.c_str(), flat.c_str(), bmp.c_str(), truncated.c_str()};
    for (const char* path : cubePaths) {
        IDirect3DCubeTexture9* cube = reinterpret_cast<IDirect3DCubeTexture9*>(0x1);
        EXPECT_EQ(D3DXCreateCubeTextureFromFileA(device, path, &cube), D3DXERR_INVALIDDATA) << path;
        EXPECT_EQ(cube, nullptr) << path;
    }

    // A null device, path or out pointer is an invalid call rather than invalid data, and the
    // sentinel is still set to null.
    IDirect3DTexture9* texture = reinterpret_cast<IDirect3DTexture9*>(0x1);
    EXPECT_EQ(D3DXCreateTextureFromFileA(nullptr, bmp.c_str(), &texture), D3DERR_INVALIDCALL);
    EXPECT_EQ(texture, nullptr);
    EXPECT_EQ(D3DXCreateTextureFromFileA(device, nullptr, &texture), D3DERR_INVALIDCALL);
    EXPECT_EQ(D3DXCreateTextureFromFileA(device, bmp.c_str(), nullptr), D3DERR_INVALIDCALL);
}

}  // namespace
