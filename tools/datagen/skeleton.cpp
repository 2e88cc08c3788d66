// The skeleton's layout: joints placed in model space, some with a turned bind orientation.
#include "skeleton.h"

namespace datagen {

namespace {

struct JointLayout {
    const char* name;
    int parent;
    Vec3 position;     // model space
    Vec3 orientation;  // model-space turn of the bone in the bind pose (x, y, z angles)
};

// Right side is +X; the left side mirrors it.
const JointLayout kLayout[kBoneCount] = {
    {"root", -1, {0, 0, 0}, {0, 0, 0}},
    {"pelvis", kRoot, {0, 0, 50}, {0, 0, 0}},
    {"spine", kPelvis, {0, 0, 66}, {0.08, 0, 0}},
    {"chest", kSpine, {0, 0, 88}, {0, 0, 0}},
    {"neck", kChest, {0, 0, 106}, {-0.1, 0, 0}},
    {"head", kNeck, {0, -1, 114}, {0, 0, 0}},
    {"ear_R", kHead, {17, 4, 155}, {0, 0.55, 0.15}},
    {"ear_L", kHead, {-17, 4, 155}, {0, -0.55, -0.15}},
    {"upperarm_R", kChest, {28, 0, 99}, {0, 0.9, 0}},
    {"forearm_R", kUpperArmR, {40, -2, 79}, {-0.2, 0.6, 0}},
    {"hand_R", kForearmR, {45, -9, 61}, {-0.3, 0.3, 0}},
    {"upperarm_L", kChest, {-28, 0, 99}, {0, -0.9, 0}},
    {"forearm_L", kUpperArmL, {-40, -2, 79}, {-0.2, -0.6, 0}},
    {"hand_L", kForearmL, {-45, -9, 61}, {-0.3, -0.3, 0}},
    {"thigh_R", kPelvis, {13, 0, 46}, {0, 0, 0.05}},
    {"calf_R", kThighR, {15, -2, 27}, {0, 0, 0}},
    {"foot_R", kCalfR, {15, 0, 10}, {0, 0, 0.1}},
    {"thigh_L", kPelvis, {-13, 0, 46}, {0, 0, -0.05}},
    {"calf_L", kThighL, {-15, -2, 27}, {0, 0, 0}},
    {"foot_L", kCalfL, {-15, 0, 10}, {0, 0, -0.1}},
    {"tail_1", kPelvis, {0, 20, 50}, {0.7, 0, 0}},
    {"tail_2", kTail1, {0, 38, 42}, {0.2, 0, 0}},
    {"tail_3", kTail2, {0, 54, 46}, {-0.6, 0, 0}},
};

}  // namespace

Skeleton BuildSkeleton()
{
    Skeleton skeleton;
    skeleton.nodes.resize(kBoneCount);
    skeleton.bindWorld.resize(kBoneCount);
    for (int i = 0; i < kBoneCount; ++i) {
        const JointLayout& joint = kLayout[i];
        Mat4 world = Multiply(RotationXYZ(joint.orientation), Translation(joint.position));
        Mat4 local = joint.parent < 0 ? world : Multiply(world, InverseRigid(skeleton.bindWorld[joint.parent]));
        SkeletonNode& node = skeleton.nodes[i];
        node.name = joint.name;
        node.parent = joint.parent;
        node.bind.position = GetTranslation(local);
        node.bind.rotation = EulerXYZ(local);
        // Keep the world matrices that the written bone lines give back.
        Mat4 written = LocalMatrix(node.bind);
        skeleton.bindWorld[i] = joint.parent < 0 ? written : Multiply(written, skeleton.bindWorld[joint.parent]);
    }
    return skeleton;
}

std::vector<BoneKey> PoseKeys(const Skeleton& skeleton, const Pose& pose)
{
    std::vector<BoneKey> keys(kBoneCount);
    for (int i = 0; i < kBoneCount; ++i) {
        const SkeletonNode& node = skeleton.nodes[i];
        Mat4 bindRotation = WithoutTranslation(skeleton.bindWorld[i]);
        // The turn, expressed in the bone's own frame: B * D * B^-1, applied before the bind local.
        Mat4 turnInBone = Multiply(Multiply(bindRotation, RotationXYZ(pose.turn[i])), InverseRigid(bindRotation));
        Mat4 local = Multiply(turnInBone, RotationXYZ(node.bind.rotation));
        Vec3 shift = pose.shift[i];
        if (node.parent >= 0) {
            shift = TransformNormal(shift, InverseRigid(WithoutTranslation(skeleton.bindWorld[node.parent])));
        }
        keys[i].position = node.bind.position + shift;
        keys[i].rotation = EulerXYZ(local);
    }
    return keys;
}

}  // namespace datagen
