// The data the generator writes: a skeleton, skinned triangles and key-framed animations,
// held in the terms of the SMD text format.
#pragma once

#include <string>
#include <vector>

#include "vecmath.h"

namespace datagen {

// One bone line: position and rotation (turned about x, then y, then z) relative to the parent.
struct BoneKey {
    Vec3 position;
    Vec3 rotation;
};

struct SkeletonNode {
    std::string name;
    int parent = -1;
    BoneKey bind;
};

// t is the texture row fraction from the top of the image (0 = top row); the file's v is 1 - t.
struct Vertex {
    Vec3 position;
    Vec3 normal;
    double u = 0.0;
    double t = 0.0;
};

// Vertices in model space, bind pose, in file order; each vertex follows one bone.
struct Triangle {
    int material = 0;
    int bones[3] = {0, 0, 0};
    Vertex vertices[3];
};

struct Reference {
    std::vector<SkeletonNode> nodes;
    std::vector<std::string> materials;  // texture file names, indexed by Triangle::material
    std::vector<Triangle> triangles;
};

struct Animation {
    std::string fileName;
    std::vector<std::vector<BoneKey>> frames;  // every node in every key frame
};

// Local matrix of a bone line: RotX * RotY * RotZ * Translation.
inline Mat4 LocalMatrix(const BoneKey& key) { return Multiply(RotationXYZ(key.rotation), Translation(key.position)); }

// World matrices of every node for one set of bone lines (parents come before children).
inline std::vector<Mat4> WorldMatrices(const std::vector<SkeletonNode>& nodes, const std::vector<BoneKey>& keys)
{
    std::vector<Mat4> world(nodes.size());
    for (size_t i = 0; i < nodes.size(); ++i) {
        Mat4 local = LocalMatrix(keys[i]);
        world[i] = nodes[i].parent < 0 ? local : Multiply(local, world[static_cast<size_t>(nodes[i].parent)]);
    }
    return world;
}

inline std::vector<BoneKey> BindKeys(const std::vector<SkeletonNode>& nodes)
{
    std::vector<BoneKey> keys;
    for (const SkeletonNode& node : nodes)
        keys.push_back(node.bind);
    return keys;
}

}  // namespace datagen
