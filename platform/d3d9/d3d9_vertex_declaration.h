// Vertex declarations: which stream bytes feed which vertex input. POSITION0, NORMAL0,
// TEXCOORD0 and COLOR0 reach the attribute locations 0, 1, 2 and 3 (the driver programs
// bind inPosition, inNormal, inTexCoord and inColor there); other elements are ignored.
#pragma once

#include "platform/d3d9/d3d9_decode.h"
#include "platform/d3d9/gl_state_cache.h"
#include "platform/d3d9/d3d9_device_child.h"

class Device;

class VertexDeclaration final : public DeviceChild<IDirect3DVertexDeclaration9> {
public:
    // Checks the elements up to D3DDECL_END; null in *declaration on failure.
    static HRESULT Create(Device* device, const D3DVERTEXELEMENT9* elements, VertexDeclaration** declaration);

    struct Attribute {
        bool used;
        UINT stream;
        UINT offset;
        GlVertexFormat format;
    };
    // Indexed by attribute location.
    Attribute attributes[GlStateCache::kVertexAttributes] = {};

private:
    explicit VertexDeclaration(Device* device);
    void Destroy() override;
};
