// The character's material textures and the toon shade ramp, painted procedurally.
#pragma once

#include "image_files.h"

namespace datagen {

enum Material {
    kMaterialSkin,
    kMaterialBody,
    kMaterialEye,
    kMaterialMuzzle,
    kMaterialCream,
    kMaterialDark,
    kMaterialCount
};

// The texture file name a material line names (no white space: it is read as one word).
const char* MaterialFileName(int material);

// Painted for the texture layout of the character's parts: u around a part with its front at
// 0.5, rows from the top pole down.
Image PaintMaterial(int material);

// 64 pixels wide: crisp bands from shadow (left) to highlight (right).
Image PaintShadeRamp();

}  // namespace datagen
