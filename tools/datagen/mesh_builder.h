// Builds the skin from closed, smooth surfaces of revolution (ellipsoids, capsules, teardrops),
// each bound rigidly to one bone, into the triangles of a reference file.
#pragma once

#include <functional>

#include "model.h"

namespace datagen {

// A point of a profile: distance from the axis and height along it.
struct ProfilePoint {
    double radius;
    double height;
};

// s runs from 0 (top pole, radius 0) to 1 (bottom pole, radius 0).
using Profile = std::function<ProfilePoint(double s)>;

ProfilePoint EllipsoidProfile(double s);
// A capsule along +Z from height 0 (radius bottomRadius) to length (radius topRadius).
Profile CapsuleProfile(double length, double bottomRadius, double topRadius);
// A pointed leaf shape: tip at height 1, round base at 0, widest radius 1 below the middle.
ProfilePoint TeardropProfile(double s);

// Places local axes (+Z along the profile's axis, -Y toward u = 0.5) in model space.
Mat4 FrameAt(Vec3 origin, Vec3 orientation);
// Local +Z from a to b, local -Y as near to front as possible.
Mat4 FrameAlong(Vec3 a, Vec3 b, Vec3 front);

class MeshBuilder {
public:
    // detail scales the number of rings and columns of every surface (1 for the default model).
    MeshBuilder(Reference& reference, double detail);

    // The surface (r sin(2 pi u) * scale.x, r cos(2 pi u) * scale.y, h * scale.z) placed by frame.
    // Texture u runs around the axis with the front (-Y) at 0.5; t from top pole to bottom.
    void AddSurface(const Profile& profile, Vec3 scale, const Mat4& frame, int columns, int rows, int bone,
                    int material);

    void AddEllipsoid(Vec3 center, Vec3 radii, Vec3 orientation, int columns, int rows, int bone, int material);
    void AddCapsule(Vec3 a, Vec3 b, double radiusA, double radiusB, int columns, int rows, int bone, int material);

private:
    Reference& reference;
    double detail;
};

}  // namespace datagen
