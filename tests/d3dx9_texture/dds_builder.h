// Builds DDS files in memory for the tests: a header from a few fields, then the data.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

struct DdsFields {
    uint32_t width = 4;
    uint32_t height = 4;
    uint32_t mipMapCount = 1;
    uint32_t flags = 0x1 | 0x2 | 0x4 | 0x1000 | 0x20000;  // caps, height, width, pixel format, mip count
    uint32_t depth = 0;
    uint32_t pixelFlags = 0x40 | 0x1;  // RGB with alpha
    uint32_t fourCc = 0;
    uint32_t bitCount = 32;
    uint32_t redMask = 0xFF0000;
    uint32_t greenMask = 0xFF00;
    uint32_t blueMask = 0xFF;
    uint32_t alphaMask = 0xFF000000;
    uint32_t caps2 = 0;
};

constexpr uint32_t kDdsPixelRgb = 0x40;
constexpr uint32_t kDdsPixelFourCc = 0x4;
constexpr uint32_t kDdsCaps2Cube = 0x200 | 0xFC00;  // cube map with all six faces

inline uint32_t FourCc(const char (&code)[5])
{
    return uint32_t(uint8_t(code[0])) | uint32_t(uint8_t(code[1])) << 8 | uint32_t(uint8_t(code[2])) << 16 |
           uint32_t(uint8_t(code[3])) << 24;
}

inline DdsFields DxtFields(const char (&code)[5], uint32_t width, uint32_t height, uint32_t mips)
{
    DdsFields fields;
    fields.width = width;
    fields.height = height;
    fields.mipMapCount = mips;
    fields.pixelFlags = kDdsPixelFourCc;
    fields.fourCc = FourCc(code);
    fields.bitCount = fields.redMask = fields.greenMask = fields.blueMask = fields.alphaMask = 0;
    return fields;
}

inline void PutU32(std::vector<uint8_t>& bytes, size_t at, uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        bytes[at + i] = uint8_t(value >> (8 * i));
}

// The file: magic, 124-byte header, then `data` as given.
inline std::vector<uint8_t> BuildDds(const DdsFields& f, const std::vector<uint8_t>& data)
{
    std::vector<uint8_t> bytes(128 + data.size(), 0);
    std::memcpy(bytes.data(), "DDS ", 4);
    PutU32(bytes, 4, 124);
    PutU32(bytes, 8, f.flags);
    PutU32(bytes, 12, f.height);
    PutU32(bytes, 16, f.width);
    PutU32(bytes, 24, f.depth);
    PutU32(bytes, 28, f.mipMapCount);
    PutU32(bytes, 76, 32);
    PutU32(bytes, 80, f.pixelFlags);
    PutU32(bytes, 84, f.fourCc);
    PutU32(bytes, 88, f.bitCount);
    PutU32(bytes, 92, f.redMask);
    PutU32(bytes, 96, f.greenMask);
    PutU32(bytes, 100, f.blueMask);
    PutU32(bytes, 104, f.alphaMask);
    PutU32(bytes, 108, 0x1000);  // caps: texture
    PutU32(bytes, 112, f.caps2);
    std::copy(data.begin(), data.end(), bytes.begin() + 128);
    return bytes;
}

// `count` bytes counting up from `first`, so that every byte tells where it came from.
inline std::vector<uint8_t> CountingBytes(size_t count, uint8_t first = 0)
{
    std::vector<uint8_t> bytes(count);
    for (size_t i = 0; i < count; ++i)
        bytes[i] = uint8_t(first + i);
    return bytes;
}
