// Reading VMT material files: a token reader over the text, one pass over the blocks with a
// depth counter (no recursion), and the include chain followed in a loop.
#include "smd/vmt_file.h"

#include <strings.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>

#include "platform/win32/win32_platform.h"

namespace {

enum TokenKind { TOKEN_END, TOKEN_TEXT, TOKEN_OPEN, TOKEN_CLOSE, TOKEN_ERROR };

struct VmtText {
    const char* at;
    const char* end;
    int line;
    char* reason;
    size_t reasonSize;
};

struct Token {
    TokenKind kind;
    char text[VMT_MAX_TOKEN + 1];
    int line;
};

bool Refuse(VmtText* text, int line, const char* why)
{
    std::snprintf(text->reason, text->reasonSize, "line %d: %s", line, why);
    return false;
}

bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f' || c == '\v'; }

// Skips white space and // comments, counting lines.
void SkipSpace(VmtText* text)
{
    while (text->at < text->end) {
        if (*text->at == '\n') {
            ++text->line;
            ++text->at;
        } else if (IsSpace(*text->at)) {
            ++text->at;
        } else if (*text->at == '/' && text->at + 1 < text->end && text->at[1] == '/') {
            while (text->at < text->end && *text->at != '\n') {
                ++text->at;
            }
        } else {
            return;
        }
    }
}

// The next token: a brace, a quoted text (which ends at its quote and never crosses a line)
// or a bare word (which ends at white space, a quote, a brace or a comment).
void NextToken(VmtText* text, Token* token)
{
    SkipSpace(text);
    token->line = text->line;
    token->text[0] = '\0';
    if (text->at >= text->end) {
        token->kind = TOKEN_END;
        return;
    }
    const char c = *text->at;
    if (c == '{' || c == '}') {
        ++text->at;
        token->kind = c == '{' ? TOKEN_OPEN : TOKEN_CLOSE;
        return;
    }
    const bool quoted = c == '"';
    if (quoted) {
        ++text->at;
    }
    size_t length = 0;
    while (text->at < text->end) {
        const char d = *text->at;
        if (quoted ? d == '"' || d == '\n'
                   : IsSpace(d) || d == '"' || d == '{' || d == '}' ||
                         (d == '/' && text->at + 1 < text->end && text->at[1] == '/')) {
            break;
        }
        if (length == VMT_MAX_TOKEN) {
            token->kind = TOKEN_ERROR;
            Refuse(text, token->line, "a name or value longer than 255 characters");
            return;
        }
        token->text[length++] = d;
        ++text->at;
    }
    token->text[length] = '\0';
    if (quoted) {
        if (text->at >= text->end || *text->at != '"') {
            token->kind = TOKEN_ERROR;
            Refuse(text, token->line, "a quoted text is not closed on its line");
            return;
        }
        ++text->at;
    }
    token->kind = TOKEN_TEXT;
}

// A condition such as [$WIN32] that may follow a value or a block's name.
bool IsCondition(const Token& token) { return token.kind == TOKEN_TEXT && token.text[0] == '['; }

bool ValueIsTrue(const char* value) { return std::strtod(value, nullptr) != 0.0 || strcasecmp(value, "true") == 0; }

// $basetexture as a path under the materials folder: '/' separators, no leading separators,
// no "materials/" and no .vtf extension.
void CopyTexturePath(const char* value, char* out)
{
    size_t length = 0;
    for (const char* c = value; *c != '\0'; ++c) {
        const char d = *c == '\\' ? '/' : *c;
        if (d == '/' && (length == 0 || out[length - 1] == '/')) {
            continue;
        }
        out[length++] = d;
    }
    out[length] = '\0';
    if (length >= 10 && strncasecmp(out, "materials/", 10) == 0) {
        std::memmove(out, out + 10, length - 10 + 1);
        length -= 10;
    }
    if (length > 4 && strcasecmp(out + length - 4, ".vtf") == 0) {
        out[length - 4] = '\0';
    }
}

// A key and its value, inside the shader's own block or a patch's insert or replace block.
void ReadValue(VmtMaterial* material, const char* key, const char* value, bool patchTop)
{
    if (strcasecmp(key, "$basetexture") == 0) {
        CopyTexturePath(value, material->baseTexture);
        material->gives |= VMT_GIVES_BASE_TEXTURE;
    } else if (strcasecmp(key, "$alphatest") == 0) {
        material->alphaTest = ValueIsTrue(value);
        material->gives |= VMT_GIVES_ALPHA_TEST;
    } else if (strcasecmp(key, "$translucent") == 0) {
        material->translucent = ValueIsTrue(value);
        material->gives |= VMT_GIVES_TRANSLUCENT;
    } else if (patchTop && strcasecmp(key, "include") == 0) {
        std::memcpy(material->include, value, sizeof material->include);
    }
}

// Reads the blocks after the shader's name. Values count in the shader's own block and, for
// a patch, in its insert and replace blocks; other blocks (proxies, conditions) are passed over.
bool ReadBlocks(VmtText* text, VmtMaterial* material)
{
    const bool patch = strcasecmp(material->shader, "patch") == 0;
    Token key;
    Token value;
    NextToken(text, &key);
    while (IsCondition(key)) {
        NextToken(text, &key);
    }
    if (key.kind == TOKEN_ERROR) {
        return false;
    }
    if (key.kind != TOKEN_OPEN) {
        return Refuse(text, key.line, "no { after the shader name");
    }
    int depth = 1;
    bool valuesCount[VMT_MAX_NESTING + 1] = {false, true};  // per depth: whether that block's values are read
    while (depth > 0) {
        NextToken(text, &key);
        if (key.kind == TOKEN_ERROR) {
            return false;
        }
        if (key.kind == TOKEN_END) {
            return Refuse(text, key.line, "the file ends inside a { } block");
        }
        if (key.kind == TOKEN_CLOSE) {
            --depth;
            continue;
        }
        if (key.kind == TOKEN_OPEN) {
            return Refuse(text, key.line, "a { block without a name");
        }
        if (IsCondition(key)) {
            continue;  // the condition of the value before
        }
        NextToken(text, &value);
        while (IsCondition(value)) {
            NextToken(text, &value);
        }
        if (value.kind == TOKEN_ERROR) {
            return false;
        }
        if (value.kind == TOKEN_END || value.kind == TOKEN_CLOSE) {
            return Refuse(text, key.line, "a key without a value");
        }
        if (value.kind == TOKEN_OPEN) {
            if (depth == VMT_MAX_NESTING) {
                return Refuse(text, value.line, "blocks nested too deeply");
            }
            ++depth;
            valuesCount[depth] =
                patch && depth == 2 && (strcasecmp(key.text, "insert") == 0 || strcasecmp(key.text, "replace") == 0);
            continue;
        }
        if (valuesCount[depth]) {
            ReadValue(material, key.text, value.text, patch && depth == 1);
        }
    }
    return true;
}

// Reads a whole file of at most VMT_MAX_FILE_SIZE bytes; null with the reason.
char* ReadVmtBytes(const char* path, size_t* size, const char** reason)
{
    char* bytes = nullptr;
    const auto place = [&bytes](size_t length) {
        bytes = new (std::nothrow) char[length + 1];
        return static_cast<void*>(bytes);
    };
    const Win32WholeRead read = Win32ReadWholeFile(path, VMT_MAX_FILE_SIZE, place, size);
    if (read == WIN32_READ_DONE) {
        return bytes;
    }
    delete[] bytes;
    *reason = read == WIN32_READ_NOT_OPENED  ? "cannot open the file"
              : read == WIN32_READ_TOO_LARGE ? "file too large for a material"
              : read == WIN32_READ_NO_MEMORY ? "out of memory"
                                             : "cannot read the file";
    return nullptr;
}

// Applies what a patch gives over its base.
void ApplyPatch(const VmtMaterial& patch, VmtMaterial* material)
{
    if (patch.gives & VMT_GIVES_BASE_TEXTURE) {
        std::memcpy(material->baseTexture, patch.baseTexture, sizeof material->baseTexture);
    }
    if (patch.gives & VMT_GIVES_ALPHA_TEST) {
        material->alphaTest = patch.alphaTest;
    }
    if (patch.gives & VMT_GIVES_TRANSLUCENT) {
        material->translucent = patch.translucent;
    }
    material->gives |= patch.gives;
}

}  // namespace

bool ParseVmtText(const char* bytes, size_t size, VmtMaterial* material, char* reason, size_t reasonSize)
{
    std::memset(material, 0, sizeof *material);
    VmtText text{bytes, bytes + size, 1, reason, reasonSize};
    Token shader;
    NextToken(&text, &shader);
    if (shader.kind == TOKEN_ERROR) {
        return false;
    }
    if (shader.kind != TOKEN_TEXT) {
        return Refuse(&text, shader.line, "no shader name");
    }
    std::memcpy(material->shader, shader.text, sizeof material->shader);
    if (!ReadBlocks(&text, material)) {
        return false;
    }
    if (strcasecmp(material->shader, "patch") == 0 && material->include[0] == '\0') {
        return Refuse(&text, shader.line, "a patch material without an include");
    }
    return true;
}

bool ReadVmtFile(const char* path, VmtIncludeFinder find, void* context, VmtMaterial* material, char* reason,
                 size_t reasonSize)
{
    // The chain from the file named down to the material that is no patch.
    VmtMaterial* chain = new (std::nothrow) VmtMaterial[VMT_MAX_INCLUDE_DEPTH];
    if (chain == nullptr) {
        std::snprintf(reason, reasonSize, "%s: out of memory", path);
        return false;
    }
    char file[MAX_PATH];
    std::snprintf(file, sizeof file, "%s", path);
    int count = 0;
    bool read = false;
    while (count < VMT_MAX_INCLUDE_DEPTH) {
        size_t size = 0;
        const char* why = nullptr;
        char* bytes = ReadVmtBytes(file, &size, &why);
        if (bytes == nullptr) {
            std::snprintf(reason, reasonSize, "%s: %s", file, why);
            break;
        }
        char parseReason[VMT_REASON_SIZE];
        const bool parsed = ParseVmtText(bytes, size, &chain[count], parseReason, sizeof parseReason);
        delete[] bytes;
        if (!parsed) {
            std::snprintf(reason, reasonSize, "%s: %s", file, parseReason);
            break;
        }
        if (chain[count].include[0] == '\0') {
            read = true;
            ++count;
            break;
        }
        if (!find(context, chain[count].include, file, sizeof file)) {
            std::snprintf(reason, reasonSize, "%s: included material not found", chain[count].include);
            break;
        }
        ++count;
    }
    if (!read && count == VMT_MAX_INCLUDE_DEPTH) {
        std::snprintf(reason, reasonSize, "%s: includes nested more than %d deep", path, VMT_MAX_INCLUDE_DEPTH);
    }
    if (read) {
        *material = chain[count - 1];
        for (int k = count - 2; k >= 0; --k) {
            ApplyPatch(chain[k], material);
        }
    }
    delete[] chain;
    return read;
}
