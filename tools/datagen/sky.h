// The snowy sky and landscape around the scene, as the six faces of a cube map.
#pragma once

#include <array>

#include "image_files.h"
#include "vecmath.h"

namespace datagen {

// World direction (+Y up) through point (s, t) of a cube face, s and t in [-1, 1], s to the
// right and t downward, in Direct3D's face order and orientation (+X, -X, +Y, -Y, +Z, -Z).
Vec3 CubeFaceDirection(int face, double s, double t);

// Colour of the scenery seen along a direction.
Color SkyColor(Vec3 direction);

std::array<Image, 6> PaintSkyCube(int size);

}  // namespace datagen
