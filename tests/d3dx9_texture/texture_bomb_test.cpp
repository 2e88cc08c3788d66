// Small texture files declaring images larger than the device takes are refused from their
// header, before anything is decoded or allocated for them.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <span>
#include <string>
#include <vector>

#include "platform/d3d9/d3d9_driver.h"
#include "platform/d3dx9/d3dx9.h"
#include "platform/d3dx9/image_file.h"
#include "tests/d3dx9_texture/dds_builder.h"
#include "tests/d3dx9_texture/image_test_support.h"
#include "platform/d3d9/d3d9_headless.h"
#include "tests/support/image_bombs.h"
#include "tests/support/peak_memory.h"
#include "tests/support/vtf_builder.h"

namespace {

// Writes the bytes to a file of that name in the test temporary directory and returns its path. A
// file that cannot be opened fails the current test, but the path is still returned, so the load
// that follows fails on its own.
std::string WriteBomb(const std::string& name, const std::string& bytes)
{
    const std::string path = ::testing::TempDir() + name;
    FILE* file = std::fopen(path.c_str(), "wb");
    EXPECT_NE(file, nullptr) << path;
    if (file) {
        std::fwrite(bytes.data(), 1, bytes.size(), file);
        std::fclose(file);
    }
    return path;
}

// Gives the fixture bytes as a string, the form that the bomb generators and WriteBomb take.
std::string FixtureBytes(const char* name)
{
    const std::vector<uint8_t> bytes = ReadFixture(name);
    return std::string(bytes.begin(), bytes.end());
}

// Builds a DXT1 DDS that declares a square edge x edge image with one level but carries only 1024
// bytes of blocks, so only its header states the size.
std::string DxtDds(uint32_t edge)
{
    const std::vector<uint8_t> bytes = BuildDds(DxtFields("DXT1", edge, edge, 1), std::vector<uint8_t>(1024, 0x55));
    return std::string(bytes.begin(), bytes.end());
}

}  // namespace

TEST(TextureBombs, files_declaring_more_than_the_device_takes_are_refused_before_decoding)
{
    using namespace image_bombs;
    // One texel past the driver's edge limit. The one-past cases put it on the width of a PNG and
    // on the height of a JPEG, so each edge is checked.
    const uint32_t past = kDriverMaxTextureSize + 1;
    const struct {
        const char* name;
        std::string bytes;
    } cases[] = {
        {"png_16384.png", Png(16384, 16384)},
        {"png_zeros_8200.png", ZeroPng(8200, 8200)},  // decodes in full to 269 MB
        {"png_one_past.png", Png(past, 1)},
        {"bmp_1bit_16384.bmp", Bmp1Bit(16384, 16384)},
        {"tga_rle_16384.tga", RunLengthTga(16384, 16384)},
        {"jpeg_16384.jpg", ResizedJpeg(FixtureBytes("halves_16x8.jpg"), 16384, 16384)},
        {"jpeg_one_past.jpg", ResizedJpeg(FixtureBytes("halves_16x8.jpg"), 1, past)},
        {"dds_16384.dds", DxtDds(16384)},
    };
    IDirect3D9* direct3d = nullptr;
    IDirect3DDevice9* device = nullptr;
    ASSERT_EQ(CreateHeadlessDevice(D3DDEVTYPE_NULLREF, 64, 64, &direct3d, &device), D3D_OK);
    for (const auto& c : cases) {
        // Each bomb is under 2 MiB (2 << 20 bytes). By contrast, 16384 x 16384 at 4 bytes a texel
        // decodes to 1 GiB, so the refusal has to come from the header.
        ASSERT_LT(c.bytes.size(), 2u << 20) << c.name;
        const std::string path = WriteBomb(c.name, c.bytes);
        D3DXIMAGE_INFO info{};
        // Image info reads the same header and refuses it as invalid data too.
        EXPECT_EQ(D3DXGetImageInfoFromFileA(path.c_str(), &info), D3DXERR_INVALIDDATA) << c.name;
        // The load runs inside PeakGrowthKb. A success code or a returned texture aborts, which
        // the check below sees as a negative growth.
        const long growthKb = PeakGrowthKb([&] {
            IDirect3DTexture9* texture = nullptr;
            const HRESULT hr = D3DXCreateTextureFromFileA(device, path.c_str(), &texture);
            if (SUCCEEDED(hr) || texture != nullptr) std::abort();
        });
        EXPECT_GE(growthKb, 0) << c.name << ": the child loaded the bomb or crashed";
        // An 8 MiB bound on peak growth leaves no room for decoded rows or a texture of the
        // declared size.
        EXPECT_LT(growthKb, 8 * 1024) << c.name;
        std::remove(path.c_str());
    }
    device->Release();
    direct3d->Release();
}

TEST(TextureBombs, image_info_reads_the_header_of_files_the_loader_takes)
{
    using namespace image_bombs;
    // The bomb generator makes real images: one within the device's limit loads in full.
    IDirect3D9* direct3d = nullptr;
    IDirect3DDevice9* device = nullptr;
    ASSERT_EQ(CreateHeadlessDevice(D3DDEVTYPE_NULLREF, 64, 64, &direct3d, &device), D3D_OK);
    const std::string zeros = WriteBomb("zeros.png", ZeroPng(300, 40));
    IDirect3DTexture9* texture = nullptr;
    ASSERT_EQ(D3DXCreateTextureFromFileA(device, zeros.c_str(), &texture), D3D_OK);
    D3DLOCKED_RECT locked{};
    ASSERT_EQ(texture->LockRect(0, &locked, nullptr, D3DLOCK_READONLY), D3D_OK);
    // A 300 x 40 PNG of zeros is within the limit and loads in full. Byte 3 of the last texel, at
    // row 39 and column 299, is its alpha and reads back as 0.
    EXPECT_EQ(static_cast<const uint8_t*>(locked.pBits)[39 * locked.Pitch + 299 * 4 + 3], 0);
    texture->UnlockRect(0);
    texture->Release();
    device->Release();
    direct3d->Release();
    std::remove(zeros.c_str());

    // An edge of exactly the limit is described, so only larger edges are refused. An image file
    // reports one level in A8R8G8B8.
    const std::string png = WriteBomb("info.png", Png(kDriverMaxTextureSize, 3));
    D3DXIMAGE_INFO info{};
    ASSERT_EQ(D3DXGetImageInfoFromFileA(png.c_str(), &info), D3D_OK);
    EXPECT_EQ(info.Width, kDriverMaxTextureSize);
    EXPECT_EQ(info.Height, 3u);
    EXPECT_EQ(info.MipLevels, 1u);
    EXPECT_EQ(info.Format, D3DFMT_A8R8G8B8);
    EXPECT_EQ(info.ImageFileFormat, D3DXIFF_PNG);

    // An 8 x 4 DXT5 with two levels: level 0 is 2 x 1 blocks of 16 bytes (32), and level 1 (4 x 2)
    // is one block, so 48 bytes fill the chain exactly.
    const std::vector<uint8_t> ddsBytes = BuildDds(DxtFields("DXT5", 8, 4, 2), std::vector<uint8_t>(48, 0));
    const std::string dds = WriteBomb("info.dds", std::string(ddsBytes.begin(), ddsBytes.end()));
    ASSERT_EQ(D3DXGetImageInfoFromFileA(dds.c_str(), &info), D3D_OK);
    EXPECT_EQ(info.Width, 8u);
    EXPECT_EQ(info.Height, 4u);
    EXPECT_EQ(info.MipLevels, 2u);
    EXPECT_EQ(info.Format, D3DFMT_DXT5);
    EXPECT_EQ(info.ImageFileFormat, D3DXIFF_DDS);
    std::remove(png.c_str());
    std::remove(dds.c_str());
}

// Image information comes from the start of a file, its data only measured by the file's size:
// a 511 MB file (sparse: its data is never written) is described or refused without being read.
TEST(TextureBombs, image_info_reads_only_the_start_of_a_large_file)
{
    // Edges 4096 down to 1 make 13 levels, matching the header built below. Each level takes
    // max(edge/4, 1) squared blocks of 8 bytes, so 4096 alone is 1024 x 1024 x 8 = 8 MiB, and the
    // last three levels are one block each.
    uint64_t dxtBytes = 128;  // the header, then a full DXT1 chain from 4096
    for (uint64_t edge = 4096; edge >= 1; edge /= 2) {
        dxtBytes += std::max<uint64_t>(edge / 4, 1) * std::max<uint64_t>(edge / 4, 1) * 8;
    }
    // Only the headers are built here; resize_file then pads each file with zeros to the size its
    // case gives.
    const std::vector<uint8_t> dds = BuildDds(DxtFields("DXT1", 4096, 4096, 13), {});
    VtfFields vtfFields;
    vtfFields.width = 4096;
    vtfFields.height = 4096;
    const std::vector<uint8_t> vtf = BuildVtf(vtfFields, {});
    // The VTF declares 4096 x 4096 BGRA at 4 bytes a texel, which is 64 MiB after its header.
    const uint64_t vtfBytes = vtf.size() + 4096ull * 4096 * 4;
    const struct {
        const char* name;
        std::vector<uint8_t> start;
        uint64_t size;
        bool described;
    } cases[] = {
        {"zeros.png", {}, 511ull << 20, false},
        {"dxt_chain.dds", dds, dxtBytes, true},
        {"dxt_chain_short.dds", dds, dxtBytes - 9, false},
        {"bgra.vtf", vtf, vtfBytes, true},
        {"bgra_short.vtf", vtf, vtfBytes - 1, false},
    };
    // The short cases are 9 or 1 bytes below what their header declares and must be refused, so
    // the declared data is compared with the file's length.
    for (const auto& c : cases) {
        const std::string path = WriteBomb(c.name, std::string(c.start.begin(), c.start.end()));
        std::filesystem::resize_file(path, c.size);
        D3DXIMAGE_INFO info{};
        // The result of the measured call is not used; the second call below gives the answer that
        // is checked.
        const long growthKb = PeakGrowthKb([&] { D3DXGetImageInfoFromFileA(path.c_str(), &info); });
        EXPECT_EQ(SUCCEEDED(D3DXGetImageInfoFromFileA(path.c_str(), &info)), c.described) << c.name;
        if (c.described) {
            EXPECT_EQ(info.Width, 4096u) << c.name;
        }
        EXPECT_GE(growthKb, 0) << c.name;
        // A 4 MiB bound, against files of tens or hundreds of MiB, shows the data was not read
        // into memory.
        EXPECT_LT(growthKb, 4 * 1024) << c.name;
        std::remove(path.c_str());
    }
}

TEST(TextureBombs, a_file_short_of_an_allowed_size_is_refused_before_anything_is_allocated_for_it)
{
    // 8192 x 8192 is within the device's limit, but the data holds a few bytes: the file is
    // refused from its header and the length of its data, before the 256 MB of decoded rows
    // and the 358 MB texture are allocated.
    const uint8_t rleTga[] = {0,    0,    10,   0,    0,    0,    0,    0,    0,    0,    0xff, 0xff, 0,
                              0x20, 0,    0x20, 8,    0x3d, 0xe5, 0xe5, 0xe5, 0xe5, 0xe5, 0xe5, 0xe5, 0xe5,
                              0xe5, 0xe5, 0xe5, 0xe5, 0xe5, 0xe5, 0xe5, 0xe5, 0xff, 0xff, 0xdf};
    // Both files declare 8192 x 8192, within the limit, so only comparing the declared data with
    // what the file holds can refuse them.
    const struct {
        const char* name;
        std::string bytes;
    } cases[] = {
        {"png_8192_short.png", image_bombs::Png(8192, 8192)},
        {"tga_rle_8192_short.tga", std::string(std::begin(rleTga), std::end(rleTga))},
    };
    IDirect3D9* direct3d = nullptr;
    IDirect3DDevice9* device = nullptr;
    ASSERT_EQ(CreateHeadlessDevice(D3DDEVTYPE_NULLREF, 64, 64, &direct3d, &device), D3D_OK);
    for (const auto& c : cases) {
        const std::string path = WriteBomb(c.name, c.bytes);
        const long growthKb = PeakGrowthKb([&] {
            IDirect3DTexture9* texture = nullptr;
            // The texture loader and DecodeImageFile are measured in the same lambda, and both
            // must refuse with the cut-off message.
            if (SUCCEEDED(D3DXCreateTextureFromFileA(device, path.c_str(), &texture))) std::abort();
            BgraImage image;
            const char* error = nullptr;
            EXPECT_FALSE(DecodeImageFile(
                std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(c.bytes.data()), c.bytes.size()), &image,
                &error))
                << c.name;
            EXPECT_STREQ(error, "image data cut off") << c.name;
        });
        EXPECT_GE(growthKb, 0) << c.name;
        EXPECT_LT(growthKb, 4 * 1024) << c.name;
        std::remove(path.c_str());
    }
    device->Release();
    direct3d->Release();
}
