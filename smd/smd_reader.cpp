// The SMD reader: reference files into meshes, animation files into animations. Each file is
// read twice through a fixed buffer, line by line as fgets with a 256-byte buffer would read it:
// pass 1 counts so that storage is allocated once, pass 2 (after a rewind) fills it. Pass 2 writes into a
// scratch record that moves into the model's slot only when the whole file has been read,
// so a refused file leaves the store as it was.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <new>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "platform/win32/win32_platform.h"
#include "smd/smd_line_scan.h"
#include "smd/smd_model.h"
#include "smd/smd_scan.h"

namespace {

// Message box texts, in code page 949.
const char kNotSmdText[] = "SMD \xc6\xc4\xc0\xcf\xc0\xcc \xbe\xc6\xb4\xd5\xb4\xcf\xb4\xd9!!";
const char kNotReferenceText[] = "Reference \xc6\xc4\xc0\xcf\xc0\xcc \xbe\xc6\xb4\xd5\xb4\xcf\xb4\xd9!!";
const char kNotAnimationText[] = "Animation \xc6\xc4\xc0\xcf\xc0\xcc \xbe\xc6\xb4\xd5\xb4\xcf\xb4\xd9!!";
const char kErrorCaption[] = "Error";

// Files of at least 1 GB are refused, so that every count fits an int with room to spare.
const long kMaxFileSize = 1L << 30;

bool FileSizeAccepted(FILE* file)
{
    if (std::fseek(file, 0, SEEK_END) != 0) {
        return false;
    }
    const long length = std::ftell(file);
    return length >= 0 && length < kMaxFileSize && std::fseek(file, 0, SEEK_SET) == 0;
}

// ASCII keywords compared without regard to case.
bool IsKeyword(const char* word, const char* keyword)
{
    for (; *keyword != '\0'; ++word, ++keyword) {
        char c = *word;
        if (c >= 'A' && c <= 'Z') {
            c = static_cast<char>(c - 'A' + 'a');
        }
        if (c != *keyword) {
            return false;
        }
    }
    return *word == '\0';
}

// The animation's name is its file name without the folders and without a ".smd" extension.
void NameAnimation(SmdAnimation* animation, const char* path)
{
    const char* start = path;
    for (const char* c = path; *c != '\0'; ++c) {
        if (*c == '/' || *c == '\\') {
            start = c + 1;
        }
    }
    size_t length = std::strlen(start);
    if (length > 4 && IsKeyword(start + length - 4, ".smd")) {
        length -= 4;
    }
    length = std::min(length, sizeof animation->name - 1);
    std::memcpy(animation->name, start, length);
    animation->name[length] = '\0';
}

bool IsSectionOpener(const char* word)
{
    return IsKeyword(word, "nodes") || IsKeyword(word, "skeleton") || IsKeyword(word, "triangles");
}

// local = X * Y * Z * T: turned about x, then y, then z, then moved. Written out, the product
// has at most two terms per entry, taken in the order the full matrix products add them, so the
// values are theirs; adding 0 makes every zero +0, as sums with zero terms make it there.
void BuildLocal(const float* values, D3DXMATRIX* local)
{
    const float cx = std::cos(values[3]);
    const float sx = std::sin(values[3]);
    const float cy = std::cos(values[4]);
    const float sy = std::sin(values[4]);
    const float cz = std::cos(values[5]);
    const float sz = std::sin(values[5]);
    // X * Y has the rows (cy, 0, -sy), (sx sy, cx, sx cy), (cx sy, -sx, cx cy).
    const float sxsy = sx * sy;
    const float cxsy = cx * sy;
    D3DXMATRIX& m = *local;
    m._11 = cy * cz + 0.0f;
    m._12 = cy * sz + 0.0f;
    m._13 = -sy + 0.0f;
    m._14 = 0.0f;
    m._21 = sxsy * cz + cx * -sz + 0.0f;
    m._22 = sxsy * sz + cx * cz + 0.0f;
    m._23 = sx * cy + 0.0f;
    m._24 = 0.0f;
    m._31 = cxsy * cz + -sx * -sz + 0.0f;
    m._32 = cxsy * sz + -sx * cz + 0.0f;
    m._33 = cx * cy + 0.0f;
    m._34 = 0.0f;
    m._41 = values[0] + 0.0f;
    m._42 = values[1] + 0.0f;
    m._43 = values[2] + 0.0f;
    m._44 = 1.0f;
}

// A node's bind pose or key-frame pose: world = local for a root, else local * parent's world.
void PoseNode(SmdNode* nodes, int index, const float* values)
{
    SmdNode* node = &nodes[index];
    BuildLocal(values, &node->local);
    if (node->parent == -1) {
        node->world = node->local;
    } else {
        D3DXMatrixMultiply(&node->world, &node->local, &nodes[node->parent].world);
    }
}

// Whether two names (zero-ended, in arrays of SMD_NAME_SIZE bytes) are equal: strcmp, but with
// no call and 16 bytes at a time, as every triangle compares its material name twice.
bool SameName(const char* a, const char* b)
{
#if defined(__SSE2__)
    static_assert(SMD_NAME_SIZE % 16 == 0, "names are compared in whole 16-byte pieces");
    for (int at = 0; at < SMD_NAME_SIZE; at += 16) {
        const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(a + at));
        const __m128i y = _mm_loadu_si128(reinterpret_cast<const __m128i*>(b + at));
        const unsigned differ = ~static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(x, y))) & 0xFFFFu;
        const unsigned ends = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(x, _mm_setzero_si128())));
        if ((differ | ends) != 0) {
            // Equal when a ends before the first byte that differs.
            return ends != 0 && (differ == 0 || __builtin_ctz(ends) < __builtin_ctz(differ));
        }
    }
    return true;
#else
    return std::strcmp(a, b) == 0;
#endif
}

// The length of the line at buffer[start ..]: up to and including the first line break among
// the available bytes (all of them when there is none). With SSE2 the search goes 16 bytes at a
// time while they lie before end, the end of what was read.
size_t FindLineEnd(const char* buffer, size_t start, size_t end, size_t available, bool* lineBreak)
{
    const char* from = buffer + start;
    size_t searched = 0;
#if defined(__SSE2__)
    const __m128i lineFeed = _mm_set1_epi8('\n');
    for (; searched < available && start + searched + 16 <= end; searched += 16) {
        const __m128i piece = _mm_loadu_si128(reinterpret_cast<const __m128i*>(from + searched));
        const unsigned breaks = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(piece, lineFeed)));
        if (breaks != 0) {
            const size_t at = searched + static_cast<size_t>(__builtin_ctz(breaks));
            *lineBreak = at < available;
            return *lineBreak ? at + 1 : available;
        }
    }
    if (searched >= available) {
        *lineBreak = false;
        return available;
    }
#endif
    const char* found = static_cast<const char*>(std::memchr(from + searched, '\n', available - searched));
    *lineBreak = found != nullptr;
    return found != nullptr ? static_cast<size_t>(found - from) + 1 : available;
}

}  // namespace

// ---- Loading ----------------------------------------------------------------------------

bool SmdModel::LoadReference(IDirect3DDevice9* device_, const char* path)
{
    diagnostic = SmdDiagnostic{SMD_LOAD_NOT_STARTED, 0, ""};
    device = device_;
    const size_t pathLength = std::strlen(path);
    if (pathLength >= SMD_DIRECTORY_SIZE) {
        std::snprintf(diagnostic.reason, sizeof diagnostic.reason, "path longer than %d characters",
                      SMD_DIRECTORY_SIZE - 1);
        return false;
    }
    // The directory prefix keeps everything up to the last backslash, else the last slash.
    const char* separator = std::strrchr(path, '\\');
    if (separator == nullptr) {
        separator = std::strrchr(path, '/');
    }
    const size_t prefixLength = separator != nullptr ? static_cast<size_t>(separator - path) + 1 : 0;
    std::memcpy(directory, path, prefixLength);
    directory[prefixLength] = '\0';
    if (meshCount >= SMD_MAX_MESHES) {
        std::snprintf(diagnostic.reason, sizeof diagnostic.reason, "all %d mesh slots are in use", SMD_MAX_MESHES);
        return false;
    }
    FILE* file = Win32OpenFile(path, "rt");
    if (file == nullptr) {
        std::snprintf(diagnostic.reason, sizeof diagnostic.reason, "cannot open the file");
        return false;
    }
    const int result = ParseReference(file);
    std::fclose(file);
    if (result == SMD_PARSE_NOT_SMD) {
        MessageBoxA(nullptr, kNotSmdText, kErrorCaption, MB_OK);
    } else if (result == SMD_PARSE_WRONG_KIND) {
        MessageBoxA(nullptr, kNotReferenceText, kErrorCaption, MB_OK);
    }
    return result == SMD_PARSE_LOADED;
}

bool SmdModel::LoadAnimation(const char* path)
{
    diagnostic = SmdDiagnostic{SMD_LOAD_NOT_STARTED, 0, ""};
    if (animationCount >= SMD_MAX_ANIMATIONS) {
        std::snprintf(diagnostic.reason, sizeof diagnostic.reason, "all %d animation slots are in use",
                      SMD_MAX_ANIMATIONS);
        return false;
    }
    FILE* file = Win32OpenFile(path, "rt");
    if (file == nullptr) {
        std::snprintf(diagnostic.reason, sizeof diagnostic.reason, "cannot open the file");
        return false;
    }
    const int result = ParseAnimation(file);
    std::fclose(file);
    if (result == SMD_PARSE_NOT_SMD) {
        MessageBoxA(nullptr, kNotSmdText, kErrorCaption, MB_OK);
    } else if (result == SMD_PARSE_WRONG_KIND) {
        MessageBoxA(nullptr, kNotAnimationText, kErrorCaption, MB_OK);
    } else if (result == SMD_PARSE_LOADED) {
        NameAnimation(&animations[animationCount - 1], path);
    }
    return result == SMD_PARSE_LOADED;
}

int SmdModel::ParseReference(FILE* file) { return ParseFile(file, true); }

int SmdModel::ParseAnimation(FILE* file) { return ParseFile(file, false); }

// Both passes over an open file, through a read buffer that lives only while the file is read.
int SmdModel::ParseFile(FILE* file, bool reference)
{
    if (!FileSizeAccepted(file)) {
        diagnostic = SmdDiagnostic{SMD_PARSE_MALFORMED, 0, "cannot read the file (or it is 1 GB or larger)"};
        return SMD_PARSE_MALFORMED;
    }
    // Not cleared: bytes past those read may be loaded by the wide line reads, never used.
    SmdText* text = new (std::nothrow) SmdText;
    if (text == nullptr) {
        diagnostic = SmdDiagnostic{SMD_PARSE_MALFORMED, 0, "out of memory"};
        return SMD_PARSE_MALFORMED;
    }
    text->file = file;
    text->wholeFile = false;
    Rewind(text);
    const int result = reference ? ParseReferenceText(text) : ParseAnimationText(text);
    delete[] defined;
    defined = nullptr;
    diagnostic.result = result;
    if (result != SMD_PARSE_MALFORMED) {
        diagnostic.lineNumber = text->lineNumber;
    }
    delete text;
    return result;
}

// ---- The two passes ---------------------------------------------------------------------

// Version check: "version" (any case) with any number, or any word with the number 1.
bool SmdModel::CheckVersion(SmdText* text)
{
    word[0] = '\0';
    number = 0;
    if (!ReadLine(text) || !ScanWordNumber(LineText(text), word, &number)) {
        return IsKeyword(word, "version");
    }
    return IsKeyword(word, "version") || number == 1;
}

int SmdModel::ParseReferenceText(SmdText* text)
{
    countedNodes = 0;
    countedFrames = 0;
    countedMaterials = 0;
    countedTriangles = 0;
    std::memset(materialNames, 0, sizeof materialNames);
    if (!CheckVersion(text)) {
        std::snprintf(diagnostic.reason, sizeof diagnostic.reason, "no version line");
        return SMD_PARSE_NOT_SMD;
    }
    if (!CountPass(text)) {
        return SMD_PARSE_MALFORMED;
    }
    if (countedFrames > 1) {
        std::snprintf(diagnostic.reason, sizeof diagnostic.reason,
                      "not a reference file: its skeleton has %d time lines", countedFrames);
        return SMD_PARSE_WRONG_KIND;
    }
    if (countedNodes == 0 || countedTriangles == 0) {
        Refuse(text, countedNodes == 0 ? "no node lines" : "no triangles");
        return SMD_PARSE_MALFORMED;
    }
    SmdMesh loaded;
    defined = new (std::nothrow) unsigned char[countedNodes]();
    if (!loaded.AllocateNodes(countedNodes) || !loaded.AllocateTriangles(countedTriangles) || defined == nullptr) {
        Refuse(text, "out of memory");
        return SMD_PARSE_MALFORMED;
    }

    // Pass 2 starts again after the version line.
    Rewind(text);
    ReadLine(text);
    storedTriangles = 0;
    while (ReadLine(text)) {
        bool read = true;
        if (text->continuation) {
            continue;  // pass 1 refused any continuation that could be misread
        } else if (IsKeyword(word, "nodes")) {
            read = ReadNodes(text, &loaded);
        } else if (IsKeyword(word, "skeleton")) {
            read = ReadSkeleton(text, &loaded);
        } else if (IsKeyword(word, "triangles")) {
            read = ReadTriangles(text, &loaded);
        }
        if (!read) {
            return SMD_PARSE_MALFORMED;
        }
    }
    if (!RemoveBindPose(&loaded)) {
        return SMD_PARSE_MALFORMED;
    }

    loaded.LoadMaterials(loadTextures ? device : nullptr, countedMaterials, directory, materialNames);
    if (device != nullptr) {
        device->CreateVertexBuffer(96 * static_cast<UINT>(loaded.triangleCount), 0, 0, D3DPOOL_DEFAULT,
                                   &loaded.vertexBuffer, nullptr);
    }
    meshes[meshCount].Swap(&loaded);
    ++meshCount;
    diagnostic.reason[0] = '\0';
    return SMD_PARSE_LOADED;
}

int SmdModel::ParseAnimationText(SmdText* text)
{
    countedNodes = 0;
    countedFrames = 0;
    countedMaterials = 0;
    countedTriangles = 0;
    if (!CheckVersion(text)) {
        std::snprintf(diagnostic.reason, sizeof diagnostic.reason, "no version line");
        return SMD_PARSE_NOT_SMD;
    }
    if (!CountPass(text)) {
        return SMD_PARSE_MALFORMED;
    }
    if (countedTriangles > 1) {
        std::snprintf(diagnostic.reason, sizeof diagnostic.reason, "not an animation file: it has %d triangles",
                      countedTriangles);
        return SMD_PARSE_WRONG_KIND;
    }
    if (countedNodes == 0 || countedFrames == 0) {
        Refuse(text, countedNodes == 0 ? "no node lines" : "no time lines");
        return SMD_PARSE_MALFORMED;
    }
    // Every key frame needs one bone line per node; a shorter block is a sparse frame.
    if (shortBlockLine != 0 ||
        static_cast<long long>(countedBoneLines) < static_cast<long long>(countedFrames) * countedNodes) {
        if (shortBlockLine != 0) {
            text->lineNumber = shortBlockLine;
        }
        Refuse(text, "a key frame has fewer bone lines than the file has nodes (sparse key frames are not read)");
        return SMD_PARSE_MALFORMED;
    }
    SmdAnimation loaded;
    defined = new (std::nothrow) unsigned char[countedNodes + countedFrames]();
    if (!loaded.AllocateFrames(countedFrames, countedNodes) || defined == nullptr) {
        Refuse(text, "out of memory");
        return SMD_PARSE_MALFORMED;
    }

    // Pass 2 starts again after the version line.
    Rewind(text);
    ReadLine(text);
    while (ReadLine(text)) {
        bool read = true;
        if (text->continuation) {
            continue;  // pass 1 refused any continuation that could be misread
        } else if (IsKeyword(word, "nodes")) {
            read = ReadAnimationNodes(text, &loaded);
        } else if (IsKeyword(word, "skeleton")) {
            read = ReadAnimationSkeleton(text, &loaded);
        } else if (IsKeyword(word, "triangles")) {
            read = SkipSection(text, "triangles");
        }
        if (!read) {
            return SMD_PARSE_MALFORMED;
        }
    }
    animations[animationCount].SwapFrames(&loaded);
    ++animationCount;
    diagnostic.reason[0] = '\0';
    return SMD_PARSE_LOADED;
}

// Pass 1 over everything after the version line.
bool SmdModel::CountPass(SmdText* text)
{
    countedBoneLines = 0;
    shortBlockLine = 0;
    while (ReadLine(text)) {
        bool counted = true;
        if (text->continuation) {
            // The rest of an overlong line between sections is ignored, unless it would open one.
            if (IsSectionOpener(word)) {
                return Refuse(text, "line longer than 255 characters");
            }
        } else if (IsKeyword(word, "nodes")) {
            counted = CountNodes(text);
        } else if (IsKeyword(word, "skeleton")) {
            counted = CountFrames(text);
        } else if (IsKeyword(word, "triangles")) {
            counted = CountTriangles(text);
        }
        if (!counted) {
            return false;
        }
    }
    return true;
}

// ---- Lines ------------------------------------------------------------------------------

// Back to the start of the file, as after the file was opened. A file that the buffer holds
// whole is not read again.
void SmdModel::Rewind(SmdText* text)
{
    text->start = 0;
    if (!text->wholeFile) {
        std::fseek(text->file, 0, SEEK_SET);
        std::clearerr(text->file);
        text->end = 0;
        text->endOfFile = false;
    }
    text->lineNumber = 0;
    text->lineComplete = true;
    text->continuation = false;
}

// Finds the next piece of text as fgets with lineBuffer would read it (up to the line break, at
// most 255 characters) and takes its first word. Pieces holding only white space (blank lines,
// the bare line break of a CR LF or an overlong line) are skipped. False at the end of the file.
// For a line of numbers (numberLine) whose first character is a digit or a minus, the first word
// is left empty: such a line is neither blank nor a keyword, and its word is not needed.
bool SmdModel::ReadLine(SmdText* text, bool numberLine)
{
    for (;;) {
        if (text->end - text->start < SMD_LINE_SIZE - 1 && !text->endOfFile) {
            const size_t kept = text->end - text->start;
            std::memmove(text->buffer, text->buffer + text->start, kept);
            text->start = 0;
            const bool fromStart = text->end == 0;
            text->end = kept + std::fread(text->buffer + kept, 1, SMD_READ_SIZE - kept, text->file);
            text->endOfFile = text->end < SMD_READ_SIZE;
            text->wholeFile = fromStart && text->endOfFile;
        }
        if (text->start >= text->end) {
            return false;
        }
        text->continuation = !text->lineComplete;
        if (text->lineComplete) {
            ++text->lineNumber;
        }
        const size_t available = std::min<size_t>(text->end - text->start, SMD_LINE_SIZE - 1);
        bool lineBreak = false;
        const size_t length = FindLineEnd(text->buffer, text->start, text->end, available, &lineBreak);
        text->lineStart = text->start;
        text->lineLength = length;
        text->lineBreak = lineBreak;
        text->lineCopied = false;
        text->start += length;
        text->lineComplete = lineBreak || (text->start >= text->end && text->endOfFile);
        const char first = text->buffer[text->lineStart];
        if (numberLine && lineBreak && ((first >= '0' && first <= '9') || first == '-')) {
            word[0] = '\0';
            return true;
        }
        const bool found = lineBreak ? ScanFirstWord(text->buffer + text->lineStart, length, word)
                                     : ScanWord(LineText(text), word, nullptr);
        if (found) {
            return true;
        }
    }
}

// The current line in lineBuffer, zero-ended, as fgets would have left it; copied when first
// asked for, as most lines are read where they lie in the read buffer.
const char* SmdModel::LineText(SmdText* text)
{
    if (!text->lineCopied) {
        std::memcpy(lineBuffer, text->buffer + text->lineStart, text->lineLength);
        lineBuffer[text->lineLength] = '\0';
        text->lineCopied = true;
    }
    return lineBuffer;
}

// One line of a "nodes" section: its index and parent, both in range for nodeCount nodes, and
// its name in word; or *end for the section's "end" line. False when the file is refused.
bool SmdModel::ReadNodeLine(SmdText* text, int nodeCount, int* index, int* parent, bool* end)
{
    if (!ReadSectionLine(text, "nodes")) {
        return false;
    }
    *end = IsKeyword(word, "end");
    if (*end) {
        return true;
    }
    if (!ScanNodeLine(LineText(text), index, word, parent)) {
        return Refuse(text, "node line is not: index \"name\" parent");
    }
    if (*index < 0 || *index >= nodeCount) {
        return Refuse(text, "node index out of range");
    }
    if (*parent < -1 || *parent >= nodeCount || *parent == *index) {
        return Refuse(text, "parent index out of range");
    }
    return true;
}

// A line inside a section: the file must not end before the section's "end", and no line may
// run past 255 characters (its rest would be read as the next line).
bool SmdModel::ReadSectionLine(SmdText* text, const char* section, bool numberLine)
{
    if (!ReadLine(text, numberLine)) {
        char reason[96];
        std::snprintf(reason, sizeof reason, "the file ends inside the %s section (no \"end\" line)", section);
        return Refuse(text, reason);
    }
    if (text->continuation) {
        return Refuse(text, "line longer than 255 characters");
    }
    return true;
}

// A bone or vertex line: read whole where it lies in the read buffer when it has the plain form
// and its line break, else number by number from lineBuffer.
bool SmdModel::ScanNumberLine(SmdText* text, int* index, float* values, int valueCount)
{
    return (text->lineBreak &&
            ScanPlainNumberLine(text->buffer + text->lineStart, text->lineLength, index, values, valueCount)) ||
           ScanIndexAndFloats(LineText(text), lineBuffer + SMD_LINE_SIZE, index, values, valueCount);
}

// Records why the file is refused and where; always false.
bool SmdModel::Refuse(const SmdText* text, const char* reason)
{
    diagnostic.result = SMD_PARSE_MALFORMED;
    diagnostic.lineNumber = text->lineNumber;
    std::snprintf(diagnostic.reason, sizeof diagnostic.reason, "%s", reason);
    return false;
}

bool SmdModel::SkipSection(SmdText* text, const char* section)
{
    for (;;) {
        if (!ReadSectionLine(text, section)) {
            return false;
        }
        if (IsKeyword(word, "end")) {
            return true;
        }
    }
}

// ---- Pass 1 -----------------------------------------------------------------------------

bool SmdModel::CountNodes(SmdText* text)
{
    for (;;) {
        if (!ReadSectionLine(text, "nodes")) {
            return false;
        }
        if (IsKeyword(word, "end")) {
            return true;
        }
        ++countedNodes;
    }
}

// Counts time lines and the lines between them; notes the first key frame that holds fewer
// lines than there are nodes.
bool SmdModel::CountFrames(SmdText* text)
{
    int blockLines = -1;  // lines after the last time line; -1 before the first
    for (;;) {
        if (!ReadSectionLine(text, "skeleton", true)) {
            return false;
        }
        const bool end = IsKeyword(word, "end");
        const bool time = IsKeyword(word, "time");
        if ((end || time) && blockLines >= 0 && blockLines < countedNodes && shortBlockLine == 0) {
            shortBlockLine = text->lineNumber;
        }
        if (end) {
            return true;
        }
        if (time) {
            ++countedFrames;
            blockLines = 0;
        } else {
            ++countedBoneLines;
            if (blockLines >= 0) {
                ++blockLines;
            }
        }
    }
}

// Collects material names, collapsing runs of equal names (A A B A gives A, B, A).
bool SmdModel::CountTriangles(SmdText* text)
{
    char previous[SMD_NAME_SIZE] = "";
    for (;;) {
        if (!ReadSectionLine(text, "triangles")) {
            return false;
        }
        if (IsKeyword(word, "end")) {
            return true;
        }
        if (!SameName(word, previous)) {
            if (countedMaterials == SMD_MAX_MATERIALS) {
                return Refuse(text, "more than 128 material names");
            }
            std::memcpy(previous, word, sizeof previous);
            std::memcpy(materialNames[countedMaterials], word, SMD_NAME_SIZE);
            ++countedMaterials;
        }
        for (int k = 0; k < 3; ++k) {
            if (!ReadSectionLine(text, "triangles", true)) {
                return false;
            }
            if (IsKeyword(word, "end")) {
                return Refuse(text, "a triangle has fewer than three vertex lines");
            }
        }
        ++countedTriangles;
    }
}

// ---- Pass 2: reference files ------------------------------------------------------------

bool SmdModel::ReadNodes(SmdText* text, SmdMesh* mesh)
{
    int index = 0;
    int parent = 0;
    bool end = false;
    while (ReadNodeLine(text, mesh->nodeCount, &index, &parent, &end)) {
        if (end) {
            return true;
        }
        std::memcpy(mesh->nodes[index].name, word, SMD_NAME_SIZE);
        mesh->nodes[index].parent = parent;
    }
    return false;
}

bool SmdModel::ReadSkeleton(SmdText* text, SmdMesh* mesh)
{
    // The first line is the file's single time line, skipped unread.
    if (!ReadSectionLine(text, "skeleton")) {
        return false;
    }
    if (IsKeyword(word, "end")) {
        return true;
    }
    for (;;) {
        if (!ReadSectionLine(text, "skeleton", true)) {
            return false;
        }
        if (IsKeyword(word, "end")) {
            return true;
        }
        int index = 0;
        float values[6];
        if (!ScanNumberLine(text, &index, values, 6)) {
            return Refuse(text, "bone line is not: index x y z rx ry rz");
        }
        if (index < 0 || index >= mesh->nodeCount) {
            return Refuse(text, "bone line names a node out of range");
        }
        const int parent = mesh->nodes[index].parent;
        if (parent != -1 && !defined[parent]) {
            return Refuse(text, "bone line comes before its parent's");
        }
        PoseNode(mesh->nodes, index, values);
        defined[index] = 1;
    }
}

// Vertex lines a, b, c are stored as vertices a, c, b (the winding reversed), v as 1 - v.
bool SmdModel::ReadTriangles(SmdText* text, SmdMesh* mesh)
{
    static const int kStoredVertex[3] = {0, 2, 1};
    char lookedUp[SMD_NAME_SIZE] = "";
    int lookedUpMaterial = 0;
    for (;;) {
        if (!ReadSectionLine(text, "triangles")) {
            return false;
        }
        if (IsKeyword(word, "end")) {
            return true;
        }
        if (storedTriangles >= mesh->triangleCount) {
            return Refuse(text, "more triangles than counted");
        }
        SmdTriangle* triangle = &mesh->triangles[storedTriangles];
        // The last equal entry wins; a name equal to the previous triangle's maps the same way.
        if (!SameName(word, lookedUp)) {
            lookedUpMaterial = 0;
            for (int k = 0; k < countedMaterials; ++k) {
                if (SameName(materialNames[k], word)) {
                    lookedUpMaterial = k;
                }
            }
            std::memcpy(lookedUp, word, sizeof lookedUp);
        }
        triangle->material = lookedUpMaterial;
        for (int line = 0; line < 3; ++line) {
            if (!ReadSectionLine(text, "triangles", true)) {
                return false;
            }
            int bone = 0;
            float values[8];
            if (!ScanNumberLine(text, &bone, values, 8)) {
                return Refuse(text, "vertex line is not: bone x y z nx ny nz u v");
            }
            if (bone < 0 || bone >= mesh->nodeCount) {
                return Refuse(text, "vertex names a bone out of range");
            }
            const int k = kStoredVertex[line];
            SmdVertex* vertex = &triangle->vertices[k];
            triangle->bones[k] = bone;
            vertex->position = D3DXVECTOR3(values[0], values[1], values[2]);
            vertex->normal = D3DXVECTOR3(values[3], values[4], values[5]);
            vertex->u = values[6];
            vertex->v = 1.0f - values[7];
        }
        ++storedTriangles;
    }
}

// Expresses every vertex in the space of its bone: the inverse of the bone's bind-pose world
// applied to position and normal. Each node's inverse is computed once.
bool SmdModel::RemoveBindPose(SmdMesh* mesh)
{
    D3DXMATRIX* inverses = new (std::nothrow) D3DXMATRIX[mesh->nodeCount];
    if (inverses == nullptr) {
        diagnostic = SmdDiagnostic{SMD_PARSE_MALFORMED, 0, "out of memory"};
        return false;
    }
    for (int j = 0; j < mesh->nodeCount; ++j) {
        if (D3DXMatrixInverse(&inverses[j], nullptr, &mesh->nodes[j].world) == nullptr) {
            delete[] inverses;
            diagnostic = SmdDiagnostic{SMD_PARSE_MALFORMED, 0, ""};
            std::snprintf(diagnostic.reason, sizeof diagnostic.reason, "bind pose of node %d cannot be inverted", j);
            return false;
        }
    }
    for (int t = 0; t < mesh->triangleCount; ++t) {
        SmdTriangle* triangle = &mesh->triangles[t];
        for (int k = 0; k < 3; ++k) {
            const D3DXMATRIX* inverse = &inverses[triangle->bones[k]];
            D3DXVec3TransformCoord(&triangle->vertices[k].position, &triangle->vertices[k].position, inverse);
            D3DXVec3TransformNormal(&triangle->vertices[k].normal, &triangle->vertices[k].normal, inverse);
        }
    }
    delete[] inverses;
    return true;
}

// ---- Pass 2: animation files ------------------------------------------------------------

bool SmdModel::ReadAnimationNodes(SmdText* text, SmdAnimation* animation)
{
    int index = 0;
    int parent = 0;
    bool end = false;
    while (ReadNodeLine(text, animation->nodeCount, &index, &parent, &end)) {
        if (end) {
            return true;
        }
        for (int f = 0; f < animation->frameCount; ++f) {
            std::memcpy(animation->frames[f][index].name, word, SMD_NAME_SIZE);
            animation->frames[f][index].parent = parent;
        }
    }
    return false;
}

// Each time line is followed by exactly one bone line per node, in any order, parents first.
// defined holds a flag per node (for the block being read) and then one per frame.
bool SmdModel::ReadAnimationSkeleton(SmdText* text, SmdAnimation* animation)
{
    unsigned char* nodeDefined = defined;
    unsigned char* frameDefined = defined + animation->nodeCount;
    for (;;) {
        if (!ReadSectionLine(text, "skeleton")) {
            return false;
        }
        if (IsKeyword(word, "end")) {
            return true;
        }
        if (!IsKeyword(word, "time")) {
            continue;
        }
        if (!ScanWordNumber(LineText(text), word, &number)) {
            return Refuse(text, "time line without a frame number");
        }
        if (number < 0 || number >= animation->frameCount) {
            return Refuse(text, "frame number out of range");
        }
        if (frameDefined[number]) {
            return Refuse(text, "frame number given twice");
        }
        frameDefined[number] = 1;
        std::memset(nodeDefined, 0, static_cast<size_t>(animation->nodeCount));
        SmdNode* nodes = animation->frames[number];
        for (int n = 0; n < animation->nodeCount; ++n) {
            if (!ReadSectionLine(text, "skeleton", true)) {
                return false;
            }
            int index = 0;
            float values[6];
            if (!ScanNumberLine(text, &index, values, 6)) {
                return Refuse(text,
                              "bone line is not: index x y z rx ry rz (a key frame needs one bone line per node)");
            }
            if (index < 0 || index >= animation->nodeCount) {
                return Refuse(text, "bone line names a node out of range");
            }
            if (nodeDefined[index]) {
                return Refuse(text, "node given twice in one key frame");
            }
            const int parent = nodes[index].parent;
            if (parent != -1 && !nodeDefined[parent]) {
                return Refuse(text, "bone line comes before its parent's");
            }
            PoseNode(nodes, index, values);
            nodeDefined[index] = 1;
        }
    }
}
