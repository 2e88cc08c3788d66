// Key-frame playback: one animation step per call, every mesh posed, skinned into its vertex
// buffer (smd_skinning.cpp) and drawn one triangle at a time with its material texture.
#include <algorithm>
#include <cstring>
#include <new>
#include <strings.h>

#include "render/effect_names.h"
#include "smd/smd_model.h"
#include "smd/source_materials.h"

namespace {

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
    for (int m = 0; m < meshCount; ++m) {
        SmdMesh* mesh = &meshes[m];
        if (mesh->matchedFrames != animation->KeyFrames() && !mesh->MatchAnimation(animation)) {
            continue;
        }
        mesh->Pose(*animation, animation->currentFrame, animation->nextFrame, animation->blend);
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

// What a material's mode changes for its triangles: the effect's alpha cut-off (alpha-tested
// or masked), lighting (fullbright, flat-shaded), texture mapping (chrome), and blending with no
// depth written, by the texture's alpha (translucent) or by adding (additive). Changed only where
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
        const auto flag = [next](unsigned char flags) { return (next & flags) != 0 ? 1.0f : 0.0f; };
        effect->SetFloat(kParamAlphaCutoff, 0.5f * flag(SMD_MATERIAL_ALPHA_TEST | SMD_MATERIAL_MASKED));
        effect->SetFloat(kParamTranslucent, flag(SMD_MATERIAL_BLENDED));
        effect->SetFloat(kParamFullbright, flag(SMD_MATERIAL_FULLBRIGHT));
        effect->SetFloat(kParamChrome, flag(SMD_MATERIAL_CHROME));
        effect->SetFloat(kParamFlatShade, flag(SMD_MATERIAL_FLATSHADE));
        const Blend from = BlendOf(mode);
        const Blend to = BlendOf(next);
        if (from == kNoBlend && to != kNoBlend) {
            for (int k = 0; k < kStateCount; ++k) {
                device->GetRenderState(kStates[k], &saved[k]);
            }
        }
        if (to != from) {
            for (int k = 0; k < kStateCount; ++k) {
                device->SetRenderState(kStates[k], to == kNoBlend ? saved[k] : kBlendValues[to - 1][k]);
            }
        }
        mode = next;
    }

private:
    enum Blend { kNoBlend, kByAlpha, kAdding };
    static Blend BlendOf(unsigned char mode)
    {
        return (mode & SMD_MATERIAL_ADDITIVE) != 0      ? kAdding
               : (mode & SMD_MATERIAL_TRANSLUCENT) != 0 ? kByAlpha
                                                        : kNoBlend;
    }

    static constexpr int kStateCount = 5;
    static constexpr D3DRENDERSTATETYPE kStates[kStateCount] = {D3DRS_ALPHABLENDENABLE, D3DRS_BLENDOP, D3DRS_SRCBLEND,
                                                                D3DRS_DESTBLEND, D3DRS_ZWRITEENABLE};
    static constexpr DWORD kBlendValues[2][kStateCount] = {
        {TRUE, D3DBLENDOP_ADD, D3DBLEND_SRCALPHA, D3DBLEND_INVSRCALPHA, FALSE},
        {TRUE, D3DBLENDOP_ADD, D3DBLEND_ONE, D3DBLEND_ONE, FALSE},
    };
    IDirect3DDevice9* device;
    ID3DXEffect* effect;
    unsigned char mode = SMD_MATERIAL_OPAQUE;
    DWORD saved[kStateCount] = {};
};

unsigned char MaterialMode(const SmdMesh& mesh, int material)
{
    return material >= 0 && material < mesh.textureCount && !mesh.materialModes.empty() ? mesh.materialModes[material]
                                                                                        : SMD_MATERIAL_OPAQUE;
}

}  // namespace

// One mesh from its vertex buffer, one triangle a draw, each after its material texture.
// Triangles of translucent and additive materials are drawn after the others, over them.
void SmdModel::DrawMesh(int m, IDirect3DDevice9* drawDevice, int fillMode, unsigned char useEffectTextures,
                        ID3DXEffect* effect)
{
    SmdMesh* mesh = &meshes[m];
    drawDevice->SetStreamSource(0, mesh->vertexBuffer, 0, sizeof(SmdVertex));
    if (device != nullptr) {
        device->SetRenderState(D3DRS_FILLMODE, static_cast<DWORD>(fillMode));
    }
    bool anyBlended = false;
    for (int k = 0; k < mesh->textureCount && !mesh->materialModes.empty(); ++k) {
        anyBlended = anyBlended || (mesh->materialModes[k] & SMD_MATERIAL_BLENDED) != 0;
    }
    MaterialModeStates states(drawDevice, useEffectTextures == 1 ? effect : nullptr);
    for (int round = 0; round < (anyBlended ? 2 : 1); ++round) {
        for (int t = 0; t < mesh->triangleCount; ++t) {
            const int material = mesh->triangles[t].material;
            const unsigned char mode = MaterialMode(*mesh, material);
            if (anyBlended && ((mode & SMD_MATERIAL_BLENDED) != 0) != (round == 1)) {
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
    matchedFrames = nullptr;
    if (!SmdMakeTable(&animationNodes, static_cast<size_t>(nodeCount))) {
        return false;
    }
    const SmdNode* animated = animation->Nodes();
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
    matchedFrames = animation->KeyFrames();
    return true;
}

// Element by element when the node lists agree; otherwise each matched node takes the blend of
// its animation node's worlds, and a node the animation lacks keeps its bind-pose local under
// its (posed) parent.
void SmdMesh::Pose(const SmdAnimation& animation, int current, int next, float blend)
{
    if (elementWise) {
        for (int j = 0; j < nodeCount; ++j) {
            BlendMatrices(&nodes[j].world, &animation.World(current, j), &animation.World(next, j), blend);
        }
        return;
    }
    for (int n = 0; n < nodeCount; ++n) {
        const int j = nodeOrder[n];
        const int a = animationNodes[j];
        if (a >= 0) {
            BlendMatrices(&nodes[j].world, &animation.World(current, a), &animation.World(next, a), blend);
        } else {
            SmdPoseWorld(nodes, j);
        }
    }
}
