// The model store: construction, destruction and the allocation operations of its records.
#include "smd/smd_model.h"

#include <cstdio>
#include <cstring>
#include <new>
#include <utility>

SmdNode::SmdNode() : parent(-1), name()
{
    D3DXMatrixIdentity(&local);
    D3DXMatrixIdentity(&world);
}

// ---- SmdMesh ----------------------------------------------------------------------------

SmdMesh::SmdMesh()
    : vertexBuffer(nullptr),
      nodeCount(0),
      nodes(nullptr),
      triangleCount(0),
      triangles(nullptr),
      materialPaths(),
      textureCount(0),
      textures(nullptr),
      nodeOrder(nullptr),
      links(nullptr),
      bindInverses(nullptr),
      skinMatrices(nullptr),
      matchedFrames(nullptr),
      animationNodes(nullptr),
      elementWise(false)
{
}

SmdMesh::~SmdMesh()
{
    delete[] nodes;
    delete[] triangles;
    delete[] nodeOrder;
    delete[] links;
    delete[] bindInverses;
    delete[] skinMatrices;
    delete[] animationNodes;
    if (vertexBuffer != nullptr) {
        vertexBuffer->Release();
    }
    if (textures != nullptr) {
        for (int k = 0; k < textureCount; ++k) {
            if (textures[k] != nullptr) {
                textures[k]->Release();
            }
        }
        delete[] textures;
    }
}

bool SmdMesh::AllocateNodes(int count)
{
    if (count <= 0) {
        return false;
    }
    delete[] nodes;
    nodeCount = count;
    nodes = new (std::nothrow) SmdNode[count];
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

// NOTE: a path that does not fit in 79 characters is cut in materialPaths but never loaded:
// the cut path could name another file. Loading stops there, as at any other failure.
bool SmdMesh::LoadMaterials(IDirect3DDevice9* device, int count, const char* directory,
                            const char names[][SMD_NAME_SIZE])
{
    if (count <= 0 || count > SMD_MAX_MATERIALS) {
        return false;
    }
    // The old table is released with the count it was made with.
    if (textures != nullptr) {
        for (int k = 0; k < textureCount; ++k) {
            if (textures[k] != nullptr) {
                textures[k]->Release();
            }
        }
        delete[] textures;
        textures = nullptr;
    }
    textureCount = count;
    std::memset(materialPaths, 0, sizeof materialPaths);
    bool pathFits[SMD_MAX_MATERIALS];
    for (int k = 0; k < count; ++k) {
        const int length = std::snprintf(materialPaths[k], SMD_NAME_SIZE, "%s%s", directory, names[k]);
        pathFits[k] = length >= 0 && length < SMD_NAME_SIZE;
    }
    textures = new (std::nothrow) IDirect3DTexture9*[count]();
    if (textures == nullptr) {
        textureCount = 0;
        return false;
    }
    if (device == nullptr) {
        return false;
    }
    for (int k = 0; k < count; ++k) {
        if (!pathFits[k] || FAILED(D3DXCreateTextureFromFileA(device, materialPaths[k], &textures[k]))) {
            textures[k] = nullptr;
            return false;
        }
    }
    return true;
}

void SmdMesh::Swap(SmdMesh* other)
{
    std::swap(vertexBuffer, other->vertexBuffer);
    std::swap(nodeCount, other->nodeCount);
    std::swap(nodes, other->nodes);
    std::swap(triangleCount, other->triangleCount);
    std::swap(triangles, other->triangles);
    std::swap(materialPaths, other->materialPaths);
    std::swap(textureCount, other->textureCount);
    std::swap(textures, other->textures);
    std::swap(nodeOrder, other->nodeOrder);
    std::swap(links, other->links);
    std::swap(bindInverses, other->bindInverses);
    std::swap(skinMatrices, other->skinMatrices);
    std::swap(matchedFrames, other->matchedFrames);
    std::swap(animationNodes, other->animationNodes);
    std::swap(elementWise, other->elementWise);
}

// ---- SmdAnimation -----------------------------------------------------------------------

SmdAnimation::SmdAnimation()
    : name(), frameCount(0), nodeCount(0), frames(nullptr), blend(0.0f), currentFrame(0), nextFrame(0)
{
}

SmdAnimation::~SmdAnimation() { ReleaseFrames(); }

bool SmdAnimation::AllocateFrames(int frameCount_, int nodeCount_)
{
    if (frameCount_ <= 0 || nodeCount_ <= 0) {
        return false;
    }
    if (frames != nullptr) {
        ReleaseFrames();
    }
    frameCount = frameCount_;
    nodeCount = nodeCount_;
    frames = new (std::nothrow) SmdNode*[frameCount]();
    if (frames == nullptr) {
        frameCount = 0;
        return false;
    }
    for (int f = 0; f < frameCount; ++f) {
        frames[f] = new (std::nothrow) SmdNode[nodeCount];
        if (frames[f] == nullptr) {
            ReleaseFrames();
            frameCount = 0;
            return false;
        }
    }
    return true;
}

// Frees every frame array that exists (a failed allocation leaves later entries null).
void SmdAnimation::ReleaseFrames()
{
    if (frames == nullptr) {
        return;
    }
    for (int f = 0; f < frameCount; ++f) {
        delete[] frames[f];
    }
    delete[] frames;
    frames = nullptr;
}

void SmdAnimation::SwapFrames(SmdAnimation* other)
{
    std::swap(frameCount, other->frameCount);
    std::swap(nodeCount, other->nodeCount);
    std::swap(frames, other->frames);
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
      meshCount(0),
      meshes(new SmdMesh[SMD_MAX_MESHES]),
      animationCount(0),
      currentAnimation(0),
      animations(new SmdAnimation[SMD_MAX_ANIMATIONS]),
      diagnostic(),
      loadTextures(true),
      dialect()
{
}

SmdModel::~SmdModel()
{
    delete[] meshes;
    delete[] animations;
}
