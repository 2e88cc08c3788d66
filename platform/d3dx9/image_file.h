// Pixel images on the CPU for the texture loaders: decoding BMP, TGA, PNG and JPEG files,
// converting the uncompressed DDS layouts, and halving for mip levels. Every image is
// B, G, R, A bytes per pixel (A8R8G8B8 in memory), rows from the top, width * 4 bytes a row.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "platform/d3d9/d3d9.h"
#include "platform/d3d9/d3d9_driver.h"

struct BgraImage {
    uint32_t width = 0;
    uint32_t height = 0;
    std::vector<uint8_t> pixels;
};

// Largest edge a decoded image may have: the device's largest texture, so that a file
// declaring a larger image is refused from its header, before anything is decoded.
constexpr uint32_t kImageMaxEdge = kDriverMaxTextureSize;

// Decodes a BMP, TGA, PNG or JPEG file. False (image untouched, *error set when not null)
// for anything else, for damaged data and for an edge of 0 or above kImageMaxEdge.
bool DecodeImageFile(std::span<const uint8_t> file, BgraImage* image, const char** error);

// The steps of DecodeImageFile, for loaders that check the size before they allocate and
// decode straight into their own rows. ReadImageSize reads the header only and fails as
// DecodeImageFile does for anything but the four formats and for edges out of range.
// CheckImageData fails ("image data cut off") when the file lacks data its header promises
// (BMP, TGA, PNG; JPEG data is checked as it is decoded): called before the rows are
// allocated, a small file declaring a large image is refused at the cost of reading it.
// DecodeImageRows, for a file that CheckImageData took, writes the image of the size
// ReadImageSize gave as B, G, R, A rows `pitch` bytes apart (pitch at least width * 4); an
// image of another size is refused; on failure the rows may be partly written.
bool ReadImageSize(std::span<const uint8_t> file, uint32_t* width, uint32_t* height, const char** error);
bool CheckImageData(std::span<const uint8_t> file, const char** error);
bool DecodeImageRows(std::span<const uint8_t> file, uint32_t width, uint32_t height, uint8_t* rows, size_t pitch,
                     const char** error);

// Converts rows of D3DFMT_R8G8B8, D3DFMT_A8R8G8B8, D3DFMT_X8R8G8B8, D3DFMT_A8B8G8R8 or
// D3DFMT_X8B8G8R8 pixels (pitch bytes apart) to B, G, R, A rows targetPitch bytes apart;
// formats without alpha get 255.
void ConvertRowsToBgra(D3DFORMAT format, const uint8_t* rows, size_t pitch, uint32_t width, uint32_t height,
                       uint8_t* target, size_t targetPitch);

// The next mip level: each edge halved (at least 1), each texel the rounded mean of the
// 2x2 (or 2x1, 1x2) block it covers. HalveRows reads a width x height image of B, G, R, A
// rows and writes its half to rows targetPitch bytes apart.
void HalveRows(const uint8_t* source, size_t sourcePitch, uint32_t width, uint32_t height, uint8_t* target,
               size_t targetPitch);

// Levels of a full mip chain down to 1x1.
uint32_t FullMipLevelCount(uint32_t width, uint32_t height);
