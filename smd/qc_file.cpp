// The QC reader: a tokenizer (quoted strings, words, braces; // and /* */ comments) and one
// block per command, in the file's order.
#include "smd/qc_file.h"

#include <algorithm>
#include <deque>
#include <memory>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <new>
#include <string>
#include <utility>
#include <vector>
#include <strings.h>

#include "platform/win32/win32_platform.h"
#include "smd/folder_listings.h"
#include "smd/path_case.h"
#include "smd/smd_scan.h"

namespace {

struct QcToken {
    char text[QC_PATH_SIZE];
    bool quoted;
    bool cut;  // longer than text holds
};

// $definevariable names and values, put in for $name$ in every token after them.
struct QcVariables {
    int count;
    char names[QC_MAX_VARIABLES][SMD_NAME_SIZE];
    char values[QC_MAX_VARIABLES][QC_PATH_SIZE];
};

// One file's text being read.
struct QcText {
    const char* data;
    size_t length;
    size_t position;
    char folder[QC_PATH_SIZE];  // the file's folder, "" or ending in '/'
    const QcVariables* variables;
};

// What the reading of one QC and its includes keeps besides the model.
struct QcState {
    QcModel* model;
    char qcFolder[QC_PATH_SIZE];  // the main QC file's folder: $cd and texture folders start there
    char cd[QC_PATH_SIZE];        // SMD names start here
    // Every file read once an opening: its full path and text (a deque: the text of a file
    // being read stays where it is while others are added); the files being read, the first
    // one outermost; how many bytes and files all includes have given so far.
    std::deque<std::pair<std::string, std::string>> readFiles;
    std::vector<std::string> includeChain;
    size_t includedBytes;
    int includedFiles;
    int pushed;  // folders $pushd saved, $popd goes back to
    char pushedFolders[QC_MAX_PUSHD][QC_PATH_SIZE];
    QcVariables variables;
    // Per animation slot: the name an $animation gave it, and whether a $sequence took it.
    char definitions[SMD_MAX_ANIMATIONS][SMD_NAME_SIZE];
    bool taken[SMD_MAX_ANIMATIONS];
    SmdFolderListings folderListings;  // the folders paths were matched by case in
};

void CopyText(char* buffer, size_t size, const char* text);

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

// Replaces each $name$ of a defined variable in the token by its value; a token that would
// grow past its buffer is cut.
void PutInVariables(const QcVariables* variables, QcToken* token)
{
    std::string text = token->text;
    size_t at = text.find('$');
    while (at != std::string::npos) {
        const size_t end = text.find('$', at + 1);
        if (end == std::string::npos) {
            break;
        }
        const std::string name = text.substr(at + 1, end - at - 1);
        int found = -1;
        for (int v = 0; v < variables->count && found < 0 && !name.empty(); ++v) {
            found = strcasecmp(variables->names[v], name.c_str()) == 0 ? v : -1;
        }
        if (found < 0) {
            at = end;
            continue;
        }
        text.replace(at, end - at + 1, variables->values[found]);
        at = text.find('$', at + std::strlen(variables->values[found]));
    }
    token->cut = token->cut || text.size() >= sizeof token->text;
    CopyText(token->text, sizeof token->text, text.c_str());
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
    if (text->variables != nullptr && text->variables->count > 0) {
        PutInVariables(text->variables, token);
    }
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
    const int length = std::snprintf(out, QC_PATH_SIZE, "%s%s", IsAbsolute(name) ? "" : base, name);
    if (length < 0 || length >= QC_PATH_SIZE) {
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
            if (length + 4 >= QC_PATH_SIZE) {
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
        if (length + 1 >= QC_PATH_SIZE) {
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

// A file the QC names that is missing as written is looked for by case, part by part.
void FindByCase(QcState* state, char* path)
{
    char found[QC_PATH_SIZE];
    if (GetFileAttributesA(path) == INVALID_FILE_ATTRIBUTES &&
        FindPathIgnoringCase(path, found, sizeof found, &state->folderListings)) {
        CopyText(path, QC_PATH_SIZE, found);
    }
}

bool IsDirectory(const char* path) { return GetFileAttributesA(path) == FILE_ATTRIBUTE_DIRECTORY; }

// The folder of a folder command, relative to base: as written, else by case; else, where it
// may be another machine's path, the folder of the QC's own tree that the longest tail of it
// names, or the QC's folder, with a note of what was used. False when it does not fit.
bool ReadFolder(QcState* state, const char* command, const QcToken& written, const char* base, bool mayMove, char* out)
{
    if (written.cut || !JoinFolder(base, written.text, out)) {
        AddMissingFile(state->model, written.text, "path too long");
        return false;
    }
    if (out[0] == '\0' || IsDirectory(out)) {
        return true;
    }
    char bare[QC_PATH_SIZE];
    CopyText(bare, sizeof bare, out);
    bare[std::strlen(bare) - 1] = '\0';
    char found[QC_PATH_SIZE];
    if (FindPathIgnoringCase(bare, found, sizeof found - 1, &state->folderListings) && IsDirectory(found)) {
        const size_t length = std::strlen(found);
        std::memcpy(out, found, length);
        out[length] = '/';
        out[length + 1] = '\0';
        return true;
    }
    if (!mayMove) {
        return true;
    }
    if (!FindMovedFolder(written.text, state->qcFolder, found, sizeof found)) {
        CopyText(found, sizeof found, state->qcFolder);
    }
    QcModel* model = state->model;
    if (model->movedFolderCount++ == 0) {
        std::snprintf(model->movedFolder, sizeof model->movedFolder, "%.16s \"%.240s\" is not here; used %.240s",
                      command, written.text, found[0] != '\0' ? found : "./");
    }
    CopyText(out, QC_PATH_SIZE, found);
    return true;
}

// A path that names a drive or starts at a root: another machine's, when it is not here.
bool IsRooted(const char* path)
{
    return IsAbsolute(path) ||
           (((path[0] >= 'A' && path[0] <= 'Z') || (path[0] >= 'a' && path[0] <= 'z')) && path[1] == ':');
}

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
    FindByCase(state, reference->path);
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
    FindByCase(state, animation->path);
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
void ReadSequence(QcState* state, QcText* text, const QcToken&, int)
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

// $bodygroup name { studio "file" ... blank }: every option, each studio file a reference.
void ReadBodyGroup(QcState* state, QcText* text, const QcToken&, int)
{
    QcToken name;
    QcToken token;
    if (!NextToken(text, &name) || IsCommand(name) || !NextToken(text, &token) || !IsBrace(token, '{')) {
        return;
    }
    QcModel* model = state->model;
    QcBodyGroup* group =
        model->bodyGroupCount < QC_MAX_BODYGROUPS ? &model->bodyGroups[model->bodyGroupCount] : nullptr;
    if (group != nullptr) {
        CopyName(group->name, name.text);
        group->optionCount = 0;
    }
    int depth = 1;
    while (depth > 0 && NextToken(text, &token)) {
        if (IsBrace(token, '{')) {
            ++depth;
        } else if (IsBrace(token, '}')) {
            --depth;
        } else if (depth == 1 && !token.quoted && strcasecmp(token.text, "studio") == 0) {
            QcToken file;
            if (NextToken(text, &file) && !IsBrace(file, '{') && !IsBrace(file, '}')) {
                const int before = model->referenceCount;
                AddReference(state, name.text, file);
                if (group != nullptr && group->optionCount < QC_MAX_BODYGROUP_OPTIONS) {
                    group->options[group->optionCount++] = model->referenceCount > before ? before : -1;
                }
            }
        } else if (depth == 1 && !token.quoted && strcasecmp(token.text, "blank") == 0) {
            if (group != nullptr && group->optionCount < QC_MAX_BODYGROUP_OPTIONS) {
                group->options[group->optionCount++] = -1;
            }
        }
    }
    if (group != nullptr && group->optionCount > 0) {
        ++model->bodyGroupCount;
    }
}

// $texturegroup name { { "a" "b" } { "a2" "b2" } }: skin families, one row of material names each.
void ReadTextureGroup(QcState* state, QcText* text, const QcToken&, int)
{
    QcToken name;
    QcToken token;
    if (!NextToken(text, &name) || IsCommand(name) || !NextToken(text, &token) || !IsBrace(token, '{')) {
        return;
    }
    QcModel* model = state->model;
    // Only the first texture group is read: a model shows one skin family at a time.
    const bool keep = model->skinCount == 0;
    int depth = 1;
    int column = 0;
    while (depth > 0 && NextToken(text, &token)) {
        if (IsBrace(token, '{')) {
            ++depth;
            column = 0;
        } else if (IsBrace(token, '}')) {
            if (depth == 2 && keep && column > 0 && model->skinCount < QC_MAX_SKINS) {
                model->skinWidth = model->skinCount == 0 ? column : std::min(model->skinWidth, column);
                ++model->skinCount;
            }
            --depth;
        } else if (depth == 2 && keep && model->skinCount < QC_MAX_SKINS && column < QC_MAX_SKIN_MATERIALS) {
            CopyName(model->skins[model->skinCount][column++], token.text);
        }
    }
}

bool ReadFile(QcState* state, const char* path, int depth);

void ReadBodyCommand(QcState* state, QcText* text, const QcToken&, int)
{
    QcToken first;
    QcToken second;
    if (NextToken(text, &first) && !IsCommand(first) && NextToken(text, &second) && !IsCommand(second) &&
        !IsBrace(second, '{')) {
        AddReference(state, first.text, second);
    }
}

void ReadAnimationCommand(QcState* state, QcText* text, const QcToken&, int)
{
    QcToken first;
    QcToken second;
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
}

void ReadCd(QcState* state, QcText* text, const QcToken& command, int)
{
    QcToken first;
    char folder[QC_PATH_SIZE];
    if (NextToken(text, &first) && !IsCommand(first) &&
        ReadFolder(state, command.text, first, state->qcFolder, true, folder)) {
        CopyText(state->cd, sizeof state->cd, folder);
    }
}

void ReadPushd(QcState* state, QcText* text, const QcToken& command, int)
{
    QcToken first;
    char folder[QC_PATH_SIZE];
    if (NextToken(text, &first) && !IsCommand(first) && state->pushed < QC_MAX_PUSHD &&
        ReadFolder(state, command.text, first, state->cd, false, folder)) {
        CopyText(state->pushedFolders[state->pushed++], QC_PATH_SIZE, state->cd);
        CopyText(state->cd, sizeof state->cd, folder);
    }
}

void ReadPopd(QcState* state, QcText*, const QcToken&, int)
{
    if (state->pushed > 0) {
        CopyText(state->cd, sizeof state->cd, state->pushedFolders[--state->pushed]);
    }
}

void ReadTextureFolderCommand(QcState* state, QcText* text, const QcToken& command, int)
{
    const char* name = command.text + 1;
    QcToken first;
    // Material folders are relative to a materials root, not to the QC: only a rooted one
    // from another machine is looked for in the QC's tree.
    QcModel* model = state->model;
    const bool named = NextToken(text, &first) && !IsCommand(first);
    if (named && model->textureFolderCount < QC_MAX_TEXTURE_FOLDERS &&
        ReadFolder(state, command.text, first, state->qcFolder,
                   strcasecmp(name, "cdtexture") == 0 || IsRooted(first.text),
                   model->textureFolders[model->textureFolderCount])) {
        ++model->textureFolderCount;
    }
    if (named && !first.cut && strcasecmp(name, "cdmaterials") == 0 &&
        model->materialFolderCount < QC_MAX_TEXTURE_FOLDERS) {
        CopyText(model->materialFolders[model->materialFolderCount++], QC_PATH_SIZE, first.text);
    }
}

void ReadDefineVariable(QcState* state, QcText* text, const QcToken&, int)
{
    QcToken first;
    QcToken second;
    QcVariables* variables = &state->variables;
    if (NextToken(text, &first) && !IsCommand(first) && NextToken(text, &second) && !IsCommand(second) && !second.cut) {
        int slot = 0;
        while (slot < variables->count && strcasecmp(variables->names[slot], first.text) != 0) {
            ++slot;
        }
        if (slot < QC_MAX_VARIABLES) {
            CopyName(variables->names[slot], first.text);
            CopyText(variables->values[slot], QC_PATH_SIZE, second.text);
            variables->count = slot == variables->count ? slot + 1 : variables->count;
        }
    }
}

void ReadOrigin(QcState* state, QcText* text, const QcToken&, int)
{
    QcToken first;
    float values[4] = {};
    int read = 0;
    for (; read < 4; ++read) {
        const size_t before = text->position;
        char end = '\0';
        if (!NextToken(text, &first) || IsCommand(first) || std::sscanf(first.text, "%f%c", &values[read], &end) != 1 ||
            !std::isfinite(values[read])) {
            text->position = before;
            break;
        }
    }
    if (read >= 3) {
        QcModel* model = state->model;
        std::memcpy(model->origin, values, sizeof model->origin);
        model->originTurn = read == 4 ? values[3] : 0.0f;
    }
}

void ReadTextureRenderMode(QcState* state, QcText* text, const QcToken&, int)
{
    QcToken first;
    QcToken second;
    // A line cut short leaves the next command to be read.
    QcModel* model = state->model;
    size_t before = text->position;
    if (NextToken(text, &first) && !IsCommand(first)) {
        before = text->position;
        const unsigned char mode =
            NextToken(text, &second) && !IsCommand(second) ? SmdRenderModeByName(second.text) : 0;
        if (mode != 0 && model->renderModeCount < QC_MAX_RENDER_MODES) {
            SmdTextureRenderMode* line = &model->renderModes[model->renderModeCount++];
            CopyName(line->texture, first.text);
            line->modes = mode;
        } else if (IsCommand(second)) {
            text->position = before;
        }
    } else if (IsCommand(first)) {
        text->position = before;
    }
}

void ReadUpAxis(QcState* state, QcText* text, const QcToken&, int)
{
    QcToken first;
    if (NextToken(text, &first) && !IsCommand(first) && first.text[1] == '\0') {
        const char axis = static_cast<char>(first.text[0] & ~0x20);
        if (axis == 'X' || axis == 'Y' || axis == 'Z') {
            state->model->upAxis = axis;
        }
    }
}

void ReadInclude(QcState* state, QcText* text, const QcToken&, int depth)
{
    QcToken first;
    char path[QC_PATH_SIZE];
    if (NextToken(text, &first) && !IsCommand(first)) {
        const bool fits = !first.cut && JoinPath(text->folder, first.text, false, path);
        if (fits) {
            FindByCase(state, path);
        }
        if (!fits) {
            AddMissingFile(state->model, first.text, "path too long");
        } else if (depth + 1 >= QC_MAX_INCLUDE_DEPTH) {
            AddMissingFile(state->model, path, "included too deeply");
        } else {
            ReadFile(state, path, depth + 1);
        }
    }
}

// The commands read, each by its routine; any other is skipped with its arguments and block.
void ReadCommand(QcState* state, QcText* text, const QcToken& command, int depth)
{
    using CommandReader = void (*)(QcState*, QcText*, const QcToken&, int);
    static const struct {
        const char* name;
        CommandReader read;
    } kCommands[] = {{"body", ReadBodyCommand},
                     {"model", ReadBodyCommand},
                     {"bodygroup", ReadBodyGroup},
                     {"texturegroup", ReadTextureGroup},
                     {"sequence", ReadSequence},
                     {"animation", ReadAnimationCommand},
                     {"cd", ReadCd},
                     {"pushd", ReadPushd},
                     {"popd", ReadPopd},
                     {"cdtexture", ReadTextureFolderCommand},
                     {"cdmaterials", ReadTextureFolderCommand},
                     {"definevariable", ReadDefineVariable},
                     {"origin", ReadOrigin},
                     {"texrendermode", ReadTextureRenderMode},
                     {"upaxis", ReadUpAxis},
                     {"include", ReadInclude}};
    for (const auto& known : kCommands) {
        if (strcasecmp(command.text + 1, known.name) == 0) {
            known.read(state, text, command, depth);
            break;
        }
    }
    SkipToNextCommand(text);
}

// The text of a file, read once an opening however often it is included; null with the reason.
const std::string* FileText(QcState* state, const std::string& fullPath, const char* path, const char** reason)
{
    for (const auto& file : state->readFiles) {
        if (file.first == fullPath) {
            return &file.second;
        }
    }
    std::unique_ptr<char[]> data;
    const auto place = [&data](size_t size) {
        data.reset(new (std::nothrow) char[size + 1]);
        return static_cast<void*>(data.get());
    };
    size_t length = 0;
    switch (Win32ReadWholeFile(path, QC_MAX_FILE_SIZE, place, &length)) {
    case WIN32_READ_DONE: break;
    case WIN32_READ_NOT_OPENED: *reason = "cannot open the file"; return nullptr;
    case WIN32_READ_TOO_LARGE: *reason = "file too large"; return nullptr;
    case WIN32_READ_NO_MEMORY: *reason = "out of memory"; return nullptr;
    default: *reason = "cannot read the file"; return nullptr;
    }
    state->readFiles.emplace_back(fullPath, std::string(data.get(), length));
    return &state->readFiles.back().second;
}

bool ReadFile(QcState* state, const char* path, int depth)
{
    char fullPath[QC_PATH_SIZE];
    const DWORD fullLength = GetFullPathNameA(path, sizeof fullPath, fullPath, nullptr);
    const std::string identity = fullLength > 0 && fullLength < sizeof fullPath ? fullPath : path;
    for (const std::string& reading : state->includeChain) {
        if (reading == identity) {
            AddMissingFile(state->model, path, "includes itself");
            return false;
        }
    }
    const char* reason = "";
    const std::string* contents = FileText(state, identity, path, &reason);
    if (contents == nullptr) {
        AddMissingFile(state->model, path, reason);
        return false;
    }
    // Includes may repeat a file, but not without end: their text together is bounded.
    if (depth > 0) {
        state->includedBytes += contents->size();
        if (++state->includedFiles > QC_MAX_INCLUDES || state->includedBytes > QC_MAX_INCLUDED_BYTES) {
            AddMissingFile(state->model, path, "the includes hold too much text");
            return false;
        }
    }
    QcText text{};
    text.data = contents->data();
    text.length = contents->size();
    text.variables = &state->variables;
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
    state->includeChain.push_back(identity);
    QcToken token;
    while (NextToken(&text, &token)) {
        if (IsCommand(token)) {
            ReadCommand(state, &text, token, depth);
        } else if (IsBrace(token, '{')) {
            SkipBlock(&text);
        }
    }
    state->includeChain.pop_back();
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
    QcState* state = new (std::nothrow) QcState();
    if (state == nullptr) {
        AddMissingFile(model, path, "out of memory");
        return false;
    }
    state->model = model;
    const bool read = ReadFile(state, path, 0);
    delete state;
    return read;
}

D3DXMATRIX QcModelPlacement(const QcModel& model)
{
    D3DXMATRIX up;
    if (model.upAxis == 'Y') {
        D3DXMatrixRotationX(&up, D3DX_PI / 2.0f);  // +Y turns to +Z
    } else if (model.upAxis == 'X') {
        D3DXMatrixRotationY(&up, -D3DX_PI / 2.0f);  // +X turns to +Z
    } else {
        D3DXMatrixIdentity(&up);
    }
    D3DXMATRIX move;
    D3DXMatrixTranslation(&move, -model.origin[0], -model.origin[1], -model.origin[2]);
    D3DXMATRIX turn;
    D3DXMatrixRotationZ(&turn, model.originTurn * D3DX_PI / 180.0f);
    D3DXMATRIX placement;
    D3DXMatrixMultiply(&placement, &up, &move);
    D3DXMatrixMultiply(&placement, &placement, &turn);
    return placement;
}
