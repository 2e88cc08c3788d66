// What the DDS and VTF readers share: little-endian fields, refusals with a reason, and where
// one mip level lies in the file.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

inline uint16_t ReadU16(std::span<const uint8_t> file, size_t at) { return uint16_t(file[at] | file[at + 1] << 8); }

inline uint32_t ReadU32(std::span<const uint8_t> file, size_t at)
{
    return uint32_t(file[at]) | uint32_t(file[at + 1]) << 8 | uint32_t(file[at + 2]) << 16 |
           uint32_t(file[at + 3]) << 24;
}

// Sets *error (when given) and returns false.
inline bool Fail(const char** error, const char* message)
{
    if (error) *error = message;
    return false;
}

// Where one mip level lies in the file.
struct ContainerSurface {
    size_t offset;    // from the start of the file
    size_t size;      // bytes
    uint32_t width;   // pixels
    uint32_t height;  // pixels
    uint32_t pitch;   // bytes from one row (of pixels, or of 4x4 blocks for DXT) to the next
    uint32_t rows;    // rows of pixels, or of 4x4 blocks for DXT
};
