// Key-frame playback and processor skinning: one animation step per call, every mesh skinned
// into its vertex buffer and drawn one triangle at a time with its material texture.
#include <algorithm>
#include <cstring>
#include <new>
#include <strings.h>

#include "render/effect_names.h"
#include "smd/smd_model.h"
#include "smd/source_materials.h"

namespace {

// One row of a matrix as four floats that arithmetic handles at once.
typedef float Row __attribute__((vector_size(16)));

Row LoadRow(const float* values)
{
    Row row;
    std::memcpy(&row, values, sizeof row);
    return row;
}

// Element-wise blend of two matrices: (1 - blend) * a + blend * b.
void BlendMatrices(D3DXMATRIX* out, const D3DXMATRIX* a, const D3DXMATRIX* b, float blend)
{
    const float keep = 1.0f - blend;
    for (int row = 0; row < 4; ++row) {
        for (int column = 0; column < 4; ++column) {
            out->m[row][column] = keep * a->m[row][column] + blend * b->m[row][column];
        }
    }
}

}  // namespace

bool SmdModel::AnimateAndDraw(IDirect3DDevice9* drawDevice, int fillMode, int startFrame, int endFrame, float speed,
                              int animationIndex, unsigned char useEffectTextures, ID3DXEffect* effect)
{
    if (animationIndex >= SMD_MAX_ANIMATIONS) {
        return false;
    }
    if (animationIndex >= 0) {
        SmdAnimation* animation = &animations[animationIndex];
        currentAnimation = animationIndex;
        if (startFrame > animation->currentFrame) {
            animation->currentFrame = startFrame;
        }
        if (startFrame < 0 || endFrame < 0) {
            return false;
        }
        if (startFrame >= animation->frameCount || endFrame > animation->frameCount) {
            return false;
        }
        if (animation->blend >= 1.0f) {
            animation->blend = 0.0f;
            ++animation->currentFrame;
            if (animation->currentFrame >= endFrame) {
                animation->currentFrame = startFrame;
            }
            animation->nextFrame = animation->currentFrame + 1;
            if (animation->nextFrame >= endFrame) {
                animation->nextFrame = startFrame;
            }
        }
        // A frame index left beyond the key frames (raised by a refused call) restarts the loop.
        if (animation->currentFrame >= animation->frameCount) {
            animation->currentFrame = startFrame;
        }
        if (animation->nextFrame >= animation->frameCount) {
            animation->nextFrame = startFrame;
        }
        PoseAnimation(animationIndex);
        animation->blend += speed;
    }

    for (int m = 0; m < meshCount; ++m) {
        if (meshes[m].vertexBuffer != nullptr) {
            meshes[m].Skin();
            DrawMesh(m, drawDevice, fillMode, useEffectTextures, effect);
        }
    }
    return true;
}

void SmdModel::PoseAnimation(int animationIndex)
{
    SmdAnimation* animation = &animations[animationIndex];
    currentAnimation = animationIndex;
    const SmdNode* current = animation->frames[animation->currentFrame];
    const SmdNode* next = animation->frames[animation->nextFrame];
    for (int m = 0; m < meshCount; ++m) {
        SmdMesh* mesh = &meshes[m];
        if (mesh->matchedFrames != animation->frames && !mesh->MatchAnimation(animation)) {
            continue;
        }
        mesh->Pose(current, next, animation->blend);
    }
}

void SmdModel::SkinMeshes(const bool* shown)
{
    for (int m = 0; m < meshCount; ++m) {
        if (meshes[m].vertexBuffer != nullptr && (shown == nullptr || shown[m])) {
            meshes[m].Skin();
        }
    }
}

void SmdModel::DrawMeshes(IDirect3DDevice9* drawDevice, int fillMode, unsigned char useEffectTextures,
                          ID3DXEffect* effect, const bool* shown)
{
    for (int m = 0; m < meshCount; ++m) {
        if (meshes[m].vertexBuffer != nullptr && (shown == nullptr || shown[m])) {
            DrawMesh(m, drawDevice, fillMode, useEffectTextures, effect);
        }
    }
}

namespace {

// What Source materials change for their triangles: the effect's alpha cut-off (alpha-tested)
// or blending by the texture's alpha with no depth written (translucent). Changed only where
// the mode changes, and put back to the pass's own states when the mesh is drawn.
class MaterialModeStates {
public:
    MaterialModeStates(IDirect3DDevice9* device, ID3DXEffect* effect) : device(device), effect(effect) {}
    MaterialModeStates(const MaterialModeStates&) = delete;
    MaterialModeStates& operator=(const MaterialModeStates&) = delete;
    ~MaterialModeStates()
    {
        if (mode != SMD_MATERIAL_OPAQUE) {
            Set(SMD_MATERIAL_OPAQUE);
            effect->CommitChanges();
        }
    }

    void Set(unsigned char next)
    {
        if (next == mode || effect == nullptr) {
            return;
        }
        effect->SetFloat(kParamAlphaCutoff, next == SMD_MATERIAL_ALPHA_TEST ? 0.5f : 0.0f);
        effect->SetFloat(kParamTranslucent, next == SMD_MATERIAL_TRANSLUCENT ? 1.0f : 0.0f);
        if (next == SMD_MATERIAL_TRANSLUCENT) {
            for (int k = 0; k < kStateCount; ++k) {
                device->GetRenderState(kStates[k], &saved[k]);
                device->SetRenderState(kStates[k], kTranslucentValues[k]);
            }
        } else if (mode == SMD_MATERIAL_TRANSLUCENT) {
            for (int k = 0; k < kStateCount; ++k) {
                device->SetRenderState(kStates[k], saved[k]);
            }
        }
        mode = next;
    }

private:
    static constexpr int kStateCount = 5;
    static constexpr D3DRENDERSTATETYPE kStates[kStateCount] = {D3DRS_ALPHABLENDENABLE, D3DRS_BLENDOP, D3DRS_SRCBLEND,
                                                                D3DRS_DESTBLEND, D3DRS_ZWRITEENABLE};
    static constexpr DWORD kTranslucentValues[kStateCount] = {TRUE, D3DBLENDOP_ADD, D3DBLEND_SRCALPHA,
                                                              D3DBLEND_INVSRCALPHA, FALSE};
    IDirect3DDevice9* device;
    ID3DXEffect* effect;
    unsigned char mode = SMD_MATERIAL_OPAQUE;
    DWORD saved[kStateCount] = {};
};

unsigned char MaterialMode(const SmdMesh& mesh, int material)
{
    return material >= 0 && material < mesh.textureCount && mesh.materialModes != nullptr ? mesh.materialModes[material]
                                                                                          : SMD_MATERIAL_OPAQUE;
}

}  // namespace

// One mesh from its vertex buffer, one triangle a draw, each after its material texture.
// Triangles of translucent Source materials are drawn after the others, over them.
void SmdModel::DrawMesh(int m, IDirect3DDevice9* drawDevice, int fillMode, unsigned char useEffectTextures,
                        ID3DXEffect* effect)
{
    SmdMesh* mesh = &meshes[m];
    drawDevice->SetStreamSource(0, mesh->vertexBuffer, 0, sizeof(SmdVertex));
    if (device != nullptr) {
        device->SetRenderState(D3DRS_FILLMODE, static_cast<DWORD>(fillMode));
    }
    bool anyTranslucent = false;
    for (int k = 0; k < mesh->textureCount && mesh->materialModes != nullptr; ++k) {
        anyTranslucent = anyTranslucent || mesh->materialModes[k] == SMD_MATERIAL_TRANSLUCENT;
    }
    MaterialModeStates states(drawDevice, useEffectTextures == 1 ? effect : nullptr);
    for (int round = 0; round < (anyTranslucent ? 2 : 1); ++round) {
        for (int t = 0; t < mesh->triangleCount; ++t) {
            const int material = mesh->triangles[t].material;
            const unsigned char mode = MaterialMode(*mesh, material);
            if (anyTranslucent && (mode == SMD_MATERIAL_TRANSLUCENT) != (round == 1)) {
                continue;
            }
            if (useEffectTextures == 1) {
                IDirect3DTexture9* texture =
                    material >= 0 && material < mesh->textureCount ? mesh->textures[material] : nullptr;
                if (effect != nullptr) {
                    states.Set(mode);
                    effect->SetTexture(kParamDiffuseMap, texture);
                    effect->CommitChanges();
                }
            } else {
                drawDevice->SetTexture(0, nullptr);
            }
            drawDevice->DrawPrimitive(D3DPT_TRIANGLELIST, 3 * static_cast<UINT>(t), 1);
        }
    }
}

bool SmdMesh::MatchAnimation(const SmdAnimation* animation)
{
    delete[] animationNodes;
    matchedFrames = nullptr;
    animationNodes = new (std::nothrow) int[nodeCount];
    if (animationNodes == nullptr) {
        return false;
    }
    const SmdNode* animated = animation->frames[0];
    const SmdLongNames& animatedLong = animation->longNames;
    const auto animatedName = [animated, &animatedLong](int a) { return SmdWholeName(animated, animatedLong, a); };
    elementWise = animation->nodeCount >= nodeCount;
    for (int j = 0; elementWise && j < nodeCount; ++j) {
        elementWise = strcasecmp(SmdWholeName(nodes, longNames, j), animatedName(j)) == 0;
    }
    if (!elementWise) {
        // The animation's nodes sorted by whole name (case ignored, as model compilers match
        // them); of equal names the first one poses.
        int* byName = new (std::nothrow) int[animation->nodeCount];
        if (byName == nullptr) {
            return false;
        }
        for (int a = 0; a < animation->nodeCount; ++a) {
            byName[a] = a;
        }
        const auto nameOrder = [&animatedName](int a, int b) {
            return strcasecmp(animatedName(a), animatedName(b)) < 0;
        };
        std::stable_sort(byName, byName + animation->nodeCount, nameOrder);
        bool anyMatch = false;
        for (int j = 0; j < nodeCount; ++j) {
            const char* name = SmdWholeName(nodes, longNames, j);
            const int* found = std::lower_bound(
                byName, byName + animation->nodeCount, name,
                [&animatedName](int a, const char* key) { return strcasecmp(animatedName(a), key) < 0; });
            const bool same = found != byName + animation->nodeCount && strcasecmp(animatedName(*found), name) == 0;
            animationNodes[j] = same ? *found : -1;
            anyMatch = anyMatch || same;
        }
        delete[] byName;
        // Names that match nowhere: the nodes are matched by index, as far as the animation goes.
        if (!anyMatch) {
            for (int j = 0; j < nodeCount; ++j) {
                animationNodes[j] = j < animation->nodeCount ? j : -1;
            }
        }
    }
    matchedFrames = animation->frames;
    return true;
}

// Element by element when the node lists agree; otherwise each matched node takes the blend of
// its animation node's worlds, and a node the animation lacks keeps its bind-pose local under
// its (posed) parent.
void SmdMesh::Pose(const SmdNode* current, const SmdNode* next, float blend)
{
    if (elementWise) {
        for (int j = 0; j < nodeCount; ++j) {
            BlendMatrices(&nodes[j].world, &current[j].world, &next[j].world, blend);
        }
        return;
    }
    for (int n = 0; n < nodeCount; ++n) {
        const int j = nodeOrder[n];
        const int a = animationNodes[j];
        if (a >= 0) {
            BlendMatrices(&nodes[j].world, &current[a].world, &next[a].world, blend);
        } else {
            SmdPoseWorld(nodes, j);
        }
    }
}

// One vertex moved rigidly by one matrix.
void SmdMesh::SkinVertex(SmdVertex* target, const SmdVertex* source, const D3DXMATRIX* world)
{
    D3DXVec3TransformCoord(&target->position, &source->position, world);
    D3DXVec3TransformNormal(&target->normal, &source->normal, world);
    target->u = source->u;
    target->v = source->v;
}

// Writes every triangle's vertices, moved by the current world matrix of their bones, into the
// vertex buffer; the stored vertices are never changed. A vertex that follows one bone is stored
// in its space; a linked vertex, stored in model space, is the weighted sum of its position
// moved by each linked node's bind-pose inverse and then its current world.
bool SmdMesh::Skin()
{
    void* data = nullptr;
    if (FAILED(vertexBuffer->Lock(0, 0, &data, 0))) {
        return false;
    }
    SmdVertex* out = static_cast<SmdVertex*>(data);
    if (links != nullptr) {
        for (int j = 0; j < nodeCount; ++j) {
            D3DXMatrixMultiply(&skinMatrices[j], &bindInverses[j], &nodes[j].world);
        }
    }
    for (int t = 0; t < triangleCount; ++t) {
        const SmdTriangle* triangle = &triangles[t];
        for (int k = 0; k < 3; ++k) {
            const SmdVertexLinks* vertexLinks = links != nullptr ? &links[3 * t + k] : nullptr;
            const SmdVertex* source = &triangle->vertices[k];
            SmdVertex* target = &out[3 * t + k];
            if (vertexLinks == nullptr || vertexLinks->count == 0) {
                SkinVertex(target, source, &nodes[triangle->bones[k]].world);
                continue;
            }
            // The linked nodes' matrices blended by weight, then one transform: the same as the
            // weighted sum of the vertex moved by each, since every skinning matrix is affine.
            // Rows are blended four floats at a time.
            Row rows[4] = {};
            for (int i = 0; i < vertexLinks->count; ++i) {
                const float* skin = &skinMatrices[vertexLinks->bones[i]]._11;
                const float weight = vertexLinks->weights[i];
                for (int r = 0; r < 4; ++r) {
                    rows[r] += weight * LoadRow(skin + 4 * r);
                }
            }
            const D3DXVECTOR3& p = source->position;
            const D3DXVECTOR3& n = source->normal;
            const Row position = p.x * rows[0] + p.y * rows[1] + p.z * rows[2] + rows[3];
            const Row normal = n.x * rows[0] + n.y * rows[1] + n.z * rows[2];
            target->position = D3DXVECTOR3(position[0], position[1], position[2]);
            target->normal = D3DXVECTOR3(normal[0], normal[1], normal[2]);
            target->u = source->u;
            target->v = source->v;
        }
    }
    vertexBuffer->Unlock();
    return true;
}
