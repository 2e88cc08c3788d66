// GL calls of the driver, issued only when they change something.
#include "platform/d3d9/gl_state_cache.h"

namespace {
// A sentinel that fields are reset to, so the next call with any other value is not matched by the
// cache and reaches GL.
constexpr GLuint kUnknownName = 0xFFFFFFFFu;
constexpr GLenum kUnknownEnum = 0xFFFFFFFFu;
}  // namespace

// Called by the constructor, and whenever GL state may differ from what is cached. Every field
// gets a value that real calls are not expected to pass.
void GlStateCache::Invalidate()
{
    program = kUnknownName;
    vertexArray = kUnknownName;
    arrayBuffer = kUnknownName;
    elementBuffer = kUnknownName;
    drawFramebuffer = kUnknownName;
    readFramebuffer = kUnknownName;
    activeUnit = kUnknownEnum;
    for (int unit = 0; unit < kTextureUnits; unit++) {
        textures[unit] = Texture{kUnknownEnum, kUnknownName};
        samplers[unit] = kUnknownName;
        samplerStates[unit] = SamplerState{kUnknownName, -1, -1, -1, -1, -1};
    }
    for (Attribute& attribute : attributes) {
        // normalized 0xFF is not GL_TRUE or GL_FALSE, so no real call matches it. buffer
        // kUnknownName also makes VertexAttribute enable the array again.
        attribute = Attribute{kUnknownName, -1, kUnknownEnum, 0xFF, -1, ~uintptr_t(0)};
    }
    unpackRowLength = -1;
    viewport = Rect{-1, -1, -1, -1};
    depthRange = Range{-1.0f, -1.0f};
    scissor = Rect{-1, -1, -1, -1};
    for (int& capability : capabilities) {
        capability = -1;
    }
    depthMask = -1;
    depthFunc = kUnknownEnum;
    cullFace = kUnknownEnum;
    polygonMode = kUnknownEnum;
    blendFunc = Pair{kUnknownEnum, kUnknownEnum};
    blendEquation = kUnknownEnum;
    colorMask = Mask{false, false, false, false};
    // A bool mask has no spare value to mean unknown, so this flag marks it. ColorMask sends its
    // first call even when the mask matches.
    colorMaskKnown = false;
}

void GlStateCache::UseProgram(GLuint value)
{
    if (Changed(program, value)) {
        glUseProgram(value);
    }
}

void GlStateCache::BindVertexArray(GLuint value)
{
    if (Changed(vertexArray, value)) {
        glBindVertexArray(value);
        elementBuffer = kUnknownName;  // the element buffer binding belongs to the vertex array
    }
}

void GlStateCache::BindArrayBuffer(GLuint value)
{
    if (Changed(arrayBuffer, value)) {
        glBindBuffer(GL_ARRAY_BUFFER, value);
    }
}

void GlStateCache::BindElementBuffer(GLuint value)
{
    if (Changed(elementBuffer, value)) {
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, value);
    }
}

void GlStateCache::BindDrawFramebuffer(GLuint value)
{
    if (Changed(drawFramebuffer, value)) {
        glBindFramebuffer(GL_DRAW_FRAMEBUFFER, value);
    }
}

void GlStateCache::BindReadFramebuffer(GLuint value)
{
    if (Changed(readFramebuffer, value)) {
        glBindFramebuffer(GL_READ_FRAMEBUFFER, value);
    }
}

// Changed is not used here because a skip needs both target and name to match, and this path can
// issue up to three GL calls, each counted.
void GlStateCache::BindTexture(int unit, GLenum target, GLuint texture)
{
    Texture value{target, texture};
    if (caching && textures[unit] == value) {
        return;
    }
    // Unit 16 (kUploadUnit) becomes GL_TEXTURE0 + 16; the active unit is cached like any other
    // setting.
    GLenum unitEnum = GL_TEXTURE0 + unit;
    if (Changed(activeUnit, unitEnum)) {
        glActiveTexture(unitEnum);
    }
    // Unbinding the previous target keeps one texture per unit, so samplers of another
    // type never see a stale texture.
    if (textures[unit].target != target && textures[unit].target != kUnknownEnum && textures[unit].name != 0) {
        glBindTexture(textures[unit].target, 0);
        stateCalls++;
    }
    textures[unit] = value;
    stateCalls++;
    glBindTexture(target, texture);
}

void GlStateCache::BindSampler(int unit, GLuint value)
{
    if (Changed(samplers[unit], value)) {
        glBindSampler(unit, value);
    }
}

void GlStateCache::SamplerParameters(int unit, GLuint sampler, GLint minFilter, GLint magFilter, GLint wrapS,
                                     GLint wrapT, GLint wrapR)
{
    SamplerState& cached = samplerStates[unit];
    // The cached filters belong to one sampler object. If the unit is given another sampler, all
    // five fields become -1, so every parameter is sent for it.
    if (!caching || cached.sampler != sampler) {
        cached = SamplerState{sampler, -1, -1, -1, -1, -1};
    }
    if (Changed(cached.minFilter, minFilter)) {
        glSamplerParameteri(sampler, GL_TEXTURE_MIN_FILTER, minFilter);
    }
    if (Changed(cached.magFilter, magFilter)) {
        glSamplerParameteri(sampler, GL_TEXTURE_MAG_FILTER, magFilter);
    }
    if (Changed(cached.wrapS, wrapS)) {
        glSamplerParameteri(sampler, GL_TEXTURE_WRAP_S, wrapS);
    }
    if (Changed(cached.wrapT, wrapT)) {
        glSamplerParameteri(sampler, GL_TEXTURE_WRAP_T, wrapT);
    }
    if (Changed(cached.wrapR, wrapR)) {
        glSamplerParameteri(sampler, GL_TEXTURE_WRAP_R, wrapR);
    }
}

void GlStateCache::VertexAttribute(int location, GLuint buffer, GLint size, GLenum type, GLboolean normalized,
                                   GLsizei stride, uintptr_t offset)
{
    Attribute& cached = attributes[location];
    // A null buffer disables the array. The cache is reset with buffer 0, so a second disable is
    // skipped and the next enable sends the full pointer again.
    if (buffer == 0) {
        if (caching && cached.buffer == 0) {
            return;
        }
        cached = Attribute{0, -1, kUnknownEnum, 0xFF, -1, ~uintptr_t(0)};
        stateCalls++;
        glDisableVertexAttribArray(location);
        return;
    }
    Attribute value{buffer, size, type, normalized, stride, offset};
    if (caching && cached == value) {
        return;
    }
    // The array is enabled only when it was disabled, unknown or uncached. Moving an attribute
    // from one live buffer to another skips glEnableVertexAttribArray.
    if (cached.buffer == 0 || cached.buffer == kUnknownName || !caching) {
        stateCalls++;
        glEnableVertexAttribArray(location);
    }
    cached = value;
    // glVertexAttribPointer reads whichever buffer is bound to GL_ARRAY_BUFFER at the time of the
    // call, so the bind has to come first.
    BindArrayBuffer(buffer);
    stateCalls++;
    glVertexAttribPointer(location, size, type, normalized, stride, reinterpret_cast<const void*>(offset));
}

// This is never skipped: texture parameters are stored in the texture object, which the cache does
// not track.
void GlStateCache::TextureParameter(int unit, GLenum target, GLuint texture, GLenum name, GLint value)
{
    BindTexture(unit, target, texture);
    stateCalls++;
    glTexParameteri(target, name, value);
}

void GlStateCache::UnpackRowLength(GLint pixels)
{
    if (Changed(unpackRowLength, pixels)) {
        glPixelStorei(GL_UNPACK_ROW_LENGTH, pixels);
    }
}

void GlStateCache::UniformInt(GLint location, GLint value)
{
    stateCalls++;
    glUniform1i(location, value);
}

void GlStateCache::UniformFloats(GLint location, int count, const float* values)
{
    stateCalls++;
    switch (count) {
    case 1: glUniform1fv(location, 1, values); break;
    case 2: glUniform2fv(location, 1, values); break;
    case 3: glUniform3fv(location, 1, values); break;
    case 4: glUniform4fv(location, 1, values); break;
    // Any count other than 1 to 4, 16 for example, is sent as one untransposed 4x4 matrix.
    default: glUniformMatrix4fv(location, 1, GL_FALSE, values); break;
    }
}

void GlStateCache::Viewport(GLint x, GLint y, GLsizei width, GLsizei height)
{
    if (Changed(viewport, Rect{x, y, width, height})) {
        glViewport(x, y, width, height);
    }
}

void GlStateCache::DepthRange(float nearValue, float farValue)
{
    if (Changed(depthRange, Range{nearValue, farValue})) {
        glDepthRange(nearValue, farValue);
    }
}

void GlStateCache::Scissor(GLint x, GLint y, GLsizei width, GLsizei height)
{
    if (Changed(scissor, Rect{x, y, width, height})) {
        glScissor(x, y, width, height);
    }
}

// Every capability not listed maps to slot 3, so any capability other than the four shares the
// scissor slot.
int GlStateCache::CapabilityIndex(GLenum capability) const
{
    switch (capability) {
    case GL_DEPTH_TEST: return 0;
    case GL_CULL_FACE: return 1;
    case GL_BLEND: return 2;
    default: return 3;  // GL_SCISSOR_TEST
    }
}

void GlStateCache::Enable(GLenum capability, bool enabled)
{
    if (Changed(capabilities[CapabilityIndex(capability)], enabled ? 1 : 0)) {
        if (enabled) {
            glEnable(capability);
        } else {
            glDisable(capability);
        }
    }
}

void GlStateCache::DepthMask(bool enabled)
{
    if (Changed(depthMask, enabled ? 1 : 0)) {
        glDepthMask(enabled ? GL_TRUE : GL_FALSE);
    }
}

void GlStateCache::DepthFunc(GLenum value)
{
    if (Changed(depthFunc, value)) {
        glDepthFunc(value);
    }
}

void GlStateCache::CullFace(GLenum value)
{
    if (Changed(cullFace, value)) {
        glCullFace(value);
    }
}

void GlStateCache::PolygonMode(GLenum value)
{
    if (Changed(polygonMode, value)) {
        glPolygonMode(GL_FRONT_AND_BACK, value);
    }
}

void GlStateCache::BlendFunc(GLenum source, GLenum destination)
{
    if (Changed(blendFunc, Pair{source, destination})) {
        glBlendFunc(source, destination);
    }
}

void GlStateCache::BlendEquation(GLenum value)
{
    if (Changed(blendEquation, value)) {
        glBlendEquation(value);
    }
}

void GlStateCache::ColorMask(bool red, bool green, bool blue, bool alpha)
{
    Mask value{red, green, blue, alpha};
    if (caching && colorMaskKnown && colorMask == value) {
        return;
    }
    colorMask = value;
    colorMaskKnown = true;
    stateCalls++;
    glColorMask(red, green, blue, alpha);
}

// GL names can be reused after deletion. A stale entry could match a new object with the same name
// and wrongly skip its bind, so matching units are reset to unknown.
void GlStateCache::ForgetTexture(GLuint texture)
{
    for (Texture& bound : textures) {
        if (bound.name == texture) {
            bound = Texture{kUnknownEnum, kUnknownName};
        }
    }
}

// The buffer's name is cleared from both buffer bindings and from every attribute that reads it,
// so the next VertexAttribute with a reused name reaches GL and enables the array again.
void GlStateCache::ForgetBuffer(GLuint buffer)
{
    if (arrayBuffer == buffer) {
        arrayBuffer = kUnknownName;
    }
    if (elementBuffer == buffer) {
        elementBuffer = kUnknownName;
    }
    for (Attribute& attribute : attributes) {
        if (attribute.buffer == buffer) {
            attribute = Attribute{kUnknownName, -1, kUnknownEnum, 0xFF, -1, ~uintptr_t(0)};
        }
    }
}

// This is cleared so that a new program given the same name is not skipped by UseProgram.
void GlStateCache::ForgetProgram(GLuint value)
{
    if (program == value) {
        program = kUnknownName;
    }
}
