// The effect file parser: the parser and the shader-source builder on the bytes, the
// compiler-log mapper on the same bytes as a log, and the effect loader on them as a file
// (on a NULLREF device the programs are parsed, not compiled).
#include <string>

#include "fuzz/fuzz_support.h"
#include "platform/d3dx9/d3dx9.h"
#include "platform/d3dx9/effect_parser.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    IDirect3DDevice9* device = FuzzDevice();
    const char* text = reinterpret_cast<const char*>(data);

    EffectDescription description;
    std::string error;
    if (ParseEffect(text, size, "fuzz.fx", &description, &error)) {
        const D3DXMACRO defines[] = {{"FUZZ", "1"}, {nullptr, nullptr}};
        for (const EffectShader& shader : description.shaders) {
            BuildShaderSource(description, shader, defines);
        }
    }
    MapCompilerLog(std::string(text, size), "fuzz.fx", 1);

    const std::string path = WriteScratchFile("effect.fx", data, size);
    ID3DXEffect* effect = nullptr;
    ID3DXBuffer* messages = nullptr;
    if (SUCCEEDED(D3DXCreateEffectFromFileA(device, path.c_str(), nullptr, nullptr, D3DXSHADER_DEBUG, nullptr, &effect,
                                            &messages))) {
        effect->Release();
    }
    if (messages != nullptr) {
        messages->Release();
    }
    return 0;
}
