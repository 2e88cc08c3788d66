// The effect on a real headless device: loading and its messages, drawing with parameter
// values, what CommitChanges sends, the states Begin saves and End restores, and misuse.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "platform/d3d9/d3d9_driver.h"
#include "platform/d3dx9/d3dx9.h"
#include "platform/d3d9/d3d9_headless.h"

namespace {

// Reads the file as raw bytes. A file that cannot be opened gives an empty string, which the
// caller rejects with ASSERT_FALSE.
std::string ReadText(const std::string& path)
{
    std::ifstream file(path, std::ios::binary);
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
}

// The effect file in the source tree's data directory. The tests below check its technique and
// parameter names and edit its text.
const std::string kShippedEffect = std::string(GLIM_SOURCE_DIR) + "/data/Shaders/GlimvarToon.fx";

// A small effect: one colour pass, a textured pass and parameters no pass reads.
const char* kTestEffect = R"(shared {
uniform mat4 matTransform;
uniform vec4 vColor;
uniform mat4 matUnused;
uniform float fUnused = 2.0;
uniform sampler2D ColorMap;
}
vertex PlainVS {
in vec3 inPosition;
in vec2 inTexCoord;
out vec2 texCoord;
void main() { gl_Position = matTransform * vec4(inPosition, 1.0); texCoord = inTexCoord; }
}
fragment ColorFS {
out vec4 outColor;
void main() { outColor = vColor; }
}
fragment TextureFS {
in vec2 texCoord;
out vec4 outColor;
void main() { outColor = texture(ColorMap, texCoord); }
}
technique Flat {
    pass Color { vertex = PlainVS; fragment = ColorFS; CullMode = None; ZEnable = false; }
    pass Textured { vertex = PlainVS; fragment = TextureFS;
                    sampler ColorMap { MinFilter = Point; MagFilter = Point; AddressU = Clamp; } }
}
)";

// A 32-byte vertex: position at offset 0, normal at 12 and texture coordinate at 24, matching the
// declaration built in SetUp.
struct Vertex {
    float x, y, z, nx, ny, nz, u, v;
};

// Width and height of the headless back buffer. Pixel returns an empty vector for a frame of any
// other size.
const int kSize = 64;

class EffectOnDevice : public testing::Test {
protected:
    void SetUp() override
    {
        // The directory is named after the process id, so test processes running at the same time
        // never share files.
        directory = std::filesystem::temp_directory_path() / ("glim_effect_" + std::to_string(getpid()));
        std::filesystem::create_directories(directory);
        ASSERT_EQ(CreateHeadlessDevice(D3DDEVTYPE_HAL, kSize, kSize, &direct3d, &device), S_OK);
        const D3DVERTEXELEMENT9 elements[] = {
            {0, 0, D3DDECLTYPE_FLOAT3, D3DDECLMETHOD_DEFAULT, D3DDECLUSAGE_POSITION, 0},
            {0, 12, D3DDECLTYPE_FLOAT3, D3DDECLMETHOD_DEFAULT, D3DDECLUSAGE_NORMAL, 0},
            {0, 24, D3DDECLTYPE_FLOAT2, D3DDECLMETHOD_DEFAULT, D3DDECLUSAGE_TEXCOORD, 0},
            D3DDECL_END()};
        ASSERT_EQ(device->CreateVertexDeclaration(elements, &declaration), S_OK);
    }

    // Any pointer may still be null if SetUp stopped at a failed assertion, so each one is checked
    // before Release.
    void TearDown() override
    {
        if (vertices) vertices->Release();
        if (declaration) declaration->Release();
        if (device) device->Release();
        if (direct3d) direct3d->Release();
        std::filesystem::remove_all(directory);
    }

    std::string WriteFile(const std::string& name, const std::string& text)
    {
        std::string path = (directory / name).string();
        // The temporary stream is flushed and closed at the end of this statement, before the path
        // is returned for loading.
        std::ofstream(path, std::ios::binary) << text;
        return path;
    }

    // Loads; the message buffer's text (empty without one) goes to *messages.
    HRESULT Load(const std::string& path, ID3DXEffect** effect, std::string* messages)
    {
        ID3DXBuffer* buffer = nullptr;
        HRESULT hr = D3DXCreateEffectFromFileA(device, path.c_str(), nullptr, nullptr, D3DXSHADER_DEBUG, nullptr,
                                               effect, &buffer);
        // Cleared first, so text from an earlier call cannot survive a load that returns no
        // buffer.
        messages->clear();
        if (buffer) {
            const char* text = static_cast<const char*>(buffer->GetBufferPointer());
            EXPECT_EQ(buffer->GetBufferSize(), strlen(text) + 1) << "the text ends with its zero";
            *messages = text;
            buffer->Release();
        }
        return hr;
    }

    // Triangles in clip space (z 0.5), drawn with the current declaration.
    void SetTriangles(const std::vector<Vertex>& list)
    {
        // The old buffer is released and the pointer nulled first, so a failed creation leaves
        // nothing for TearDown to release twice.
        if (vertices) vertices->Release();
        vertices = nullptr;
        UINT bytes = (UINT)(list.size() * sizeof(Vertex));
        ASSERT_EQ(device->CreateVertexBuffer(bytes, 0, 0, D3DPOOL_DEFAULT, &vertices, nullptr), S_OK);
        void* data = nullptr;
        // An offset of 0 and a size of 0 lock the whole buffer.
        ASSERT_EQ(vertices->Lock(0, 0, &data, 0), S_OK);
        memcpy(data, list.data(), bytes);
        vertices->Unlock();
        // The declaration and stream are set on every call, so later draws read this buffer at a
        // 32-byte stride.
        device->SetVertexDeclaration(declaration);
        device->SetStreamSource(0, vertices, 0, sizeof(Vertex));
    }

    // RGBA of pixel (x, y) of the presented frame, counted from the top-left.
    std::vector<uint8_t> Pixel(int x, int y)
    {
        std::vector<uint8_t> rgba;
        int width = 0, height = 0;
        EXPECT_TRUE(ReadPresentedFrame(device, &rgba, &width, &height));
        // A frame of the wrong size yields an empty vector, so the caller's comparison fails
        // instead of indexing out of range.
        if (width != kSize || height != kSize) return {};
        size_t at = ((size_t)y * width + x) * 4;
        // Alpha is dropped: only red, green and blue are returned.
        return {rgba[at], rgba[at + 1], rgba[at + 2]};
    }

    IDirect3DTexture9* MakeTexture(uint8_t r, uint8_t g, uint8_t b)
    {
        IDirect3DTexture9* texture = nullptr;
        // EXPECT is used rather than ASSERT because a gtest ASSERT cannot return from a function
        // that returns a value.
        EXPECT_EQ(device->CreateTexture(2, 2, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &texture, nullptr), S_OK);
        D3DLOCKED_RECT locked = {};
        EXPECT_EQ(texture->LockRect(0, &locked, nullptr, 0), S_OK);
        for (int y = 0; y < 2; ++y)
            for (int x = 0; x < 2; ++x)
                ((uint32_t*)((uint8_t*)locked.pBits + y * locked.Pitch))[x] = D3DCOLOR_ARGB(255, r, g, b);
        texture->UnlockRect(0);
        return texture;
    }

    std::filesystem::path directory;
    IDirect3D9* direct3d = nullptr;
    IDirect3DDevice9* device = nullptr;
    IDirect3DVertexDeclaration9* declaration = nullptr;
    IDirect3DVertexBuffer9* vertices = nullptr;
};

// The left half of clip space as one triangle pair.
std::vector<Vertex> LeftHalf()
{
    // Two triangles covering x from -1 to 0. Texture v is 1 at the bottom (y = -1) and 0 at the
    // top.
    return {{-1, -1, 0.5f, 0, 0, 1, 0, 1}, {-1, 1, 0.5f, 0, 0, 1, 0, 0}, {0, 1, 0.5f, 0, 0, 1, 1, 0},
            {-1, -1, 0.5f, 0, 0, 1, 0, 1}, {0, 1, 0.5f, 0, 0, 1, 1, 0},  {0, -1, 0.5f, 0, 0, 1, 1, 1}};
}

TEST_F(EffectOnDevice, shipped_toon_effect_compiles_with_its_technique_and_parameters)
{
    ID3DXEffect* effect = nullptr;
    std::string messages;
    ASSERT_EQ(Load(kShippedEffect, &effect, &messages), S_OK) << messages;
    ASSERT_NE(effect, nullptr);
    // Loading may still produce messages, but none may contain "error".
    EXPECT_EQ(messages.find("error"), std::string::npos) << messages;

    D3DXHANDLE technique = effect->GetTechniqueByName("TShader");
    ASSERT_NE(technique, nullptr);
    // A technique handle here is its name string, so it compares equal to "TShader".
    EXPECT_STREQ(technique, "TShader");
    // The lookup is exact, so a name differing by one trailing letter finds nothing.
    EXPECT_EQ(effect->GetTechniqueByName("TShaders"), nullptr);
    EXPECT_EQ(effect->SetTechnique(technique), S_OK);

    D3DXMATRIX identity;
    D3DXMatrixIdentity(&identity);
    const D3DXVECTOR4 vector(0, 0, 0, 1);
    IDirect3DTexture9* texture = MakeTexture(255, 255, 255);
    for (const char* name : {"matViewProjection", "matWorldView", "matProjection", "matWorldViewProjection"})
        EXPECT_EQ(effect->SetMatrix(name, &identity), S_OK) << name;
    for (const char* name : {"vViewPosition", "EdgeColor", "fvLightPosition"})
        EXPECT_EQ(effect->SetVector(name, &vector), S_OK) << name;
    for (const char* name : {"fThickness", "fTexcoordV", "fInverseViewportWidth", "fInverseViewportHeight"})
        EXPECT_EQ(effect->SetFloat(name, 1.0f), S_OK) << name;
    for (const char* name : {"shadeMap", "RenderTargetMap", "DiffuseMap"})
        EXPECT_EQ(effect->SetTexture(name, texture), S_OK) << name;

    UINT passes = 0;
    ASSERT_EQ(effect->Begin(&passes, 0), S_OK);
    // The toon technique has four passes; each is begun, committed and ended in order.
    EXPECT_EQ(passes, 4u);
    for (UINT pass = 0; pass < 4; ++pass) {
        EXPECT_EQ(effect->BeginPass(pass), S_OK) << pass;
        EXPECT_EQ(effect->CommitChanges(), S_OK);
        EXPECT_EQ(effect->EndPass(), S_OK);
    }
    EXPECT_EQ(effect->End(), S_OK);
    effect->Release();
    texture->Release();
}

// A broken file fails with no effect and messages that name the file and the line.
TEST_F(EffectOnDevice, broken_effect_names_file_and_line)
{
    const std::string shipped = ReadText(kShippedEffect);
    ASSERT_FALSE(shipped.empty());
    struct Case {
        const char* find;
        const char* replace;
    };
    const Case cases[] = {
        {"outColor = EdgeColor;", "outColor = EdgeColour;"},       // a stage block
        {"float originDepth = max(", "float originDepth = mix("},  // the shared block
        {"    pass P2 {\n        vertex = OutlineVS;", "    pass P2 {\n        vertex = OutlinVS;"},  // the description
    };
    for (const Case& c : cases) {
        size_t at = shipped.find(c.find);
        ASSERT_NE(at, std::string::npos) << c.find;
        std::string broken = shipped;
        broken.replace(at, strlen(c.find), c.replace);
        // at now points at the replacement's last character. For the third case, which spans two
        // lines, that is the second line, where the misspelt shader name sits.
        at += strlen(c.replace) - 1;  // the line of the replacement's last character
        // Lines count from 1: one plus the number of newlines before that character.
        int line = 1 + (int)std::count(broken.begin(), broken.begin() + at, '\n');
        std::string path = WriteFile("Broken.fx", broken);

        // The output starts out non-null, so the check below proves the load wrote null rather
        // than leaving the value untouched.
        ID3DXEffect* effect = reinterpret_cast<ID3DXEffect*>(&line);  // must come back null
        std::string messages;
        EXPECT_TRUE(FAILED(Load(path, &effect, &messages))) << c.replace;
        EXPECT_EQ(effect, nullptr);
        std::string location = path + "(" + std::to_string(line) + "): error";
        EXPECT_NE(messages.find(location), std::string::npos) << "expected " << location << " in:\n" << messages;
        // The shared block is compiled into every stage; each message comes once all the same.
        size_t start = messages.find(location);
        if (start != std::string::npos) {
            // The whole first message line, newline included. It appears only once if its first
            // and last occurrences coincide.
            std::string first = messages.substr(start, messages.find('\n', start) + 1 - start);
            EXPECT_EQ(messages.find(first), messages.rfind(first)) << messages;
        }
    }
}

TEST_F(EffectOnDevice, missing_file_fails_without_messages)
{
    ID3DXEffect* effect = nullptr;
    ID3DXBuffer* buffer = nullptr;
    // Called directly rather than through Load, so the test can see that the message buffer stays
    // null.
    HRESULT hr = D3DXCreateEffectFromFileA(device, (directory / "None.fx").c_str(), nullptr, nullptr, 0, nullptr,
                                           &effect, &buffer);
    EXPECT_TRUE(FAILED(hr));
    EXPECT_EQ(effect, nullptr);
    EXPECT_EQ(buffer, nullptr);
}

// The colour comes from a parameter; the matrix is applied as a row vector times the matrix;
// a value reaches the draw only through BeginPass or CommitChanges.
TEST_F(EffectOnDevice, draws_with_parameter_values)
{
    ID3DXEffect* effect = nullptr;
    std::string messages;
    ASSERT_EQ(Load(WriteFile("Test.fx", kTestEffect), &effect, &messages), S_OK) << messages;
    SetTriangles(LeftHalf());

    D3DXMATRIX identity, right;
    D3DXMatrixIdentity(&identity);
    D3DXMatrixTranslation(&right, 1.0f, 0.0f, 0.0f);  // moves the left half to the right half
    const D3DXVECTOR4 red(1, 0, 0, 1), green(0, 1, 0, 1), blue(0, 0, 1, 1);

    device->BeginScene();
    device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, D3DCOLOR_XRGB(0, 0, 0), 1.0f, 0);
    // Set before Begin; BeginPass sends the red colour and the shift to the right.
    effect->SetMatrix("matTransform", &right);
    effect->SetVector("vColor", &red);
    UINT passes = 0;
    effect->Begin(&passes, 0);
    effect->BeginPass(0);
    device->DrawPrimitive(D3DPT_TRIANGLELIST, 0, 2);  // right half, red
    effect->SetMatrix("matTransform", &identity);
    effect->SetVector("vColor", &green);
    // Sends green and the identity matrix to the pass that is already open.
    effect->CommitChanges();
    device->DrawPrimitive(D3DPT_TRIANGLELIST, 0, 2);  // left half, green
    effect->SetVector("vColor", &blue);               // not committed: the next draw stays green
    device->DrawPrimitive(D3DPT_TRIANGLELIST, 0, 2);
    effect->EndPass();
    effect->End();
    device->EndScene();
    device->Present(nullptr, nullptr, nullptr, nullptr);

    // The left quarter shows green from the later two draws; the uncommitted blue never reached
    // them.
    EXPECT_EQ(Pixel(kSize / 4, kSize / 2), (std::vector<uint8_t>{0, 255, 0}));
    // Red appears on the right only if the translation, held in the matrix's last row by
    // D3DXMatrixTranslation, moves x as a row vector times the matrix.
    EXPECT_EQ(Pixel(3 * kSize / 4, kSize / 2), (std::vector<uint8_t>{255, 0, 0}));
    effect->Release();
}

// The device has 16 texture stages: a fragment shader that reads 16 samplers draws with a
// texture on each; one that reads more is refused when the effect loads, on its pass's line.
TEST_F(EffectOnDevice, samplers_beyond_the_texture_stages_are_refused)
{
    // 16 equals the number of texture stages and must draw; 17 and 32 must be refused at load.
    for (int samplers : {16, 17, 32}) {
        std::string text = "shared {\n";
        for (int i = 0; i < samplers; ++i)
            text += "uniform sampler2D Map" + std::to_string(i) + ";\n";
        text += "}\nvertex VS {\nin vec3 inPosition;\nvoid main() { gl_Position = vec4(inPosition, 1.0); }\n}\n";
        text += "fragment FS {\nout vec4 c;\nvoid main() {\nc = vec4(0.0);\n";
        for (int i = 0; i < samplers; ++i)
            text += "c += texture(Map" + std::to_string(i) + ", vec2(0.5)) / 16.0;\n";
        text += "}\n}\ntechnique T {\npass P { vertex = VS; fragment = FS; }\n}\n";
        // The line of the pass statement, counted as one plus the newlines before it; the error is
        // expected on that line.
        const int passLine = 1 + (int)std::count(text.begin(), text.begin() + text.find("pass P"), '\n');
        const std::string path = WriteFile("Samplers.fx", text);

        ID3DXEffect* effect = nullptr;
        std::string messages;
        const HRESULT hr = Load(path, &effect, &messages);
        if (samplers > 16) {
            EXPECT_TRUE(FAILED(hr)) << samplers;
            EXPECT_EQ(effect, nullptr);
            const std::string expected = path + "(" + std::to_string(passLine) + "): error: the program reads " +
                                         std::to_string(samplers) + " samplers; at most 16";
            EXPECT_NE(messages.find(expected), std::string::npos) << expected << " in:\n" << messages;
            // A refused effect has nothing to draw.
            continue;
        }
        ASSERT_EQ(hr, S_OK) << messages;
        IDirect3DTexture9* white = MakeTexture(255, 255, 255);
        for (int i = 0; i < samplers; ++i)
            EXPECT_EQ(effect->SetTexture(("Map" + std::to_string(i)).c_str(), white), S_OK) << i;
        SetTriangles(LeftHalf());
        device->BeginScene();
        device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, D3DCOLOR_XRGB(0, 0, 0), 1.0f, 0);
        UINT passes = 0;
        effect->Begin(&passes, 0);
        effect->BeginPass(0);
        device->DrawPrimitive(D3DPT_TRIANGLELIST, 0, 2);
        effect->EndPass();
        effect->End();
        device->EndScene();
        device->Present(nullptr, nullptr, nullptr, nullptr);
        EXPECT_EQ(Pixel(kSize / 4, kSize / 2), (std::vector<uint8_t>{255, 255, 255})) << "all 16 stages read white";
        effect->Release();
        white->Release();
    }
}

// Re-setting the texture a pass already has and committing, per triangle as the model
// draw does, leaves consecutive draws merged; a real texture change does not.
TEST_F(EffectOnDevice, commit_of_an_unchanged_texture_keeps_draws_merged)
{
    ID3DXEffect* effect = nullptr;
    std::string messages;
    ASSERT_EQ(Load(WriteFile("Test.fx", kTestEffect), &effect, &messages), S_OK) << messages;
    std::vector<Vertex> triangles;
    // Holds 100 copies of LeftHalf's first triangle, so every draw covers the same pixels and
    // reads the texture.
    for (int i = 0; i < 100; ++i) {
        std::vector<Vertex> half = LeftHalf();
        triangles.insert(triangles.end(), half.begin(), half.begin() + 3);
    }
    SetTriangles(triangles);
    IDirect3DTexture9* textures[2] = {MakeTexture(255, 0, 0), MakeTexture(0, 0, 255)};
    D3DXMATRIX identity;
    D3DXMatrixIdentity(&identity);
    effect->SetMatrix("matTransform", &identity);

    const struct {
        bool alternate;
        uint64_t glDraws;
    } cases[] = {{false, 1}, {true, 100}};
    for (const auto& c : cases) {
        device->BeginScene();
        device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, D3DCOLOR_XRGB(0, 0, 0), 1.0f, 0);
        UINT passes = 0;
        effect->Begin(&passes, 0);
        // Pass 1 is the textured pass, the one that reads ColorMap.
        effect->BeginPass(1);
        // The counters are reset after BeginPass, so only the loop's draws and commits are
        // counted.
        ResetDriverCounters(device);
        for (UINT t = 0; t < 100; ++t) {
            effect->SetTexture("ColorMap", textures[c.alternate ? t % 2 : 0]);
            effect->CommitChanges();
            // Draw t starts at vertex 3 * t and draws one triangle.
            device->DrawPrimitive(D3DPT_TRIANGLELIST, 3 * t, 1);
        }
        effect->EndPass();
        effect->End();
        device->EndScene();
        device->Present(nullptr, nullptr, nullptr, nullptr);
        DriverCounters counters = GetDriverCounters(device);
        // The device still sees 100 calls in both cases; only the GL call count differs.
        EXPECT_EQ(counters.drawCalls, 100u);
        EXPECT_EQ(counters.glDrawCalls, c.glDraws) << (c.alternate ? "alternating" : "same texture");
    }
    // The last triangle drawn, t = 99, used textures[99 % 2], which is blue, in the final
    // (alternating) case.
    EXPECT_EQ(Pixel(kSize / 4, kSize / 4), (std::vector<uint8_t>{0, 0, 255}));  // the last triangle drawn
    effect->Release();
    textures[0]->Release();
    textures[1]->Release();
}

// Begin saves what the passes set, End restores it, unless told not to save.
TEST_F(EffectOnDevice, end_restores_the_states_the_passes_set)
{
    ID3DXEffect* effect = nullptr;
    std::string messages;
    ASSERT_EQ(Load(WriteFile("Test.fx", kTestEffect), &effect, &messages), S_OK) << messages;
    // The states are set again at the start of each round, so both rounds begin from the same
    // values.
    for (DWORD flags : {0u, (DWORD)D3DXFX_DONOTSAVESTATE}) {
        device->SetRenderState(D3DRS_CULLMODE, D3DCULL_CCW);
        device->SetRenderState(D3DRS_ZENABLE, TRUE);
        device->SetSamplerState(0, D3DSAMP_MINFILTER, D3DTEXF_LINEAR);
        UINT passes = 0;
        ASSERT_EQ(effect->Begin(&passes, flags), S_OK);
        // Two passes: Color and Textured.
        EXPECT_EQ(passes, 2u);
        effect->BeginPass(0);
        // z starts at 1, so reading 0 shows the pass really turned depth off.
        DWORD cull = 0, z = 1, filter = 0;
        device->GetRenderState(D3DRS_CULLMODE, &cull);
        device->GetRenderState(D3DRS_ZENABLE, &z);
        EXPECT_EQ(cull, (DWORD)D3DCULL_NONE);
        EXPECT_EQ(z, 0u);
        effect->EndPass();
        effect->BeginPass(1);
        device->GetSamplerState(0, D3DSAMP_MINFILTER, &filter);  // ColorMap is the only sampler: stage 0
        EXPECT_EQ(filter, (DWORD)D3DTEXF_POINT);
        effect->EndPass();
        effect->End();
        device->GetRenderState(D3DRS_CULLMODE, &cull);
        device->GetRenderState(D3DRS_ZENABLE, &z);
        device->GetSamplerState(0, D3DSAMP_MINFILTER, &filter);
        bool saved = flags == 0;
        // Without saving, End leaves the last values the passes set: culling off, depth off and
        // point filtering.
        EXPECT_EQ(cull, saved ? (DWORD)D3DCULL_CCW : (DWORD)D3DCULL_NONE) << flags;
        EXPECT_EQ(z, saved ? 1u : 0u) << flags;
        EXPECT_EQ(filter, saved ? (DWORD)D3DTEXF_LINEAR : (DWORD)D3DTEXF_POINT) << flags;
    }
    effect->Release();
}

TEST_F(EffectOnDevice, misuse_is_refused_without_harm)
{
    ID3DXEffect* effect = nullptr;
    std::string messages;
    ASSERT_EQ(Load(WriteFile("Test.fx", kTestEffect), &effect, &messages), S_OK) << messages;
    D3DXMATRIX identity;
    D3DXMatrixIdentity(&identity);
    const D3DXVECTOR4 vector(1, 2, 3, 4);

    // Parameters no pass reads are kept and settable.
    EXPECT_EQ(effect->SetMatrix("matUnused", &identity), S_OK);
    EXPECT_EQ(effect->SetFloat("fUnused", 1.0f), S_OK);
    // Unknown names, wrong kinds, null arguments.
    EXPECT_EQ(effect->SetFloat("fMissing", 1.0f), D3DERR_INVALIDCALL);
    EXPECT_EQ(effect->SetVector(nullptr, &vector), D3DERR_INVALIDCALL);
    EXPECT_EQ(effect->SetMatrix("vColor", &identity), D3DERR_INVALIDCALL);
    EXPECT_EQ(effect->SetTexture("vColor", nullptr), D3DERR_INVALIDCALL);
    EXPECT_EQ(effect->SetVector("ColorMap", &vector), D3DERR_INVALIDCALL);
    EXPECT_EQ(effect->SetMatrix("matTransform", nullptr), D3DERR_INVALIDCALL);
    // No technique is named Round.
    EXPECT_EQ(effect->SetTechnique("Round"), D3DERR_INVALIDCALL);
    EXPECT_EQ(effect->SetTechnique(nullptr), D3DERR_INVALIDCALL);

    // The same buffer holding another name finds the other parameter, not the cached one.
    char name[32];
    strcpy(name, "vColor");
    EXPECT_EQ(effect->SetVector(name, &vector), S_OK);
    strcpy(name, "matTransform");
    EXPECT_EQ(effect->SetMatrix(name, &identity), S_OK);

    // Calls out of order.
    EXPECT_EQ(effect->BeginPass(0), D3DERR_INVALIDCALL);
    EXPECT_EQ(effect->CommitChanges(), D3DERR_INVALIDCALL);
    EXPECT_EQ(effect->EndPass(), D3DERR_INVALIDCALL);
    EXPECT_EQ(effect->End(), D3DERR_INVALIDCALL);
    UINT passes = 0;
    ASSERT_EQ(effect->Begin(&passes, 0), S_OK);
    // A second Begin before End is refused.
    EXPECT_EQ(effect->Begin(&passes, 0), D3DERR_INVALIDCALL);
    // Only passes 0 and 1 exist.
    EXPECT_EQ(effect->BeginPass(2), D3DERR_INVALIDCALL);
    EXPECT_EQ(effect->BeginPass(0), S_OK);
    // A pass is already open, so starting another is refused.
    EXPECT_EQ(effect->BeginPass(1), D3DERR_INVALIDCALL);
    EXPECT_EQ(effect->EndPass(), S_OK);
    EXPECT_EQ(effect->End(), S_OK);
    effect->Release();
}

// The effect holds its own references to the device and to the textures set on it, and
// gives them all back when released.
TEST_F(EffectOnDevice, release_returns_every_reference)
{
    // Taken while the fixture's objects already exist, so only objects made by this test change
    // the count.
    int before = GetLiveObjectReport().liveObjects;
    ID3DXEffect* effect = nullptr;
    std::string messages;
    ASSERT_EQ(Load(WriteFile("Test.fx", kTestEffect), &effect, &messages), S_OK) << messages;
    IDirect3DTexture9* texture = MakeTexture(1, 2, 3);
    effect->SetTexture("ColorMap", texture);
    EXPECT_EQ(texture->Release(), 1u) << "the effect keeps the texture alive";
    // Releasing the effect drops its texture and device references. The fixture still holds the
    // device, so only the effect and the texture are freed.
    EXPECT_EQ(effect->Release(), 0u);
    LiveObjectReport after = GetLiveObjectReport();
    // Back to the earlier count: the effect and the texture are both gone.
    EXPECT_EQ(after.liveObjects, before);
    EXPECT_EQ(after.overReleases, 0);
}

}  // namespace
