// Small image files that declare large images: a header, and little or none of the data it
// promises. Made in code so that each test can choose its sizes.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>

namespace image_bombs {

inline void PutBigEndian32(std::string* bytes, uint32_t value)
{
    for (int shift = 24; shift >= 0; shift -= 8)
        bytes->push_back(char(value >> shift));
}

inline void PutLittleEndian(std::string* bytes, uint32_t value, int size)
{
    for (int i = 0; i < size; ++i)
        bytes->push_back(char(value >> (8 * i)));
}

// A PNG of width x height RGBA pixels whose data chunk holds only the start of a zlib stream.
inline std::string Png(uint32_t width, uint32_t height)
{
    std::string bytes("\x89PNG\r\n\x1a\n", 8);
    PutBigEndian32(&bytes, 13);
    bytes += "IHDR";
    PutBigEndian32(&bytes, width);
    PutBigEndian32(&bytes, height);
    bytes += std::string("\x08\x06\x00\x00\x00", 5);  // 8 bits, RGBA, deflate, no filter, no interlace
    PutBigEndian32(&bytes, 0);                        // CRC (not checked by readers)
    const std::string data("\x78\x9c\x63\x60\x00\x00", 6);
    PutBigEndian32(&bytes, uint32_t(data.size()));
    bytes += "IDAT" + data;
    PutBigEndian32(&bytes, 0);
    PutBigEndian32(&bytes, 0);
    bytes += "IEND";
    PutBigEndian32(&bytes, 0);
    return bytes;
}

// A 1-bit BMP header with its two-colour palette and no rows.
inline std::string Bmp1Bit(uint32_t width, uint32_t height)
{
    std::string bytes = "BM";
    PutLittleEndian(&bytes, 62, 4);  // file size as written
    PutLittleEndian(&bytes, 0, 4);
    PutLittleEndian(&bytes, 62, 4);  // pixel data offset
    PutLittleEndian(&bytes, 40, 4);
    PutLittleEndian(&bytes, width, 4);
    PutLittleEndian(&bytes, height, 4);
    PutLittleEndian(&bytes, 1, 2);  // planes
    PutLittleEndian(&bytes, 1, 2);  // bits per pixel
    for (int field = 0; field < 6; ++field)
        PutLittleEndian(&bytes, 0, 4);
    PutLittleEndian(&bytes, 0x00000000, 4);  // palette: black, white
    PutLittleEndian(&bytes, 0x00FFFFFF, 4);
    return bytes;
}

// A run-length TGA of 32-bit pixels with a single run of 128.
inline std::string RunLengthTga(uint32_t width, uint32_t height)
{
    std::string bytes(2, '\0');
    bytes.push_back(10);    // run-length true colour
    bytes.append(9, '\0');  // colour map and origin
    PutLittleEndian(&bytes, width, 2);
    PutLittleEndian(&bytes, height, 2);
    bytes.push_back(32);
    bytes.push_back(8);
    bytes += std::string("\xFF\x10\x20\x30\xFF", 5);
    return bytes;
}

// A JPEG file with the size in its frame header (SOF0 or SOF2) changed: the real tables and
// scan of a small image follow, far too short for the size declared.
inline std::string ResizedJpeg(std::string jpeg, uint32_t width, uint32_t height)
{
    for (size_t at = 2; at + 9 < jpeg.size(); ++at) {
        if (uint8_t(jpeg[at]) == 0xFF && (uint8_t(jpeg[at + 1]) == 0xC0 || uint8_t(jpeg[at + 1]) == 0xC2)) {
            jpeg[at + 5] = char(height >> 8);
            jpeg[at + 6] = char(height);
            jpeg[at + 7] = char(width >> 8);
            jpeg[at + 8] = char(width);
            break;
        }
    }
    return jpeg;
}

}  // namespace image_bombs
