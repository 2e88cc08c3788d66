// Parser of the effect file format: code blocks ("shared", "vertex NAME", "fragment NAME")
// whose GLSL text is kept as it is, and "technique NAME { pass NAME { ... } }" descriptions.
// Every read goes through a bounds-checked cursor over the bytes given.

#include "platform/d3dx9/effect_parser.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <unordered_map>
#include <unordered_set>

namespace {

// ---- State tables: names as effect files write them, case-insensitive -------------------

enum ValueKind {
    // The enumerators double as indexes into valueSets, so their order must match that array entry
    // for entry; VALUE_BYTE, for example, is 6 and selects {nullptr, 0, 255}.
    VALUE_BOOL,
    VALUE_CULL,
    VALUE_FILL,
    VALUE_CMP,
    VALUE_BLEND,
    VALUE_BLENDOP,
    VALUE_BYTE,
    VALUE_MASK,
    VALUE_ADDRESS,
    VALUE_FILTER,
    VALUE_COLOR
};

// One spelling an effect file may write for a state value, with the DWORD stored for it. Lookups
// go through EqualNoCase, so "ccw" matches "CCW".
struct NamedValue {
    const char* name;
    DWORD value;
};

// The values one ValueKind accepts. An identifier token is looked up in names, and a number token
// is checked against maxNumber; names null with count 0 means the kind takes numbers only.
struct ValueSet {
    const NamedValue* names;
    size_t count;
    DWORD maxNumber;  // numbers up to this are accepted; 0: names only
};

// With maxNumber 1 in valueSets, a bool state accepts false, true, 0 or 1.
const NamedValue boolNames[] = {{"false", 0}, {"true", 1}};
const NamedValue cullNames[] = {{"None", D3DCULL_NONE}, {"CW", D3DCULL_CW}, {"CCW", D3DCULL_CCW}};
const NamedValue fillNames[] = {{"Point", D3DFILL_POINT}, {"Wireframe", D3DFILL_WIREFRAME}, {"Solid", D3DFILL_SOLID}};
const NamedValue cmpNames[] = {{"Never", D3DCMP_NEVER},
                               {"Less", D3DCMP_LESS},
                               {"Equal", D3DCMP_EQUAL},
                               {"LessEqual", D3DCMP_LESSEQUAL},
                               {"Greater", D3DCMP_GREATER},
                               {"NotEqual", D3DCMP_NOTEQUAL},
                               {"GreaterEqual", D3DCMP_GREATEREQUAL},
                               {"Always", D3DCMP_ALWAYS}};
const NamedValue blendNames[] = {{"Zero", D3DBLEND_ZERO},           {"One", D3DBLEND_ONE},
                                 {"SrcColor", D3DBLEND_SRCCOLOR},   {"InvSrcColor", D3DBLEND_INVSRCCOLOR},
                                 {"SrcAlpha", D3DBLEND_SRCALPHA},   {"InvSrcAlpha", D3DBLEND_INVSRCALPHA},
                                 {"DestAlpha", D3DBLEND_DESTALPHA}, {"InvDestAlpha", D3DBLEND_INVDESTALPHA},
                                 {"DestColor", D3DBLEND_DESTCOLOR}, {"InvDestColor", D3DBLEND_INVDESTCOLOR}};
const NamedValue blendOpNames[] = {{"Add", D3DBLENDOP_ADD},
                                   {"Subtract", D3DBLENDOP_SUBTRACT},
                                   {"RevSubtract", D3DBLENDOP_REVSUBTRACT},
                                   {"Min", D3DBLENDOP_MIN},
                                   {"Max", D3DBLENDOP_MAX}};
const NamedValue addressNames[] = {{"Wrap", D3DTADDRESS_WRAP},
                                   {"Mirror", D3DTADDRESS_MIRROR},
                                   {"Clamp", D3DTADDRESS_CLAMP},
                                   {"Border", D3DTADDRESS_BORDER}};
const NamedValue filterNames[] = {
    {"None", D3DTEXF_NONE}, {"Point", D3DTEXF_POINT}, {"Linear", D3DTEXF_LINEAR}, {"Anisotropic", D3DTEXF_ANISOTROPIC}};

// Expands to a fixed array's pointer and element count, which fill the first two fields of a
// ValueSet; it is undefined straight after the table.
#define NAMES(array) array, sizeof(array) / sizeof(array[0])
// Indexed by ValueKind in declaration order. Byte values take 0 to 255, masks 0 to 15 and colors
// any 32-bit number with no names; every named kind except bool takes names only.
const ValueSet valueSets[] = {
    {NAMES(boolNames), 1},    {NAMES(cullNames), 0},    {NAMES(fillNames), 0},    {NAMES(cmpNames), 0},
    {NAMES(blendNames), 0},   {NAMES(blendOpNames), 0}, {nullptr, 0, 255},        {nullptr, 0, 15},
    {NAMES(addressNames), 0}, {NAMES(filterNames), 0},  {nullptr, 0, 0xFFFFFFFF},
};
#undef NAMES

// Ties a state name as written in a pass to the render or sampler state it sets; kind selects the
// ValueSet used to read the value assigned to it.
struct StateName {
    const char* name;
    DWORD state;
    ValueKind kind;
};

// States written directly in a pass body. Any identifier there other than vertex, fragment or
// sampler is looked up here, and a name not listed fails as an unknown state.
const StateName renderStateNames[] = {
    {"ZEnable", D3DRS_ZENABLE, VALUE_BOOL},
    {"ZWriteEnable", D3DRS_ZWRITEENABLE, VALUE_BOOL},
    {"ZFunc", D3DRS_ZFUNC, VALUE_CMP},
    {"CullMode", D3DRS_CULLMODE, VALUE_CULL},
    {"FillMode", D3DRS_FILLMODE, VALUE_FILL},
    {"AlphaBlendEnable", D3DRS_ALPHABLENDENABLE, VALUE_BOOL},
    {"SrcBlend", D3DRS_SRCBLEND, VALUE_BLEND},
    {"DestBlend", D3DRS_DESTBLEND, VALUE_BLEND},
    {"BlendOp", D3DRS_BLENDOP, VALUE_BLENDOP},
    {"AlphaTestEnable", D3DRS_ALPHATESTENABLE, VALUE_BOOL},
    {"AlphaRef", D3DRS_ALPHAREF, VALUE_BYTE},
    {"AlphaFunc", D3DRS_ALPHAFUNC, VALUE_CMP},
    {"ColorWriteEnable", D3DRS_COLORWRITEENABLE, VALUE_MASK},
};

// States allowed inside a "sampler NAME { ... }" block of a pass. BorderColor takes a bare 32-bit
// number, written in decimal or as 0x hexadecimal.
const StateName samplerStateNames[] = {
    {"AddressU", D3DSAMP_ADDRESSU, VALUE_ADDRESS},  {"AddressV", D3DSAMP_ADDRESSV, VALUE_ADDRESS},
    {"AddressW", D3DSAMP_ADDRESSW, VALUE_ADDRESS},  {"BorderColor", D3DSAMP_BORDERCOLOR, VALUE_COLOR},
    {"MagFilter", D3DSAMP_MAGFILTER, VALUE_FILTER}, {"MinFilter", D3DSAMP_MINFILTER, VALUE_FILTER},
    {"MipFilter", D3DSAMP_MIPFILTER, VALUE_FILTER},
};

// Pairs a GLSL type spelling with the driver parameter type it becomes.
struct TypeName {
    const char* name;
    DriverParameterType type;
};

// The only uniform types that become effect parameters. Matching here uses plain ==, so it is
// case-sensitive, unlike state and value names.
const TypeName parameterTypes[] = {
    {"float", DRIVER_PARAM_FLOAT},
    {"vec2", DRIVER_PARAM_FLOAT2},
    {"vec3", DRIVER_PARAM_FLOAT3},
    {"vec4", DRIVER_PARAM_FLOAT4},
    {"mat4", DRIVER_PARAM_MATRIX},
    {"sampler2D", DRIVER_PARAM_SAMPLER_2D},
    {"samplerCube", DRIVER_PARAM_SAMPLER_CUBE},
};

// Folds only A to Z, so every other byte must match exactly. A length mismatch returns false
// before any character is compared.
bool EqualNoCase(const std::string& a, const char* b)
{
    size_t n = strlen(b);
    if (a.size() != n) return false;
    for (size_t i = 0; i < n; ++i) {
        char x = a[i] >= 'A' && a[i] <= 'Z' ? char(a[i] - 'A' + 'a') : a[i];
        char y = b[i] >= 'A' && b[i] <= 'Z' ? char(b[i] - 'A' + 'a') : b[i];
        if (x != y) return false;
    }
    return true;
}

// Gives the GLSL spelling of a parameter type for messages, or "?" when the type is not in
// parameterTypes.
const char* TypeNameOf(DriverParameterType type)
{
    for (const TypeName& t : parameterTypes)
        if (t.type == type) return t.name;
    return "?";
}

// Only ASCII letters, digits and underscore count. A byte above 0x7F is none of these, so outside
// GLSL mode Lexer::Next refuses it.
bool IsIdentifierStart(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_'; }
bool IsIdentifierChar(char c) { return IsIdentifierStart(c) || (c >= '0' && c <= '9'); }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// A character for a message: itself when printable, its byte value otherwise.
std::string Describe(char c)
{
    // 16 bytes hold the longest output, "byte 0xFF" plus its NUL. The cast through unsigned char
    // keeps a negative char from printing sign-extended.
    char text[16];
    if (c >= 0x20 && c < 0x7F)
        snprintf(text, sizeof(text), "'%c'", c);
    else
        snprintf(text, sizeof(text), "byte 0x%02X", (unsigned)(unsigned char)c);
    return text;
}

// ---- Tokens -----------------------------------------------------------------------------

enum TokenKind { TOKEN_END, TOKEN_IDENTIFIER, TOKEN_NUMBER, TOKEN_SYMBOL };

// line is the line the token starts on and appears in every message about it; an END token carries
// the line where the input ran out.
struct Token {
    TokenKind kind = TOKEN_END;
    std::string text;
    int line = 0;
};

// An END token has empty text, hence its separate wording; every other token is quoted as written.
std::string DescribeToken(const Token& t)
{
    if (t.kind == TOKEN_END) return "the end of the file";
    return "'" + t.text + "'";
}

// Reads tokens from bytes [0, size). Comments are skipped; in GLSL mode, preprocessor
// lines are skipped too (a macro definition is refused: macros can expand without bound)
// and any other character is a one-character symbol.
class Lexer {
public:
    // firstLine lets a lexer over one code block report lines of the whole file. The text is not
    // copied, so it must outlive the lexer.
    Lexer(const char* text, size_t size, int firstLine, bool glsl) : text(text), size(size), line(firstLine), glsl(glsl)
    {
    }

    // False on an unterminated comment or, outside GLSL, an unexpected character;
    // errorLine and errorText then say why.
    bool Next(Token* token)
    {
        // Spaces, comments and, in GLSL mode, directives are consumed first, so line already
        // counts every newline before the token.
        if (!SkipSpaceAndComments()) return false;
        token->line = line;
        token->text.clear();
        if (pos >= size) {
            token->kind = TOKEN_END;
            return true;
        }
        char c = text[pos];
        if (IsIdentifierStart(c)) {
            size_t start = pos;
            while (pos < size && IsIdentifierChar(text[pos]))
                ++pos;
            token->kind = TOKEN_IDENTIFIER;
            token->text.assign(text + start, pos - start);
            return true;
        }
        // A number runs over letters and digits as well, so "0x1F" and "12abc" each become a
        // single token; ParseNumber later decides whether the text is a valid number. In GLSL mode
        // "1.5" comes out as "1", "." and "5".
        if (IsDigit(c)) {
            size_t start = pos;
            while (pos < size && IsIdentifierChar(text[pos]))
                ++pos;
            token->kind = TOKEN_NUMBER;
            token->text.assign(text + start, pos - start);
            return true;
        }
        // Outside GLSL only these four symbols are tokens. In GLSL mode every other byte is a
        // one-character symbol, so "<=" arrives as '<' followed by '='.
        if (glsl || c == '{' || c == '}' || c == '=' || c == ';') {
            ++pos;
            token->kind = TOKEN_SYMBOL;
            token->text.assign(1, c);
            return true;
        }
        errorLine = line;
        errorText = "unexpected " + Describe(c);
        return false;
    }

    // With the cursor just past a '{', finds its matching '}' (braces in comments do not
    // count), stores the text between them and moves past the '}'.
    bool ReadBlock(int openLine, std::string* code, int* firstLine)
    {
        // start is the first byte after the '{'. The block text runs up to, but not including, the
        // matching '}', and firstLine is the line of that first byte, so a #line directive can
        // number the text as the file does.
        size_t start = pos;
        *firstLine = line;
        int depth = 1;
        while (pos < size) {
            char c = text[pos];
            if (c == '\n') {
                ++line;
                ++pos;
            } else if (c == '/' && pos + 1 < size && (text[pos + 1] == '/' || text[pos + 1] == '*')) {
                if (!SkipComment()) return false;
            } else if (c == '{') {
                ++depth;
                ++pos;
            } else if (c == '}') {
                // depth starts at 1 for the '{' the caller already read. For "{ if (x) { y; } }"
                // it goes 1, 2, 1, 0 and stops at the final '}'.
                if (--depth == 0) {
                    code->assign(text + start, pos - start);
                    ++pos;
                    return true;
                }
                ++pos;
            } else {
                ++pos;
            }
        }
        // Running out of text with depth above zero reports the line of the opening brace rather
        // than the end of the file.
        errorLine = openLine;
        errorText = "the block opened here is never closed";
        return false;
    }

    // The current line; ParseFile uses it to place the "no technique" error at the end of the
    // file.
    int Line() const { return line; }

    // Set just before a false return from Next or ReadBlock, and read by the caller to build its
    // message. A later successful call does not clear them.
    int errorLine = 0;
    std::string errorText;

private:
    // Returns false only for an unterminated comment or a refused directive. Reaching the end
    // counts as success, which Next turns into TOKEN_END.
    bool SkipSpaceAndComments()
    {
        while (pos < size) {
            char c = text[pos];
            if (c == '\n') {
                ++line;
                ++pos;
            } else if (c == ' ' || c == '\t' || c == '\r' || c == '\f' || c == '\v') {
                ++pos;
            } else if (c == '/' && pos + 1 < size && (text[pos + 1] == '/' || text[pos + 1] == '*')) {
                if (!SkipComment()) return false;
            } else if (glsl && c == '#') {
                if (!SkipDirective()) return false;
            } else {
                return true;
            }
        }
        return true;
    }

    // At '#': moves to the end of the directive's line. The directive's name may follow
    // spaces and comments, as the GLSL preprocessor reads it.
    bool SkipDirective()
    {
        // Keeps the line of the '#' for the message, since a block comment between '#' and the
        // name can move line forward.
        int directiveLine = line;
        ++pos;
        for (;;) {
            while (pos < size && (text[pos] == ' ' || text[pos] == '\t' || text[pos] == '\r' || text[pos] == '\f' ||
                                  text[pos] == '\v'))
                ++pos;
            // Only block comments are skipped before the name. A "//" leaves the name empty, and
            // the directive is then passed over whole.
            if (pos + 1 < size && text[pos] == '/' && text[pos + 1] == '*') {
                if (!SkipComment()) return false;
                continue;
            }
            break;
        }
        size_t start = pos;
        while (pos < size && IsIdentifierChar(text[pos]))
            ++pos;
        std::string name(text + start, pos - start);
        // Only the name is checked. The rest of the line is skipped unread, and every other
        // directive stays in the block text for the compiler.
        if (name == "define" || name == "undef") {
            errorLine = directiveLine;
            errorText = "'#" + name + "' is not allowed: effect code cannot define macros";
            return false;
        }
        // Stops at the newline without consuming it, so the caller's loop counts that line.
        while (pos < size && text[pos] != '\n')
            ++pos;
        return true;
    }

    // At "//" or "/*": moves past the comment (a line comment stops before its newline).
    bool SkipComment()
    {
        // Both callers check pos + 1 < size and text[pos] == '/' first, so text[pos + 1] is in
        // range.
        if (text[pos + 1] == '/') {
            while (pos < size && text[pos] != '\n')
                ++pos;
            return true;
        }
        int startLine = line;
        pos += 2;
        while (pos + 1 < size && !(text[pos] == '*' && text[pos + 1] == '/')) {
            if (text[pos] == '\n') ++line;
            ++pos;
        }
        // Running out of text reports the line where the comment opened.
        if (pos + 1 >= size) {
            errorLine = startLine;
            errorText = "the comment opened here is never closed";
            return false;
        }
        pos += 2;
        return true;
    }

    // text and size bound every read; pos never passes size; line counts the newlines consumed so
    // far.
    const char* text;
    size_t size;
    size_t pos = 0;
    int line;
    bool glsl;
};

// ---- The parser -------------------------------------------------------------------------

// The compiler inlines every function call: the most tokens a function may come to then.
constexpr uint64_t kMaxInlinedTokens = 1 << 17;

// A function defined in a code block, as far as the inlining check needs it.
struct FunctionSummary {
    // Overloads share one name, and CheckInlinedSizes merges them under it.
    std::string name;
    int line;
    uint64_t tokens;                   // of its body
    std::vector<std::string> callees;  // names called in its body, repeats included
};

// A name used in a pass that can be checked only once the whole file is read.
struct Reference {
    // VERTEX and FRAGMENT references must name a shader of that stage, and SAMPLER references a
    // sampler-typed parameter. They are checked after parsing because a technique may name shaders
    // and uniforms declared later in the file.
    enum Kind { VERTEX, FRAGMENT, SAMPLER } kind;
    std::string name;
    int line;
};

// Used once: Parse reads the whole file and then checks names and sizes, with all state gathered
// in the members below.
class Parser {
public:
    Parser(const char* text, size_t size, const char* path) : lexer(text, size, 1, false), path(path) {}

    // The stages run in order and stop at the first failure, because pass names can be resolved
    // and inlined sizes computed only once every block has been read. On failure *out is left
    // untouched.
    bool Parse(EffectDescription* out, std::string* error)
    {
        bool ok = ParseFile() && CheckReferences() && CheckInlinedSizes();
        if (!ok) {
            *error = message;
            return false;
        }
        *out = std::move(effect);
        return true;
    }

private:
    // Builds "path(line): error: what" into message and returns false, so callers can write
    // "return Fail(...)". location holds at most 22 characters, for example "(-2147483648): error:
    // ".
    bool Fail(int line, const std::string& what)
    {
        char location[32];
        snprintf(location, sizeof(location), "(%d): error: ", line);
        message = std::string(path ? path : "") + location + what;
        return false;
    }

    // Turns the lexer's stored error into this parser's message.
    bool LexerFailed() { return Fail(lexer.errorLine, lexer.errorText); }

    // TOKEN_END counts as success, so callers test for it themselves. A false return has already
    // recorded the message.
    bool Next(Token* token) { return lexer.Next(token) || LexerFailed(); }

    // A symbol token always holds exactly one character, so t.text[0] is that character. after is
    // the phrase shown in the message, such as "after 'shared'".
    bool ExpectSymbol(char symbol, const char* after)
    {
        Token t;
        if (!Next(&t)) return false;
        if (t.kind == TOKEN_SYMBOL && t.text[0] == symbol) return true;
        return Fail(t.line, std::string("expected '") + symbol + "' " + after + ", found " + DescribeToken(t));
    }

    bool ExpectIdentifier(Token* t, const char* what)
    {
        if (!Next(t)) return false;
        if (t->kind == TOKEN_IDENTIFIER) return true;
        return Fail(t->line, std::string("expected ") + what + ", found " + DescribeToken(*t));
    }

    // Top-level blocks may come in any order and may interleave, since names are resolved only
    // after the whole file is read.
    bool ParseFile()
    {
        for (;;) {
            Token t;
            if (!Next(&t)) return false;
            if (t.kind == TOKEN_END) break;
            if (t.kind == TOKEN_IDENTIFIER && t.text == "shared") {
                if (!ParseShared(t.line)) return false;
            } else if (t.kind == TOKEN_IDENTIFIER && (t.text == "vertex" || t.text == "fragment")) {
                if (!ParseShader(t.text == "vertex" ? EFFECT_STAGE_VERTEX : EFFECT_STAGE_FRAGMENT)) return false;
            } else if (t.kind == TOKEN_IDENTIFIER && t.text == "technique") {
                if (!ParseTechnique()) return false;
            } else {
                return Fail(t.line,
                            "expected 'shared', 'vertex', 'fragment' or 'technique', found " + DescribeToken(t));
            }
        }
        // A file with no technique is refused at the line where input ended.
        if (effect.techniques.empty()) return Fail(lexer.Line(), "the file declares no technique");
        return true;
    }

    // Every code block goes through the same scans in order, CheckCode, then ScanUniforms, then
    // CollectFunctions. The shared block's uniforms and functions join those of the shaders.
    bool ParseShared(int line)
    {
        if (sharedSeen) return Fail(line, "second 'shared' block; a file has at most one");
        sharedSeen = true;
        if (!ExpectSymbol('{', "after 'shared'")) return false;
        if (!lexer.ReadBlock(line, &effect.sharedCode, &effect.sharedLine)) return LexerFailed();
        return CheckCode(effect.sharedCode, effect.sharedLine) && ScanUniforms(effect.sharedCode, effect.sharedLine) &&
               CollectFunctions(effect.sharedCode, effect.sharedLine);
    }

    bool ParseShader(EffectShaderStage stage)
    {
        Token name;
        if (!ExpectIdentifier(&name, "a shader name")) return false;
        // Both stages share one index, so a vertex shader and a fragment shader cannot have the
        // same name.
        if (shaderIndex.count(name.text)) return Fail(name.line, "shader '" + name.text + "' is declared twice");
        // The count limit is checked before the block is read.
        if (effect.shaders.size() == kMaxEffectShaders)
            return Fail(name.line, "more than " + std::to_string(kMaxEffectShaders) + " shaders");
        if (!ExpectSymbol('{', "after the shader name")) return false;
        EffectShader shader{name.text, stage, std::string(), 0};
        if (!lexer.ReadBlock(name.line, &shader.code, &shader.firstLine)) return LexerFailed();
        if (!CheckCode(shader.code, shader.firstLine) || !ScanUniforms(shader.code, shader.firstLine) ||
            !CollectFunctions(shader.code, shader.firstLine))
            return false;
        // The index recorded is the position push_back is about to use.
        shaderIndex.emplace(shader.name, effect.shaders.size());
        effect.shaders.push_back(std::move(shader));
        return true;
    }

    bool ParseTechnique()
    {
        Token name;
        if (!ExpectIdentifier(&name, "a technique name")) return false;
        // insert reports false in .second when the name is already present, so technique names are
        // unique across the file.
        if (!techniqueNames.insert(name.text).second)
            return Fail(name.line, "technique '" + name.text + "' is declared twice");
        if (effect.techniques.size() == kMaxEffectTechniques)
            return Fail(name.line, "more than " + std::to_string(kMaxEffectTechniques) + " techniques");
        if (!ExpectSymbol('{', "after the technique name")) return false;
        EffectTechnique technique{name.text, name.line, {}};
        // Cleared for each technique, so two techniques may each have a pass of the same name.
        passNames.clear();
        for (;;) {
            Token t;
            if (!Next(&t)) return false;
            if (t.kind == TOKEN_SYMBOL && t.text == "}") break;
            if (t.kind != TOKEN_IDENTIFIER || t.text != "pass")
                return Fail(t.line,
                            "expected 'pass' or '}' in technique '" + name.text + "', found " + DescribeToken(t));
            if (!ParsePass(&technique)) return false;
        }
        if (technique.passes.empty()) return Fail(name.line, "technique '" + name.text + "' has no pass");
        effect.techniques.push_back(std::move(technique));
        return true;
    }

    bool ParsePass(EffectTechnique* technique)
    {
        Token name;
        if (!ExpectIdentifier(&name, "a pass name")) return false;
        if (!passNames.insert(name.text).second) return Fail(name.line, "pass '" + name.text + "' is declared twice");
        // passCount keeps counting across all techniques, so kMaxEffectPasses bounds the whole
        // file, not one technique.
        if (passCount == kMaxEffectPasses)
            return Fail(name.line, "more than " + std::to_string(kMaxEffectPasses) + " passes");
        ++passCount;
        if (!ExpectSymbol('{', "after the pass name")) return false;
        EffectPass pass{name.text, name.line, {}, {}, {}, {}};
        for (;;) {
            Token t;
            if (!Next(&t)) return false;
            if (t.kind == TOKEN_SYMBOL && t.text == "}") break;
            if (t.kind != TOKEN_IDENTIFIER)
                return Fail(t.line, "expected a state, 'sampler' or '}' in pass '" + name.text + "', found " +
                                        DescribeToken(t));
            bool ok = true;
            // vertex, fragment and sampler are the only reserved words at the start of a pass
            // entry; any other identifier is read as a render state name.
            if (t.text == "vertex" || t.text == "fragment")
                ok = ParseShaderAssignment(t, &pass);
            else if (t.text == "sampler")
                ok = ParseSampler(&pass);
            else
                ok = ParseRenderState(t, &pass);
            if (!ok) return false;
        }
        // Every pass must name both shaders. States and sampler blocks are optional, and a state
        // written again is appended as another entry.
        if (pass.vertexShader.empty()) return Fail(name.line, "pass '" + name.text + "' names no vertex shader");
        if (pass.fragmentShader.empty()) return Fail(name.line, "pass '" + name.text + "' names no fragment shader");
        technique->passes.push_back(std::move(pass));
        return true;
    }

    bool ParseShaderAssignment(const Token& stage, EffectPass* pass)
    {
        bool vertex = stage.text == "vertex";
        std::string* target = vertex ? &pass->vertexShader : &pass->fragmentShader;
        // Checked before any further token is read, so the message points at the repeated keyword.
        if (!target->empty()) return Fail(stage.line, "the " + stage.text + " shader of the pass is named twice");
        Token name;
        if (!ExpectSymbol('=', ("after '" + stage.text + "'").c_str())) return false;
        if (!ExpectIdentifier(&name, "a shader name")) return false;
        if (!ExpectSymbol(';', "after the shader name")) return false;
        *target = name.text;
        // Only the name is stored now; CheckReferences later checks that a shader of that name and
        // stage exists.
        references.push_back({vertex ? Reference::VERTEX : Reference::FRAGMENT, name.text, name.line});
        return true;
    }

    // The reference is recorded before the body is read, so even an empty "sampler s { }" requires
    // s to be a sampler parameter, though it adds no states.
    bool ParseSampler(EffectPass* pass)
    {
        Token name;
        if (!ExpectIdentifier(&name, "a sampler parameter name")) return false;
        if (!ExpectSymbol('{', "after the sampler name")) return false;
        references.push_back({Reference::SAMPLER, name.text, name.line});
        for (;;) {
            Token t;
            if (!Next(&t)) return false;
            if (t.kind == TOKEN_SYMBOL && t.text == "}") return true;
            if (t.kind != TOKEN_IDENTIFIER)
                return Fail(t.line, "expected a sampler state or '}', found " + DescribeToken(t));
            const StateName* state = FindState(samplerStateNames, sizeof(samplerStateNames) / sizeof(StateName), t);
            if (!state) return Fail(t.line, "unknown sampler state '" + t.text + "'");
            DWORD value = 0;
            if (!ParseAssignedValue(*state, &value)) return false;
            // Each state carries its sampler's name, so a pass's samplerStates is one flat list
            // across all of its sampler blocks.
            pass->samplerStates.push_back({name.text, (D3DSAMPLERSTATETYPE)state->state, value});
        }
    }

    bool ParseRenderState(const Token& t, EffectPass* pass)
    {
        const StateName* state = FindState(renderStateNames, sizeof(renderStateNames) / sizeof(StateName), t);
        if (!state) return Fail(t.line, "unknown state '" + t.text + "'");
        DWORD value = 0;
        if (!ParseAssignedValue(*state, &value)) return false;
        pass->renderStates.push_back({(D3DRENDERSTATETYPE)state->state, value});
        return true;
    }

    // A linear, case-insensitive search; the first match wins.
    static const StateName* FindState(const StateName* names, size_t count, const Token& t)
    {
        for (size_t i = 0; i < count; ++i)
            if (EqualNoCase(t.text, names[i].name)) return &names[i];
        return nullptr;
    }

    // "= value ;" for the given state.
    bool ParseAssignedValue(const StateName& state, DWORD* value)
    {
        // The temporary string lives until the end of the full expression, so the c_str pointer
        // stays valid throughout ExpectSymbol.
        if (!ExpectSymbol('=', (std::string("after '") + state.name + "'").c_str())) return false;
        Token t;
        if (!Next(&t)) return false;
        // state.kind indexes valueSets directly, which relies on ValueKind's order.
        const ValueSet& set = valueSets[state.kind];
        bool found = false;
        // An identifier is matched only against names, and a number only against the range, and
        // only when the set allows numbers. So "CullMode = 2" fails because its maxNumber is 0,
        // while "ZEnable = 1" is accepted.
        if (t.kind == TOKEN_IDENTIFIER) {
            for (size_t i = 0; i < set.count && !found; ++i) {
                if (EqualNoCase(t.text, set.names[i].name)) {
                    *value = set.names[i].value;
                    found = true;
                }
            }
        } else if (t.kind == TOKEN_NUMBER && set.maxNumber > 0) {
            unsigned long long number = 0;
            // ParseNumber fails above 32 bits, and then the set's range applies. value is written
            // even on failure, but the failure path ignores it.
            found = ParseNumber(t.text, &number) && number <= set.maxNumber;
            *value = (DWORD)number;
        }
        // The message lists everything accepted. AlphaRef, which has no names, ends with "(a
        // number from 0 to 255)"; ZEnable ends with "(false, true, a number from 0 to 1)".
        if (!found) {
            std::string allowed;
            for (size_t i = 0; i < set.count; ++i)
                allowed += (i ? ", " : "") + std::string(set.names[i].name);
            if (set.maxNumber > 0) {
                char range[48];
                snprintf(range, sizeof(range), "%sa number from 0 to %lu", allowed.empty() ? "" : ", ",
                         (unsigned long)set.maxNumber);
                allowed += range;
            }
            return Fail(t.line, DescribeToken(t) + " is not a value of " + state.name + " (" + allowed + ")");
        }
        return ExpectSymbol(';', "after the value");
    }

    // Decimal or 0x hexadecimal, at most 32 bits.
    static bool ParseNumber(const std::string& text, unsigned long long* number)
    {
        // "0x" alone, of size 2, is not read as hexadecimal: base stays 10 and 'x' then fails the
        // digit test. "0x10" gives 16.
        size_t i = 0;
        unsigned base = 10;
        if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
            base = 16;
            i = 2;
        }
        unsigned long long n = 0;
        for (; i < text.size(); ++i) {
            char c = text[i];
            unsigned digit;
            if (c >= '0' && c <= '9')
                digit = c - '0';
            else if (base == 16 && c >= 'a' && c <= 'f')
                digit = c - 'a' + 10;
            else if (base == 16 && c >= 'A' && c <= 'F')
                digit = c - 'A' + 10;
            else
                return false;
            // Checking after each digit keeps n below 2^32 before the next multiply, so n * 16 +
            // 15 always fits in 64 bits. "4294967296" fails on its last digit.
            n = n * base + digit;
            if (n > 0xFFFFFFFFull) return false;
        }
        *number = n;
        return true;
    }

    // Collects "uniform <type> <name> [= init] [, <name> ...];" declarations of a code block.
    bool ScanUniforms(const std::string& code, int firstLine)
    {
        // A separate GLSL-mode lexer over the block text, starting at the block's first line so
        // that messages carry file line numbers.
        Lexer glsl(code.data(), code.size(), firstLine, true);
        Token t;
        for (;;) {
            if (!glsl.Next(&t)) return Fail(glsl.errorLine, glsl.errorText);
            if (t.kind == TOKEN_END) return true;
            // The scan is flat: every "uniform" token starts a declaration, wherever it stands in
            // the block.
            if (t.kind != TOKEN_IDENTIFIER || t.text != "uniform") continue;
            Token type;
            // Any number of precision qualifiers before the type are passed over.
            do {
                if (!glsl.Next(&type)) return Fail(glsl.errorLine, glsl.errorText);
            } while (type.kind == TOKEN_IDENTIFIER &&
                     (type.text == "lowp" || type.text == "mediump" || type.text == "highp"));
            if (type.kind != TOKEN_IDENTIFIER)
                return Fail(type.line, "expected a type after 'uniform', found " + DescribeToken(type));
            if (!ScanUniformNames(&glsl, type)) return false;
        }
    }

    bool ScanUniformNames(Lexer* glsl, const Token& type)
    {
        // typeName stays null for any other type. The failure waits until a name is read, so the
        // message can name the parameter.
        const TypeName* typeName = nullptr;
        for (const TypeName& n : parameterTypes)
            if (type.text == n.name) typeName = &n;
        for (;;) {
            Token name;
            if (!glsl->Next(&name)) return Fail(glsl->errorLine, glsl->errorText);
            // A '{' where a name belongs means "uniform Block { ... }".
            if (name.kind == TOKEN_SYMBOL && name.text == "{")
                return Fail(name.line, "uniform blocks are not parameters; declare 'uniform <type> <name>;'");
            if (name.kind != TOKEN_IDENTIFIER)
                return Fail(name.line, "expected a parameter name, found " + DescribeToken(name));
            if (!typeName)
                return Fail(type.line, "parameter '" + name.text + "' has type '" + type.text +
                                           "'; parameters are float, vec2, vec3, vec4, mat4, sampler2D or samplerCube");
            if (!AddParameter(name, typeName->type)) return false;
            Token t;
            if (!glsl->Next(&t)) return Fail(glsl->errorLine, glsl->errorText);
            if (t.kind == TOKEN_SYMBOL && t.text == "[")
                return Fail(t.line, "parameter '" + name.text + "' is an array; arrays are not parameters");
            // The initializer is skipped token by token, counting parentheses so that a comma
            // inside a call does not end it. In "= vec2(1, 2), b" depth goes to 1 at '(' and back
            // to 0 at ')', and the comma after it ends the initializer. Reaching the end of the
            // block falls through to the ';' check below and fails there.
            if (t.kind == TOKEN_SYMBOL && t.text == "=") {
                int depth = 0;
                for (;;) {
                    if (!glsl->Next(&t)) return Fail(glsl->errorLine, glsl->errorText);
                    if (t.kind == TOKEN_END) break;
                    if (t.kind != TOKEN_SYMBOL) continue;
                    if (t.text == "(") ++depth;
                    if (t.text == ")") --depth;
                    if (depth <= 0 && (t.text == "," || t.text == ";")) break;
                }
            }
            // A ';' ends the declaration; a ',' loops back for another name of the same type.
            if (t.kind == TOKEN_SYMBOL && t.text == ";") return true;
            if (!(t.kind == TOKEN_SYMBOL && t.text == ","))
                return Fail(t.line, "expected ';' after parameter '" + name.text + "', found " + DescribeToken(t));
        }
    }

    // A name declared again with the same type, for example in shared code and in a shader, merges
    // into the first entry and keeps its line. A different type fails, naming both types.
    bool AddParameter(const Token& name, DriverParameterType type)
    {
        auto found = parameterIndex.find(name.text);
        if (found != parameterIndex.end()) {
            const EffectParameterDecl& p = effect.parameters[found->second];
            if (p.type == type) return true;
            return Fail(name.line, "parameter '" + name.text + "' is declared as " + TypeNameOf(type) +
                                       " here and as " + TypeNameOf(p.type) + " on line " + std::to_string(p.line));
        }
        // Only distinct names count toward the limit, because repeats return above.
        if (effect.parameters.size() == kMaxEffectParameters)
            return Fail(name.line, "more than " + std::to_string(kMaxEffectParameters) + " parameters");
        parameterIndex.emplace(name.text, effect.parameters.size());
        effect.parameters.push_back({name.text, type, name.line});
        return true;
    }

    // The GLSL preprocessor joins a line ending in a backslash to the next, which would let
    // code hide from the checks above (a directive split in two, a comment closed early).
    bool CheckCode(const std::string& code, int firstLine)
    {
        // A backslash followed by '\r' is refused as well, which covers files with "\r\n" line
        // endings.
        int line = firstLine;
        for (size_t i = 0; i < code.size(); ++i) {
            if (code[i] == '\n') ++line;
            if (code[i] == '\\' && i + 1 < code.size() && (code[i + 1] == '\n' || code[i + 1] == '\r'))
                return Fail(line, "a backslash ends the line: effect code cannot continue lines");
        }
        // The depth check runs only when no line continuation was found.
        return CheckDepth(code, firstLine);
    }

    // The GL compiler recurses once per operator of an expression and per level of nesting, on
    // the process' stack: Mesa's overflows 8 MB at a chain of about 15,000 terms. Statements
    // and nesting are held far below that, and far above what any shader writes.
    bool CheckDepth(const std::string& code, int firstLine)
    {
        // depth counts '(', '[' and '{' together. statementTokens resets at ';', '{' and '}', so
        // it measures one run between them: "a = b + c;" counts five tokens and then resets.
        Lexer glsl(code.data(), code.size(), firstLine, true);
        Token t;
        size_t statementTokens = 0;
        size_t depth = 0;
        for (;;) {
            if (!glsl.Next(&t)) return Fail(glsl.errorLine, glsl.errorText);
            if (t.kind == TOKEN_END) return true;
            const bool symbol = t.kind == TOKEN_SYMBOL;
            if (symbol && (t.text == "(" || t.text == "[" || t.text == "{")) {
                if (++depth > kMaxEffectNesting)
                    return Fail(t.line, "brackets nested more than " + std::to_string(kMaxEffectNesting) + " deep");
            } else if (symbol && (t.text == ")" || t.text == "]" || t.text == "}") && depth > 0) {
                --depth;
            }
            if (symbol && (t.text == ";" || t.text == "{" || t.text == "}")) {
                statementTokens = 0;
            } else if (++statementTokens > kMaxEffectStatementTokens) {
                return Fail(t.line, "a statement longer than " + std::to_string(kMaxEffectStatementTokens) + " tokens");
            }
        }
    }

    // Notes each function definition of a code block: its name, line, the number of tokens
    // of its body and the names it calls.
    bool CollectFunctions(const std::string& code, int firstLine)
    {
        // At brace depth 0, an identifier followed by a parenthesised list and then directly by
        // '{' is taken as a function definition, named by that identifier.
        Lexer glsl(code.data(), code.size(), firstLine, true);
        Token t, previous;
        int depth = 0;           // of braces
        int parentheses = 0;     // outside any braces
        bool signature = false;  // "name(...)" has just closed outside any braces
        Token name;
        FunctionSummary* function = nullptr;  // the one whose body is being read
        for (;;) {
            if (!glsl.Next(&t)) return Fail(glsl.errorLine, glsl.errorText);
            if (t.kind == TOKEN_END) return true;
            const bool symbol = t.kind == TOKEN_SYMBOL;
            const bool opening = symbol && t.text == "(";
            // Inside a body, any identifier directly followed by '(' is noted as a call, including
            // constructors such as vec4( and keywords such as if(. Those count later only if some
            // function of the file has that name.
            if (depth > 0) {
                if (symbol && t.text == "{") ++depth;
                // function is cleared before counting, so the body's closing '}' is not counted,
                // while nested braces are.
                if (symbol && t.text == "}" && --depth == 0) function = nullptr;
                if (function) {
                    // function points into functions. It stays valid because nothing is appended
                    // while depth is above zero.
                    ++function->tokens;
                    if (opening && previous.kind == TOKEN_IDENTIFIER) function->callees.push_back(previous.text);
                }
            } else if (symbol && t.text == "{") {
                depth = 1;
                if (signature) {
                    functions.push_back({name.text, name.line, 0, {}});
                    function = &functions.back();
                }
                signature = false;
            } else if (opening) {
                // Only the outermost '(' records the name: in "vec4 f(vec2 a)" the name is f. A
                // non-identifier before it, as in "= (", leaves the name empty.
                if (parentheses++ == 0) name = previous.kind == TOKEN_IDENTIFIER ? previous : Token();
            } else if (symbol && t.text == ")") {
                // A list that closes after an identifier name marks a possible signature until the
                // next token shows otherwise.
                if (parentheses > 0 && --parentheses == 0) signature = name.kind == TOKEN_IDENTIFIER;
            } else if (parentheses == 0) {
                // Any other token outside parentheses cancels the signature. In the prototype
                // "void f(float a);" the ';' clears it, so no body follows.
                signature = false;
            }
            // Keeps the last token so that a following '(' can see the identifier before it.
            previous = std::move(t);
        }
    }

    // The compiler inlines every call, so a function that calls another twice, which calls
    // another twice, and so on, grows without bound. Every function's size with its calls
    // inlined (all overloads of a name counted) must stay within kMaxInlinedTokens.
    bool CheckInlinedSizes()
    {
        // One entry per distinct name. tokens sums the bodies of all its overloads, callees keeps
        // repeats so that two calls count twice, and inlined becomes tokens plus the inlined
        // totals of its callees, capped at limit.
        struct Name {
            uint64_t tokens = 0;
            std::vector<size_t> callees;  // other names, by index
            uint64_t inlined = 0;
            enum { NEW, OPEN, DONE } state = NEW;
        };
        std::unordered_map<std::string, size_t> index;
        std::vector<Name> names;
        // The first pass gives each distinct name an index in first-seen order. The second adds up
        // sizes and resolves callees, dropping names that belong to no function of the file.
        for (const FunctionSummary& f : functions)
            if (index.emplace(f.name, names.size()).second) names.emplace_back();
        for (const FunctionSummary& f : functions) {
            Name& n = names[index[f.name]];
            n.tokens += f.tokens;
            for (const std::string& callee : f.callees) {
                auto found = index.find(callee);
                if (found != index.end()) n.callees.push_back(found->second);
            }
        }
        // Depth first without recursion: a chain of calls may be as long as the file allows.
        // A call back into an open name (recursion, which GLSL refuses) adds nothing.
        const uint64_t limit = kMaxInlinedTokens + 1;
        struct Frame {
            size_t name;
            size_t next;  // the next callee to add
        };
        std::vector<Frame> stack;
        // The loop takes frame afresh on each turn because push_back may move the frames; after a
        // push it continues at once, without touching the old reference.
        for (size_t start = 0; start < names.size(); ++start) {
            if (names[start].state != Name::NEW) continue;
            stack.push_back({start, 0});
            names[start].state = Name::OPEN;
            // A name's total starts at its own tokens; callee totals are added as each finishes.
            names[start].inlined = std::min(names[start].tokens, limit);
            while (!stack.empty()) {
                Frame& frame = stack.back();
                Name& n = names[frame.name];
                // Once every callee is handled, the name's total is final.
                if (frame.next == n.callees.size()) {
                    n.state = Name::DONE;
                    stack.pop_back();
                    continue;
                }
                Name& callee = names[n.callees[frame.next]];
                // An unvisited callee is opened and descended into. frame.next does not advance,
                // so on return the same callee is seen again as DONE and its total is added.
                if (callee.state == Name::NEW) {
                    callee.state = Name::OPEN;
                    callee.inlined = std::min(callee.tokens, limit);
                    stack.push_back({n.callees[frame.next], 0});
                    continue;
                }
                // A DONE callee adds its final total once per call; an OPEN one, a call back up
                // the chain, adds nothing. If f has 10 tokens and calls g, which has 100 tokens
                // and no calls, twice, f's total is 10 + 100 + 100 = 210.
                if (callee.state == Name::DONE) n.inlined = std::min(n.inlined + callee.inlined, limit);
                ++frame.next;
            }
        }
        // The function named is where the growth passes the limit: none of its callees does.
        auto tooLarge = [&](size_t name) { return names[name].inlined > kMaxInlinedTokens; };
        // The first too-large function in file order is the fallback. The loop then prefers a
        // too-large function whose callees all stay within the limit, since the growth first
        // crosses it there.
        const FunctionSummary* culprit = nullptr;
        for (const FunctionSummary& f : functions) {
            const size_t name = index[f.name];
            if (!tooLarge(name)) continue;
            if (!culprit) culprit = &f;
            if (std::none_of(names[name].callees.begin(), names[name].callees.end(), tooLarge)) {
                culprit = &f;
                break;
            }
        }
        if (culprit)
            return Fail(culprit->line, "function '" + culprit->name + "' has more than " +
                                           std::to_string(kMaxInlinedTokens) +
                                           " tokens once the functions it calls are inlined");
        return true;
    }

    // References are checked in the order they were recorded, so the first bad name in file order
    // is the one reported.
    bool CheckReferences()
    {
        for (const Reference& r : references) {
            if (r.kind == Reference::SAMPLER) {
                auto found = parameterIndex.find(r.name);
                if (found == parameterIndex.end())
                    return Fail(r.line, "sampler '" + r.name + "' is not a declared parameter");
                // A sampler reference needs a parameter of type sampler2D or samplerCube; any
                // other type fails.
                const EffectParameterDecl* p = &effect.parameters[found->second];
                if (p->type != DRIVER_PARAM_SAMPLER_2D && p->type != DRIVER_PARAM_SAMPLER_CUBE)
                    return Fail(r.line, "parameter '" + r.name + "' is not a sampler");
                continue;
            }
            EffectShaderStage stage = r.kind == Reference::VERTEX ? EFFECT_STAGE_VERTEX : EFFECT_STAGE_FRAGMENT;
            const char* stageName = stage == EFFECT_STAGE_VERTEX ? "vertex" : "fragment";
            auto found = shaderIndex.find(r.name);
            if (found == shaderIndex.end())
                return Fail(r.line, std::string("no ") + stageName + " shader is named '" + r.name + "'");
            const EffectShader* s = &effect.shaders[found->second];
            // A shader that exists but belongs to the other stage gets a different message from a
            // name that is not found at all.
            if (s->stage != stage) return Fail(r.line, "'" + r.name + "' is not a " + stageName + " shader");
        }
        return true;
    }

    // Reads the whole file; each code block gets its own GLSL-mode lexer.
    Lexer lexer;
    const char* path;
    EffectDescription effect;
    std::vector<Reference> references;
    std::vector<FunctionSummary> functions;                  // of all code blocks, in file order
    std::unordered_map<std::string, size_t> shaderIndex;     // name -> index in effect.shaders
    std::unordered_map<std::string, size_t> parameterIndex;  // name -> index in effect.parameters
    std::unordered_set<std::string> techniqueNames;
    std::unordered_set<std::string> passNames;  // of the technique being read
    // Passes across all techniques, counted against kMaxEffectPasses.
    size_t passCount = 0;
    // Set by the first shared block, so a second one is refused.
    bool sharedSeen = false;
    // The text of the failure, which Parse copies to its caller.
    std::string message;
};

}  // namespace

// The NUL's line is 1 plus the newlines before it. With size 0, memchr is skipped, so text may be
// null for an empty input, which then fails for declaring no technique.
bool ParseEffect(const char* text, size_t size, const char* path, EffectDescription* out, std::string* error)
{
    // A NUL would cut the GLSL text short when it reaches the compiler: refuse it here.
    const void* nul = size ? memchr(text, '\0', size) : nullptr;
    if (nul) {
        int line = 1;
        for (const char* p = text; p != nul; ++p)
            if (*p == '\n') ++line;
        char location[48];
        snprintf(location, sizeof(location), "(%d): error: ", line);
        *error = std::string(path ? path : "") + location + "the file holds a NUL byte";
        return false;
    }
    return Parser(text, size, path).Parse(out, error);
}

// Writes the version line, then one #define per macro up to the first entry with a null Name
// (defines itself may be null), then the shared code and the shader code. Each block is preceded
// by #line with its first line, so the compiler numbers lines as the effect file does.
std::string BuildShaderSource(const EffectDescription& effect, const EffectShader& shader, const D3DXMACRO* defines)
{
    std::string source = "#version 330 core\n";
    for (const D3DXMACRO* d = defines; d && d->Name; ++d) {
        source += "#define ";
        source += d->Name;
        source += ' ';
        // A null Definition gives an empty definition, "#define NAME ".
        source += d->Definition ? d->Definition : "";
        source += '\n';
    }
    // "#line ", up to eleven digits and a newline fit in 32 bytes.
    char directive[32];
    // An empty shared block is left out entirely, #line included.
    if (!effect.sharedCode.empty()) {
        snprintf(directive, sizeof(directive), "#line %d\n", effect.sharedLine);
        source += directive;
        source += effect.sharedCode;
        // A block's text ends just before its '}', often mid-line, so this newline makes the next
        // #line start on a line of its own.
        source += '\n';
    }
    snprintf(directive, sizeof(directive), "#line %d\n", shader.firstLine);
    source += directive;
    source += shader.code;
    source += '\n';
    return source;
}

// Mesa writes "<string>:<line>(<column>): <message>"; the line is what we keep.
static bool ParseLocation(const std::string& text, int* line, size_t* messageStart)
{
    size_t i = 0;
    auto digits = [&](long* value) {
        size_t start = i;
        long n = 0;
        // At most 9 digits are read, so n fits in a long. A longer run stops early, and the
        // separator check after it fails because the next character is a digit.
        while (i < text.size() && IsDigit(text[i]) && i - start < 9)
            n = n * 10 + (text[i++] - '0');
        *value = n;
        return i > start;
    };
    long source = 0, number = 0, column = 0;
    if (!digits(&source) || i >= text.size() || text[i++] != ':') return false;
    if (!digits(&number) || i >= text.size() || text[i++] != '(') return false;
    // Both ')' and ':' must be present, hence i + 1 < size.
    if (!digits(&column) || i + 1 >= text.size() || text[i] != ')' || text[i + 1] != ':') return false;
    i += 2;
    while (i < text.size() && text[i] == ' ')
        ++i;
    *line = (int)number;
    *messageStart = i;
    return true;
}

// Each non-empty log line becomes "path(line): message". The line comes from the compiler's
// location prefix, which already uses effect-file numbers thanks to #line; a line without a prefix
// keeps its whole text and gets fallbackLine.
std::string MapCompilerLog(const std::string& log, const char* path, int fallbackLine)
{
    std::string out;
    size_t start = 0;
    while (start < log.size()) {
        size_t end = log.find('\n', start);
        if (end == std::string::npos) end = log.size();
        std::string text = log.substr(start, end - start);
        // When the last line has no newline, end equals size and start becomes size + 1, which
        // ends the loop.
        start = end + 1;
        // Trailing '\r' and spaces are removed first, so a line holding only those is dropped.
        while (!text.empty() && (text.back() == '\r' || text.back() == ' '))
            text.pop_back();
        if (text.empty()) continue;
        int line = fallbackLine;
        size_t messageStart = 0;
        // ParseLocation writes nothing on failure, so line stays fallbackLine and the whole text
        // is kept.
        if (!ParseLocation(text, &line, &messageStart)) messageStart = 0;
        char location[32];
        // "(", an int of at most eleven characters and "): " fit in 32 bytes.
        snprintf(location, sizeof(location), "(%d): ", line);
        out += std::string(path ? path : "") + location + text.substr(messageStart) + "\n";
    }
    return out;
}
