// Processor skinning: each distinct vertex of a mesh moved by its bones once, then copied into
// every vertex buffer slot that holds it.
#include <cstdint>
#include <cstring>

#include "smd/smd_model.h"

namespace {

// One row of a matrix as four floats that arithmetic handles at once.
typedef float Row __attribute__((vector_size(16)));

Row LoadRow(const float* values)
{
    Row row;
    std::memcpy(&row, values, sizeof row);
    return row;
}

// What makes two vertex slots skin alike, as bytes: the stored vertex, its bone and its links.
struct VertexKey {
    unsigned char bytes[sizeof(SmdVertex) + sizeof(int) + sizeof(SmdVertexLinks)];
};

uint64_t HashBytes(const void* data, size_t size)
{
    const unsigned char* bytes = static_cast<const unsigned char*>(data);
    uint64_t hash = 14695981039346656037ull;
    for (size_t i = 0; i < size; ++i) {
        hash = (hash ^ bytes[i]) * 1099511628211ull;
    }
    return hash;
}

// Below this share of distinct vertices among the slots, skinning them once and copying them
// out is the quicker way; above it the slots are skinned in place.
constexpr int kDistinctPercent = 80;

}  // namespace

// One vertex moved rigidly by one matrix.
void SmdMesh::SkinVertex(SmdVertex* target, const SmdVertex* source, const D3DXMATRIX* world)
{
    D3DXVec3TransformCoord(&target->position, &source->position, world);
    D3DXVec3TransformNormal(&target->normal, &source->normal, world);
    target->u = source->u;
    target->v = source->v;
}

// The vertex of slot 3t + k moved by the current world matrix of its bones. A vertex that
// follows one bone is stored in its space; a linked vertex, stored in model space, is moved by
// its nodes' matrices blended by weight (the same as the weighted sum of the vertex moved by
// each, since every skinning matrix is affine), four floats at a time.
void SmdMesh::SkinSlot(SmdVertex* target, int slot) const
{
    const SmdTriangle* triangle = &triangles[slot / 3];
    const int k = slot % 3;
    const SmdVertex* source = &triangle->vertices[k];
    const SmdVertexLinks* vertexLinks = !links.empty() ? &links[slot] : nullptr;
    if (vertexLinks == nullptr || vertexLinks->count == 0) {
        SkinVertex(target, source, &nodes[triangle->bones[k]].world);
        return;
    }
    // The rows are four named values, not an array, so that they stay in registers.
    const float* skin = &skinMatrices[vertexLinks->bones[0]]._11;
    float weight = vertexLinks->weights[0];
    Row row0 = weight * LoadRow(skin);
    Row row1 = weight * LoadRow(skin + 4);
    Row row2 = weight * LoadRow(skin + 8);
    Row row3 = weight * LoadRow(skin + 12);
    for (int i = 1; i < vertexLinks->count; ++i) {
        skin = &skinMatrices[vertexLinks->bones[i]]._11;
        weight = vertexLinks->weights[i];
        row0 += weight * LoadRow(skin);
        row1 += weight * LoadRow(skin + 4);
        row2 += weight * LoadRow(skin + 8);
        row3 += weight * LoadRow(skin + 12);
    }
    const D3DXVECTOR3& p = source->position;
    const D3DXVECTOR3& n = source->normal;
    const Row position = p.x * row0 + p.y * row1 + p.z * row2 + row3;
    const Row normal = n.x * row0 + n.y * row1 + n.z * row2;
    target->position = D3DXVECTOR3(position[0], position[1], position[2]);
    target->normal = D3DXVECTOR3(normal[0], normal[1], normal[2]);
    target->u = source->u;
    target->v = source->v;
}

// Finds the distinct vertices among the slots with a hash table of the first slot of each.
void SmdMesh::FindDistinctVertices()
{
    const int slots = 3 * triangleCount;
    const auto keyOf = [this](int slot) {
        VertexKey key = {};
        const SmdTriangle& triangle = triangles[slot / 3];
        std::memcpy(key.bytes, &triangle.vertices[slot % 3], sizeof(SmdVertex));
        std::memcpy(key.bytes + sizeof(SmdVertex), &triangle.bones[slot % 3], sizeof(int));
        if (!links.empty()) {
            std::memcpy(key.bytes + sizeof(SmdVertex) + sizeof(int), &links[slot], sizeof(SmdVertexLinks));
        }
        return key;
    };
    size_t capacity = 1;
    while (capacity < 2 * static_cast<size_t>(slots)) {
        capacity *= 2;
    }
    std::vector<int> table(capacity, -1);  // a distinct vertex's index, -1: empty
    distinct.ofSlot.resize(static_cast<size_t>(slots));
    distinct.firstSlot.clear();
    for (int slot = 0; slot < slots; ++slot) {
        const VertexKey key = keyOf(slot);
        size_t at = HashBytes(key.bytes, sizeof key.bytes) & (capacity - 1);
        for (;; at = (at + 1) & (capacity - 1)) {
            if (table[at] < 0) {
                table[at] = static_cast<int>(distinct.firstSlot.size());
                distinct.firstSlot.push_back(slot);
                break;
            }
            const VertexKey other = keyOf(distinct.firstSlot[static_cast<size_t>(table[at])]);
            if (std::memcmp(key.bytes, other.bytes, sizeof key.bytes) == 0) {
                break;
            }
        }
        distinct.ofSlot[static_cast<size_t>(slot)] = table[at];
    }
    distinct.skinned.resize(distinct.firstSlot.size());
}

// Writes every triangle's vertices, moved by the current world matrix of their bones, into the
// vertex buffer; the stored vertices are never changed. Where slots share vertices, each
// distinct one is skinned once and copied into its slots.
bool SmdMesh::Skin()
{
    void* data = nullptr;
    if (FAILED(vertexBuffer->Lock(0, 0, &data, 0))) {
        return false;
    }
    SmdVertex* out = static_cast<SmdVertex*>(data);
    if (!links.empty()) {
        for (int j = 0; j < nodeCount; ++j) {
            D3DXMatrixMultiply(&skinMatrices[j], &bindInverses[j], &nodes[j].world);
        }
    }
    const int slots = 3 * triangleCount;
    if (distinct.ofSlot.size() != static_cast<size_t>(slots)) {
        FindDistinctVertices();
    }
    if (100 * distinct.firstSlot.size() > static_cast<size_t>(kDistinctPercent) * static_cast<size_t>(slots)) {
        if (links.empty()) {
            // Every vertex follows one bone: triangle by triangle, without looking for links.
            for (int t = 0; t < triangleCount; ++t) {
                const SmdTriangle& triangle = triangles[t];
                for (int k = 0; k < 3; ++k) {
                    SkinVertex(&out[3 * t + k], &triangle.vertices[k], &nodes[triangle.bones[k]].world);
                }
            }
        } else {
            for (int slot = 0; slot < slots; ++slot) {
                SkinSlot(&out[slot], slot);
            }
        }
    } else {
        for (size_t d = 0; d < distinct.firstSlot.size(); ++d) {
            SkinSlot(&distinct.skinned[d], distinct.firstSlot[d]);
        }
        for (int slot = 0; slot < slots; ++slot) {
            out[slot] = distinct.skinned[static_cast<size_t>(distinct.ofSlot[static_cast<size_t>(slot)])];
        }
    }
    vertexBuffer->Unlock();
    return true;
}
