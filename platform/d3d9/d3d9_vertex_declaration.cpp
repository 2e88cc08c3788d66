// Vertex declarations.
#include "platform/d3d9/d3d9_vertex_declaration.h"

#include "platform/d3d9/d3d9_device.h"

namespace {

// Elements allowed before the terminator; a longer array is rejected.
constexpr int kMaxElements = 64;

// The attribute location of an element, or -1 for one that no program input reads.
int AttributeLocation(const D3DVERTEXELEMENT9& element)
{
    // Only usage index 0 has a location, so e.g. a second texture coordinate is dropped.
    if (element.UsageIndex != 0) {
        return -1;
    }
    switch (element.Usage) {
    case D3DDECLUSAGE_POSITION: return 0;
    case D3DDECLUSAGE_NORMAL: return 1;
    case D3DDECLUSAGE_TEXCOORD: return 2;
    case D3DDECLUSAGE_COLOR: return 3;
    default: return -1;
    }
}

}  // namespace

VertexDeclaration::VertexDeclaration(Device* device_) : DeviceChild("IDirect3DVertexDeclaration9", device_)
{
    device->AddRef();
}

HRESULT VertexDeclaration::Create(Device* device, const D3DVERTEXELEMENT9* elements, VertexDeclaration** declaration)
{
    *declaration = nullptr;
    if (elements == nullptr) {
        return D3DERR_INVALIDCALL;
    }
    // Attributes are gathered by location and copied into the object only after the whole array is
    // valid, so a failure leaves *declaration null.
    Attribute attributes[GlStateCache::kVertexAttributes] = {};
    int count = 0;
    // The array ends at the element whose Stream is 0xFF.
    for (; elements[count].Stream != 0xFF; count++) {
        if (count == kMaxElements) {
            return D3DERR_INVALIDCALL;
        }
        const D3DVERTEXELEMENT9& element = elements[count];
        GlVertexFormat format = {};
        // Stream, type and method are checked even for elements that are later skipped.
        if (element.Stream >= kMaxStreams || !DecodeDeclType(element.Type, &format) ||
            element.Method != D3DDECLMETHOD_DEFAULT) {
            return D3DERR_INVALIDCALL;
        }
        int location = AttributeLocation(element);
        if (location < 0) {
            // An element with no location is skipped without an error.
            continue;
        }
        if (attributes[location].used) {
            // Two elements mapping to one location are rejected.
            return D3DERR_INVALIDCALL;  // the same usage twice
        }
        attributes[location] = Attribute{true, element.Stream, element.Offset, format};
    }
    VertexDeclaration* created = new VertexDeclaration(device);
    for (int location = 0; location < GlStateCache::kVertexAttributes; location++) {
        created->attributes[location] = attributes[location];
    }
    *declaration = created;
    return D3D_OK;
}

void VertexDeclaration::Destroy()
{
    device->OnObjectDestroyed();
    // Drops the device reference taken in the constructor.
    device->Release();
}
