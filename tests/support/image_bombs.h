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

// Writes deflate bits, least significant first; Huffman codes go most significant first.
class DeflateBits {
public:
    void Put(uint32_t value, int count)
    {
        for (int i = 0; i < count; ++i)
            PutBit((value >> i) & 1);
    }
    void PutCode(uint32_t code, int length)
    {
        for (int i = length - 1; i >= 0; --i)
            PutBit((code >> i) & 1);
    }
    std::string Finish()
    {
        if (used > 0) bytes.push_back(char(pending));
        return bytes;
    }

private:
    void PutBit(uint32_t bit)
    {
        pending |= uint8_t(bit << used);
        if (++used == 8) {
            bytes.push_back(char(pending));
            pending = 0;
            used = 0;
        }
    }
    std::string bytes;
    uint8_t pending = 0;
    int used = 0;
};

// A zlib stream of `size` zero bytes in one fixed-Huffman block: a literal zero, then
// copies of 258 bytes at distance 1 (13 bits each), so about 160 bytes out per byte in.
inline std::string ZlibZeros(uint64_t size)
{
    DeflateBits bits;
    bits.Put(1, 1);                      // last block
    bits.Put(1, 2);                      // fixed Huffman codes
    const uint32_t kLiteralZero = 0x30;  // 8 bits
    const uint32_t kLength258 = 0xC5;    // symbol 285, 8 bits
    bits.PutCode(kLiteralZero, 8);
    uint64_t left = size - 1;
    for (; left >= 258; left -= 258) {
        bits.PutCode(kLength258, 8);
        bits.PutCode(0, 5);  // distance 1
    }
    for (; left > 0; --left)
        bits.PutCode(kLiteralZero, 8);
    bits.PutCode(0, 7);  // end of block
    std::string stream("\x78\x01", 2);
    stream += bits.Finish();
    PutBigEndian32(&stream, uint32_t(size % 65521) << 16 | 1);  // Adler-32 of zeros
    return stream;
}

// A PNG of width x height RGBA pixels, all zero, whose data decodes in full: a real
// decompression bomb of about width * height / 40 bytes.
inline std::string ZeroPng(uint32_t width, uint32_t height)
{
    std::string bytes = Png(width, height);
    const size_t dataChunk = 8 + 25;
    const std::string data = ZlibZeros(uint64_t(height) * (1 + uint64_t(width) * 4));
    std::string chunk;
    PutBigEndian32(&chunk, uint32_t(data.size()));
    chunk += "IDAT" + data;
    PutBigEndian32(&chunk, 0);
    const size_t oldChunkSize = 12 + 6;
    return bytes.replace(dataChunk, oldChunkSize, chunk);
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
