// The red cartoon character's skin: overlapping rounded parts on the skeleton's bones.
#pragma once

#include "model.h"
#include "skeleton.h"

namespace datagen {

// detail 1 gives the default model; detail d has about d * d times its triangles.
Reference BuildCharacter(const Skeleton& skeleton, double detail);

}  // namespace datagen
