// What an animation does to a model beyond its key frames: the travel that a model source asks
// to remove, and how much of the model's skeleton it poses.
#pragma once

#include "smd/smd_model.h"

// Axes of linear motion to remove, as a model source's sequence flags LX, LY and LZ name them.
#define SMD_MOTION_X 1u
#define SMD_MOTION_Y 2u
#define SMD_MOTION_Z 4u

// Removes the travel of the first root node along the given axes, linearly from the first key
// frame to the last, from every root and so from the whole skeleton: the animation plays in
// place, as a model compiler leaves it.
void SmdRemoveLinearMotion(SmdAnimation* animation, unsigned axes);

// How many of the mesh's nodes the animation poses by name (case ignored): every one when the
// node lists agree, else those whose name the animation has.
int SmdMatchedNodes(const SmdMesh& mesh, const SmdAnimation& animation);
