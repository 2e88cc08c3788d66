// The effect file parser: what a good file yields, each kind of error with its line, and
// that no input, however broken, makes it read outside the bytes it was given.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <memory>
#include <random>
#include <sstream>

#include "platform/d3dx9/effect_parser.h"

namespace {

// Copies the text into a heap array of exactly text.size() bytes, with one byte allocated for
// empty text so that new never gets zero, and passes the length explicitly. The parser must
// therefore stop at the length rather than at a terminating zero. "t.fx" is the name that every
// error message must begin with, as "t.fx(N): error: ".
bool Parse(const std::string& text, EffectDescription* out, std::string* error)
{
    // An exact-size heap copy, so that a read past the end is caught by the sanitizer build.
    std::unique_ptr<char[]> bytes(new char[text.size() ? text.size() : 1]);
    // No terminating zero is appended, so any byte read after the last copied one lies outside the
    // allocation; for empty text nothing is copied and the length passed is 0.
    memcpy(bytes.get(), text.data(), text.size());
    return ParseEffect(bytes.get(), text.size(), "t.fx", out, error);
}

const char* kGoodFile =
    "// comment { not a block\n"                                                                  // 1
    "shared {\n"                                                                                  // 2
    "uniform mat4 matWorld; // {\n"                                                               // 3
    "uniform highp float fA = 1.0, fB;\n"                                                         // 4
    "/* } */ uniform sampler2D DiffuseMap;\n"                                                     // 5
    "}\n"                                                                                         // 6
    "vertex VS { in vec3 inPosition; uniform vec4 vColor = vec4(1.0, 0.0, 0.0, 1.0);\n"           // 7
    "void main() { if (true) { gl_Position = matWorld * vec4(inPosition, 1.0); } } }\n"           // 8
    "fragment FS {\n"                                                                             // 9
    "out vec4 o; void main() { o = vColor; }\n"                                                   // 10
    "}\n"                                                                                         // 11
    "technique T1 {\n"                                                                            // 12
    "  pass P0 { vertex = VS; fragment = FS;\n"                                                   // 13
    "    cullmode = none; ZEnable = false; AlphaRef = 0x80; BlendOp = Max;\n"                     // 14
    "    sampler DiffuseMap { MinFilter = Point; AddressU = Wrap; BorderColor = 0xFF00FF00; }\n"  // 15
    "  }\n"                                                                                       // 16
    "  pass P1 { fragment = FS; vertex = VS; }\n"                                                 // 17
    "}\n"                                                                                         // 18
    "technique T2 { pass Only { vertex = VS; fragment = FS; } }\n";                               // 19

TEST(EffectParser, good_file_gives_blocks_parameters_and_passes)
{
    EffectDescription effect;
    std::string error;
    ASSERT_TRUE(Parse(kGoodFile, &effect, &error)) << error;

    // sharedLine and each shader's firstLine are the lines of the block headers: 2 for "shared {",
    // 7 for VS and 9 for FS.
    EXPECT_EQ(effect.sharedLine, 2);
    EXPECT_NE(effect.sharedCode.find("uniform mat4 matWorld;"), std::string::npos);
    ASSERT_EQ(effect.shaders.size(), 2u);
    EXPECT_EQ(effect.shaders[0].name, "VS");
    EXPECT_EQ(effect.shaders[0].stage, EFFECT_STAGE_VERTEX);
    EXPECT_EQ(effect.shaders[0].firstLine, 7);
    EXPECT_NE(effect.shaders[0].code.find("} } "), std::string::npos) << "nested braces belong to the code";
    EXPECT_EQ(effect.shaders[1].stage, EFFECT_STAGE_FRAGMENT);
    EXPECT_EQ(effect.shaders[1].firstLine, 9);

    struct Expected {
        const char* name;
        DriverParameterType type;
        int line;
    };
    const Expected parameters[] = {{"matWorld", DRIVER_PARAM_MATRIX, 3},
                                   {"fA", DRIVER_PARAM_FLOAT, 4},
                                   {"fB", DRIVER_PARAM_FLOAT, 4},
                                   {"DiffuseMap", DRIVER_PARAM_SAMPLER_2D, 5},
                                   {"vColor", DRIVER_PARAM_FLOAT4, 7}};
    ASSERT_EQ(effect.parameters.size(), std::size(parameters));
    for (size_t i = 0; i < std::size(parameters); ++i) {
        EXPECT_EQ(effect.parameters[i].name, parameters[i].name);
        EXPECT_EQ(effect.parameters[i].type, parameters[i].type) << parameters[i].name;
        EXPECT_EQ(effect.parameters[i].line, parameters[i].line) << parameters[i].name;
    }

    ASSERT_EQ(effect.techniques.size(), 2u);
    const EffectTechnique& t1 = effect.techniques[0];
    EXPECT_EQ(t1.name, "T1");
    ASSERT_EQ(t1.passes.size(), 2u);
    const EffectPass& p0 = t1.passes[0];
    EXPECT_EQ(p0.name, "P0");
    EXPECT_EQ(p0.line, 13);
    EXPECT_EQ(p0.vertexShader, "VS");
    EXPECT_EQ(p0.fragmentShader, "FS");
    ASSERT_EQ(p0.renderStates.size(), 4u);
    EXPECT_EQ(p0.renderStates[0].state, D3DRS_CULLMODE);
    EXPECT_EQ(p0.renderStates[0].value, (DWORD)D3DCULL_NONE);
    EXPECT_EQ(p0.renderStates[1].state, D3DRS_ZENABLE);
    EXPECT_EQ(p0.renderStates[1].value, 0u);
    EXPECT_EQ(p0.renderStates[2].state, D3DRS_ALPHAREF);
    EXPECT_EQ(p0.renderStates[2].value, 0x80u);
    EXPECT_EQ(p0.renderStates[3].value, (DWORD)D3DBLENDOP_MAX);
    // Sampler states carry the sampler's name and keep their order; BorderColor keeps its full
    // 32-bit value.
    ASSERT_EQ(p0.samplerStates.size(), 3u);
    EXPECT_EQ(p0.samplerStates[0].sampler, "DiffuseMap");
    EXPECT_EQ(p0.samplerStates[0].type, D3DSAMP_MINFILTER);
    EXPECT_EQ(p0.samplerStates[0].value, (DWORD)D3DTEXF_POINT);
    EXPECT_EQ(p0.samplerStates[1].value, (DWORD)D3DTADDRESS_WRAP);
    EXPECT_EQ(p0.samplerStates[2].value, 0xFF00FF00u);
    // P1 names its fragment shader first, yet VS still lands in vertexShader.
    EXPECT_EQ(t1.passes[1].vertexShader, "VS");
    EXPECT_EQ(effect.techniques[1].passes[0].name, "Only");
}

// Each broken file: the line the error names and a word of its message.
TEST(EffectParser, errors_name_their_line)
{
    const std::string shared = "shared {\nuniform float f;\nuniform sampler2D s;\n}\n";          // lines 1-4
    const std::string shaders = "vertex V { void main() {} }\nfragment F { void main() {} }\n";  // 5-6
    const std::string head = shared + shaders;
    struct Case {
        std::string text;
        int line;
        const char* words;
    };
    const Case cases[] = {
        {head + "techniqe T { }\n", 7, "expected 'shared'"},
        {head + "technique T { pass P { vertex = V; fragment = F; }\n", 8, "expected 'pass'"},
        {head + "vertex W {\n void main() { }\n", 7, "never closed"},
        {head + "/* open\n\n", 7, "comment"},
        {head + "technique T {\n pass P { vertex = V; fragment = F;\n Culmode = None; } }\n", 9,
         "unknown state 'Culmode'"},
        {head + "technique T {\n pass P { vertex = V; fragment = F;\n CullMode = Sideways; } }\n", 9,
         "not a value of CullMode"},
        {head + "technique T {\n pass P { vertex = V; fragment = F;\n AlphaRef = 256; } }\n", 9, "AlphaRef"},
        {head + "technique T {\n pass P { vertex = V; fragment = F;\n ZEnable = true }\n }\n", 9, "expected ';'"},
        {head + "technique T {\n pass P { vertex = V;\n fragment = G; } }\n", 9, "no fragment shader is named 'G'"},
        {head + "technique T {\n pass P { vertex = F; fragment = F; } }\n", 8, "not a vertex shader"},
        {head + "technique T {\n pass P { vertex = V; } }\n", 8, "names no fragment shader"},
        {head + "technique T {\n pass P { vertex = V; fragment = F;\n sampler f { MinFilter = Point; } } }\n", 9,
         "not a sampler"},
        {head + "technique T {\n pass P { vertex = V; fragment = F;\n sampler s { Minfilter = Pointy; } } }\n", 9,
         "not a value of MinFilter"},
        {head + "technique T {\n}\n", 7, "has no pass"},
        {head + "technique T {\n pass P { vertex = V; fragment = F; }\n pass P { vertex = V; fragment = F; } }\n", 9,
         "declared twice"},
        {head + "vertex V { }\n", 7, "declared twice"},
        {head, 7, "no technique"},
        {"shared { uniform float a; }\nshared { }\n", 2, "second 'shared'"},
        {"shared {\nuniform int count;\n}\n", 2, "type 'int'"},
        {"shared {\nuniform mat3 m;\n}\n", 2, "type 'mat3'"},
        {"shared {\n\nuniform float weights[4];\n}\n", 3, "array"},
        {"shared {\nuniform Block { float a; };\n}\n", 2, "uniform blocks"},
        {"shared {\nuniform float a;\n}\nfragment F {\nuniform vec4 a;\n}\n", 5, "declared as vec4"},
        {"shared {\nuniform float a\n}\n", 3, "expected ';'"},
        {head + "technique T @ {}\n", 7, "unexpected '@'"},
        {head + "\n\xC3 technique\n", 8, "byte 0xC3"},
        {head + "technique T {\n" + std::string("pass P { vertex = V;\0 fragment = F; } }\n", 40), 8, "NUL"},
    };
    for (const Case& c : cases) {
        EffectDescription effect;
        std::string error;
        EXPECT_FALSE(Parse(c.text, &effect, &error)) << c.text;
        std::string location = "t.fx(" + std::to_string(c.line) + "): error: ";
        // rfind with a start of 0 can only match at position 0, so this checks that the message
        // begins with the location.
        EXPECT_EQ(error.rfind(location, 0), 0u) << "expected " << location << " in: " << error;
        EXPECT_NE(error.find(c.words), std::string::npos) << "expected '" << c.words << "' in: " << error;
    }
}

// The first parse fills the description; the second fails on T3, which has no pass. The counts
// must still be 2, so a failing parse may not leave partial results in the caller's description.
TEST(EffectParser, failure_leaves_the_description_unchanged)
{
    EffectDescription effect;
    std::string error;
    ASSERT_TRUE(Parse(kGoodFile, &effect, &error));
    std::string broken = kGoodFile;
    broken += "technique T3 { }";
    EXPECT_FALSE(Parse(broken, &effect, &error));
    EXPECT_EQ(effect.techniques.size(), 2u);
    EXPECT_EQ(effect.shaders.size(), 2u);
}

std::string ReadShippedEffect()
{
    // The file is read in binary so that its bytes, carriage returns included, reach the parser
    // unchanged. If it cannot be opened, nothing is streamed and the result is empty, which the
    // shipped-effect test asserts against.
    std::ifstream file(std::string(GLIM_SOURCE_DIR) + "/data/Shaders/GlimvarToon.fx", std::ios::binary);
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
}

// The parameters and technique the viewer relies on, with the types it sets them with.
TEST(EffectParser, shipped_toon_effect_declares_the_viewer_parameters)
{
    std::string text = ReadShippedEffect();
    ASSERT_FALSE(text.empty());
    EffectDescription effect;
    std::string error;
    ASSERT_TRUE(Parse(text, &effect, &error)) << error;

    const std::pair<const char*, DriverParameterType> required[] = {
        {"EnvironmentMap", DRIVER_PARAM_SAMPLER_CUBE},
        {"shadeMap", DRIVER_PARAM_SAMPLER_2D},
        {"matViewProjection", DRIVER_PARAM_MATRIX},
        {"matWorldView", DRIVER_PARAM_MATRIX},
        {"matProjection", DRIVER_PARAM_MATRIX},
        {"matWorldViewProjection", DRIVER_PARAM_MATRIX},
        {"vViewPosition", DRIVER_PARAM_FLOAT4},
        {"EdgeColor", DRIVER_PARAM_FLOAT4},
        {"fvLightPosition", DRIVER_PARAM_FLOAT4},
        {"fThickness", DRIVER_PARAM_FLOAT},
        {"fTexcoordV", DRIVER_PARAM_FLOAT},
        {"fInverseViewportWidth", DRIVER_PARAM_FLOAT},
        {"fInverseViewportHeight", DRIVER_PARAM_FLOAT},
        {"RenderTargetMap", DRIVER_PARAM_SAMPLER_2D},
        {"DiffuseMap", DRIVER_PARAM_SAMPLER_2D},
    };
    // A linear search in which the last parameter with a matching name wins; each required name
    // must exist and have the type given.
    for (const auto& [name, type] : required) {
        const EffectParameterDecl* found = nullptr;
        for (const EffectParameterDecl& p : effect.parameters)
            if (p.name == name) found = &p;
        ASSERT_NE(found, nullptr) << name;
        EXPECT_EQ(found->type, type) << name;
    }
    const EffectTechnique* technique = nullptr;
    for (const EffectTechnique& t : effect.techniques)
        if (t.name == "TShader") technique = &t;
    ASSERT_NE(technique, nullptr);
    EXPECT_EQ(technique->passes.size(), 4u);
    // The sky pass reads positions only: its vertex shader takes no other input.
    const EffectShader* sky = nullptr;
    // The sky shader is the vertex shader named by the technique's first pass.
    for (const EffectShader& s : effect.shaders)
        if (s.name == technique->passes[0].vertexShader) sky = &s;
    ASSERT_NE(sky, nullptr);
    EXPECT_EQ(sky->code.find("inNormal"), std::string::npos);
    EXPECT_EQ(sky->code.find("inTexCoord"), std::string::npos);
}

// Every truncation of real files and many random corruptions of them: the parser answers,
// and an error names a line inside the file. Reads past the end show in the sanitizer build.
TEST(EffectParser, broken_bytes_are_refused_without_reading_outside)
{
    const std::string sources[] = {kGoodFile, ReadShippedEffect()};
    // A fixed seed makes every run produce the same corruptions, so a failure found once can be
    // reproduced.
    std::mt19937 random(1234);
    for (const std::string& source : sources) {
        // Every prefix, from empty to whole, is parsed; the result is ignored because only reads
        // outside the bytes matter here.
        for (size_t length = 0; length <= source.size(); ++length) {
            EffectDescription effect;
            std::string error;
            Parse(source.substr(0, length), &effect, &error);
        }
        // The alphabet holds structural characters, a zero byte and a high byte. Subtracting 1
        // from sizeof drops only the literal's own terminator, so the embedded zero at index 8 can
        // still be chosen.
        const char alphabet[] = "{};=/*\n\0#@ azAZ09_\xFF";
        for (int round = 0; round < 3000; ++round) {
            std::string text = source;
            // Each round applies between 1 and 4 edits, each a replacement, an erase of 1 to 8
            // bytes (fewer near the end, since erase stops there) or an insertion.
            int edits = 1 + (int)(random() % 4);
            for (int e = 0; e < edits; ++e) {
                size_t at = random() % text.size();
                switch (random() % 3) {
                case 0: text[at] = alphabet[random() % (sizeof(alphabet) - 1)]; break;
                case 1: text.erase(at, 1 + random() % 8); break;
                default: text.insert(at, 1, alphabet[random() % (sizeof(alphabet) - 1)]); break;
                }
            }
            EffectDescription effect;
            std::string error;
            if (!Parse(text, &effect, &error)) {
                ASSERT_EQ(error.rfind("t.fx(", 0), 0u) << error;
                // atoi starts right after "t.fx(", which is 5 characters long, and stops at the
                // closing bracket.
                int line = atoi(error.c_str() + 5);
                // A file with n newlines has n + 1 lines, so an error on the empty line after a
                // final newline still counts as inside the file.
                int lines = 1 + (int)std::count(text.begin(), text.end(), '\n');
                EXPECT_GE(line, 1) << error;
                EXPECT_LE(line, lines) << error;
            }
        }
    }
}

// An effect of the given size, one declaration a line: `uniforms` floats in the shared block,
// `vertexShaders` vertex blocks V0, V1, ... and one fragment block F, and `techniques`
// techniques T0, T1, ... of `passes` passes P0, P1, ... each.
std::string GeneratedEffect(size_t uniforms, size_t vertexShaders, size_t techniques, size_t passes)
{
    std::string text = "shared {\n";
    for (size_t i = 0; i < uniforms; ++i)
        text += "uniform float u" + std::to_string(i) + ";\n";
    text += "}\n";
    for (size_t i = 0; i < vertexShaders; ++i)
        text += "vertex V" + std::to_string(i) + " { void main() { gl_Position = vec4(0.0); } }\n";
    text += "fragment F { out vec4 c; void main() { c = vec4(1.0); } }\n";
    for (size_t t = 0; t < techniques; ++t) {
        text += "technique T" + std::to_string(t) + " {\n";
        for (size_t p = 0; p < passes; ++p)
            text += "pass P" + std::to_string(p) + " { vertex = V" + std::to_string(p % vertexShaders) +
                    "; fragment = F; }\n";
        text += "}\n";
    }
    return text;
}

// A fragment block whose functions f1 ... fN each call the one before `calls` times.
std::string CallChain(int levels, int calls)
{
    // Each f_i adds `calls` calls to f_{i-1}, so fully inlining f_N copies f0 calls^N times: 12
    // levels of 2 give 4096 copies, and 20 levels give 1,048,576.
    std::string text = "fragment Chain {\nfloat f0(float x) { return sin(x); }\n";
    for (int i = 1; i <= levels; ++i) {
        text += "float f" + std::to_string(i) + "(float x) { return 0.0";
        for (int c = 0; c < calls; ++c)
            text += " + f" + std::to_string(i - 1) + "(x)";
        text += "; }\n";
    }
    return text + "out vec4 c;\nvoid main() { c = vec4(f" + std::to_string(levels) + "(1.0)); }\n}\n";
}

// The line on which `needle` first stands in text.
int LineOf(const std::string& text, const std::string& needle)
{
    // When the needle is missing, a failure is recorded and the count stops at the start, so the
    // function returns 1 and the test can go on.
    size_t at = text.find(needle);
    EXPECT_NE(at, std::string::npos) << needle;
    return 1 + (int)std::count(text.begin(), text.begin() + (at == std::string::npos ? 0 : at), '\n');
}

// Counts at their limits load; one more is refused on the line of the one too many. Macro
// definitions and line continuations, which could make the compiler's text grow without
// bound, are refused however they are written.
// "a + a + ... + a" with n terms.
std::string Terms(int n)
{
    // Gives 2n - 1 tokens; for n = 2000 that is 2000 a's and 1999 pluses, 3999 in all, which stays
    // under the 4096-token statement limit that 20,000 terms exceed.
    std::string text = "a";
    for (int i = 1; i < n; ++i) {
        text += " + a";
    }
    return text;
}

TEST(EffectParser, hostile_files_are_refused_at_their_limits)
{
    // Passes per technique are chosen so that techniques times passes stays within
    // kMaxEffectPasses.
    const size_t maxPasses = kMaxEffectPasses / kMaxEffectTechniques;
    const std::string small = GeneratedEffect(1, 1, 1, 1);
    const std::string body = "vertex W {\nvoid main() { gl_Position = vec4(0.0); }\n";
    struct Case {
        const char* name;
        std::string text;
        std::string at;  // the text on the error's line; empty: the file loads
        const char* words;
    };
    // With kMaxEffectShaders - 1 vertex blocks, the fragment block F brings the total to the
    // limit; with one more vertex block, F becomes the one too many, so the error falls on its
    // line. The two backslash cases would splice "#def" with "ine", or a line comment with the
    // next line's "#define", so each is refused on the line that ends with the backslash, even
    // when "\r" comes before the newline. #ifdef, #else and #endif load.
    const Case cases[] = {
        {"parameters at the limit", GeneratedEffect(kMaxEffectParameters, 1, 1, 1), "", ""},
        {"one parameter too many", GeneratedEffect(kMaxEffectParameters + 1, 1, 1, 1),
         "u" + std::to_string(kMaxEffectParameters) + ";", "more than 1024 parameters"},
        {"shaders at the limit", GeneratedEffect(1, kMaxEffectShaders - 1, 1, 1), "", ""},
        {"one shader too many", GeneratedEffect(1, kMaxEffectShaders, 1, 1), "fragment F", "more than 256 shaders"},
        {"techniques and passes at the limit", GeneratedEffect(1, 4, kMaxEffectTechniques, maxPasses), "", ""},
        {"one technique too many", GeneratedEffect(1, 1, kMaxEffectTechniques + 1, 1),
         "technique T" + std::to_string(kMaxEffectTechniques) + " ", "more than 64 techniques"},
        {"one pass too many", GeneratedEffect(1, 2, 1, kMaxEffectPasses + 1),
         "pass P" + std::to_string(kMaxEffectPasses) + " ", "more than 256 passes"},
        {"conditions on the load's macros", small + "vertex W {\n#ifdef FUZZ\n#else\n#endif\n}\n", "", ""},
        {"a macro definition", small + body + "#define TWICE(x) x x\n}\n", "#define", "'#define' is not allowed"},
        {"a definition after spaces and a comment", small + body + "  #  /* a\n b */ define A 1\n}\n", "#  /*",
         "'#define'"},
        {"a macro removed", small + body + "#undef FUZZ\n}\n", "#undef", "'#undef' is not allowed"},
        {"a directive continued on the next line", small + body + "#def\\\nine A 1\n}\n", "#def",
         "backslash ends the line"},
        {"a comment continued on the next line", small + body + "// note \\\r\n#define A 1\n}\n", "// note",
         "backslash ends the line"},
        // The compiler inlines calls: twenty levels of two calls each would be a million copies.
        {"calls doubling twenty times", small + CallChain(20, 2), "float f13(", "more than 131072 tokens"},
        {"calls doubling twelve times", small + CallChain(12, 2), "", ""},
        {"a long chain of single calls", small + CallChain(5000, 1), "", ""},
        // Mesa's compiler overflows the stack at a chain of about 15,000 terms.
        {"an expression of 20,000 terms", small + body + "float Sum(float a) {\n return " + Terms(20000) + ";\n}\n}\n",
         " return a", "a statement longer than 4096 tokens"},
        {"a global initialiser of 60,000 terms", small + body + "const float s = " + Terms(60000) + ";\n}\n",
         "const float s", "a statement longer than 4096 tokens"},
        {"an expression of 2,000 terms", small + body + "float Sum(float a) {\n return " + Terms(2000) + ";\n}\n}\n",
         "", ""},
        {"brackets 300 deep",
         small + body + "float Deep(float a) {\n return " + std::string(300, '(') + "a" + std::string(300, ')') +
             ";\n}\n}\n",
         " return (", "brackets nested more than 256 deep"},
    };
    // An empty `at` means the file must load; otherwise the expected line is found by searching
    // the case's own text for `at`.
    for (const Case& c : cases) {
        EffectDescription effect;
        std::string error;
        const bool parsed = Parse(c.text, &effect, &error);
        if (c.at.empty()) {
            EXPECT_TRUE(parsed) << c.name << ": " << error;
            continue;
        }
        EXPECT_FALSE(parsed) << c.name;
        const std::string location = "t.fx(" + std::to_string(LineOf(c.text, c.at)) + "): error: ";
        EXPECT_EQ(error.rfind(location, 0), 0u) << c.name << ": expected " << location << " in: " << error;
        EXPECT_NE(error.find(c.words), std::string::npos) << c.name << ": " << error;
    }
}

TEST(EffectParser, compiler_log_is_mapped_to_file_lines)
{
    struct Case {
        const char* log;
        const char* mapped;
    };
    const Case cases[] = {
        {"0:42(10): error: `foo' undeclared\n", "a/b.fx(42): error: `foo' undeclared\n"},
        {"0:7(1): warning: unused\r\n\n0:9(3): error: x\n", "a/b.fx(7): warning: unused\na/b.fx(9): error: x\n"},
        {"error: linking failed\n", "a/b.fx(5): error: linking failed\n"},
        {"0:abc(1): error: odd\n", "a/b.fx(5): 0:abc(1): error: odd\n"},
        {"0:12", "a/b.fx(5): 0:12\n"},
        {"", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(MapCompilerLog(c.log, "a/b.fx", 5), c.mapped) << c.log;
}

}  // namespace
