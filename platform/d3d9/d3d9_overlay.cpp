// DrawOverlayBitmap: blends a coverage bitmap in one colour onto the current render target
// with a small program of the driver's own, then lets the next draw set its state again.
#include <cstdio>
#include <string>

#include "platform/d3d9/d3d9_device.h"
#include "platform/d3d9/d3d9_surface.h"

namespace {

// A quad from the corners given in clip space (left, top, right, bottom), drawn as a strip.
const char* const kOverlayVertexSource = R"(#version 330 core
uniform vec4 rect;
out vec2 uv;
void main()
{
    vec2 corner = vec2(float(gl_VertexID & 1), float(gl_VertexID >> 1));
    uv = corner;
    gl_Position = vec4(mix(rect.x, rect.z, corner.x), mix(rect.y, rect.w, corner.y), 0.0, 1.0);
}
)";

// Output alpha is the colour's alpha scaled by the coverage byte, so coverage 255 gives the
// colour's full alpha and 0 leaves the target unchanged.
const char* const kOverlayFragmentSource = R"(#version 330 core
uniform sampler2D coverage;
uniform vec4 color;
in vec2 uv;
out vec4 outColor;
void main()
{
    outColor = vec4(color.rgb, color.a * texture(coverage, uv).r);
}
)";

// Only the link status is checked; a shader that fails to compile makes the link fail, which this
// catches.
GLuint CompileOverlayProgram()
{
    GLuint shaders[2] = {glCreateShader(GL_VERTEX_SHADER), glCreateShader(GL_FRAGMENT_SHADER)};
    const char* sources[2] = {kOverlayVertexSource, kOverlayFragmentSource};
    GLuint program = glCreateProgram();
    for (int i = 0; i < 2; i++) {
        glShaderSource(shaders[i], 1, &sources[i], nullptr);
        glCompileShader(shaders[i]);
        glAttachShader(program, shaders[i]);
    }
    glLinkProgram(program);
    // The shaders can go once linked; GL keeps them while they stay attached to the program.
    glDeleteShader(shaders[0]);
    glDeleteShader(shaders[1]);
    GLint status = GL_FALSE;
    glGetProgramiv(program, GL_LINK_STATUS, &status);
    if (status != GL_TRUE) {
        std::fprintf(stderr, "d3d9: DrawOverlayBitmap: the overlay program does not link\n");
        glDeleteProgram(program);
        // Zero tells CreateOverlayObjects that no overlay program exists, so a later call tries
        // again.
        return 0;
    }
    return program;
}

}  // namespace

HRESULT Device::DrawOverlay(int x, int y, int width, int height, const uint8_t* coverage, int pitch, D3DCOLOR color)
{
    // A pitch below width would make rows overlap, so it is refused like a missing bitmap or an
    // empty size.
    if (coverage == nullptr || width <= 0 || height <= 0 || pitch < width) {
        return D3DERR_INVALIDCALL;
    }
    // Without GL, as on a NULLREF device, or with a dead render target, the call succeeds and
    // draws nothing.
    if (!HasGl() || !renderTarget->IsAlive()) {
        return D3D_OK;
    }
    const int targetWidth = static_cast<int>(renderTarget->Width());
    const int targetHeight = static_cast<int>(renderTarget->Height());
    // Sums are widened to 64 bits so a large x plus width cannot overflow. Example: a target 800
    // wide with x = -10 and width 5 gives -5, wholly left of the target.
    if (x >= targetWidth || y >= targetHeight || static_cast<int64_t>(x) + width <= 0 ||
        static_cast<int64_t>(y) + height <= 0) {
        return D3D_OK;  // wholly outside the target
    }
    // Pending merged draws are flushed before this function changes the program, texture and blend
    // state they would be drawn with.
    InterruptBatch();
    MakeCurrent();
    // The overlay objects are made on the first overlay of a device; a failed link returns
    // D3DERR_NOTAVAILABLE and is tried again on the next call.
    if (overlay.program == 0 && !CreateOverlayObjects()) {
        return D3DERR_NOTAVAILABLE;
    }
    ApplyTargets();
    cache.BindVertexArray(overlay.vertexArray);
    cache.UseProgram(overlay.program);
    cache.BindTexture(0, GL_TEXTURE_2D, overlay.texture);
    // Sampler object 0 makes the texture's own nearest, clamped parameters apply instead of
    // whatever sampler the draws bound to stage 0.
    cache.BindSampler(0, 0);
    // A row length of 0 means rows of `width` pixels: text lines, whose pitch is their width,
    // then leave the unpack state as every other upload expects it, without a call.
    cache.UnpackRowLength(pitch == width ? 0 : pitch);
    // The texture is specified again at each call at the bitmap's size, so one texture serves
    // bitmaps of any size.
    glTexImage2D(GL_TEXTURE_2D, 0, GL_R8, width, height, 0, GL_RED, GL_UNSIGNED_BYTE, coverage);
    // Restored at once, because other uploads assume rows of exactly their width.
    cache.UnpackRowLength(0);

    // Pixels of the target to clip space; row 0 is the top, clip y = +1.
    const float left = 2.0f * static_cast<float>(x) / static_cast<float>(targetWidth) - 1.0f;
    // Example: on a target 800 wide, x = 200 and width 100 give left = -0.5 and right = -0.25; on
    // one 600 high, y = 0 and height 600 give top = 1 and bottom = -1.
    const float right =
        2.0f * static_cast<float>(static_cast<int64_t>(x) + width) / static_cast<float>(targetWidth) - 1.0f;
    const float top = 1.0f - 2.0f * static_cast<float>(y) / static_cast<float>(targetHeight);
    const float bottom =
        1.0f - 2.0f * static_cast<float>(static_cast<int64_t>(y) + height) / static_cast<float>(targetHeight);
    const float rect[4] = {left, top, right, bottom};
    // D3DCOLOR packs alpha, red, green, blue from the high byte down; the uniform wants red,
    // green, blue, alpha in 0 to 1.
    const float rgba[4] = {((color >> 16) & 0xFF) / 255.0f, ((color >> 8) & 0xFF) / 255.0f, (color & 0xFF) / 255.0f,
                           ((color >> 24) & 0xFF) / 255.0f};
    cache.UniformFloats(overlay.rectLocation, 4, rect);
    cache.UniformFloats(overlay.colorLocation, 4, rgba);

    // The viewport is set to the whole target so the clip-space rectangle maps back to the pixels
    // computed above.
    SetOverlayDrawState(targetWidth, targetHeight);
    // Four vertices, with no buffers, because the vertex shader builds the corners from
    // gl_VertexID.
    glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
    // Counted as a GL draw only: drawCalls counts the caller's draws, and this is not one.
    counters.glDrawCalls++;
    return D3D_OK;
}

bool Device::CreateOverlayObjects()
{
    // Program 0 doubles as "not created", which DrawOverlay tests before each overlay.
    overlay.program = CompileOverlayProgram();
    if (overlay.program == 0) {
        return false;
    }
    overlay.rectLocation = glGetUniformLocation(overlay.program, "rect");
    overlay.colorLocation = glGetUniformLocation(overlay.program, "color");
    // glUniform writes to the program in use, so the program is made current through the cache,
    // keeping the cache's record of the bound program true.
    cache.UseProgram(overlay.program);
    // The coverage sampler reads texture unit 0, where DrawOverlay binds the overlay texture; the
    // setting lives in the program, so it is set once.
    cache.UniformInt(glGetUniformLocation(overlay.program, "coverage"), 0);
    glGenVertexArrays(1, &overlay.vertexArray);
    glGenTextures(1, &overlay.texture);
    const GLenum parameters[5][2] = {{GL_TEXTURE_MIN_FILTER, GL_NEAREST},
                                     {GL_TEXTURE_MAG_FILTER, GL_NEAREST},
                                     {GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE},
                                     {GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE},
                                     {GL_TEXTURE_MAX_LEVEL, 0}};
    for (const GLenum* parameter : parameters) {
        // Set through the cache on unit 0, so its record of unit 0's texture stays true.
        cache.TextureParameter(0, GL_TEXTURE_2D, overlay.texture, parameter[0], static_cast<GLint>(parameter[1]));
    }
    return true;
}

void Device::SetOverlayDrawState(int targetWidth, int targetHeight)
{
    cache.Viewport(0, 0, targetWidth, targetHeight);
    cache.PolygonMode(GL_FILL);
    // Culling, scissor and depth are turned off so the quad is neither culled for its winding, cut
    // by a scissor rectangle, nor hidden or recorded by depth.
    cache.Enable(GL_CULL_FACE, false);
    cache.Enable(GL_SCISSOR_TEST, false);
    cache.Enable(GL_DEPTH_TEST, false);
    cache.DepthMask(false);
    cache.Enable(GL_BLEND, true);
    // Standard alpha blending: the coverage-scaled alpha mixes the colour over what the target
    // already holds.
    cache.BlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    cache.BlendEquation(GL_FUNC_ADD);
    // All changes go through the cache, so it knows what GL now holds when the next draw applies
    // its own state; the Direct3D render states themselves are left alone.
    cache.ColorMask(true, true, true, true);
}
