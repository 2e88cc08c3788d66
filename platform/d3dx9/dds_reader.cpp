// DDS header checks and the layout of faces and mip levels in the file.
#include "platform/d3dx9/dds_reader.h"

#include "platform/d3dx9/image_file.h"

#include <algorithm>

namespace {

// File layout: the magic, a 124-byte header (with a 32-byte pixel format inside), the data.
constexpr uint32_t kMagic = MAKEFOURCC('D', 'D', 'S', ' ');
// The 124-byte header follows the 4-byte magic, so pixel data begins at 4 + 124 = 128.
constexpr size_t kHeaderOffset = 4;
constexpr size_t kDataOffset = 128;
constexpr uint32_t kHeaderSize = 124;
constexpr uint32_t kPixelFormatSize = 32;

// Byte offsets of the fields used, from the start of the file.
constexpr size_t kHeaderSizeAt = kHeaderOffset + 0;
constexpr size_t kFlagsAt = kHeaderOffset + 4;
constexpr size_t kHeightAt = kHeaderOffset + 8;
constexpr size_t kWidthAt = kHeaderOffset + 12;
constexpr size_t kDepthAt = kHeaderOffset + 20;
constexpr size_t kMipMapCountAt = kHeaderOffset + 24;
constexpr size_t kPixelFormatSizeAt = kHeaderOffset + 72;
constexpr size_t kPixelFormatFlagsAt = kHeaderOffset + 76;
constexpr size_t kFourCcAt = kHeaderOffset + 80;
constexpr size_t kBitCountAt = kHeaderOffset + 84;
constexpr size_t kRedMaskAt = kHeaderOffset + 88;
constexpr size_t kGreenMaskAt = kHeaderOffset + 92;
constexpr size_t kBlueMaskAt = kHeaderOffset + 96;
constexpr size_t kAlphaMaskAt = kHeaderOffset + 100;
constexpr size_t kCaps2At = kHeaderOffset + 108;

constexpr uint32_t kFlagDepth = 0x800000;
constexpr uint32_t kPixelAlphaPixels = 0x1;
constexpr uint32_t kPixelFourCc = 0x4;
constexpr uint32_t kPixelRgb = 0x40;
constexpr uint32_t kCaps2CubeMap = 0x200;
constexpr uint32_t kCaps2AllFaces = 0xFC00;  // +X, -X, +Y, -Y, +Z, -Z
constexpr uint32_t kCaps2Volume = 0x200000;

// The format named by the pixel format block, or D3DFMT_UNKNOWN with *error set.
D3DFORMAT DecodePixelFormat(std::span<const uint8_t> file, const char** error)
{
    // A FourCC pixel format is handled before RGB masks; among FourCCs, only the three DXT codes
    // are accepted.
    const uint32_t flags = ReadU32(file, kPixelFormatFlagsAt);
    if (flags & kPixelFourCc) {
        const uint32_t fourCc = ReadU32(file, kFourCcAt);
        // The D3D9 DXT format values are themselves FourCC codes, so the raw field can be compared
        // and cast directly.
        if (fourCc == D3DFMT_DXT1 || fourCc == D3DFMT_DXT3 || fourCc == D3DFMT_DXT5) return D3DFORMAT(fourCc);
        *error = fourCc == MAKEFOURCC('D', 'X', '1', '0') ? "DX10 header not supported" : "FourCC not supported";
        return D3DFMT_UNKNOWN;
    }
    if (!(flags & kPixelRgb)) {
        *error = "pixel format not supported";
        return D3DFMT_UNKNOWN;
    }
    const uint32_t bits = ReadU32(file, kBitCountAt);
    const uint32_t red = ReadU32(file, kRedMaskAt);
    const uint32_t green = ReadU32(file, kGreenMaskAt);
    const uint32_t blue = ReadU32(file, kBlueMaskAt);
    // Alpha counts only when the flag is set and the mask is exactly the top byte; otherwise the
    // X8 variant is chosen.
    const bool alpha = (flags & kPixelAlphaPixels) && ReadU32(file, kAlphaMaskAt) == 0xFF000000;
    if (bits == 24 && red == 0xFF0000 && green == 0xFF00 && blue == 0xFF) return D3DFMT_R8G8B8;
    if (bits == 32 && red == 0xFF0000 && green == 0xFF00 && blue == 0xFF)
        return alpha ? D3DFMT_A8R8G8B8 : D3DFMT_X8R8G8B8;
    // Red in the low byte is the swapped byte order, so it maps to the B8G8R8 formats.
    if (bits == 32 && red == 0xFF && green == 0xFF00 && blue == 0xFF0000)
        return alpha ? D3DFMT_A8B8G8R8 : D3DFMT_X8B8G8R8;
    *error = "RGB bit count or masks not supported";
    return D3DFMT_UNKNOWN;
}

}  // namespace

bool IsDxtFormat(D3DFORMAT format) { return format == D3DFMT_DXT1 || format == D3DFMT_DXT3 || format == D3DFMT_DXT5; }

bool ParseDds(std::span<const uint8_t> file, DdsDescription* description, const char** error)
{
    // The whole file is present here, so fileSize is the span's own size and every surface is
    // checked against bytes actually held.
    return ParseDdsStart(file, file.size(), description, error);
}

bool ParseDdsStart(std::span<const uint8_t> file, uint64_t fileSize, DdsDescription* description, const char** error)
{
    // At least 128 bytes keep every header read in range; a claimed file size below what was read
    // is refused.
    if (file.size() < kDataOffset || fileSize < file.size()) return Fail(error, "shorter than a DDS header");
    if (ReadU32(file, 0) != kMagic) return Fail(error, "not a DDS file");
    if (ReadU32(file, kHeaderSizeAt) != kHeaderSize || ReadU32(file, kPixelFormatSizeAt) != kPixelFormatSize)
        return Fail(error, "header size is wrong");

    const uint32_t caps2 = ReadU32(file, kCaps2At);
    // Either the volume caps bit, or the depth flag with a depth above 1, refuses the file; a
    // depth flag with depth 1 is read as 2D.
    if ((caps2 & kCaps2Volume) || ((ReadU32(file, kFlagsAt) & kFlagDepth) && ReadU32(file, kDepthAt) > 1))
        return Fail(error, "volume textures not supported");
    const bool isCube = (caps2 & kCaps2CubeMap) != 0;
    // A cube map needs all six face bits; a partial cube is refused rather than filled from fewer
    // faces.
    if (isCube && (caps2 & kCaps2AllFaces) != kCaps2AllFaces) return Fail(error, "cube map lacks faces");

    const uint32_t width = ReadU32(file, kWidthAt);
    const uint32_t height = ReadU32(file, kHeightAt);
    if (width == 0 || height == 0) return Fail(error, "zero width or height");
    if (width > kDdsMaxEdge || height > kDdsMaxEdge) return Fail(error, "width or height too large");
    if (isCube && width != height) return Fail(error, "cube map faces are not square");

    const char* formatError = nullptr;
    const D3DFORMAT format = DecodePixelFormat(file, &formatError);
    if (format == D3DFMT_UNKNOWN) return Fail(error, formatError);

    // Writers commonly leave the count at 0 for a texture without mips.
    const uint32_t levelCount = std::max<uint32_t>(ReadU32(file, kMipMapCountAt), 1);
    if (levelCount > FullMipLevelCount(width, height)) return Fail(error, "more mip levels than the size allows");

    DdsDescription result{};
    result.isCube = isCube;
    result.width = width;
    result.height = height;
    result.levelCount = levelCount;
    result.format = format;
    result.faceCount = isCube ? 6 : 1;

    // Faces one after another, each with its levels from the largest down. Edges are at most
    // kDdsMaxEdge, so no size below overflows 64 bits.
    const bool dxt = IsDxtFormat(format);
    // DXT1 stores a 4x4 block in 8 bytes; DXT3 and DXT5 use 16.
    const uint64_t blockBytes = format == D3DFMT_DXT1 ? 8 : 16;
    const uint64_t pixelBytes = format == D3DFMT_R8G8B8 ? 3 : 4;
    uint64_t offset = kDataOffset;
    for (uint32_t face = 0; face < result.faceCount; ++face) {
        for (uint32_t level = 0; level < levelCount; ++level) {
            DdsSurface& surface = result.surfaces[face][level];
            // Each level halves the edge, clamped at 1: a width of 10 gives 5, 2, 1, then 0 is
            // clamped to 1.
            surface.width = std::max<uint32_t>(width >> level, 1);
            surface.height = std::max<uint32_t>(height >> level, 1);
            // A DXT row is a row of blocks: a width of 10 in DXT1 gives (10 + 3) / 4 = 3 blocks,
            // or 24 bytes, and the row count rounds the height up to blocks the same way.
            const uint64_t pitch = dxt ? (surface.width + 3) / 4 * blockBytes : surface.width * pixelBytes;
            surface.rows = dxt ? (surface.height + 3) / 4 : surface.height;
            surface.pitch = uint32_t(pitch);
            const uint64_t size = pitch * surface.rows;
            // offset never exceeds fileSize: it starts at 128, which is at most fileSize, and
            // grows only by a size already checked against fileSize - offset, so the subtraction
            // never wraps. With a partial read the check uses fileSize, so the offsets describe
            // the whole file and may lie beyond the span.
            if (size > fileSize - offset) return Fail(error, "data shorter than the header says");
            surface.offset = size_t(offset);
            surface.size = size_t(size);
            offset += size;
        }
    }
    *description = result;
    return true;
}
