// Small files that drove the image decoder into harm, found by fuzzing the texture loader:
// a JPEG Huffman table of more than 256 symbols made it write past the end of the table,
// and a PNG data chunk claiming more bytes than the file holds made it reserve that much.
// Both are refused before decoding.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "platform/d3dx9/d3dx9.h"
#include "platform/d3dx9/image_file.h"

namespace {

std::vector<uint8_t> ReadFixture(const char* name) {
    std::ifstream in(std::string(GLIM_SOURCE_DIR) + "/tests/data/images/" + name, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

// The fixture with its first DHT segment cut to one table whose sixteen code counts are all
// `count` (the segment's length says so; the bytes after it are skipped up to the next marker).
std::vector<uint8_t> WithFirstTableCounts(uint8_t count) {
    std::vector<uint8_t> file = ReadFixture("halves_16x8.jpg");
    for (size_t at = 2; at + 1 < file.size(); ++at) {
        if (file[at] == 0xFF && file[at + 1] == 0xC4) {
            const size_t length = 2 + 17 + 16 * size_t(count);
            file[at + 2] = uint8_t(length >> 8);
            file[at + 3] = uint8_t(length);
            for (size_t i = 0; i < 16; ++i) file[at + 5 + i] = count;
            break;
        }
    }
    return file;
}

}  // namespace

TEST(JpegHuffmanTable, more_than_256_symbols_is_refused_before_decoding) {
    BgraImage image;
    image.width = 7;
    const char* error = nullptr;
    // 16 counts of 17 make 272 symbols.
    EXPECT_FALSE(DecodeImageFile(WithFirstTableCounts(17), &image, &error));
    EXPECT_STREQ(error, "JPEG Huffman table with more than 256 symbols");
    EXPECT_EQ(image.width, 7u);
    EXPECT_TRUE(image.pixels.empty());
    // The decoder skips 0xFF fill bytes before the start marker, so such a file is a JPEG too.
    std::vector<uint8_t> filled = WithFirstTableCounts(17);
    filled.insert(filled.begin(), 0xFF);
    EXPECT_FALSE(DecodeImageFile(filled, &image, &error));
    EXPECT_STREQ(error, "JPEG Huffman table with more than 256 symbols");

    // Exactly 256 symbols fit the decoder's table: the file gets past this check (and fails later).
    error = nullptr;
    DecodeImageFile(WithFirstTableCounts(16), &image, &error);
    EXPECT_STRNE(error, "JPEG Huffman table with more than 256 symbols");

    BgraImage good;
    EXPECT_TRUE(DecodeImageFile(ReadFixture("halves_16x8.jpg"), &good, &error)) << error;
}

TEST(PngChunks, a_chunk_longer_than_the_file_is_refused_before_decoding) {
    const std::vector<uint8_t> good = ReadFixture("pattern_4x2_alpha.png");
    ASSERT_GT(good.size(), 33u);
    BgraImage image;
    const char* error = nullptr;
    ASSERT_TRUE(DecodeImageFile(good, &image, &error)) << error;

    // The chunk after the header (signature 8 bytes, IHDR 25 bytes) claims 0x7FFFFF00 bytes.
    std::vector<uint8_t> huge = good;
    huge[33] = 0x7F;
    huge[34] = 0xFF;
    huge[35] = 0xFF;
    huge[36] = 0x00;
    BgraImage untouched;
    EXPECT_FALSE(DecodeImageFile(huge, &untouched, &error));
    EXPECT_STREQ(error, "image data cut off");
    EXPECT_EQ(untouched.width, 0u);

    // Without its IEND chunk the file is cut off too.
    const std::vector<uint8_t> noEnd(good.begin(), good.end() - 12);
    EXPECT_FALSE(DecodeImageFile(noEnd, &untouched, &error));
    EXPECT_STREQ(error, "image data cut off");
}
