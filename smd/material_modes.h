// How a material's triangles are drawn: flags from its Source material (VMT) or from the
// GoldSrc render modes a QC gives its textures ($texrendermode) and their file names carry.
#pragma once

#include <cstddef>

#include "platform/d3d9/d3d9.h"
#include "smd/smd_model.h"

#define SMD_MATERIAL_OPAQUE 0
#define SMD_MATERIAL_ALPHA_TEST 1   // texels of alpha below one half are not drawn
#define SMD_MATERIAL_TRANSLUCENT 2  // blended over what is behind by the texture's alpha
#define SMD_MATERIAL_MASKED 4       // alpha-tested, and an 8-bit BMP's last palette colour is transparent
#define SMD_MATERIAL_ADDITIVE 8     // added to what is behind
#define SMD_MATERIAL_FULLBRIGHT 16  // unlit: the texture's own colours
#define SMD_MATERIAL_CHROME 32      // the texture mapped from the surface's normal as the camera sees it
#define SMD_MATERIAL_FLATSHADE 64   // one light level over the whole surface, whatever its normal

// Drawn over the rest after it, with no closeness and no outline.
#define SMD_MATERIAL_BLENDED (SMD_MATERIAL_TRANSLUCENT | SMD_MATERIAL_ADDITIVE)

// The flag a $texrendermode word names (masked, additive, fullbright, chrome, flatshade; any
// case), 0 for any other word.
unsigned char SmdRenderModeByName(const char* word);

// The flags a GoldSrc texture's file name carries: '{' in front masks it, and a name that
// starts with "chrome" (any case) is chrome and flat-shaded, as model compilers take them.
unsigned char SmdTextureNameModes(const char* name);

// A $texrendermode line: the texture it names and the flags given to it.
struct SmdTextureRenderMode {
    char texture[SMD_NAME_SIZE];
    unsigned char modes;
};

// The flags that the lines give a material name: lines naming the same file name (folders
// left out, any case) add up.
unsigned char SmdRenderModesOf(const SmdTextureRenderMode* lines, int count, const char* material);

// The colour an 8-bit (or 4- or 1-bit) BMP file's last palette entry holds, opaque: the colour
// a masked GoldSrc texture leaves out. False for any other file and for a damaged header; only
// the header and the palette are read.
bool SmdMaskColor(const char* path, D3DCOLOR* color);

// The flags in words for tools: ", alpha-tested, chrome" (empty for none).
void SmdDescribeMaterialModes(unsigned char modes, char* text, size_t size);
