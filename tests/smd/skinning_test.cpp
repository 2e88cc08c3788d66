// Skinning each distinct vertex once: slots that hold the same vertex, bone and links share one
// skinning; slots that differ in any of them do not, and the vertex buffer holds what skinning
// every slot on its own gives.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "smd/smd_model.h"
#include "smd_test_support.h"

namespace {

// Two nodes; a quad of two triangles on node 0 sharing two corners, a triangle with the same
// corners on node 1, a triangle with the same corners linked to both nodes, and the quad twice
// again.
const char kReference[] = R"(version 1
nodes
0 "root" -1
1 "arm" 0
end
skeleton
time 0
0 0 0 0 0 0 0
1 0 0 5 0 0 0
end
triangles
skin
0 0 0 0 0 0 1 0 0
0 1 0 0 0 0 1 1 0
0 1 1 0 0 0 1 1 1
skin
0 0 0 0 0 0 1 0 0
0 1 1 0 0 0 1 1 1
0 0 1 0 0 0 1 0 1
skin
1 0 0 0 0 0 1 0 0
1 1 0 0 0 0 1 1 0
1 1 1 0 0 0 1 1 1
skin
0 0 0 0 0 0 1 0 0 2 0 0.5 1 0.5
0 1 0 0 0 0 1 1 0 2 0 0.5 1 0.5
0 1 1 0 0 0 1 1 1 2 0 0.5 1 0.5
skin
0 0 0 0 0 0 1 0 0
0 1 0 0 0 0 1 1 0
0 1 1 0 0 0 1 1 1
skin
0 0 0 0 0 0 1 0 0
0 1 1 0 0 0 1 1 1
0 0 1 0 0 0 1 0 1
skin
0 0 0 0 0 0 1 0 0
0 1 0 0 0 0 1 1 0
0 1 1 0 0 0 1 1 1
skin
0 0 0 0 0 0 1 0 0
0 1 1 0 0 0 1 1 1
0 0 1 0 0 0 1 0 1
end
)";

std::vector<SmdVertex> Buffer(SmdMesh* mesh)
{
    void* data = nullptr;
    EXPECT_EQ(mesh->vertexBuffer->Lock(0, 0, &data, D3DLOCK_READONLY), D3D_OK);
    const SmdVertex* vertices = static_cast<const SmdVertex*>(data);
    std::vector<SmdVertex> copy(vertices, vertices + 3 * mesh->triangleCount);
    mesh->vertexBuffer->Unlock();
    return copy;
}

TEST(Skinning, shared_vertices_are_skinned_once_and_land_where_skinning_each_slot_puts_them)
{
    NullDevice null;
    ASSERT_NE(nullptr, null.device);
    SmdModel model;
    ASSERT_TRUE(model.LoadReference(null.device, WriteScratchFile("shared.smd", kReference).c_str()));
    SmdMesh* mesh = &model.meshes[0];
    // Move and turn node 1 away from node 0.
    D3DXMatrixRotationZ(&mesh->nodes[1].world, 0.7f);
    mesh->nodes[1].world._41 = 3.0f;
    ASSERT_TRUE(mesh->Skin());
    // 24 slots: four distinct on node 0, three on node 1, three linked.
    EXPECT_EQ(mesh->distinct.firstSlot.size(), 10u);
    const std::vector<SmdVertex> skinned = Buffer(mesh);
    for (int slot = 0; slot < 24; ++slot) {
        SmdVertex alone;
        mesh->SkinSlot(&alone, slot);
        EXPECT_EQ(std::memcmp(&alone, &skinned[static_cast<size_t>(slot)], sizeof alone), 0) << slot;
    }
    // The same corner on node 0, node 1 and linked lands in three places.
    EXPECT_NE(skinned[0].position.x, skinned[6].position.x);
    EXPECT_NE(skinned[6].position.x, skinned[9].position.x);

    // A mesh loaded into the slot brings its own table; the slot's vertex buffer goes with the
    // mesh that came in, to be released with it.
    SmdMesh loaded;
    const IDirect3DVertexBuffer9* held = mesh->vertexBuffer;
    *mesh = std::move(loaded);
    EXPECT_TRUE(mesh->distinct.firstSlot.empty());
    EXPECT_EQ(nullptr, mesh->vertexBuffer);
    EXPECT_EQ(held, loaded.vertexBuffer);
}

}  // namespace
