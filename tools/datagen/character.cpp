// Body, head with eyes, muzzle and ears, arms, legs and tail, each part a smooth closed
// surface bound to one bone; parts overlap at the joints so bending opens no gaps.
#include "character.h"

#include <algorithm>

#include "mesh_builder.h"
#include "textures.h"

namespace datagen {

namespace {

void AddArm(MeshBuilder& builder, const Skeleton& skeleton, Bone upper, Bone fore, Bone hand)
{
    Vec3 shoulder = skeleton.Joint(upper), elbow = skeleton.Joint(fore), wrist = skeleton.Joint(hand);
    builder.AddCapsule(elbow, shoulder, 7.2, 9.0, 12, 12, upper, kMaterialSkin);
    builder.AddCapsule(wrist, elbow, 6.6, 7.4, 12, 10, fore, kMaterialSkin);
    Vec3 along = Normalize(wrist - elbow);
    Vec3 palm = wrist + along * 6.0;
    builder.AddEllipsoid(palm, {8.6, 8.0, 9.0}, {0, 0, 0}, 16, 12, hand, kMaterialSkin);
    // Three little claws fanned around the end of the hand.
    Vec3 side = Normalize(Cross(along, {0, 1, 0}));
    for (int i = -1; i <= 1; ++i) {
        Vec3 base = palm + along * 6.0 + side * (4.2 * i) + Vec3{0, -3.0, 0};
        Vec3 tip = base + along * 6.5 + Vec3{0, -2.5, 0} + side * (1.0 * i);
        builder.AddCapsule(base, tip, 2.6, 1.0, 7, 5, hand, kMaterialCream);
    }
}

void AddLeg(MeshBuilder& builder, const Skeleton& skeleton, Bone thigh, Bone calf, Bone foot)
{
    Vec3 hip = skeleton.Joint(thigh), knee = skeleton.Joint(calf), ankle = skeleton.Joint(foot);
    builder.AddCapsule(knee, hip, 8.8, 10.5, 12, 10, thigh, kMaterialSkin);
    builder.AddCapsule(ankle, knee, 8.0, 9.0, 12, 10, calf, kMaterialSkin);
    Vec3 heel{ankle.x, ankle.y - 6.0, 7.0};
    builder.AddEllipsoid(heel, {10.5, 15.5, 7.0}, {0, 0, 0}, 18, 12, foot, kMaterialSkin);
    for (int i = -1; i <= 1; ++i) {
        Vec3 base{ankle.x + 5.0 * i, heel.y - 11.5, 4.5};
        Vec3 tip = base + Vec3{1.2 * i, -5.0, -1.2};
        builder.AddCapsule(base, tip, 3.0, 1.6, 7, 5, foot, kMaterialCream);
    }
}

void AddEar(MeshBuilder& builder, const Skeleton& skeleton, Bone ear)
{
    const Mat4& frame = skeleton.bindWorld[ear];
    builder.AddSurface(TeardropProfile, {10.0, 4.2, 26.0}, frame, 14, 12, ear, kMaterialSkin);
    Mat4 inner = Multiply(Translation({0, -2.6, 3.0}), frame);
    builder.AddSurface(TeardropProfile, {6.0, 2.0, 17.5}, inner, 10, 8, ear, kMaterialCream);
}

}  // namespace

Reference BuildCharacter(const Skeleton& skeleton, double detail)
{
    Reference reference;
    reference.nodes = skeleton.nodes;
    for (int m = 0; m < kMaterialCount; ++m)
        reference.materials.push_back(MaterialFileName(m));
    MeshBuilder builder(reference, detail);

    // Torso: a round belly with the lighter front, a pelvis below and shoulders above.
    builder.AddEllipsoid({0, 0, 74}, {30, 26, 31}, {0, 0, 0}, 28, 18, kSpine, kMaterialBody);
    builder.AddEllipsoid({0, 3, 56}, {25, 21, 18}, {0, 0, 0}, 22, 12, kPelvis, kMaterialSkin);
    builder.AddEllipsoid({0, 3, 95}, {25, 18, 15}, {0, 0, 0}, 24, 12, kChest, kMaterialSkin);

    // Head: a big round head, a muzzle with a grin, a nose, big eyes and angry little brows.
    builder.AddEllipsoid({0, -2, 136}, {31, 28, 28}, {0, 0, 0}, 30, 20, kHead, kMaterialSkin);
    builder.AddEllipsoid({0, 1, 110}, {16, 14, 10}, {0, 0, 0}, 16, 8, kNeck, kMaterialSkin);
    builder.AddEllipsoid({0, -24, 126}, {17, 11, 11}, {0, 0, 0}, 22, 14, kHead, kMaterialMuzzle);
    builder.AddEllipsoid({0, -34.5, 131.5}, {4.8, 3.2, 3.2}, {0, 0, 0}, 10, 6, kHead, kMaterialDark);
    for (double side : {1.0, -1.0}) {
        builder.AddEllipsoid({11.5 * side, -24.5, 143}, {7.5, 5.0, 10.0}, {0, 0, 0}, 18, 14, kHead, kMaterialEye);
        builder.AddCapsule({5.0 * side, -29.0, 153.5}, {17.0 * side, -24.5, 156.5}, 2.2, 1.8, 8, 6, kHead,
                           kMaterialDark);
    }
    AddEar(builder, skeleton, kEarR);
    AddEar(builder, skeleton, kEarL);

    AddArm(builder, skeleton, kUpperArmR, kForearmR, kHandR);
    AddArm(builder, skeleton, kUpperArmL, kForearmL, kHandL);
    AddLeg(builder, skeleton, kThighR, kCalfR, kFootR);
    AddLeg(builder, skeleton, kThighL, kCalfL, kFootL);

    // Tail: three tapering segments curling up, with a cream flame at the tip.
    Vec3 t1 = skeleton.Joint(kTail1), t2 = skeleton.Joint(kTail2), t3 = skeleton.Joint(kTail3);
    Vec3 end = t3 + Vec3{0, 8, 14};
    builder.AddCapsule(t2, t1, 6.0, 8.0, 12, 10, kTail1, kMaterialSkin);
    builder.AddCapsule(t3, t2, 4.6, 6.0, 12, 10, kTail2, kMaterialSkin);
    builder.AddCapsule(end, t3, 3.6, 4.6, 12, 10, kTail3, kMaterialSkin);
    builder.AddSurface(TeardropProfile, {9.0, 4.0, 18.0},
                       FrameAlong(end - Normalize(end - t3) * 3.0, end + Normalize(end - t3) * 10.0, {0, -1, 0}), 12,
                       10, kTail3, kMaterialCream);
    // One run of triangles per material: the viewer loads a texture for every run it meets.
    std::stable_sort(reference.triangles.begin(), reference.triangles.end(),
                     [](const Triangle& a, const Triangle& b) { return a.material < b.material; });
    return reference;
}

}  // namespace datagen
