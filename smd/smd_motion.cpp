// Linear motion removal and skeleton matching of animations.
#include "smd/smd_motion.h"

#include <algorithm>
#include <cstring>
#include <strings.h>
#include <vector>

// Takes the first node with parent -1 as the root and measures its translation (row 3 of its
// world) from the first key frame to the last, only on axes whose bit is set; with fewer than 2
// key frames or no root nothing changes.
void SmdRemoveLinearMotion(SmdAnimation* animation, unsigned axes)
{
    const int frameCount = animation->frameCount;
    if (frameCount < 2 || animation->KeyFrames() == nullptr) {
        return;
    }
    const SmdNode* nodes = animation->Nodes();
    int root = 0;
    while (root < animation->nodeCount && nodes[root].parent != -1) {
        ++root;
    }
    if (root == animation->nodeCount) {
        return;
    }
    const D3DXMATRIX& first = animation->World(0, root);
    const D3DXMATRIX& last = animation->World(frameCount - 1, root);
    float travel[3] = {};
    for (int axis = 0; axis < 3; ++axis) {
        if ((axes & (1u << axis)) != 0) {
            travel[axis] = last.m[3][axis] - first.m[3][axis];
        }
    }
    // Every node's world holds its root's translation once (a point times local then parent's
    // world), so moving the roots' translation moves every world by the same amount. Whole
    // nodes move their roots' locals with them.
    for (int f = 0; f < frameCount; ++f) {
        // The share grows from 0 at the first key frame to 1 at the last: with 5 key frames, frame
        // 2 loses half the travel and the last frame's root ends where the first began.
        const float share = static_cast<float>(f) / static_cast<float>(frameCount - 1);
        for (int j = 0; j < animation->nodeCount; ++j) {
            for (int axis = 0; axis < 3; ++axis) {
                const float offset = travel[axis] * share;
                animation->World(f, j).m[3][axis] -= offset;
                // Compact key frames keep no locals, so only whole nodes also have their roots'
                // locals moved.
                if (animation->frames != nullptr && nodes[j].parent == -1) {
                    animation->frames[f][j].local.m[3][axis] -= offset;
                }
            }
        }
    }
}

int SmdMatchedNodes(const SmdMesh& mesh, const SmdAnimation& animation)
{
    if (animation.KeyFrames() == nullptr || animation.frameCount == 0) {
        return 0;
    }
    const SmdNode* animated = animation.Nodes();
    // Sorting the animation's whole names once, in the same case-ignoring order, lets each mesh
    // node be found by binary search; a mesh name listed twice is counted twice.
    const auto before = [](const char* a, const char* b) { return strcasecmp(a, b) < 0; };
    std::vector<const char*> names;
    names.reserve(static_cast<size_t>(animation.nodeCount));
    for (int a = 0; a < animation.nodeCount; ++a) {
        names.push_back(SmdWholeName(animated, animation.longNames, a));
    }
    std::sort(names.begin(), names.end(), before);
    int matched = 0;
    for (int j = 0; j < mesh.nodeCount; ++j) {
        matched +=
            std::binary_search(names.begin(), names.end(), SmdWholeName(mesh.nodes, mesh.longNames, j), before) ? 1 : 0;
    }
    return matched;
}
