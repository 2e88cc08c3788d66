// Small files that drove the image decoder into harm, found by fuzzing the texture loader:
// a JPEG Huffman table of more than 256 symbols made it write past the end of the table,
// corrupt JPEG entropy-coded data made it index outside its Huffman table, a PNG data chunk
// claiming more bytes than the file holds made it reserve that much, and a BMP with a
// negative compression code was decoded at its full stated size from a few bytes. All are
// refused, the image left as it was.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/d3dx9/d3dx9.h"
#include "platform/d3dx9/image_file.h"
#include "image_test_support.h"

namespace {

// The fixture with its first DHT segment cut to one table whose sixteen code counts are all
// `count` (the segment's length says so; the bytes after it are skipped up to the next marker).
std::vector<uint8_t> WithFirstTableCounts(uint8_t count)
{
    std::vector<uint8_t> file = ReadFixture("halves_16x8.jpg");
    for (size_t at = 2; at + 1 < file.size(); ++at) {
        if (file[at] == 0xFF && file[at + 1] == 0xC4) {
            const size_t length = 2 + 17 + 16 * size_t(count);
            file[at + 2] = uint8_t(length >> 8);
            file[at + 3] = uint8_t(length);
            for (size_t i = 0; i < 16; ++i)
                file[at + 5 + i] = count;
            break;
        }
    }
    return file;
}

}  // namespace

TEST(JpegData, bad_huffman_tables_and_codes_are_refused)
{
    const struct {
        const char* name;
        std::vector<uint8_t> bytes;
    } cases[] = {
        {"table of 272 symbols (16 counts of 17)", WithFirstTableCounts(17)},
        {"the same after a 0xFF fill byte",
         [] {
             std::vector<uint8_t> file = WithFirstTableCounts(17);
             file.insert(file.begin(), 0xFF);
             return file;
         }()},
        {"code outside the table (fuzzing input a)", ReadFixture("corrupt_huffman_code_a.jpg")},
        {"code outside the table (fuzzing input b)", ReadFixture("corrupt_huffman_code_b.jpg")},
    };
    for (const auto& c : cases) {
        ASSERT_FALSE(c.bytes.empty()) << c.name;
        ExpectRefusedAndUnchanged(c.bytes, c.name);
    }
    BgraImage good;
    const char* error = nullptr;
    EXPECT_TRUE(DecodeImageFile(ReadFixture("halves_16x8.jpg"), &good, &error)) << error;
}

TEST(PngChunks, a_chunk_longer_than_the_file_is_refused_before_decoding)
{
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

TEST(BmpHeader, a_negative_compression_code_still_needs_all_its_rows)
{
    // 1088 x 8000 pixels of 24 bits, compression code -5, and 106 bytes where 26 MB belong:
    // the decoder reads such a code as plain rows and would fill the missing ones with zeros.
    std::vector<uint8_t> file = {'B', 'M', 0x36, 3,    0,    0,   0, 0, 0,    0,    54, 0, 0, 0,  // file header
                                 40,  0,   0,    0,    0x40, 4,   0, 0, 0x40, 0x1F, 0,  0, 1, 0,
                                 24,  0,   0xFB, 0xFF, 0xFF, 0xFF};
    file.resize(160, 0xFF);
    BgraImage image;
    const char* error = nullptr;
    EXPECT_FALSE(DecodeImageFile(file, &image, &error));
    EXPECT_STREQ(error, "image data cut off");
    EXPECT_EQ(image.width, 0u);
}
