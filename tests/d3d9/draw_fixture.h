// A headless device with what a draw needs: a vertex layout of position and texture
// coordinate, a flat-colour program and a texture-sampling program.
#pragma once

#include <cstring>
#include <string>

#include "tests/d3d9/device_fixture.h"

// Laid out to match the declaration built in SetUp: position in bytes 0 to 11 and texture
// coordinate in bytes 12 to 19, so sizeof(TestVertex) is the 20-byte stride given to
// SetStreamSource.
struct TestVertex {
    float x, y, z;  // clip space: the programs pass positions through
    float u, v;
};

// Copies each position straight into gl_Position with w = 1, so a vertex's x and y are its clip
// coordinates, and forwards the texture coordinate as uv.
constexpr const char* kPassThroughVertexSource = R"(#version 330 core
in vec3 inPosition;
in vec2 inTexCoord;
out vec2 uv;
void main()
{
    uv = inTexCoord;
    gl_Position = vec4(inPosition, 1.0);
}
)";

// Writes one uniform colour to every covered pixel; UseFlatColor sets that uniform.
constexpr const char* kFlatColorFragmentSource = R"(#version 330 core
uniform vec4 color;
out vec4 outColor;
void main()
{
    outColor = color;
}
)";

// Samples the texture bound to map at the interpolated uv.
constexpr const char* kTextureFragmentSource = R"(#version 330 core
uniform sampler2D map;
in vec2 uv;
out vec4 outColor;
void main()
{
    outColor = texture(map, uv);
}
)";

class DrawTest : public DeviceTest {
protected:
    // Side of the square back buffer in pixels, so each clip-space unit spans 16 pixels.
    static constexpr int kSize = 32;

    void SetUp() override
    {
        CreateDevice(D3DDEVTYPE_HAL, kSize, kSize);
        // The texture coordinate starts at byte 12, after three 4-byte floats of position, and
        // both elements read stream 0.
        const D3DVERTEXELEMENT9 elements[] = {
            {0, 0, D3DDECLTYPE_FLOAT3, D3DDECLMETHOD_DEFAULT, D3DDECLUSAGE_POSITION, 0},
            {0, 12, D3DDECLTYPE_FLOAT2, D3DDECLMETHOD_DEFAULT, D3DDECLUSAGE_TEXCOORD, 0},
            D3DDECL_END(),
        };
        ASSERT_EQ(device->CreateVertexDeclaration(elements, &declaration), D3D_OK);
        ASSERT_EQ(device->SetVertexDeclaration(declaration), D3D_OK);
        std::string log;
        // The log is streamed into the failure message, so a failed compile shows its log. Both
        // programs share the pass-through vertex program.
        ASSERT_EQ(CreateDriverProgram(device, kPassThroughVertexSource, kFlatColorFragmentSource, &flatProgram, &log),
                  D3D_OK)
            << log;
        ASSERT_EQ(CreateDriverProgram(device, kPassThroughVertexSource, kTextureFragmentSource, &textureProgram, &log),
                  D3D_OK)
            << log;
        // Culling is off by default in these tests, so either winding draws; the cull test sets
        // each mode itself.
        device->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
    }

    void TearDown() override
    {
        // Program, declaration and stream are unbound before the releases below, which expect each
        // of these to drop its last reference.
        SetDriverProgram(device, nullptr);
        device->SetVertexDeclaration(nullptr);
        device->SetStreamSource(0, nullptr, 0, 0);
        // Objects handed to owned are released without checking their counts.
        for (IUnknown* object : owned) {
            object->Release();
        }
        if (flatProgram != nullptr) {
            EXPECT_EQ(flatProgram->Release(), 0u);
        }
        if (textureProgram != nullptr) {
            EXPECT_EQ(textureProgram->Release(), 0u);
        }
        if (declaration != nullptr) {
            EXPECT_EQ(declaration->Release(), 0u);
        }
        // The base class releases the device and the Direct3D object last, after every object made
        // on the device.
        DeviceTest::TearDown();
    }

    // A vertex buffer holding the vertices, bound to stream 0; released by TearDown.
    IDirect3DVertexBuffer9* Vertices(std::initializer_list<TestVertex> vertices)
    {
        IDirect3DVertexBuffer9* buffer = nullptr;
        // Six quad vertices give 6 × 20 = 120 bytes.
        const UINT length = static_cast<UINT>(vertices.size() * sizeof(TestVertex));
        EXPECT_EQ(device->CreateVertexBuffer(length, 0, 0, D3DPOOL_DEFAULT, &buffer, nullptr), D3D_OK);
        void* data = nullptr;
        // Size 0 locks the whole buffer.
        buffer->Lock(0, 0, &data, 0);
        std::memcpy(data, vertices.begin(), length);
        buffer->Unlock();
        // Each call makes a new buffer and rebinds stream 0; earlier buffers stay alive in owned
        // until TearDown.
        device->SetStreamSource(0, buffer, 0, sizeof(TestVertex));
        owned.push_back(buffer);
        return buffer;
    }

    // Two triangles covering the rectangle between the clip-space corners, texture
    // coordinates from (0, 0) at the top-left to (1, 1) at the bottom-right.
    IDirect3DVertexBuffer9* Quad(float left, float top, float right, float bottom, float z = 0.5f)
    {
        // Both triangles run top-left, top-right, bottom-left and top-right, bottom-right,
        // bottom-left, which is clockwise on screen when top is above bottom.
        return Vertices({{left, top, z, 0, 0},
                         {right, top, z, 1, 0},
                         {left, bottom, z, 0, 1},
                         {right, top, z, 1, 0},
                         {right, bottom, z, 1, 1},
                         {left, bottom, z, 0, 1}});
    }

    void UseFlatColor(float r, float g, float b, float a = 1.0f)
    {
        ASSERT_EQ(SetDriverProgram(device, flatProgram), D3D_OK);
        const float color[4] = {r, g, b, a};
        // The uniform takes four floats, matching vec4 color.
        ASSERT_EQ(SetDriverProgramValue(device, flatProgram, flatProgram->FindParameter("color"), color, 4), D3D_OK);
    }

    void ClearTo(D3DCOLOR color)
    {
        // Depth is cleared to 1.0, so quads at z 0.2 and 0.8 both pass against a fresh clear.
        ASSERT_EQ(device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, color, 1.0f, 0), D3D_OK);
    }

    IDirect3DVertexDeclaration9* declaration = nullptr;
    IDriverProgram* flatProgram = nullptr;
    IDriverProgram* textureProgram = nullptr;
    std::vector<IUnknown*> owned;
};
