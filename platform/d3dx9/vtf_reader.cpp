// VTF header checks, the layout of the first frame's and face's mip levels in the file, and
// the conversion of the uncompressed formats to B, G, R, A.
#include "platform/d3dx9/vtf_reader.h"

#include "platform/d3dx9/image_file.h"

#include <algorithm>
#include <cstring>

namespace {

// Byte offsets of the header fields used, from the start of the file. Versions 7.0 and 7.1
// end their header at 64; 7.2 adds the depth; 7.3 and later add a resource table at 80.
constexpr size_t kVersionMajorAt = 4;
constexpr size_t kVersionMinorAt = 8;
constexpr size_t kHeaderSizeAt = 12;
constexpr size_t kWidthAt = 16;
constexpr size_t kHeightAt = 18;
constexpr size_t kFlagsAt = 20;
constexpr size_t kFrameCountAt = 24;
constexpr size_t kFirstFrameAt = 26;
constexpr size_t kImageFormatAt = 52;
constexpr size_t kMipCountAt = 56;
constexpr size_t kThumbnailFormatAt = 57;
constexpr size_t kThumbnailWidthAt = 61;
constexpr size_t kThumbnailHeightAt = 62;
constexpr size_t kDepthAt = 63;
constexpr size_t kResourceCountAt = 68;
constexpr size_t kResourcesAt = 80;
constexpr size_t kResourceEntrySize = 8;

constexpr uint32_t kHeaderSize70 = 64;
constexpr uint32_t kHeaderSize72 = 80;
constexpr uint32_t kFlagEnvironmentMap = 0x4000;
constexpr uint32_t kNoThumbnail = 0xFFFFFFFF;
constexpr uint32_t kImageResourceTag = 0x30;  // the three tag bytes 0x30, 0, 0
constexpr uint16_t kNoSphereMap = 0xFFFF;     // a first frame of this value: cube faces only

bool IsBlockFormat(uint32_t format) { return format == VTF_DXT1 || format == VTF_DXT3 || format == VTF_DXT5; }

// Bytes of one pixel, or of one 4x4 block for DXT; 0 for a format not read.
uint32_t UnitBytes(uint32_t format)
{
    switch (format) {
    case VTF_RGBA8888:
    case VTF_ABGR8888:
    case VTF_BGRA8888: return 4;
    case VTF_RGB888:
    case VTF_BGR888: return 3;
    case VTF_I8: return 1;
    case VTF_IA88: return 2;
    case VTF_DXT1: return 8;
    case VTF_DXT3:
    case VTF_DXT5: return 16;
    default: return 0;
    }
}

// Bytes of one image of the format and size. Edges are at most 65535, so this fits 64 bits.
uint64_t ImageBytes(uint32_t format, uint32_t width, uint32_t height)
{
    if (IsBlockFormat(format)) return uint64_t((width + 3) / 4) * ((height + 3) / 4) * UnitBytes(format);
    return uint64_t(width) * height * UnitBytes(format);
}

// Where the image data starts: after the header and the thumbnail (7.0 to 7.2), or where the
// resource table says (7.3 and later). 0 with *error set when the header does not say.
uint64_t ImageDataOffset(std::span<const uint8_t> file, uint32_t minor, uint32_t headerSize, const char** error)
{
    if (minor >= 3) {
        const uint64_t count = ReadU32(file, kResourceCountAt);
        if (count > (file.size() - kResourcesAt) / kResourceEntrySize) {
            *error = "resource table longer than the file";
            return 0;
        }
        for (uint64_t r = 0; r < count; ++r) {
            const size_t at = kResourcesAt + size_t(r) * kResourceEntrySize;
            if ((ReadU32(file, at) & 0xFFFFFF) == kImageResourceTag) return ReadU32(file, at + 4);
        }
        *error = "no image data in the resource table";
        return 0;
    }
    uint64_t offset = headerSize;
    const uint32_t thumbnailFormat = ReadU32(file, kThumbnailFormatAt);
    const uint32_t thumbnailWidth = file[kThumbnailWidthAt];
    const uint32_t thumbnailHeight = file[kThumbnailHeightAt];
    if (thumbnailFormat != kNoThumbnail && thumbnailWidth > 0 && thumbnailHeight > 0) {
        if (UnitBytes(thumbnailFormat) == 0) {
            *error = "thumbnail format not supported";
            return 0;
        }
        offset += ImageBytes(thumbnailFormat, thumbnailWidth, thumbnailHeight);
    }
    return offset;
}

D3DFORMAT LoadedFormat(uint32_t format)
{
    switch (format) {
    case VTF_DXT1: return D3DFMT_DXT1;
    case VTF_DXT3: return D3DFMT_DXT3;
    case VTF_DXT5: return D3DFMT_DXT5;
    default: return D3DFMT_A8R8G8B8;
    }
}

}  // namespace

bool IsVtfFile(std::span<const uint8_t> file) { return file.size() >= 4 && std::memcmp(file.data(), "VTF\0", 4) == 0; }

bool ParseVtf(std::span<const uint8_t> file, VtfDescription* description, const char** error)
{
    return ParseVtfStart(file, file.size(), description, error);
}

bool ParseVtfStart(std::span<const uint8_t> file, uint64_t fileSize, VtfDescription* description, const char** error)
{
    if (file.size() < kHeaderSize70 || fileSize < file.size()) return Fail(error, "shorter than a VTF header");
    if (!IsVtfFile(file)) return Fail(error, "not a VTF file");
    const uint32_t minor = ReadU32(file, kVersionMinorAt);
    if (ReadU32(file, kVersionMajorAt) != 7 || minor > 5) return Fail(error, "VTF version not supported");
    const uint32_t headerSize = ReadU32(file, kHeaderSizeAt);
    const uint32_t smallestHeader = minor >= 2 ? kHeaderSize72 : kHeaderSize70;
    if (file.size() < smallestHeader) return Fail(error, "shorter than a VTF header");
    if (headerSize < smallestHeader || headerSize > fileSize) return Fail(error, "header size is wrong");
    if (headerSize > file.size()) return Fail(error, "header longer than the bytes read of it");

    const uint32_t width = ReadU16(file, kWidthAt);
    const uint32_t height = ReadU16(file, kHeightAt);
    if (width == 0 || height == 0) return Fail(error, "zero width or height");
    if (width > kVtfMaxEdge || height > kVtfMaxEdge) return Fail(error, "width or height too large");
    if (minor >= 2 && ReadU16(file, kDepthAt) > 1) return Fail(error, "volume textures not supported");

    const uint32_t format = ReadU32(file, kImageFormatAt);
    if (UnitBytes(format) == 0) return Fail(error, "image format not supported");
    const uint32_t levelCount = file[kMipCountAt];
    if (levelCount == 0) return Fail(error, "no mip levels");
    if (levelCount > FullMipLevelCount(width, height)) return Fail(error, "more mip levels than the size allows");

    // Every level holds all frames, each with all faces: a cube map has 6, and before 7.5 a
    // seventh, the sphere map, unless the first frame says there is none.
    const uint64_t frames = std::max<uint16_t>(ReadU16(file, kFrameCountAt), 1);
    uint64_t faces = 1;
    if (ReadU32(file, kFlagsAt) & kFlagEnvironmentMap) {
        faces = minor >= 1 && minor <= 4 && ReadU16(file, kFirstFrameAt) != kNoSphereMap ? 7 : 6;
    }

    const char* offsetError = nullptr;
    const uint64_t dataOffset = ImageDataOffset(file, minor, headerSize, &offsetError);
    if (offsetError) return Fail(error, offsetError);
    if (dataOffset > fileSize) return Fail(error, "image data starts past the end of the file");

    // The levels are stored from the smallest up; the largest is last.
    VtfDescription result{};
    result.width = width;
    result.height = height;
    result.levelCount = levelCount;
    result.imageFormat = VtfImageFormat(format);
    result.loadedFormat = LoadedFormat(format);
    const bool blocks = IsBlockFormat(format);
    uint64_t offset = dataOffset;
    for (uint32_t step = 0; step < levelCount; ++step) {
        const uint32_t level = levelCount - 1 - step;
        VtfSurface& surface = result.surfaces[level];
        surface.width = std::max<uint32_t>(width >> level, 1);
        surface.height = std::max<uint32_t>(height >> level, 1);
        surface.pitch = blocks ? (surface.width + 3) / 4 * UnitBytes(format) : surface.width * UnitBytes(format);
        surface.rows = blocks ? (surface.height + 3) / 4 : surface.height;
        const uint64_t size = ImageBytes(format, surface.width, surface.height);
        const uint64_t levelBytes = size * frames * faces;
        if (levelBytes > fileSize - offset) return Fail(error, "data shorter than the header says");
        surface.offset = size_t(offset);
        surface.size = size_t(size);
        offset += levelBytes;
    }
    *description = result;
    return true;
}

void ConvertVtfRows(const VtfDescription& description, uint32_t level, std::span<const uint8_t> file, uint8_t* target,
                    size_t targetPitch)
{
    const VtfSurface& surface = description.surfaces[level];
    for (uint32_t y = 0; y < surface.height; ++y) {
        const uint8_t* from = file.data() + surface.offset + size_t(y) * surface.pitch;
        uint8_t* to = target + size_t(y) * targetPitch;
        for (uint32_t x = 0; x < surface.width; ++x, to += 4) {
            switch (description.imageFormat) {
            case VTF_RGBA8888: to[0] = from[2], to[1] = from[1], to[2] = from[0], to[3] = from[3], from += 4; break;
            case VTF_ABGR8888: to[0] = from[1], to[1] = from[2], to[2] = from[3], to[3] = from[0], from += 4; break;
            case VTF_BGRA8888: to[0] = from[0], to[1] = from[1], to[2] = from[2], to[3] = from[3], from += 4; break;
            case VTF_RGB888: to[0] = from[2], to[1] = from[1], to[2] = from[0], to[3] = 255, from += 3; break;
            case VTF_BGR888: to[0] = from[0], to[1] = from[1], to[2] = from[2], to[3] = 255, from += 3; break;
            case VTF_I8: to[0] = to[1] = to[2] = from[0], to[3] = 255, from += 1; break;
            case VTF_IA88: to[0] = to[1] = to[2] = from[0], to[3] = from[1], from += 2; break;
            default: to[0] = to[1] = to[2] = to[3] = 0; break;
            }
        }
    }
}
