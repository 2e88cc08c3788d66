// Pixel images on the CPU for the texture loaders: decoding BMP, TGA, PNG and JPEG files,
// converting the uncompressed DDS layouts, and halving for mip levels. Every image is
// B, G, R, A bytes per pixel (A8R8G8B8 in memory), rows from the top, width * 4 bytes a row.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "platform/d3d9/d3d9.h"

struct BgraImage {
    uint32_t width = 0;
    uint32_t height = 0;
    std::vector<uint8_t> pixels;
};

// Largest edge a decoded image may have.
constexpr uint32_t kImageMaxEdge = 16384;

// Decodes a BMP, TGA, PNG or JPEG file. False (image untouched, *error set when not null)
// for anything else, for damaged data and for an edge of 0 or above kImageMaxEdge.
bool DecodeImageFile(std::span<const uint8_t> file, BgraImage* image, const char** error);

// Converts rows of D3DFMT_R8G8B8, D3DFMT_A8R8G8B8, D3DFMT_X8R8G8B8, D3DFMT_A8B8G8R8 or
// D3DFMT_X8B8G8R8 pixels (pitch bytes apart) to B, G, R, A; formats without alpha get 255.
void ConvertToBgra(D3DFORMAT format, const uint8_t* rows, uint32_t pitch, uint32_t width, uint32_t height,
                   BgraImage* image);

// The next mip level: each edge halved (at least 1), each texel the rounded mean of the
// 2x2 (or 2x1, 1x2) block it covers.
void HalveImage(const BgraImage& source, BgraImage* half);

// Levels of a full mip chain down to 1x1.
uint32_t FullMipLevelCount(uint32_t width, uint32_t height);
