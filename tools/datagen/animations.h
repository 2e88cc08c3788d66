// The character's three looping animations, as key frames of the skeleton.
#pragma once

#include <vector>

#include "model.h"
#include "skeleton.h"

namespace datagen {

// Attack, Run and Stun, in that order; the last key frame of each blends back into the first.
std::vector<Animation> BuildAnimations(const Skeleton& skeleton);

}  // namespace datagen
