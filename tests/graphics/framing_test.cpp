// Framing: boxes of very different sizes and shapes, placed by the default model transform,
// end up whole, centred and filling about 80 % of the picture's height or width.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "graphics/framing.h"
#include "graphics/graphics_context.h"
#include "smd/smd_model.h"
#include "platform/d3d9/d3d9_headless.h"

namespace {

const float kFieldOfView = 0.7853982f;
const float kAspect = 800.0f / 600.0f;

// One mesh with one node at identity: the 12 triangles of a box from the origin to size, in
// model space (the model's +Z becomes the world's up).
void MakeBox(SmdModel* model, float x, float y, float z)
{
    SmdMesh* mesh = &model->meshes[0];
    ASSERT_TRUE(mesh->AllocateNodes(1));
    ASSERT_TRUE(mesh->AllocateTriangles(12));
    const float corner[8][3] = {{0, 0, 0}, {x, 0, 0}, {0, y, 0}, {x, y, 0}, {0, 0, z}, {x, 0, z}, {0, y, z}, {x, y, z}};
    const int faces[12][3] = {{0, 1, 3}, {0, 3, 2}, {4, 5, 7}, {4, 7, 6}, {0, 1, 5}, {0, 5, 4},
                              {2, 3, 7}, {2, 7, 6}, {0, 2, 6}, {0, 6, 4}, {1, 3, 7}, {1, 7, 5}};
    for (int t = 0; t < 12; ++t) {
        for (int k = 0; k < 3; ++k) {
            const float* c = corner[faces[t][k]];
            mesh->triangles[t].vertices[k].position = D3DXVECTOR3(c[0], c[1], c[2]);
        }
    }
    model->meshCount = 1;
}

struct PictureExtent {
    float left = 1e9f, right = -1e9f, top = -1e9f, bottom = 1e9f;  // in clip units, -1..1
    float nearest = 1e9f, farthest = -1e9f;                        // depth, 0..1
};

PictureExtent Project(const SmdModel& model, const D3DXMATRIX& world, const Framing& framing)
{
    Camera camera;
    camera.SetPosition(&framing.cameraPosition);
    const D3DXMATRIX view = camera.BuildViewMatrix();
    D3DXMATRIX projection;
    D3DXMatrixPerspectiveFovLH(&projection, kFieldOfView, kAspect, framing.nearPlane, framing.farPlane);
    D3DXMATRIX all;
    D3DXMatrixMultiply(&all, &world, &view);
    D3DXMatrixMultiply(&all, &all, &projection);
    PictureExtent extent;
    const SmdMesh& mesh = model.meshes[0];
    for (int t = 0; t < mesh.triangleCount; ++t) {
        for (int k = 0; k < 3; ++k) {
            D3DXVECTOR3 point;
            D3DXVec3TransformCoord(&point, &mesh.triangles[t].vertices[k].position, &all);
            extent.left = std::min(extent.left, point.x);
            extent.right = std::max(extent.right, point.x);
            extent.bottom = std::min(extent.bottom, point.y);
            extent.top = std::max(extent.top, point.y);
            extent.nearest = std::min(extent.nearest, point.z);
            extent.farthest = std::max(extent.farthest, point.z);
        }
    }
    return extent;
}

TEST(Framing, models_of_any_size_and_shape_fill_about_80_percent_centred)
{
    const struct {
        const char* name;
        float x, y, z;  // model space; z is the world's height, x its width
        bool heightBinds;
    } cases[] = {
        {"size_2", 2, 2, 2, true},     {"size_2000", 2000, 2000, 2000, true}, {"tall", 10, 10, 2000, true},
        {"long", 2000, 10, 10, false}, {"flat_plate", 300, 300, 0, false},    {"tiny", 0.02f, 0.01f, 0.03f, true},
    };
    const D3DXMATRIX world = Transform{{0.0f, 0.0f, 100.0f}}.ToMatrix();
    for (const auto& c : cases) {
        SmdModel model;
        MakeBox(&model, c.x, c.y, c.z);
        const ModelBounds bounds = BindPoseBounds(model, world);
        ASSERT_FALSE(bounds.empty) << c.name;
        const Framing framing = FrameBounds(bounds, kFieldOfView, kAspect);
        const PictureExtent extent = Project(model, world, framing);

        const float height = (extent.top - extent.bottom) / 2.0f;
        const float width = (extent.right - extent.left) / 2.0f;
        EXPECT_NEAR(c.heightBinds ? height : width, FRAMING_FILL, 0.01f) << c.name;
        EXPECT_LE(std::max(height, width), FRAMING_FILL + 0.01f) << c.name;
        EXPECT_NEAR(extent.left + extent.right, 0.0f, 1e-3f) << c.name;
        EXPECT_NEAR(extent.top + extent.bottom, 0.0f, 1e-3f) << c.name;
        EXPECT_GT(extent.nearest, 0.0f) << c.name;
        EXPECT_LT(extent.farthest, 1.0f) << c.name;
        // Steps follow the size: the same number of presses crosses any model.
        const float size = std::max({c.x, c.y, c.z});
        EXPECT_NEAR(framing.cameraStep / size, 0.05f, 1e-4f) << c.name;
        EXPECT_GT(framing.lightPosition.y, (bounds.minimum.y + bounds.maximum.y) / 2) << c.name;
        EXPECT_LT(framing.lightPosition.z, bounds.minimum.z) << c.name;
        // The mouse turns the view about the box's middle, straight ahead of the eye.
        EXPECT_NEAR(framing.centre.x, (bounds.minimum.x + bounds.maximum.x) / 2, 1e-3f * size) << c.name;
        EXPECT_NEAR(framing.centre.y, framing.cameraPosition.y, 1e-3f * size) << c.name;
        EXPECT_NEAR(framing.centre.z - framing.distance, framing.cameraPosition.z, 1e-3f * size) << c.name;
    }
}

TEST(Framing, bind_pose_bounds_follow_the_nodes_and_the_model_transform)
{
    SmdModel model;
    MakeBox(&model, 1, 1, 1);
    D3DXMatrixTranslation(&model.meshes[0].nodes[0].world, 10, 20, 30);
    const D3DXMATRIX world = Transform{{0.0f, 0.0f, 100.0f}}.ToMatrix();
    const ModelBounds bounds = BindPoseBounds(model, world);
    // The default transform maps model (x, y, z) to world (-x, z, y + 100).
    EXPECT_NEAR(bounds.minimum.x, -11, 1e-3);
    EXPECT_NEAR(bounds.maximum.x, -10, 1e-3);
    EXPECT_NEAR(bounds.minimum.y, 30, 1e-3);
    EXPECT_NEAR(bounds.maximum.y, 31, 1e-3);
    EXPECT_NEAR(bounds.minimum.z, 120, 1e-3);
    EXPECT_NEAR(bounds.maximum.z, 121, 1e-3);

    SmdModel empty;
    EXPECT_TRUE(BindPoseBounds(empty, world).empty);
}

TEST(Framing, linked_vertices_are_bounded_where_they_stand_in_model_space)
{
    // The node stands far away; a vertex with weight links is stored in model space and must
    // not be moved by it.
    SmdModel model;
    MakeBox(&model, 1, 1, 1);
    SmdMesh* mesh = &model.meshes[0];
    D3DXMatrixTranslation(&mesh->nodes[0].world, 1000, 1000, 1000);
    mesh->links.assign(3 * static_cast<size_t>(mesh->triangleCount),
                       SmdVertexLinks{2, {0, 0, 0, 0}, {0.5f, 0.5f, 0.0f, 0.0f}});
    D3DXMATRIX identity;
    D3DXMatrixIdentity(&identity);
    const ModelBounds bounds = BindPoseBounds(model, identity);
    EXPECT_NEAR(bounds.minimum.x, 0, 1e-6);
    EXPECT_NEAR(bounds.maximum.x, 1, 1e-6);
    EXPECT_NEAR(bounds.minimum.z, 0, 1e-6);
    EXPECT_NEAR(bounds.maximum.z, 1, 1e-6);
}

}  // namespace

// The default start view looks along +Z through the default character's middle: the mouse
// turns the view about that point, at the start view's distance.
TEST(Framing, the_default_centre_is_the_default_characters_middle)
{
    IDirect3D9* direct3d = nullptr;
    IDirect3DDevice9* device = nullptr;
    ASSERT_TRUE(SUCCEEDED(CreateHeadlessDevice(D3DDEVTYPE_NULLREF, 64, 64, &direct3d, &device)));
    ModelBounds bounds{};
    {
        SmdModel model;  // released before its device
        EXPECT_TRUE(model.LoadReference(device, GLIM_RUN_DIR "/Model/SMD/Tobble_Red/Ref_Red.smd"));
        bounds = BindPoseBounds(model, Transform{{0.0f, 0.0f, 100.0f}}.ToMatrix());
    }
    device->Release();
    direct3d->Release();
    ASSERT_FALSE(bounds.empty);

    const Framing framing;
    EXPECT_NEAR(framing.centre.x, (bounds.minimum.x + bounds.maximum.x) / 2, 2.0f);
    EXPECT_NEAR(framing.centre.z, (bounds.minimum.z + bounds.maximum.z) / 2, 2.0f);
    EXPECT_EQ(framing.centre.x, framing.cameraPosition.x);
    EXPECT_EQ(framing.centre.y, framing.cameraPosition.y);
    EXPECT_EQ(framing.centre.z - framing.cameraPosition.z, framing.distance);
}
