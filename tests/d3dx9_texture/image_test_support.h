// Image fixtures and the check every refused image file must pass.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "platform/d3dx9/image_file.h"

// Whole images through the row converters: rows pitch bytes apart to a packed B, G, R, A image,
// and an image to its next mip level.
inline void ConvertToBgra(D3DFORMAT format, const uint8_t* rows, uint32_t pitch, uint32_t width, uint32_t height,
                          BgraImage* image)
{
    image->width = width;
    image->height = height;
    image->pixels.resize(size_t(width) * height * 4);
    ConvertRowsToBgra(format, rows, pitch, width, height, image->pixels.data(), size_t(width) * 4);
}

inline void HalveImage(const BgraImage& source, BgraImage* half)
{
    half->width = std::max<uint32_t>(source.width / 2, 1);
    half->height = std::max<uint32_t>(source.height / 2, 1);
    half->pixels.resize(size_t(half->width) * half->height * 4);
    HalveRows(source.pixels.data(), size_t(source.width) * 4, source.width, source.height, half->pixels.data(),
              size_t(half->width) * 4);
}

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
