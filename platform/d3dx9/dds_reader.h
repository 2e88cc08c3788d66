// Reader of DDS texture files: checks the header and says where each face's mip level lies
// in the file. Reads 2D textures and complete cube maps in uncompressed 24-bit RGB, 32-bit
// ARGB / XRGB / ABGR / XBGR (told apart by their channel masks), DXT1, DXT3 and DXT5.
// Refuses everything else (volume textures, DX10 headers, other FourCCs, partial cube maps,
// sizes beyond the limits, data shorter than the header promises) without reading past the
// end of the bytes it is given.
#pragma once

#include "platform/d3dx9/container_reading.h"

#include <cstddef>
#include <cstdint>
#include <span>

#include "platform/d3d9/d3d9.h"
#include "platform/d3d9/d3d9_driver.h"

// Largest edge accepted: the largest texture the device offers.
constexpr uint32_t kDdsMaxEdge = kDriverMaxTextureSize;
// Levels of a full mip chain of a kDdsMaxEdge texture.
constexpr uint32_t kDdsMaxLevels = 14;
static_assert(kDdsMaxEdge >> (kDdsMaxLevels - 1) == 1, "a full chain of the largest edge");

// Where one mip level lies in the file.
using DdsSurface = ContainerSurface;

struct DdsDescription {
    bool isCube;
    uint32_t width;
    uint32_t height;
    uint32_t levelCount;  // 1 to kDdsMaxLevels
    // D3DFMT_R8G8B8 (bytes B, G, R), D3DFMT_A8R8G8B8 / D3DFMT_X8R8G8B8 (bytes B, G, R, A/X),
    // D3DFMT_A8B8G8R8 / D3DFMT_X8B8G8R8 (bytes R, G, B, A/X), D3DFMT_DXT1, D3DFMT_DXT3, D3DFMT_DXT5.
    D3DFORMAT format;
    uint32_t faceCount;                     // 1, or 6 for a cube map (faces in D3DCUBEMAP_FACES order)
    DdsSurface surfaces[6][kDdsMaxLevels];  // [face][level]
};

// Parses the file's bytes. On success fills *description and returns true; on failure
// returns false, leaves *description untouched and points *error (when not null) at a
// short static message naming what was refused.
bool ParseDds(std::span<const uint8_t> file, DdsDescription* description, const char** error);
// ParseDds on the start of a file of fileSize bytes: the header is read from the bytes given,
// the data only checked against fileSize. Describes the file as ParseDds would describe it whole.
bool ParseDdsStart(std::span<const uint8_t> file, uint64_t fileSize, DdsDescription* description, const char** error);

// True for the block-compressed formats.
bool IsDxtFormat(D3DFORMAT format);
