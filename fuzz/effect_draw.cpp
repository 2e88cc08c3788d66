// The effect loader on the real GL device: the bytes as an effect file, compiled by the
// driver, then every pass of every technique drawn with every parameter set (textures of
// the right kind on every sampler), so that what a file can make the draw path do is reached.
#include <cstring>
#include <string>

#include "fuzz/fuzz_support.h"
#include "platform/d3dx9/d3dx9.h"
#include "platform/d3dx9/effect_parser.h"

namespace {

// Shared by every input: a vertex declaration, the one-triangle vertex buffer and a texture of
// each kind. Resources builds them once and nothing releases them, so they last as long as the
// device.
struct DrawResources {
    IDirect3DVertexDeclaration9* declaration = nullptr;
    IDirect3DVertexBuffer9* vertices = nullptr;
    IDirect3DTexture9* texture = nullptr;
    IDirect3DCubeTexture9* cube = nullptr;
};

// One triangle of 32-byte vertices (position, normal, texture coordinate) and a 4 x 4
// texture of each kind, made once.
const DrawResources& Resources(IDirect3DDevice9* device)
{
    // The static is built on the first call only, so the device captured is the one passed then;
    // FuzzGlDevice hands back the same device on every call.
    static DrawResources resources = [device] {
        DrawResources made;
        const D3DVERTEXELEMENT9 elements[] = {
            {0, 0, D3DDECLTYPE_FLOAT3, D3DDECLMETHOD_DEFAULT, D3DDECLUSAGE_POSITION, 0},
            {0, 12, D3DDECLTYPE_FLOAT3, D3DDECLMETHOD_DEFAULT, D3DDECLUSAGE_NORMAL, 0},
            {0, 24, D3DDECLTYPE_FLOAT2, D3DDECLMETHOD_DEFAULT, D3DDECLUSAGE_TEXCOORD, 0},
            D3DDECL_END()};
        // Each row is eight floats (position, normal, texture coordinate), so a vertex is 32 bytes
        // at offsets 0, 12 and 24 as the elements declare, and sizeof triangle is 96 bytes.
        const float triangle[3][8] = {
            {-1, -1, 0.5f, 0, 0, -1, 0, 1}, {-1, 1, 0.5f, 0, 0, -1, 0, 0}, {1, 1, 0.5f, 0, 0, -1, 1, 0}};
        void* data = nullptr;
        // The || chain stops at the first failure, so data is only written through after Lock
        // succeeds; any failure aborts the run, since no input could then be drawn.
        if (FAILED(device->CreateVertexDeclaration(elements, &made.declaration)) ||
            FAILED(device->CreateVertexBuffer(sizeof triangle, 0, 0, D3DPOOL_DEFAULT, &made.vertices, nullptr)) ||
            FAILED(made.vertices->Lock(0, 0, &data, 0)) ||
            FAILED(device->CreateTexture(4, 4, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &made.texture, nullptr)) ||
            FAILED(device->CreateCubeTexture(4, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &made.cube, nullptr))) {
            std::fprintf(stderr, "fuzz: no draw resources\n");
            std::abort();
        }
        // Filled while the buffer is locked; the Unlock below must follow before the buffer is
        // drawn from.
        std::memcpy(data, triangle, sizeof triangle);
        made.vertices->Unlock();
        return made;
    }();
    return resources;
}

// Gives every parameter the parser found a value by its type: an identity matrix, the matching 2D
// or cube texture, 0.5 for a float, and for any other type the vector (0.5, 0.25, 1, 1).
void SetParameters(ID3DXEffect* effect, const EffectDescription& description, const DrawResources& resources)
{
    D3DXMATRIX identity;
    D3DXMatrixIdentity(&identity);
    const D3DXVECTOR4 vector(0.5f, 0.25f, 1.0f, 1.0f);
    for (const EffectParameterDecl& p : description.parameters) {
        const char* name = p.name.c_str();
        switch (p.type) {
        case DRIVER_PARAM_MATRIX: effect->SetMatrix(name, &identity); break;
        case DRIVER_PARAM_SAMPLER_2D: effect->SetTexture(name, resources.texture); break;
        case DRIVER_PARAM_SAMPLER_CUBE: effect->SetTexture(name, resources.cube); break;
        case DRIVER_PARAM_FLOAT: effect->SetFloat(name, 0.5f); break;
        default: effect->SetVector(name, &vector); break;
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    IDirect3DDevice9* device = FuzzGlDevice();
    const DrawResources& resources = Resources(device);

    EffectDescription description;
    std::string error;
    // Only a file the parser accepts goes on, since its description supplies the parameter and
    // technique names used below.
    if (!ParseEffect(reinterpret_cast<const char*>(data), size, "fuzz.fx", &description, &error)) {
        return 0;  // the parser's own target covers refused files
    }
    const std::string path = WriteScratchFile("effect.fx", data, size);
    ID3DXEffect* effect = nullptr;
    ID3DXBuffer* messages = nullptr;
    // messages may be filled whether or not creation succeeds, so it is released after this branch
    // rather than inside it.
    if (SUCCEEDED(D3DXCreateEffectFromFileA(device, path.c_str(), nullptr, nullptr, D3DXSHADER_DEBUG, nullptr, &effect,
                                            &messages))) {
        SetParameters(effect, description, resources);
        device->SetVertexDeclaration(resources.declaration);
        // The stride of 32 matches the eight-float vertices above.
        device->SetStreamSource(0, resources.vertices, 0, 32);
        device->BeginScene();
        for (const EffectTechnique& technique : description.techniques) {
            // The technique is looked up in the loaded effect by the name the parser gave it.
            effect->SetTechnique(effect->GetTechniqueByName(technique.name.c_str()));
            UINT passes = 0;
            // Begin reports how many passes the technique has; each pass then draws the triangle
            // once.
            effect->Begin(&passes, 0);
            for (UINT pass = 0; pass < passes; ++pass) {
                effect->BeginPass(pass);
                // One triangle-list primitive: the three vertices from vertex 0.
                device->DrawPrimitive(D3DPT_TRIANGLELIST, 0, 1);
                effect->EndPass();
            }
            effect->End();
        }
        device->EndScene();
        device->Present(nullptr, nullptr, nullptr, nullptr);
        effect->Release();
    }
    if (messages != nullptr) {
        messages->Release();
    }
    return 0;
}
