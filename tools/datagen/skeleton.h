// The character's skeleton: node names, hierarchy and bind pose, and the conversion of a pose
// (turns about the model axes at each joint) into the bone lines of one key frame.
#pragma once

#include <vector>

#include "model.h"

namespace datagen {

// Nodes in file order; every parent comes before its children.
enum Bone {
    kRoot,
    kPelvis,
    kSpine,
    kChest,
    kNeck,
    kHead,
    kEarR,
    kEarL,
    kUpperArmR,
    kForearmR,
    kHandR,
    kUpperArmL,
    kForearmL,
    kHandL,
    kThighR,
    kCalfR,
    kFootR,
    kThighL,
    kCalfL,
    kFootL,
    kTail1,
    kTail2,
    kTail3,
    kBoneCount
};

struct Skeleton {
    std::vector<SkeletonNode> nodes;
    std::vector<Mat4> bindWorld;

    // Position of a bone's joint in model space, bind pose.
    Vec3 Joint(Bone bone) const { return GetTranslation(bindWorld[bone]); }
};

// Model axes: +X is the character's right, -Y its front, +Z up; it stands on z = 0.
Skeleton BuildSkeleton();

// turn: angles about the model x, y and z axes (applied in that order) by which a bone turns at
// its joint, measured from the bind pose and carried along by its parent's motion.
// shift: a move of the joint, in model axes as the parent stands in the bind pose.
struct Pose {
    Vec3 turn[kBoneCount];
    Vec3 shift[kBoneCount];
};

std::vector<BoneKey> PoseKeys(const Skeleton& skeleton, const Pose& pose);

}  // namespace datagen
