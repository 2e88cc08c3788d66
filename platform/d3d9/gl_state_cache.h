// The GL state cache: every bind, enable and fixed-function GL setting of the driver goes
// through here. It compares with what GL already holds and issues only real changes,
// counting them. With caching off every call reaches GL (to debug the cache and to
// measure the floor).
#pragma once

#include <epoxy/gl.h>

#include <cstdint>

class GlStateCache {
public:
    static constexpr int kTextureUnits = 17;
    static constexpr int kUploadUnit = 16;  // texture uploads bind here, apart from the sampler stages
    static constexpr int kVertexAttributes = 4;

    GlStateCache() { Invalidate(); }

    // Forgets everything: the next call of each kind reaches GL.
    void Invalidate();
    void SetCaching(bool enabled) { caching = enabled; }

    uint64_t stateCalls = 0;

    void UseProgram(GLuint program);
    void BindVertexArray(GLuint vertexArray);
    void BindArrayBuffer(GLuint buffer);
    void BindElementBuffer(GLuint buffer);
    void BindDrawFramebuffer(GLuint framebuffer);
    void BindReadFramebuffer(GLuint framebuffer);
    void BindTexture(int unit, GLenum target, GLuint texture);
    void BindSampler(int unit, GLuint sampler);
    // Filters and wrap modes of the sampler object bound to a unit.
    void SamplerParameters(int unit, GLuint sampler, GLint minFilter, GLint magFilter, GLint wrapS, GLint wrapT,
                           GLint wrapR);
    // An attribute array read from buffer; a null buffer disables the array.
    void VertexAttribute(int location, GLuint buffer, GLint size, GLenum type, GLboolean normalized, GLsizei stride,
                         uintptr_t offset);

    // A parameter of a texture, bound to unit for the call.
    void TextureParameter(int unit, GLenum target, GLuint texture, GLenum name, GLint value);
    // Row length in pixels of the client images that texture uploads read; 0: the image width.
    void UnpackRowLength(GLint pixels);
    // Uniforms of the program in use, sent on every call: the programs keep their values
    // and send only the changed ones. count is 1 to 4 floats for a vector, 16 for a matrix.
    void UniformInt(GLint location, GLint value);
    void UniformFloats(GLint location, int count, const float* values);

    void Viewport(GLint x, GLint y, GLsizei width, GLsizei height);
    void DepthRange(float nearValue, float farValue);
    void Scissor(GLint x, GLint y, GLsizei width, GLsizei height);
    void Enable(GLenum capability, bool enabled);  // GL_DEPTH_TEST, GL_CULL_FACE, GL_BLEND, GL_SCISSOR_TEST
    void DepthMask(bool enabled);
    void DepthFunc(GLenum function);
    void CullFace(GLenum face);
    void PolygonMode(GLenum mode);
    void BlendFunc(GLenum source, GLenum destination);
    void BlendEquation(GLenum operation);
    void ColorMask(bool red, bool green, bool blue, bool alpha);

    // Called when GL objects are deleted: a new object may reuse the name.
    void ForgetTexture(GLuint texture);
    void ForgetBuffer(GLuint buffer);
    void ForgetProgram(GLuint program);

private:
    // True (and the call counted) when value differs from the cached one or caching is off.
    template <class T>
    bool Changed(T& cached, const T& value)
    {
        if (caching && cached == value) {
            return false;
        }
        cached = value;
        stateCalls++;
        return true;
    }
    int CapabilityIndex(GLenum capability) const;

    struct Texture {
        GLenum target;
        GLuint name;
        bool operator==(const Texture&) const = default;
    };
    struct SamplerState {
        GLuint sampler;
        GLint minFilter, magFilter, wrapS, wrapT, wrapR;
        bool operator==(const SamplerState&) const = default;
    };
    struct Attribute {
        GLuint buffer;
        GLint size;
        GLenum type;
        GLboolean normalized;
        GLsizei stride;
        uintptr_t offset;
        bool operator==(const Attribute&) const = default;
    };
    struct Rect {
        GLint x, y;
        GLsizei width, height;
        bool operator==(const Rect&) const = default;
    };
    struct Pair {
        GLenum first, second;
        bool operator==(const Pair&) const = default;
    };
    struct Mask {
        bool red, green, blue, alpha;
        bool operator==(const Mask&) const = default;
    };
    struct Range {
        float nearValue, farValue;
        bool operator==(const Range&) const = default;
    };

    bool caching = true;
    GLuint program;
    GLuint vertexArray;
    GLuint arrayBuffer;
    GLuint elementBuffer;
    GLuint drawFramebuffer;
    GLuint readFramebuffer;
    GLenum activeUnit;
    Texture textures[kTextureUnits];
    GLuint samplers[kTextureUnits];
    SamplerState samplerStates[kTextureUnits];
    Attribute attributes[kVertexAttributes];
    GLint unpackRowLength;
    Rect viewport;
    Range depthRange;
    Rect scissor;
    int capabilities[4];  // 0 off, 1 on, -1 unknown
    int depthMask;
    GLenum depthFunc;
    GLenum cullFace;
    GLenum polygonMode;
    Pair blendFunc;
    GLenum blendEquation;
    Mask colorMask;
    bool colorMaskKnown;
};
