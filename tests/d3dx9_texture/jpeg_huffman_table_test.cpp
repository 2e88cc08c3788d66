// A JPEG whose Huffman table declares more than 256 symbols made the decoder write past the
// end of its table (found by fuzzing the texture loader). Such files are refused.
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

// The fixture with the code counts of its first Huffman table (the 16 bytes after the DHT
// marker, its length and the class/id byte) replaced.
std::vector<uint8_t> WithFirstTableCounts(uint8_t count) {
    std::vector<uint8_t> file = ReadFixture("halves_16x8.jpg");
    for (size_t at = 2; at + 1 < file.size(); ++at) {
        if (file[at] == 0xFF && file[at + 1] == 0xC4) {
            for (size_t i = 0; i < 16 && at + 5 + i < file.size(); ++i) file[at + 5 + i] = count;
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

    // Exactly 256 symbols fit the decoder's table: the file gets past this check (and fails later).
    error = nullptr;
    DecodeImageFile(WithFirstTableCounts(16), &image, &error);
    EXPECT_STRNE(error, "JPEG Huffman table with more than 256 symbols");

    BgraImage good;
    EXPECT_TRUE(DecodeImageFile(ReadFixture("halves_16x8.jpg"), &good, &error)) << error;
}
