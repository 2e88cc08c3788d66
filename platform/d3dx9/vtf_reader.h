// Reader of VTF texture files (versions 7.0 to 7.5): checks the header and says where the
// mip levels of the first frame and face lie in the file. Reads DXT1, DXT3, DXT5, BGR888,
// RGB888, BGRA8888, RGBA8888, ABGR8888, I8 and IA88. Refuses everything else (other image
// formats, volume textures, sizes beyond the limits, data shorter than the header promises)
// without reading past the end of the bytes it is given.
#pragma once

#include "platform/d3dx9/container_reading.h"

#include <cstddef>
#include <cstdint>
#include <span>

#include "platform/d3d9/d3d9.h"
#include "platform/d3d9/d3d9_driver.h"

// Largest edge accepted: the largest texture the device offers.
constexpr uint32_t kVtfMaxEdge = kDriverMaxTextureSize;
// Levels of a full mip chain of a kVtfMaxEdge texture.
constexpr uint32_t kVtfMaxLevels = 14;
static_assert(kVtfMaxEdge >> (kVtfMaxLevels - 1) == 1, "a full chain of the largest edge");

// The image formats read, by their number in the header.
enum VtfImageFormat : uint32_t {
    VTF_RGBA8888 = 0,
    VTF_ABGR8888 = 1,
    VTF_RGB888 = 2,
    VTF_BGR888 = 3,
    VTF_I8 = 5,
    VTF_IA88 = 6,
    VTF_BGRA8888 = 12,
    VTF_DXT1 = 13,
    VTF_DXT3 = 14,
    VTF_DXT5 = 15,
};

// Where one mip level lies in the file.
using VtfSurface = ContainerSurface;

struct VtfDescription {
    uint32_t width;
    uint32_t height;
    uint32_t levelCount;  // 1 to kVtfMaxLevels
    VtfImageFormat imageFormat;
    // D3DFMT_DXT1 / DXT3 / DXT5 for the block formats (loaded as they are), else
    // D3DFMT_A8R8G8B8 (converted with ConvertVtfRows).
    D3DFORMAT loadedFormat;
    VtfSurface surfaces[kVtfMaxLevels];  // [level], the largest first
};

// Parses the file's bytes. On success fills *description and returns true; on failure
// returns false, leaves *description untouched and points *error (when not null) at a
// short static message naming what was refused.
bool ParseVtf(std::span<const uint8_t> file, VtfDescription* description, const char** error);
// ParseVtf on the start of a file of fileSize bytes: the header (with its resource table) is
// read from the bytes given, which must hold all of it; the data is only checked against
// fileSize. Describes the file as ParseVtf would describe it whole.
bool ParseVtfStart(std::span<const uint8_t> file, uint64_t fileSize, VtfDescription* description, const char** error);

// True when the bytes start as a VTF file does.
bool IsVtfFile(std::span<const uint8_t> file);

// Converts one uncompressed level of a parsed file to B, G, R, A rows targetPitch bytes apart
// (at least width * 4); formats without alpha get 255.
void ConvertVtfRows(const VtfDescription& description, uint32_t level, std::span<const uint8_t> file, uint8_t* target,
                    size_t targetPitch);
