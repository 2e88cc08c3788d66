// Key-frame playback and processor skinning: one animation step per call, every mesh skinned
// into its vertex buffer and drawn one triangle at a time with its material texture.
#include "render/effect_names.h"
#include "smd/smd_model.h"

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
        const SmdNode* current = animation->frames[animation->currentFrame];
        const SmdNode* next = animation->frames[animation->nextFrame];
        for (int m = 0; m < meshCount; ++m) {
            SmdMesh* mesh = &meshes[m];
            // Nodes are matched by index: an animation with fewer nodes cannot pose this mesh.
            if (animation->nodeCount < mesh->nodeCount) {
                continue;
            }
            for (int j = 0; j < mesh->nodeCount; ++j) {
                BlendMatrices(&mesh->nodes[j].world, &current[j].world, &next[j].world, animation->blend);
            }
        }
        animation->blend += speed;
    }

    for (int m = 0; m < meshCount; ++m) {
        SmdMesh* mesh = &meshes[m];
        if (mesh->vertexBuffer == nullptr) {
            continue;
        }
        mesh->Skin();
        drawDevice->SetStreamSource(0, mesh->vertexBuffer, 0, sizeof(SmdVertex));
        if (device != nullptr) {
            device->SetRenderState(D3DRS_FILLMODE, static_cast<DWORD>(fillMode));
        }
        for (int t = 0; t < mesh->triangleCount; ++t) {
            if (useEffectTextures == 1) {
                const int material = mesh->triangles[t].material;
                IDirect3DTexture9* texture =
                    material >= 0 && material < mesh->textureCount ? mesh->textures[material] : nullptr;
                if (effect != nullptr) {
                    effect->SetTexture(kParamDiffuseMap, texture);
                    effect->CommitChanges();
                }
            } else {
                drawDevice->SetTexture(0, nullptr);
            }
            drawDevice->DrawPrimitive(D3DPT_TRIANGLELIST, 3 * static_cast<UINT>(t), 1);
        }
    }
    return true;
}

// Writes every triangle's vertices, moved by the current world matrix of their bones, into the
// vertex buffer; the stored bone-space vertices are never changed.
bool SmdMesh::Skin()
{
    void* data = nullptr;
    if (FAILED(vertexBuffer->Lock(0, 0, &data, 0))) {
        return false;
    }
    SmdVertex* out = static_cast<SmdVertex*>(data);
    for (int t = 0; t < triangleCount; ++t) {
        const SmdTriangle* triangle = &triangles[t];
        for (int k = 0; k < 3; ++k) {
            const D3DXMATRIX* world = &nodes[triangle->bones[k]].world;
            const SmdVertex* source = &triangle->vertices[k];
            SmdVertex* target = &out[3 * t + k];
            D3DXVec3TransformCoord(&target->position, &source->position, world);
            D3DXVec3TransformNormal(&target->normal, &source->normal, world);
            target->u = source->u;
            target->v = source->v;
        }
    }
    vertexBuffer->Unlock();
    return true;
}
