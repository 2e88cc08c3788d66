// The model store: construction, destruction and the allocation operations of its records.
#include "smd/smd_model.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <strings.h>
#include <new>
#include <string>
#include <utility>

// ---- SmdMesh ----------------------------------------------------------------------------

SmdMesh::SmdMesh()
    : vertexBuffer(nullptr),
      nodeCount(0),
      nodes(nullptr),
      triangleCount(0),
      triangles(nullptr),
      materialPaths(),
      textureCount(0),
      textures(nullptr)
{
}

// The vertex buffer holds a COM reference and is released, not deleted; textures go through
// ReleaseTextures, and the SmdMeshTables members free themselves.
SmdMesh::~SmdMesh()
{
    delete[] nodes;
    delete[] triangles;
    if (vertexBuffer != nullptr) {
        vertexBuffer->Release();
    }
    ReleaseTextures();
}

// Swapping the owned pointers hands what this slot held to other, whose destructor frees it later;
// nothing is released here, which keeps the move noexcept.
SmdMesh& SmdMesh::operator=(SmdMesh&& other) noexcept
{
    SmdMeshTables::operator=(std::move(other));
    std::swap(vertexBuffer, other.vertexBuffer);
    std::swap(nodeCount, other.nodeCount);
    std::swap(nodes, other.nodes);
    std::swap(triangleCount, other.triangleCount);
    std::swap(triangles, other.triangles);
    std::swap(materialPaths, other.materialPaths);
    std::swap(textureCount, other.textureCount);
    std::swap(textures, other.textures);
    return *this;
}

bool SmdMesh::AllocateNodes(int count)
{
    if (count <= 0) {
        return false;
    }
    delete[] nodes;
    // Long names are indexed by node, so a new node array makes any kept ones stale.
    longNames.Release();
    nodeCount = count;
    nodes = new (std::nothrow) SmdNode[count];
    // A failed allocation leaves the count at 0, not at a count with no nodes behind it.
    if (nodes == nullptr) {
        nodeCount = 0;
        return false;
    }
    return true;
}

bool SmdMesh::AllocateTriangles(int count)
{
    if (count <= 0) {
        return false;
    }
    delete[] triangles;
    triangleCount = count;
    triangles = new (std::nothrow) SmdTriangle[count];
    if (triangles == nullptr) {
        triangleCount = 0;
        return false;
    }
    return true;
}

// Callers must pose parents before children (the order nodeOrder lists), since a child reads its
// parent's world as already made.
void SmdPoseWorld(SmdNode* nodes, int index)
{
    SmdNode* node = &nodes[index];
    if (node->parent == -1) {
        node->world = node->local;
    } else {
        D3DXMatrixMultiply(&node->world, &node->local, &nodes[node->parent].world);
    }
}

const char* SmdFileName(const char* path)
{
    const char* last = path;
    for (const char* c = path; *c != '\0'; ++c) {
        if (*c == '/' || *c == '\\') {
            last = c + 1;
        }
    }
    return last;
}

size_t SmdDirectoryLength(const char* path)
{
    // A backslash wins over a later slash: for a\b/c.smd the length is 2, the prefix a\, not a\b/.
    const char* separator = std::strrchr(path, '\\');
    if (separator == nullptr) {
        separator = std::strrchr(path, '/');
    }
    return separator != nullptr ? static_cast<size_t>(separator - path) + 1 : 0;
}

void SmdAnimationName(const char* path, char* name, size_t size)
{
    const char* start = SmdFileName(path);
    size_t length = std::strlen(start);
    // The extension is dropped only when a name is left: Walk.SMD gives Walk, while .smd alone
    // stays .smd.
    if (length > 4 && strcasecmp(start + length - 4, ".smd") == 0) {
        length -= 4;
    }
    // Cuts to size - 1 bytes to leave room for the zero, so size must be at least 1; with size 3,
    // Walk becomes Wa.
    length = std::min(length, size - 1);
    std::memcpy(name, start, length);
    name[length] = '\0';
}

// ---- SmdAnimation -----------------------------------------------------------------------

SmdAnimation::SmdAnimation()
    : name(),
      frameCount(0),
      nodeCount(0),
      frames(nullptr),
      keyWorlds(),
      blend(0.0f),
      currentFrame(0),
      nextFrame(0),
      sharesFrames(false),
      chargedFileBytes(0),
      chargedStoredBytes(0)
{
}

SmdAnimation::~SmdAnimation() { ReleaseFrames(); }

bool SmdAnimation::AllocateFrames(int frameCount_, int nodeCount_, bool compact)
{
    if (frameCount_ <= 0 || nodeCount_ <= 0) {
        return false;
    }
    // Reallocating first frees whatever the slot held: whole nodes, compact worlds, or frames
    // shared from another slot.
    if (KeyFrames() != nullptr) {
        ReleaseFrames();
    }
    frameCount = frameCount_;
    nodeCount = nodeCount_;
    if (compact) {
        const size_t worlds = static_cast<size_t>(frameCount) * static_cast<size_t>(nodeCount);
        std::shared_ptr<SmdKeyWorlds> made(new (std::nothrow) SmdKeyWorlds);
        if (made != nullptr) {
            made->worlds.reset(new (std::nothrow) D3DXMATRIX[worlds]);
            AdviseHugePages(made->worlds.get(), worlds * sizeof(D3DXMATRIX));
        }
        if (made == nullptr || made->worlds == nullptr ||
            !SmdMakeTable(&made->skeleton, static_cast<size_t>(nodeCount))) {
            frameCount = 0;
            return false;
        }
        // keyWorlds is set only once everything was made, so after a failure it stays null and
        // KeyFrames reports no key frames.
        keyWorlds = std::move(made);
        return true;
    }
    // One block holds every key frame's nodes, frame after frame.
    frames = new (std::nothrow) SmdNode*[frameCount]();
    SmdNode* block = frames != nullptr ? new (std::nothrow)
                                             SmdNode[static_cast<size_t>(frameCount) * static_cast<size_t>(nodeCount)]
                                       : nullptr;
    // When either allocation fails, both are given back and frameCount is reset to 0.
    if (block == nullptr) {
        delete[] frames;
        frames = nullptr;
        frameCount = 0;
        return false;
    }
    // Each frames[f] points into one block of frameCount * nodeCount nodes, so frames[0] is the
    // block's start and ReleaseFrames frees the whole block through it.
    for (int f = 0; f < frameCount; ++f) {
        frames[f] = block + static_cast<size_t>(f) * static_cast<size_t>(nodeCount);
    }
    return true;
}

void SmdAnimation::ReleaseFrames()
{
    longNames.Release();
    // A sharing slot borrows another slot's arrays and must not free them; compact worlds need no
    // such check, as the shared_ptr frees them only when the last slot lets go.
    if (!sharesFrames) {
        if (frames != nullptr) {
            delete[] frames[0];
        }
        delete[] frames;
    }
    frames = nullptr;
    keyWorlds.reset();
    sharesFrames = false;
}

void SmdAnimation::SwapFrames(SmdAnimation* other)
{
    std::swap(frameCount, other->frameCount);
    std::swap(nodeCount, other->nodeCount);
    std::swap(frames, other->frames);
    std::swap(keyWorlds, other->keyWorlds);
    std::swap(sharesFrames, other->sharesFrames);
    std::swap(longNames, other->longNames);
}

// ---- SmdModel ---------------------------------------------------------------------------

SmdModel::SmdModel()
    : device(nullptr),
      lineBuffer(),
      word(),
      number(0),
      countedNodes(0),
      countedFrames(0),
      countedMaterials(0),
      countedTriangles(0),
      materialNames(),
      directory(),
      directoryPath(),
      meshCount(0),
      meshes(new SmdMesh[SMD_MAX_MESHES]),
      animationCount(0),
      currentAnimation(0),
      animations(new SmdAnimation[SMD_MAX_ANIMATIONS]),
      compactKeyFrames(false),
      opening()
{
}

SmdModel::~SmdModel()
{
    delete[] meshes;
    delete[] animations;
}

void SmdModel::RemoveLastAnimation()
{
    if (animationCount == 0) {
        return;
    }
    // Only the last slot is emptied, so the slots in use stay contiguous from 0.
    SmdAnimation* animation = &animations[--animationCount];
    // Gives back to the opening's budget what this slot's load charged, then zeroes the charges so
    // a second removal gives nothing back twice.
    opening.budget.fileBytes -= animation->chargedFileBytes;
    opening.budget.storedBytes -= animation->chargedStoredBytes;
    animation->chargedFileBytes = 0;
    animation->chargedStoredBytes = 0;
    // A mesh that last matched these key frames forgets the match, so its next pose matches names
    // again instead of reading freed storage.
    for (int m = 0; m < meshCount; ++m) {
        if (meshes[m].matchedFrames == animation->KeyFrames()) {
            meshes[m].matchedFrames = nullptr;
        }
    }
    animation->ReleaseFrames();
    animation->frameCount = 0;
    animation->nodeCount = 0;
    animation->name[0] = '\0';
    animation->blend = 0.0f;
    animation->currentFrame = 0;
    animation->nextFrame = 0;
}

bool SmdModel::ShareAnimation(int source)
{
    if (source < 0 || source >= animationCount || animationCount >= SMD_MAX_ANIMATIONS ||
        animations[source].KeyFrames() == nullptr) {
        return false;
    }
    const SmdAnimation& shared = animations[source];
    SmdAnimation* animation = &animations[animationCount];
    animation->ReleaseFrames();
    // Long names are copied, not shared, since each slot's ReleaseFrames releases its own; if one
    // cannot be kept, the new slot stays empty and is not counted.
    for (size_t j = 0; j < shared.longNames.names.size(); ++j) {
        const std::string& whole = shared.longNames.names[j];
        if (!whole.empty() &&
            !animation->longNames.Keep(shared.nodeCount, static_cast<int>(j), whole.data(), whole.size())) {
            animation->longNames.Release();
            return false;
        }
    }
    // This slot takes both the raw arrays and the shared_ptr of the source; sharesFrames leaves
    // the whole-node arrays to the source slot to free.
    animation->frames = shared.frames;
    animation->keyWorlds = shared.keyWorlds;
    animation->frameCount = shared.frameCount;
    animation->nodeCount = shared.nodeCount;
    animation->sharesFrames = true;
    std::memcpy(animation->name, shared.name, sizeof animation->name);
    animation->blend = 0.0f;
    animation->currentFrame = 0;
    animation->nextFrame = 0;
    ++animationCount;
    return true;
}
