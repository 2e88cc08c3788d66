// Direct3D to OpenGL conversions.
#include "platform/d3d9/d3d9_decode.h"

// Unknown values, and D3DCMP_ALWAYS itself, fall to GL_ALWAYS.
GLenum DecodeCompareFunc(DWORD func)
{
    switch (func) {
    case D3DCMP_NEVER: return GL_NEVER;
    case D3DCMP_LESS: return GL_LESS;
    case D3DCMP_EQUAL: return GL_EQUAL;
    case D3DCMP_LESSEQUAL: return GL_LEQUAL;
    case D3DCMP_GREATER: return GL_GREATER;
    case D3DCMP_NOTEQUAL: return GL_NOTEQUAL;
    case D3DCMP_GREATEREQUAL: return GL_GEQUAL;
    default: return GL_ALWAYS;
    }
}

// Only the nine listed factors map to their own GL factor; D3DBLEND_ONE and every other value
// become GL_ONE.
GLenum DecodeBlend(DWORD blend)
{
    switch (blend) {
    case D3DBLEND_ZERO: return GL_ZERO;
    case D3DBLEND_SRCCOLOR: return GL_SRC_COLOR;
    case D3DBLEND_INVSRCCOLOR: return GL_ONE_MINUS_SRC_COLOR;
    case D3DBLEND_SRCALPHA: return GL_SRC_ALPHA;
    case D3DBLEND_INVSRCALPHA: return GL_ONE_MINUS_SRC_ALPHA;
    case D3DBLEND_DESTALPHA: return GL_DST_ALPHA;
    case D3DBLEND_INVDESTALPHA: return GL_ONE_MINUS_DST_ALPHA;
    case D3DBLEND_DESTCOLOR: return GL_DST_COLOR;
    case D3DBLEND_INVDESTCOLOR: return GL_ONE_MINUS_DST_COLOR;
    default: return GL_ONE;
    }
}

GLenum DecodeBlendOp(DWORD op)
{
    switch (op) {
    case D3DBLENDOP_SUBTRACT: return GL_FUNC_SUBTRACT;
    case D3DBLENDOP_REVSUBTRACT: return GL_FUNC_REVERSE_SUBTRACT;
    case D3DBLENDOP_MIN: return GL_MIN;
    case D3DBLENDOP_MAX: return GL_MAX;
    default: return GL_FUNC_ADD;
    }
}

GLenum DecodeFillMode(DWORD mode)
{
    switch (mode) {
    case D3DFILL_POINT: return GL_POINT;
    case D3DFILL_WIREFRAME: return GL_LINE;
    default: return GL_FILL;
    }
}

// D3DTADDRESS_WRAP and every unlisted mode become GL_REPEAT.
GLint DecodeAddressMode(DWORD mode)
{
    switch (mode) {
    case D3DTADDRESS_MIRROR: return GL_MIRRORED_REPEAT;
    case D3DTADDRESS_CLAMP: return GL_CLAMP_TO_EDGE;
    case D3DTADDRESS_BORDER: return GL_CLAMP_TO_BORDER;
    default: return GL_REPEAT;
    }
}

// Any filter other than NONE and POINT, such as D3DTEXF_ANISOTROPIC, magnifies linearly.
GLint DecodeMagFilter(DWORD filter)
{
    return (filter == D3DTEXF_NONE || filter == D3DTEXF_POINT) ? GL_NEAREST : GL_LINEAR;
}

GLint DecodeMinFilter(DWORD minFilter, DWORD mipFilter)
{
    // The min filter picks the filtering inside one level and the mip filter the filtering between
    // levels: MINFILTER LINEAR with MIPFILTER POINT gives GL_LINEAR_MIPMAP_NEAREST, while
    // MIPFILTER NONE drops mipmaps, so POINT with NONE gives GL_NEAREST.
    bool linear = !(minFilter == D3DTEXF_NONE || minFilter == D3DTEXF_POINT);
    switch (mipFilter) {
    case D3DTEXF_NONE: return linear ? GL_LINEAR : GL_NEAREST;
    case D3DTEXF_POINT: return linear ? GL_LINEAR_MIPMAP_NEAREST : GL_NEAREST_MIPMAP_NEAREST;
    default: return linear ? GL_LINEAR_MIPMAP_LINEAR : GL_NEAREST_MIPMAP_LINEAR;
    }
}

bool DecodePrimitive(D3DPRIMITIVETYPE type, UINT primitiveCount, GLenum* mode, UINT* vertexCount)
{
    // At the limit 0xFFFFFF a triangle list needs 3 * 0xFFFFFF = 50331645 vertices, well inside 32
    // bits.
    if (primitiveCount > kMaxPrimitiveCount) {
        return false;  // the vertex count would not fit in 32 bits
    }
    // Lists take a fixed number of vertices per primitive, while strips and fans share them: 10
    // triangles need 30 vertices as a list but 12 as a strip or fan, and 10 lines need 20 as a
    // list but 11 as a strip. Other types return false without writing mode or vertexCount.
    switch (type) {
    case D3DPT_POINTLIST:
        *mode = GL_POINTS;
        *vertexCount = primitiveCount;
        return true;
    case D3DPT_LINELIST:
        *mode = GL_LINES;
        *vertexCount = primitiveCount * 2;
        return true;
    case D3DPT_LINESTRIP:
        *mode = GL_LINE_STRIP;
        *vertexCount = primitiveCount + 1;
        return true;
    case D3DPT_TRIANGLELIST:
        *mode = GL_TRIANGLES;
        *vertexCount = primitiveCount * 3;
        return true;
    case D3DPT_TRIANGLESTRIP:
        *mode = GL_TRIANGLE_STRIP;
        *vertexCount = primitiveCount + 2;
        return true;
    case D3DPT_TRIANGLEFAN:
        *mode = GL_TRIANGLE_FAN;
        *vertexCount = primitiveCount + 2;
        return true;
    }
    return false;
}

bool DecodeDeclType(BYTE type, GlVertexFormat* format)
{
    // bytes is the size one element takes in its stream; the device uses it to check that the last
    // vertex fits in the buffer.
    switch (type) {
    case D3DDECLTYPE_FLOAT1: *format = GlVertexFormat{1, GL_FLOAT, GL_FALSE, 4}; return true;
    case D3DDECLTYPE_FLOAT2: *format = GlVertexFormat{2, GL_FLOAT, GL_FALSE, 8}; return true;
    case D3DDECLTYPE_FLOAT3: *format = GlVertexFormat{3, GL_FLOAT, GL_FALSE, 12}; return true;
    case D3DDECLTYPE_FLOAT4: *format = GlVertexFormat{4, GL_FLOAT, GL_FALSE, 16}; return true;
    case D3DDECLTYPE_D3DCOLOR:
        // Bytes B, G, R, A in memory; GL reorders them with the BGRA size.
        *format = GlVertexFormat{GL_BGRA, GL_UNSIGNED_BYTE, GL_TRUE, 4};
        return true;
    // UBYTE4 is not normalized, so shaders see 0 to 255, while the D3DCOLOR case above is
    // normalized to 0..1.
    case D3DDECLTYPE_UBYTE4: *format = GlVertexFormat{4, GL_UNSIGNED_BYTE, GL_FALSE, 4}; return true;
    default: return false;
    }
}
