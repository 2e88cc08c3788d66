// Image fixtures and the check every refused image file must pass.
#pragma once

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "platform/d3dx9/image_file.h"

inline std::vector<uint8_t> ReadFixture(const char* name)
{
    std::ifstream in(std::string(GLIM_SOURCE_DIR) + "/tests/data/images/" + name, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

// The file is refused with a message and the image keeps what it held (a width of 9, no pixels).
inline void ExpectRefusedAndUnchanged(const std::vector<uint8_t>& file, const std::string& name)
{
    BgraImage image;
    image.width = 9;
    const char* error = nullptr;
    EXPECT_FALSE(DecodeImageFile(file, &image, &error)) << name;
    EXPECT_NE(error, nullptr) << name;
    EXPECT_EQ(image.width, 9u) << name;
    EXPECT_TRUE(image.pixels.empty()) << name;
}
