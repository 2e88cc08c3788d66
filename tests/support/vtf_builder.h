// Builds VTF files in memory for the tests: a header of the version asked for, a 4x4 DXT1
// thumbnail, then the image data as given (levels from the smallest up, each with its
// frames and faces).
#pragma once

#include <cstdint>
#include <cstring>
#include <vector>

struct VtfFields {
    uint32_t minor = 5;
    uint16_t width = 2;
    uint16_t height = 2;
    uint32_t format = 12;  // BGRA8888
    uint8_t mips = 1;
    uint16_t frames = 1;
    uint32_t flags = 0;
    uint16_t firstFrame = 0;
    uint16_t depth = 1;
};

inline void PutVtfValue(std::vector<uint8_t>& bytes, size_t at, uint32_t value, int size)
{
    for (int i = 0; i < size; ++i)
        bytes[at + size_t(i)] = uint8_t(value >> (8 * i));
}

inline std::vector<uint8_t> BuildVtf(const VtfFields& f, const std::vector<uint8_t>& data)
{
    const bool resources = f.minor >= 3;
    const size_t headerSize = resources ? 80 + 2 * 8 : f.minor >= 2 ? 80 : 64;
    const size_t thumbnailSize = 8;
    std::vector<uint8_t> bytes(headerSize + thumbnailSize, 0);
    std::memcpy(bytes.data(), "VTF\0", 4);
    PutVtfValue(bytes, 4, 7, 4);
    PutVtfValue(bytes, 8, f.minor, 4);
    PutVtfValue(bytes, 12, uint32_t(headerSize), 4);
    PutVtfValue(bytes, 16, f.width, 2);
    PutVtfValue(bytes, 18, f.height, 2);
    PutVtfValue(bytes, 20, f.flags, 4);
    PutVtfValue(bytes, 24, f.frames, 2);
    PutVtfValue(bytes, 26, f.firstFrame, 2);
    PutVtfValue(bytes, 48, 0x3F800000, 4);  // bump scale 1.0
    PutVtfValue(bytes, 52, f.format, 4);
    bytes[56] = f.mips;
    PutVtfValue(bytes, 57, 13, 4);  // thumbnail: DXT1, 4 x 4
    bytes[61] = 4;
    bytes[62] = 4;
    if (f.minor >= 2) PutVtfValue(bytes, 63, f.depth, 2);
    if (resources) {
        PutVtfValue(bytes, 68, 2, 4);
        PutVtfValue(bytes, 80, 0x01, 4);  // thumbnail
        PutVtfValue(bytes, 84, uint32_t(headerSize), 4);
        PutVtfValue(bytes, 88, 0x30, 4);  // image data
        PutVtfValue(bytes, 92, uint32_t(headerSize + thumbnailSize), 4);
    }
    std::memset(bytes.data() + headerSize, 0xEE, thumbnailSize);
    bytes.insert(bytes.end(), data.begin(), data.end());
    return bytes;
}
