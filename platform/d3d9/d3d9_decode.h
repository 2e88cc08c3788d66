// Direct3D to OpenGL conversions, all in one place. Values outside the published enums
// decode to a safe default (noted at each function).
#pragma once

#include <epoxy/gl.h>

#include "platform/d3d9/d3d9.h"

GLenum DecodeCompareFunc(DWORD func);                     // default GL_ALWAYS
GLenum DecodeBlend(DWORD blend);                          // default GL_ONE
GLenum DecodeBlendOp(DWORD op);                           // default GL_FUNC_ADD
GLenum DecodeFillMode(DWORD mode);                        // default GL_FILL
GLint DecodeAddressMode(DWORD mode);                      // default GL_REPEAT
GLint DecodeMagFilter(DWORD filter);                      // POINT/NONE: nearest, else linear
GLint DecodeMinFilter(DWORD minFilter, DWORD mipFilter);  // combines the two D3D filters
// The most primitives one draw may ask for (D3DCAPS9::MaxPrimitiveCount).
constexpr UINT kMaxPrimitiveCount = 0xFFFFFF;
// GL primitive and vertex count of a draw; false for a type this driver does not draw or
// for more than kMaxPrimitiveCount primitives.
bool DecodePrimitive(D3DPRIMITIVETYPE type, UINT primitiveCount, GLenum* mode, UINT* vertexCount);

// How a vertex element type reaches glVertexAttribPointer; false for an unknown type.
struct GlVertexFormat {
    GLint size;
    GLenum type;
    GLboolean normalized;
    UINT bytes;
};
bool DecodeDeclType(BYTE type, GlVertexFormat* format);
