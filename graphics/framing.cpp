// Framing a model from its bounds in the bind pose or over the poses of an animation.
#include "graphics/framing.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <vector>

#include "smd/smd_model.h"

// The default character is about 200 units tall and moves by 10 (camera) and 100 (light)
// per key press: steps keep those proportions to the model's size.
static const float kCameraStepPerSize = 0.05f;
static const float kLightStepPerSize = 0.5f;

ModelBounds BindPoseBounds(const SmdModel& model, const D3DXMATRIX& world)
{
    ModelBounds bounds = {D3DXVECTOR3(FLT_MAX, FLT_MAX, FLT_MAX), D3DXVECTOR3(-FLT_MAX, -FLT_MAX, -FLT_MAX), true};
    std::vector<D3DXMATRIX> placed;
    for (int m = 0; m < model.meshCount; ++m) {
        const SmdMesh& mesh = model.meshes[m];
        placed.resize(static_cast<size_t>(mesh.nodeCount));
        for (int n = 0; n < mesh.nodeCount; ++n) {
            D3DXMatrixMultiply(&placed[static_cast<size_t>(n)], &mesh.nodes[n].world, &world);
        }
        for (int t = 0; t < mesh.triangleCount; ++t) {
            const SmdTriangle& triangle = mesh.triangles[t];
            for (int k = 0; k < 3; ++k) {
                // A linked vertex is stored in model space; any other in the space of its bone.
                const bool linked = !mesh.links.empty() && mesh.links[3 * t + k].count > 0;
                const int bone = triangle.bones[k];
                if (!linked && (bone < 0 || bone >= mesh.nodeCount)) {
                    continue;
                }
                D3DXVECTOR3 point;
                D3DXVec3TransformCoord(&point, &triangle.vertices[k].position,
                                       linked ? &world : &placed[static_cast<size_t>(bone)]);
                bounds.minimum = D3DXVECTOR3(std::min(bounds.minimum.x, point.x), std::min(bounds.minimum.y, point.y),
                                             std::min(bounds.minimum.z, point.z));
                bounds.maximum = D3DXVECTOR3(std::max(bounds.maximum.x, point.x), std::max(bounds.maximum.y, point.y),
                                             std::max(bounds.maximum.z, point.z));
                bounds.empty = false;
            }
        }
    }
    return bounds;
}

namespace {

void Extend(ModelBounds* bounds, const D3DXVECTOR3& point)
{
    bounds->minimum = D3DXVECTOR3(std::min(bounds->minimum.x, point.x), std::min(bounds->minimum.y, point.y),
                                  std::min(bounds->minimum.z, point.z));
    bounds->maximum = D3DXVECTOR3(std::max(bounds->maximum.x, point.x), std::max(bounds->maximum.y, point.y),
                                  std::max(bounds->maximum.z, point.z));
    bounds->empty = false;
}

// A vertex that follows one bone, in that bone's space.
struct RigidPoint {
    int bone;
    D3DXVECTOR3 position;
};

// A linked vertex, in model space.
struct LinkedPoint {
    const SmdVertexLinks* links;
    D3DXVECTOR3 position;
};

// The distinct points of a mesh that skinning moves: many triangles share each vertex.
struct MeshPoints {
    std::vector<RigidPoint> rigid;
    std::vector<LinkedPoint> linked;

    explicit MeshPoints(const SmdMesh& mesh)
    {
        // Per bone, the points farthest along each of 26 directions (to the faces, edges and
        // corners of a cube): a bone moves its points rigidly, so these bound the rest closely
        // in any pose (within a few per cent of the bone's extent) at a small cost per pose.
        const size_t kDirections = 26;
        std::vector<RigidPoint> farthest(static_cast<size_t>(mesh.nodeCount) * kDirections, RigidPoint{-1, {}});
        std::vector<float> reach(farthest.size(), 0.0f);
        for (int t = 0; t < mesh.triangleCount; ++t) {
            const SmdTriangle& triangle = mesh.triangles[t];
            for (int k = 0; k < 3; ++k) {
                const SmdVertexLinks* links = !mesh.links.empty() ? &mesh.links[3 * t + k] : nullptr;
                const D3DXVECTOR3& p = triangle.vertices[k].position;
                const int bone = triangle.bones[k];
                if (links != nullptr && links->count > 0) {
                    linked.push_back(LinkedPoint{links, p});
                } else if (bone >= 0 && bone < mesh.nodeCount) {
                    size_t slot = static_cast<size_t>(bone) * kDirections;
                    for (int a = -1; a <= 1; ++a) {
                        for (int b = -1; b <= 1; ++b) {
                            for (int c = -1; c <= 1; ++c) {
                                if (a == 0 && b == 0 && c == 0) {
                                    continue;
                                }
                                const float along = static_cast<float>(a) * p.x + static_cast<float>(b) * p.y +
                                                    static_cast<float>(c) * p.z;
                                if (farthest[slot].bone < 0 || along > reach[slot]) {
                                    farthest[slot] = RigidPoint{bone, p};
                                    reach[slot] = along;
                                }
                                ++slot;
                            }
                        }
                    }
                }
            }
        }
        for (const RigidPoint& point : farthest) {
            if (point.bone >= 0) {
                rigid.push_back(point);
            }
        }
    }

    // Extends bounds by the points as the mesh's nodes pose them now, moved by world.
    void Bound(const SmdMesh& mesh, const D3DXMATRIX& world, std::vector<D3DXMATRIX>* placed, ModelBounds* bounds) const
    {
        placed->resize(static_cast<size_t>(mesh.nodeCount));
        for (int n = 0; n < mesh.nodeCount; ++n) {
            D3DXMatrixMultiply(&(*placed)[static_cast<size_t>(n)], &mesh.nodes[n].world, &world);
        }
        for (const RigidPoint& point : rigid) {
            D3DXVECTOR3 moved;
            D3DXVec3TransformCoord(&moved, &point.position, &(*placed)[static_cast<size_t>(point.bone)]);
            Extend(bounds, moved);
        }
        if (linked.empty()) {
            return;
        }
        // A linked vertex moves by each linked node's bind-pose inverse and then its placed world.
        for (int n = 0; n < mesh.nodeCount; ++n) {
            D3DXMATRIX skin;
            D3DXMatrixMultiply(&skin, &mesh.bindInverses[n], &(*placed)[static_cast<size_t>(n)]);
            (*placed)[static_cast<size_t>(n)] = skin;
        }
        for (const LinkedPoint& point : linked) {
            D3DXVECTOR3 sum(0.0f, 0.0f, 0.0f);
            for (int i = 0; i < point.links->count; ++i) {
                D3DXVECTOR3 moved;
                D3DXVec3TransformCoord(&moved, &point.position, &(*placed)[static_cast<size_t>(point.links->bones[i])]);
                const float weight = point.links->weights[i];
                sum = D3DXVECTOR3(sum.x + weight * moved.x, sum.y + weight * moved.y, sum.z + weight * moved.z);
            }
            Extend(bounds, sum);
        }
    }
};

}  // namespace

ModelBounds AnimatedBounds(SmdModel& model, int animationIndex, const D3DXMATRIX& world)
{
    ModelBounds bounds = {D3DXVECTOR3(FLT_MAX, FLT_MAX, FLT_MAX), D3DXVECTOR3(-FLT_MAX, -FLT_MAX, -FLT_MAX), true};
    const bool animated =
        animationIndex >= 0 && animationIndex < model.animationCount && model.animations[animationIndex].frameCount > 0;
    const SmdAnimation* animation = animated ? &model.animations[animationIndex] : nullptr;
    const int frameCount = animated ? animation->frameCount : 0;
    const int samples = std::min(frameCount, SMD_FRAMING_SAMPLES);
    std::vector<D3DXMATRIX> saved;
    std::vector<D3DXMATRIX> placed;
    for (int m = 0; m < model.meshCount; ++m) {
        SmdMesh& mesh = model.meshes[m];
        const MeshPoints points(mesh);
        saved.resize(static_cast<size_t>(mesh.nodeCount));
        for (int n = 0; n < mesh.nodeCount; ++n) {
            saved[static_cast<size_t>(n)] = mesh.nodes[n].world;
        }
        // The bind pose from the nodes' locals, which playback never changes.
        for (int n = 0; n < mesh.nodeCount; ++n) {
            SmdPoseWorld(mesh.nodes, mesh.nodeOrder[n]);
        }
        points.Bound(mesh, world, &placed, &bounds);
        for (int s = 0; s < samples; ++s) {
            const int frame = samples == frameCount ? s : (s * (frameCount - 1) + (samples - 1) / 2) / (samples - 1);
            if (mesh.matchedFrames != animation->KeyFrames() && !mesh.MatchAnimation(animation)) {
                break;
            }
            mesh.Pose(*animation, frame, frame, 0.0f);
            points.Bound(mesh, world, &placed, &bounds);
        }
        for (int n = 0; n < mesh.nodeCount; ++n) {
            mesh.nodes[n].world = saved[static_cast<size_t>(n)];
        }
    }
    return bounds;
}

// The camera looks along +Z from the centre's x and y. The front face of the box is the
// largest part of its picture; it fills FRAMING_FILL of the height or of the width.
Framing FrameBounds(const ModelBounds& bounds, float fieldOfView, float aspect)
{
    D3DXVECTOR3 centre(0.0f, 0.0f, 0.0f);
    D3DXVECTOR3 half(1.0f, 1.0f, 1.0f);
    if (!bounds.empty) {
        centre = D3DXVECTOR3((bounds.minimum.x + bounds.maximum.x) * 0.5f, (bounds.minimum.y + bounds.maximum.y) * 0.5f,
                             (bounds.minimum.z + bounds.maximum.z) * 0.5f);
        half = D3DXVECTOR3((bounds.maximum.x - bounds.minimum.x) * 0.5f, (bounds.maximum.y - bounds.minimum.y) * 0.5f,
                           (bounds.maximum.z - bounds.minimum.z) * 0.5f);
    }
    // A flat or point-like model still gets a finite distance.
    const float size = std::max({half.x, half.y, half.z}) * 2.0f;
    const float floor = std::max(size * 1e-3f, 1e-4f);
    half.x = std::max(half.x, floor);
    half.y = std::max(half.y, floor);
    half.z = std::max(half.z, floor);

    const float yScale = 1.0f / std::tan(fieldOfView * 0.5f);
    const float xScale = yScale / aspect;
    const float distance = half.z + std::max(half.y * yScale, half.x * xScale) / FRAMING_FILL;
    const float radius = std::sqrt(half.x * half.x + half.y * half.y + half.z * half.z);
    const float extent = std::max(size, 2.0f * floor);

    Framing framing;
    framing.cameraPosition = D3DXVECTOR3(centre.x, centre.y, centre.z - distance);
    framing.lightPosition = D3DXVECTOR3(centre.x + 2.0f * radius, centre.y + 2.0f * radius, centre.z - 2.0f * radius);
    framing.cameraStep = extent * kCameraStepPerSize;
    framing.lightStep = extent * kLightStepPerSize;
    framing.centre = centre;
    framing.distance = distance;
    // Room to walk away to ten times the distance; the near plane keeps the depth ratio of
    // the default scene (1 to 5000).
    framing.farPlane = 10.0f * (distance + radius);
    framing.nearPlane = framing.farPlane / 5000.0f;
    return framing;
}
