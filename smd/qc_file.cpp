// The QC reader: a tokenizer (quoted strings, words, braces; // and /* */ comments) and one
// block per command, in the file's order.
#include "smd/qc_file.h"

#include <cstdio>
#include <cstring>
#include <new>
#include <strings.h>

#include "platform/win32/win32_platform.h"
#include "smd/smd_scan.h"

namespace {

struct QcToken {
    char text[MAX_PATH];
    bool quoted;
    bool cut;  // longer than text holds
};

// One file's text being read.
struct QcText {
    const char* data;
    size_t length;
    size_t position;
    char folder[MAX_PATH];  // the file's folder, "" or ending in '/'
};

// What the reading of one QC and its includes keeps besides the model.
struct QcState {
    QcModel* model;
    char qcFolder[MAX_PATH];  // the main QC file's folder: $cd and texture folders start there
    char cd[MAX_PATH];        // SMD names start here
    // Per animation slot: the name an $animation gave it, and whether a $sequence took it.
    char definitions[SMD_MAX_ANIMATIONS][SMD_NAME_SIZE];
    bool taken[SMD_MAX_ANIMATIONS];
};

// Skips blanks and comments; false at the end of the text.
bool SkipBlanks(QcText* text)
{
    while (text->position < text->length) {
        const char c = text->data[text->position];
        const char next = text->position + 1 < text->length ? text->data[text->position + 1] : '\0';
        if (IsSpace(c)) {
            ++text->position;
        } else if (c == '/' && next == '/') {
            while (text->position < text->length && text->data[text->position] != '\n') {
                ++text->position;
            }
        } else if (c == '/' && next == '*') {
            text->position += 2;
            while (text->position < text->length &&
                   !(text->data[text->position] == '*' && text->position + 1 < text->length &&
                     text->data[text->position + 1] == '/')) {
                ++text->position;
            }
            text->position = text->position + 2 <= text->length ? text->position + 2 : text->length;
        } else {
            return true;
        }
    }
    return false;
}

void Append(QcToken* token, size_t* length, char c)
{
    if (*length + 1 < sizeof token->text) {
        token->text[(*length)++] = c;
    } else {
        token->cut = true;
    }
}

// The next token: a quoted string (to its closing quote or the line's end), a brace, or a
// word (to a blank, a brace, a quote or a comment). False at the end of the text.
bool NextToken(QcText* text, QcToken* token)
{
    token->text[0] = '\0';
    token->quoted = false;
    token->cut = false;
    if (!SkipBlanks(text)) {
        return false;
    }
    size_t length = 0;
    const char first = text->data[text->position];
    if (first == '"') {
        token->quoted = true;
        ++text->position;
        while (text->position < text->length && text->data[text->position] != '"' &&
               text->data[text->position] != '\n') {
            Append(token, &length, text->data[text->position++]);
        }
        if (text->position < text->length && text->data[text->position] == '"') {
            ++text->position;
        }
    } else if (first == '{' || first == '}') {
        Append(token, &length, first);
        ++text->position;
    } else {
        while (text->position < text->length) {
            const char c = text->data[text->position];
            if (IsSpace(c) || c == '{' || c == '}' || c == '"' ||
                (c == '/' && text->position + 1 < text->length &&
                 (text->data[text->position + 1] == '/' || text->data[text->position + 1] == '*'))) {
                break;
            }
            Append(token, &length, c);
            ++text->position;
        }
    }
    token->text[length] = '\0';
    return true;
}

bool IsBrace(const QcToken& token, char brace)
{
    return !token.quoted && token.text[0] == brace && token.text[1] == '\0';
}

bool IsCommand(const QcToken& token) { return !token.quoted && token.text[0] == '$'; }

// Skips to the next command outside any block (the arguments, options and blocks of the
// current one).
void SkipToNextCommand(QcText* text)
{
    int depth = 0;
    QcToken token;
    for (;;) {
        const size_t before = text->position;
        if (!NextToken(text, &token)) {
            return;
        }
        if (depth == 0 && IsCommand(token)) {
            text->position = before;
            return;
        }
        if (IsBrace(token, '{')) {
            ++depth;
        } else if (IsBrace(token, '}') && depth > 0) {
            --depth;
        }
    }
}

// Skips the rest of a block whose '{' was just read.
void SkipBlock(QcText* text)
{
    int depth = 1;
    QcToken token;
    while (depth > 0 && NextToken(text, &token)) {
        if (IsBrace(token, '{')) {
            ++depth;
        } else if (IsBrace(token, '}')) {
            --depth;
        }
    }
}

bool IsAbsolute(const char* path) { return path[0] == '/' || path[0] == '\\'; }

// base + name with '/' separators into out; ".smd" added when the last part has no
// extension and addSmd is set. False when the result does not fit.
bool JoinPath(const char* base, const char* name, bool addSmd, char* out)
{
    const int length = std::snprintf(out, MAX_PATH, "%s%s", IsAbsolute(name) ? "" : base, name);
    if (length < 0 || length >= MAX_PATH) {
        return false;
    }
    for (char* c = out; *c != '\0'; ++c) {
        if (*c == '\\') {
            *c = '/';
        }
    }
    if (addSmd) {
        const char* lastPart = std::strrchr(out, '/');
        lastPart = lastPart != nullptr ? lastPart + 1 : out;
        if (std::strchr(lastPart, '.') == nullptr) {
            if (length + 4 >= MAX_PATH) {
                return false;
            }
            std::memcpy(out + length, ".smd", 5);
        }
    }
    return true;
}

// A folder path ending in '/'.
bool JoinFolder(const char* base, const char* name, char* out)
{
    if (!JoinPath(base, name, false, out)) {
        return false;
    }
    const size_t length = std::strlen(out);
    if (length > 0 && out[length - 1] != '/') {
        if (length + 1 >= MAX_PATH) {
            return false;
        }
        out[length] = '/';
        out[length + 1] = '\0';
    }
    return true;
}

// Copies text into a buffer of size bytes, cut to fit.
void CopyText(char* buffer, size_t size, const char* text)
{
    const size_t length = strnlen(text, size - 1);
    std::memcpy(buffer, text, length);
    buffer[length] = '\0';
}

void CopyName(char* name, const char* text) { CopyText(name, SMD_NAME_SIZE, text); }

void AddReference(QcState* state, const char* name, const QcToken& file)
{
    QcModel* model = state->model;
    if (model->referenceCount == SMD_MAX_MESHES) {
        ++model->leftOut;
        return;
    }
    QcFile* reference = &model->references[model->referenceCount];
    if (file.cut || !JoinPath(state->cd, file.text, true, reference->path)) {
        AddMissingFile(model, file.text, "path too long");
        ++model->leftOut;
        return;
    }
    CopyName(reference->name, name);
    ++model->referenceCount;
}

// Adds an animation; returns its slot or -1.
int AddAnimation(QcState* state, const char* name, const QcToken& file)
{
    QcModel* model = state->model;
    if (model->animationCount == SMD_MAX_ANIMATIONS) {
        ++model->leftOut;
        return -1;
    }
    const int slot = model->animationCount;
    QcFile* animation = &model->animations[slot];
    if (file.cut || !JoinPath(state->cd, file.text, true, animation->path)) {
        AddMissingFile(model, file.text, "path too long");
        ++model->leftOut;
        return -1;
    }
    CopyName(animation->name, name);
    state->definitions[slot][0] = '\0';
    state->taken[slot] = false;
    ++model->animationCount;
    return slot;
}

// The options that follow a sequence's or an animation's file: "fps N" and the motion flags LX,
// LY and LZ; everything else is skipped. Reads to the next command, or to the end of the block
// when the file stood inside one.
void ReadAnimationOptions(QcText* text, bool inBlock, QcFile* options)
{
    int depth = inBlock ? 1 : 0;
    QcToken token;
    for (;;) {
        const size_t before = text->position;
        if (!NextToken(text, &token)) {
            return;
        }
        if (depth == 0 && IsCommand(token)) {
            text->position = before;
            return;
        }
        if (IsBrace(token, '{')) {
            ++depth;
        } else if (IsBrace(token, '}')) {
            if (depth > 0 && --depth == 0 && inBlock) {
                return;
            }
        } else if (depth <= 1 && !token.quoted) {
            if (strcasecmp(token.text, "fps") == 0) {
                const size_t beforeValue = text->position;
                QcToken value;
                float fps = 0.0f;
                char end = '\0';
                if (NextToken(text, &value) && std::sscanf(value.text, "%f%c", &fps, &end) == 1 && fps > 0.0f &&
                    fps <= 10000.0f) {
                    options->fps = fps;
                } else {
                    text->position = beforeValue;
                }
            } else if (strcasecmp(token.text, "LX") == 0) {
                options->motion |= SMD_MOTION_X;
            } else if (strcasecmp(token.text, "LY") == 0) {
                options->motion |= SMD_MOTION_Y;
            } else if (strcasecmp(token.text, "LZ") == 0) {
                options->motion |= SMD_MOTION_Z;
            }
        }
    }
}

// $sequence name file ... or $sequence name { file ... }. A file that is the name of an
// $animation plays that animation's file under the sequence's name, with the animation's
// options unless the sequence gives its own.
void ReadSequence(QcState* state, QcText* text)
{
    QcToken name;
    QcToken file;
    if (!NextToken(text, &name) || IsCommand(name) || !NextToken(text, &file)) {
        return;
    }
    bool inBlock = false;
    if (IsBrace(file, '{')) {
        if (!NextToken(text, &file) || IsBrace(file, '}')) {
            return;
        }
        inBlock = !IsBrace(file, '{');
        if (!inBlock) {
            SkipBlock(text);
        }
    }
    if (IsCommand(file) || IsBrace(file, '{') || IsBrace(file, '}')) {
        return;
    }
    QcFile options{};
    ReadAnimationOptions(text, inBlock, &options);
    QcModel* model = state->model;
    int slot = -1;
    for (int a = 0; a < model->animationCount && slot < 0; ++a) {
        if (state->definitions[a][0] != '\0' && strcasecmp(state->definitions[a], file.text) == 0) {
            if (!state->taken[a]) {
                state->taken[a] = true;
                slot = a;
            } else if (model->animationCount < SMD_MAX_ANIMATIONS) {
                slot = model->animationCount++;
                model->animations[slot] = model->animations[a];
                state->definitions[slot][0] = '\0';
                state->taken[slot] = true;
            } else {
                ++model->leftOut;
                return;
            }
            CopyName(model->animations[slot].name, name.text);
        }
    }
    if (slot < 0) {
        slot = AddAnimation(state, name.text, file);
    }
    if (slot >= 0) {
        QcFile* animation = &model->animations[slot];
        if (options.fps > 0.0f) {
            animation->fps = options.fps;
        }
        animation->motion |= options.motion;
    }
}

// $bodygroup name { studio "file" ... blank }: the first studio option is shown.
void ReadBodyGroup(QcState* state, QcText* text)
{
    QcToken name;
    QcToken token;
    if (!NextToken(text, &name) || IsCommand(name) || !NextToken(text, &token) || !IsBrace(token, '{')) {
        return;
    }
    bool shown = false;
    int depth = 1;
    while (depth > 0 && NextToken(text, &token)) {
        if (IsBrace(token, '{')) {
            ++depth;
        } else if (IsBrace(token, '}')) {
            --depth;
        } else if (!shown && depth == 1 && !token.quoted && strcasecmp(token.text, "studio") == 0) {
            QcToken file;
            if (NextToken(text, &file) && !IsBrace(file, '{') && !IsBrace(file, '}')) {
                AddReference(state, name.text, file);
                shown = true;
            }
        }
    }
}

bool ReadFile(QcState* state, const char* path, int depth);

void ReadCommand(QcState* state, QcText* text, const QcToken& command, int depth)
{
    const char* name = command.text + 1;
    QcToken first;
    QcToken second;
    if (strcasecmp(name, "body") == 0 || strcasecmp(name, "model") == 0) {
        if (NextToken(text, &first) && !IsCommand(first) && NextToken(text, &second) && !IsCommand(second) &&
            !IsBrace(second, '{')) {
            AddReference(state, first.text, second);
        }
    } else if (strcasecmp(name, "bodygroup") == 0) {
        ReadBodyGroup(state, text);
    } else if (strcasecmp(name, "sequence") == 0) {
        ReadSequence(state, text);
    } else if (strcasecmp(name, "animation") == 0) {
        if (NextToken(text, &first) && !IsCommand(first) && NextToken(text, &second) && !IsCommand(second) &&
            !IsBrace(second, '{')) {
            const int slot = AddAnimation(state, first.text, second);
            if (slot >= 0) {
                CopyName(state->definitions[slot], first.text);
                QcFile options{};
                ReadAnimationOptions(text, false, &options);
                state->model->animations[slot].fps = options.fps;
                state->model->animations[slot].motion = options.motion;
            }
        }
    } else if (strcasecmp(name, "cd") == 0) {
        if (NextToken(text, &first) && !IsCommand(first) && !JoinFolder(state->qcFolder, first.text, state->cd)) {
            AddMissingFile(state->model, first.text, "path too long");
        }
    } else if (strcasecmp(name, "cdtexture") == 0 || strcasecmp(name, "cdmaterials") == 0) {
        QcModel* model = state->model;
        const bool named = NextToken(text, &first) && !IsCommand(first);
        if (named && model->textureFolderCount < QC_MAX_TEXTURE_FOLDERS &&
            JoinFolder(state->qcFolder, first.text, model->textureFolders[model->textureFolderCount])) {
            ++model->textureFolderCount;
        }
        if (named && !first.cut && strcasecmp(name, "cdmaterials") == 0 &&
            model->materialFolderCount < QC_MAX_TEXTURE_FOLDERS) {
            CopyText(model->materialFolders[model->materialFolderCount++], MAX_PATH, first.text);
        }
    } else if (strcasecmp(name, "include") == 0) {
        char path[MAX_PATH];
        if (NextToken(text, &first) && !IsCommand(first)) {
            if (first.cut || !JoinPath(text->folder, first.text, false, path)) {
                AddMissingFile(state->model, first.text, "path too long");
            } else if (depth + 1 >= QC_MAX_INCLUDE_DEPTH) {
                AddMissingFile(state->model, path, "included too deeply");
            } else {
                ReadFile(state, path, depth + 1);
            }
        }
    }
    SkipToNextCommand(text);
}

// Reads a whole file into memory, at most QC_MAX_FILE_SIZE bytes; null with the reason.
char* ReadWholeFile(const char* path, size_t* length, const char** reason)
{
    FILE* file = Win32OpenFile(path, "rb");
    if (file == nullptr) {
        *reason = "cannot open the file";
        return nullptr;
    }
    long size = -1;
    if (std::fseek(file, 0, SEEK_END) == 0) {
        size = std::ftell(file);
    }
    if (size < 0 || size > QC_MAX_FILE_SIZE || std::fseek(file, 0, SEEK_SET) != 0) {
        std::fclose(file);
        *reason = size > QC_MAX_FILE_SIZE ? "file too large" : "cannot read the file";
        return nullptr;
    }
    char* data = new (std::nothrow) char[static_cast<size_t>(size) + 1];
    if (data == nullptr) {
        std::fclose(file);
        *reason = "out of memory";
        return nullptr;
    }
    *length = std::fread(data, 1, static_cast<size_t>(size), file);
    const bool failed = *length != static_cast<size_t>(size) || std::ferror(file) != 0;
    std::fclose(file);
    if (failed) {
        delete[] data;
        *reason = "cannot read the file";
        return nullptr;
    }
    return data;
}

bool ReadFile(QcState* state, const char* path, int depth)
{
    QcText text{};
    const char* reason = "";
    char* data = ReadWholeFile(path, &text.length, &reason);
    if (data == nullptr) {
        AddMissingFile(state->model, path, reason);
        return false;
    }
    text.data = data;
    CopyText(text.folder, sizeof text.folder, path);
    for (char* c = text.folder; *c != '\0'; ++c) {
        if (*c == '\\') {
            *c = '/';
        }
    }
    char* separator = std::strrchr(text.folder, '/');
    if (separator != nullptr) {
        separator[1] = '\0';
    } else {
        text.folder[0] = '\0';
    }
    if (depth == 0) {
        std::memcpy(state->qcFolder, text.folder, sizeof text.folder);
        std::memcpy(state->cd, text.folder, sizeof text.folder);
    }
    QcToken token;
    while (NextToken(&text, &token)) {
        if (IsCommand(token)) {
            ReadCommand(state, &text, token, depth);
        } else if (IsBrace(token, '{')) {
            SkipBlock(&text);
        }
    }
    delete[] data;
    return true;
}

}  // namespace

void AddMissingFile(QcModel* model, const char* path, const char* reason)
{
    if (model->missingCount < QC_MAX_MISSING) {
        QcMissing* missing = &model->missing[model->missingCount];
        CopyText(missing->path, sizeof missing->path, path);
        CopyText(missing->reason, sizeof missing->reason, reason);
    }
    ++model->missingCount;
}

bool ReadQcFile(const char* path, QcModel* model)
{
    std::memset(model, 0, sizeof *model);
    QcState* state = new (std::nothrow) QcState;
    if (state == nullptr) {
        AddMissingFile(model, path, "out of memory");
        return false;
    }
    std::memset(state, 0, sizeof *state);
    state->model = model;
    const bool read = ReadFile(state, path, 0);
    delete state;
    return read;
}
