// What each texture format is in memory and in GL, and the DXT block decoder used when
// GL cannot sample the compressed blocks itself.
#pragma once

#include <epoxy/gl.h>

#include <cstdint>

#include "platform/d3d9/d3d9.h"

struct TextureFormatInfo {
    bool compressed;  // 4x4 blocks instead of pixels
    UINT unitBytes;   // bytes of one pixel, or of one 4x4 block when compressed
    GLint internalFormat;
    GLenum format;  // glTexImage2D format and type of the uncompressed data
    GLenum type;
    GLint swizzle[4];  // what R, G, B, A of the sampled value come from
};

// False for a format that textures of this driver cannot hold.
bool GetTextureFormatInfo(D3DFORMAT format, TextureFormatInfo* info);

// Bytes a row of the level (a row of blocks when compressed), and the number of rows.
UINT TextureRowPitch(const TextureFormatInfo& info, UINT width);
UINT TextureRowCount(const TextureFormatInfo& info, UINT height);

// Decodes a DXT1, DXT3 or DXT5 level to 8-bit RGBA, rows from the top, width*4 bytes a row.
// blocks holds ceil(width/4)*ceil(height/4) blocks, row by row.
void DecodeDxt(D3DFORMAT format, const uint8_t* blocks, UINT width, UINT height, uint8_t* rgba);
