// The effect file format of the D3DX effect stand-in: GLSL 3.30 code blocks plus a
// technique / pass description (data/Shaders/README.md describes it). This part is pure
// CPU work: it parses a file's bytes into a description, builds the GLSL source of each
// shader stage and maps compiler messages back to lines of the effect file.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "platform/d3d9/d3d9.h"
#include "platform/d3d9/d3d9_driver.h"
#include "platform/d3dx9/d3dx9.h"

// A uniform declared in a code block: an effect parameter, settable by its name.
struct EffectParameterDecl {
    std::string name;
    DriverParameterType type;
    int line;
};

enum EffectShaderStage { EFFECT_STAGE_VERTEX, EFFECT_STAGE_FRAGMENT };

// A named "vertex" or "fragment" block. code is the text between its braces; firstLine is
// the file line on which that text starts.
struct EffectShader {
    std::string name;
    EffectShaderStage stage;
    std::string code;
    int firstLine;
};

struct EffectRenderState {
    D3DRENDERSTATETYPE state;
    DWORD value;
};

struct EffectSamplerState {
    std::string sampler;  // name of a sampler parameter
    D3DSAMPLERSTATETYPE type;
    DWORD value;
};

struct EffectPass {
    std::string name;
    int line;
    std::string vertexShader;
    std::string fragmentShader;
    std::vector<EffectRenderState> renderStates;    // in file order
    std::vector<EffectSamplerState> samplerStates;  // in file order
};

struct EffectTechnique {
    std::string name;
    int line;
    std::vector<EffectPass> passes;
};

struct EffectDescription {
    std::string sharedCode;  // empty when the file has no shared block
    int sharedLine = 0;
    std::vector<EffectShader> shaders;
    std::vector<EffectParameterDecl> parameters;  // in declaration order, each name once
    std::vector<EffectTechnique> techniques;
};

// What one effect file may declare. Each pass is compiled into its own program and every
// name is looked up while the file loads, so the counts bound the work a file can cause.
constexpr size_t kMaxEffectShaders = 256;
constexpr size_t kMaxEffectTechniques = 64;
constexpr size_t kMaxEffectPasses = 256;  // in all techniques together
constexpr size_t kMaxEffectParameters = 1024;
// What one statement of effect code may hold, so that no file can overflow the GL compiler's
// stack: tokens between two of ';', '{' and '}', and brackets open at once.
constexpr size_t kMaxEffectStatementTokens = 4096;
constexpr size_t kMaxEffectNesting = 256;

// Parses size bytes of an effect file. On success fills *out and returns true. On failure
// returns false, leaves *out unchanged and sets *error to one message
// "<path>(<line>): error: <what>". Reads only the size bytes given; any bytes are safe.
bool ParseEffect(const char* text, size_t size, const char* path, EffectDescription* out, std::string* error);

// The GLSL source of one stage: the version line, the macros (a list ending with a null
// name; may be null), the shared block and the stage's block, each preceded by a #line
// directive so that the compiler's line numbers are lines of the effect file.
std::string BuildShaderSource(const EffectDescription& effect, const EffectShader& shader, const D3DXMACRO* defines);

// Rewrites a GLSL compiler or linker log as effect-file messages, one a line:
// "0:12(5): error: x" becomes "<path>(12): error: x"; a line without a location gets
// fallbackLine. Empty lines are dropped.
std::string MapCompilerLog(const std::string& log, const char* path, int fallbackLine);
