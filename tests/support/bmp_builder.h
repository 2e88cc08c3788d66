// Palette BMP files for tests: 8-bit rows of palette indices, written with the 40-byte
// information header or the old 12-byte one.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct BmpColor {
    uint8_t r, g, b;
};

// width x height indices, rows from the top; `used` palette entries declared (0: all 256).
inline std::vector<uint8_t> BuildPaletteBmp(int width, int height, const std::vector<BmpColor>& palette,
                                            const std::vector<uint8_t>& indices, bool coreHeader = false,
                                            uint32_t used = 0)
{
    const uint32_t infoSize = coreHeader ? 12 : 40;
    const uint32_t entrySize = coreHeader ? 3 : 4;
    const uint32_t rowBytes = (uint32_t(width) + 3) & ~3u;
    const uint32_t paletteBytes = uint32_t(palette.size()) * entrySize;
    const uint32_t dataOffset = 14 + infoSize + paletteBytes;
    std::vector<uint8_t> bytes;
    const auto put = [&bytes](uint32_t value, int size) {
        for (int k = 0; k < size; ++k)
            bytes.push_back(uint8_t(value >> (8 * k)));
    };
    bytes.push_back('B');
    bytes.push_back('M');
    put(dataOffset + rowBytes * uint32_t(height), 4);
    put(0, 4);
    put(dataOffset, 4);
    put(infoSize, 4);
    if (coreHeader) {
        put(uint32_t(width), 2);
        put(uint32_t(height), 2);
        put(1, 2);
        put(8, 2);
    } else {
        put(uint32_t(width), 4);
        put(uint32_t(height), 4);
        put(1, 2);
        put(8, 2);
        put(0, 4);  // no compression
        put(rowBytes * uint32_t(height), 4);
        put(2835, 4);
        put(2835, 4);
        put(used, 4);
        put(0, 4);
    }
    for (const BmpColor& c : palette) {
        bytes.push_back(c.b);
        bytes.push_back(c.g);
        bytes.push_back(c.r);
        if (!coreHeader) bytes.push_back(0);
    }
    // Rows from the bottom, each padded to 4 bytes.
    for (int y = height - 1; y >= 0; --y) {
        for (uint32_t x = 0; x < rowBytes; ++x)
            bytes.push_back(x < uint32_t(width) ? indices[size_t(y) * size_t(width) + x] : 0);
    }
    return bytes;
}
