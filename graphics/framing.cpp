// Framing a model from its bind-pose bounds.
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
                const bool linked = mesh.links != nullptr && mesh.links[3 * t + k].count > 0;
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
