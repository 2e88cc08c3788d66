// The SMD reader: reference files into meshes, animation files into animations. Each file is
// read into memory with one read, and its lines are read twice as fgets with a 256-byte buffer
// would read them: pass 1 counts so that storage is allocated once, pass 2 fills it. Pass 2
// writes into a scratch record that moves into the model's slot only when the whole file has
// been read, so a refused file leaves the store as it was. The routines that every line or
// triangle goes through are inline: a call for each costs a measurable share of a load.
#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <new>
#include <utility>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "platform/win32/win32_platform.h"
#include "smd/material_modes.h"
#include "smd/smd_line_scan.h"
#include "smd/smd_reader.h"
#include "smd/smd_scan.h"

namespace {

// Message box texts, in code page 949.
const char kNotSmdText[] = "SMD \xc6\xc4\xc0\xcf\xc0\xcc \xbe\xc6\xb4\xd5\xb4\xcf\xb4\xd9!!";
const char kNotReferenceText[] = "Reference \xc6\xc4\xc0\xcf\xc0\xcc \xbe\xc6\xb4\xd5\xb4\xcf\xb4\xd9!!";
const char kNotAnimationText[] = "Animation \xc6\xc4\xc0\xcf\xc0\xcc \xbe\xc6\xb4\xd5\xb4\xcf\xb4\xd9!!";
const char kErrorCaption[] = "Error";

// Files of at least 1 GB are refused, so that every count fits an int with room to spare.
const long kMaxFileSize = 1L << 30;

// Values on a bone line and on a vertex line (before any weight links), vertices of a triangle.
const int kBoneValues = 6;
const int kVertexValues = 8;
const int kVerticesPerTriangle = 3;
// Links on one vertex line: each (bone, weight) pair takes at least four of its 255 characters.
const int kMaxLinksOnLine = 64;

// What the reader may allocate for a file: a multiple of its size and a fixed allowance. A
// well-formed file needs far less (a key-frame node, 260 bytes, takes a bone line of usually
// 40 to 80 bytes); a file that counts many nodes or key frames it does not fill is refused.
const long long kAllocationPerFileByte = 16;
const long long kAllocationAllowance = 16LL << 20;

// A float is finite unless all its exponent bits are set.
bool AllFinite(const float* values, int count)
{
    unsigned infinite = 0;
    for (int i = 0; i < count; ++i) {
        uint32_t bits = 0;
        std::memcpy(&bits, &values[i], sizeof bits);
        infinite |= (bits & 0x7F800000u) == 0x7F800000u;
    }
    return infinite == 0;
}

// Comment lines start with "//", "#" or ";"; their first word shows it.
bool IsCommentWord(const char* word) { return (word[0] == '/' && word[1] == '/') || word[0] == '#' || word[0] == ';'; }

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

// The first of the white-space separated words after the first skip ones among the length
// bytes at line; null when there is none or it opens an end-of-line comment ("#" or ";").
// The 16-byte pieces from line that hold its bytes must be readable.
inline const char* WordAfter(const char* line, size_t length, int skip)
{
    int seen = 0;
#if defined(__SSE2__)
    const __m128i blank = _mm_set1_epi8(' ');
    const __m128i tab = _mm_set1_epi8('\t');
    const __m128i controlSpan = _mm_set1_epi8('\r' - '\t');
    unsigned wordBefore = 0;  // whether the byte before the piece belongs to a word
    for (size_t at = 0; at < length; at += 16) {
        const __m128i piece = _mm_loadu_si128(reinterpret_cast<const __m128i*>(line + at));
        // White space: the blank and the control characters tab to carriage return.
        const __m128i control = _mm_sub_epi8(piece, tab);
        const __m128i space =
            _mm_or_si128(_mm_cmpeq_epi8(piece, blank), _mm_cmpeq_epi8(_mm_min_epu8(control, controlSpan), control));
        unsigned inWord = ~static_cast<unsigned>(_mm_movemask_epi8(space)) & 0xFFFFu;
        if (length - at < 16) {
            inWord &= (1u << (length - at)) - 1;
        }
        for (unsigned starts = inWord & ~((inWord << 1) | wordBefore); starts != 0; starts &= starts - 1) {
            if (seen == skip) {
                const char* found = line + at + __builtin_ctz(starts);
                return *found == '#' || *found == ';' ? nullptr : found;
            }
            ++seen;
        }
        wordBefore = (inWord >> 15) & 1u;
    }
    return nullptr;
#else
    bool inWord = false;
    for (size_t i = 0; i < length; ++i) {
        const bool space = IsSpace(line[i]);
        if (!space && !inWord) {
            if (seen == skip) {
                return line[i] == '#' || line[i] == ';' ? nullptr : line + i;
            }
            ++seen;
        }
        inWord = !space;
    }
    return nullptr;
#endif
}

// The blanks and tabs that start the length bytes at line.
inline size_t LeadingBlanks(const char* line, size_t length)
{
    size_t blanks = 0;
    while (blanks < length && (line[blanks] == ' ' || line[blanks] == '\t')) {
        ++blanks;
    }
    return blanks;
}

// Whether the length bytes at line start, after any blanks, with a digit or a minus.
inline bool StartsWithNumber(const char* line, size_t length)
{
    char first = line[0];
    if (first == ' ' || first == '\t') {
        first = line[LeadingBlanks(line, length)];
    }
    return IsNumberStart(first);
}

// Whether the text after a vertex line's values, from to end, certainly holds no weight links:
// only white space, or a link count of 0. Most lines end right after v, or after a count of 0.
inline bool WithoutLinks(const char* from, const char* end)
{
    while (from < end && IsSpace(*from)) {
        ++from;
    }
    if (from < end && *from == '0') {
        ++from;
        if (from < end && !IsSpace(*from)) {
            return false;
        }
        while (from < end && IsSpace(*from)) {
            ++from;
        }
    }
    return from == end;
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

// A material line's text without its leading and trailing blanks, cut at 79 characters, when
// it holds more than its first word (a file name with spaces); else an empty string.
void StoreWholeLine(const char* line, const char* firstWord, char* whole)
{
    while (*line == ' ' || *line == '\t') {
        ++line;
    }
    size_t length = std::strlen(line);
    while (length > 0 && (line[length - 1] == ' ' || line[length - 1] == '\t' || line[length - 1] == '\r' ||
                          line[length - 1] == '\n')) {
        --length;
    }
    whole[0] = '\0';
    if (length > std::strlen(firstWord)) {
        std::snprintf(whole, SMD_NAME_SIZE, "%.*s", static_cast<int>(length), line);
    }
}

// The length of the line at from: up to and including the first line break among the
// available bytes (all of them when there is none); *lineBreak says whether it has one.
// With SSE2 the search goes 16 bytes at a time; the 16 bytes after the available ones must be
// readable.
size_t FindLineEnd(const char* from, size_t available, bool* lineBreak)
{
#if defined(__SSE2__)
    const __m128i lineFeed = _mm_set1_epi8('\n');
    for (size_t searched = 0; searched < available; searched += 16) {
        const __m128i piece = _mm_loadu_si128(reinterpret_cast<const __m128i*>(from + searched));
        const unsigned breaks = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(piece, lineFeed)));
        if (breaks != 0) {
            const size_t at = searched + static_cast<size_t>(__builtin_ctz(breaks));
            *lineBreak = at < available;
            return *lineBreak ? at + 1 : available;
        }
    }
    *lineBreak = false;
    return available;
#else
    const char* found = static_cast<const char*>(std::memchr(from, '\n', available));
    *lineBreak = found != nullptr;
    return found != nullptr ? static_cast<size_t>(found - from) + 1 : available;
#endif
}

// The length of the line that starts at start, as fgets with lineBuffer would read it: up to
// and with its line break, at most 255 characters.
inline size_t NextLineLength(const SmdText* text, size_t start, bool* lineBreak)
{
    return FindLineEnd(text->buffer + start, std::min<size_t>(text->size - start, SMD_LINE_SIZE - 1), lineBreak);
}

// A refusal that no line of the file caused.
void RefuseFile(SmdLoadReport* report, const char* reason)
{
    report->result = SMD_PARSE_MALFORMED;
    report->lineNumber = 0;
    std::snprintf(report->reason, sizeof report->reason, "%s", reason);
}

}  // namespace

// ---- Loading ----------------------------------------------------------------------------

bool SmdHasTriangles(const char* path)
{
    FILE* file = Win32OpenFile(path, "rt");
    if (file == nullptr) {
        return false;
    }
    char line[SMD_LINE_SIZE];
    char word[SMD_NAME_SIZE];
    bool found = false;
    while (!found && std::fgets(line, sizeof line, file) != nullptr) {
        found = ScanWord(line, word, nullptr) && IsKeyword(word, "triangles");
    }
    std::fclose(file);
    return found;
}

bool SmdModel::LoadReference(IDirect3DDevice9* device_, const char* path, const SmdLoadOptions& options,
                             SmdLoadReport* report)
{
    SmdLoadReport ownReport;
    report = report != nullptr ? report : &ownReport;
    *report = SmdLoadReport();
    device = device_;
    const size_t pathLength = std::strlen(path);
    if (pathLength >= SMD_PATH_SIZE) {
        std::snprintf(report->reason, sizeof report->reason, "path longer than %d characters", SMD_PATH_SIZE - 1);
        return false;
    }
    const size_t prefixLength = SmdDirectoryLength(path);
    std::memcpy(directoryPath, path, prefixLength);
    directoryPath[prefixLength] = '\0';
    if (prefixLength < SMD_DIRECTORY_SIZE) {
        std::memcpy(directory, directoryPath, prefixLength + 1);
    } else {
        directory[0] = '\0';
    }
    if (meshCount >= SMD_MAX_MESHES) {
        std::snprintf(report->reason, sizeof report->reason, "all %d mesh slots are in use", SMD_MAX_MESHES);
        return false;
    }
    FILE* file = Win32OpenFile(path, "rt");
    if (file == nullptr) {
        std::snprintf(report->reason, sizeof report->reason, "cannot open the file: %s", Win32OpenFileError());
        return false;
    }
    const int result = ParseReference(file, options, report);
    std::fclose(file);
    if (result == SMD_PARSE_NOT_SMD) {
        MessageBoxA(nullptr, kNotSmdText, kErrorCaption, MB_OK);
    } else if (result == SMD_PARSE_WRONG_KIND) {
        MessageBoxA(nullptr, kNotReferenceText, kErrorCaption, MB_OK);
    }
    return result == SMD_PARSE_LOADED;
}

// The file of the next animation slot; null, with the reason in the report, when every slot
// is taken or the file does not open.
FILE* SmdModel::OpenAnimationFile(const char* path, SmdLoadReport* report)
{
    *report = SmdLoadReport();
    if (animationCount >= SMD_MAX_ANIMATIONS) {
        std::snprintf(report->reason, sizeof report->reason, "all %d animation slots are in use", SMD_MAX_ANIMATIONS);
        return nullptr;
    }
    FILE* file = Win32OpenFile(path, "rt");
    if (file == nullptr) {
        std::snprintf(report->reason, sizeof report->reason, "cannot open the file: %s", Win32OpenFileError());
    }
    return file;
}

bool SmdModel::LoadAnimation(const char* path, SmdLoadReport* report)
{
    SmdLoadReport ownReport;
    report = report != nullptr ? report : &ownReport;
    FILE* file = OpenAnimationFile(path, report);
    if (file == nullptr) {
        return false;
    }
    const int result = ParseAnimation(file, report);
    std::fclose(file);
    if (result == SMD_PARSE_NOT_SMD) {
        MessageBoxA(nullptr, kNotSmdText, kErrorCaption, MB_OK);
    } else if (result == SMD_PARSE_WRONG_KIND) {
        MessageBoxA(nullptr, kNotAnimationText, kErrorCaption, MB_OK);
    } else if (result == SMD_PARSE_LOADED) {
        SmdAnimationName(path, animations[animationCount - 1].name, SMD_NAME_SIZE);
    }
    return result == SMD_PARSE_LOADED;
}

bool SmdModel::LoadAnimationOrReference(const char* path, SmdLoadReport* report)
{
    SmdLoadReport ownReport;
    report = report != nullptr ? report : &ownReport;
    FILE* file = OpenAnimationFile(path, report);
    if (file == nullptr) {
        return false;
    }
    SmdReader reader(this, report);
    reader.triangleAnimation = true;
    const int result = reader.Parse(file, false);
    std::fclose(file);
    if (result == SMD_PARSE_LOADED) {
        SmdAnimationName(path, animations[animationCount - 1].name, SMD_NAME_SIZE);
    }
    return result == SMD_PARSE_LOADED;
}

int SmdModel::ParseReference(FILE* file, const SmdLoadOptions& options, SmdLoadReport* report)
{
    SmdLoadReport ownReport;
    return SmdReader(this, report != nullptr ? report : &ownReport, options).Parse(file, true);
}

int SmdModel::ParseAnimation(FILE* file, SmdLoadReport* report)
{
    SmdLoadReport ownReport;
    return SmdReader(this, report != nullptr ? report : &ownReport).Parse(file, false);
}

SmdReader::SmdReader(SmdModel* model_, SmdLoadReport* report_, const SmdLoadOptions& options_)
    : model(*model_), report(*report_), options(options_), storedTriangles(0), consecutiveIds(true)
{
}

// Both passes over an open file, read into memory that lives only while the file is read.
int SmdReader::Parse(FILE* file, bool reference)
{
    report = SmdLoadReport();
    SmdText text = {};
    const auto place = [&text](size_t size) {
        text.buffer = new (std::nothrow) char[size + SMD_LINE_READ_AHEAD];
        AdviseHugePages(text.buffer, size);
        return static_cast<void*>(text.buffer);
    };
    const Win32WholeRead read = Win32ReadWholeStream(file, kMaxFileSize - 1, place, &text.size);
    if (read != WIN32_READ_DONE) {
        delete[] text.buffer;
        const char* reason = read == WIN32_READ_NO_MEMORY ? "out of memory"
                             : read == WIN32_READ_FAILED  ? "cannot read the file"
                                                          : "cannot read the file (or it is 1 GB or larger)";
        RefuseFile(&report, reason);
        return SMD_PARSE_MALFORMED;
    }
    std::memset(text.buffer + text.size, 0, SMD_LINE_READ_AHEAD);
    Rewind(&text);
    const int result = reference ? ParseReferenceText(&text) : ParseAnimationText(&text);
    report.result = result;
    if (result != SMD_PARSE_MALFORMED) {
        report.lineNumber = text.lineNumber;
    }
    report.nodeCount = model.countedNodes;
    report.frameCount = model.countedFrames;
    report.triangleCount = model.countedTriangles;
    delete[] text.buffer;
    return result;
}

// ---- The two passes ---------------------------------------------------------------------

// Version check: "version" (any case) with any number, or any word with the number 1.
bool SmdReader::CheckVersion(SmdText* text)
{
    model.word[0] = '\0';
    model.number = 0;
    if (!ReadLine(text) || !ScanWordNumber(LineText(text), model.word, &model.number)) {
        return IsKeyword(model.word, "version");
    }
    return IsKeyword(model.word, "version") || model.number == 1;
}

// Clears what one load counts and notes, before the version check.
void SmdReader::StartLoad()
{
    model.countedNodes = 0;
    model.countedFrames = 0;
    model.countedMaterials = 0;
    model.countedTriangles = 0;
    report.dialect = SmdDialect{false, 0, 0, false};
    nodeLines.clear();
    nodeIds.clear();
    nodeParents.clear();
    nodeOrder.clear();
    defined.clear();
}

// Pass 1 and the checks on its counts, the same for both kinds of file: SMD_PARSE_LOADED when
// storage may be made, else why not.
int SmdReader::CountAndCheck(SmdText* text, bool reference)
{
    StartLoad();
    if (reference) {
        std::memset(model.materialNames, 0, sizeof model.materialNames);
        std::memset(materialLines, 0, sizeof materialLines);
    }
    if (!CheckVersion(text)) {
        std::snprintf(report.reason, sizeof report.reason, "no version line");
        return SMD_PARSE_NOT_SMD;
    }
    if (!CountPass(text)) {
        return SMD_PARSE_MALFORMED;
    }
    if (reference && model.countedFrames > 1) {
        std::snprintf(report.reason, sizeof report.reason, "not a reference file: its skeleton has %d time lines",
                      model.countedFrames);
        return SMD_PARSE_WRONG_KIND;
    }
    if (!reference && !triangleAnimation && model.countedTriangles > 1) {
        std::snprintf(report.reason, sizeof report.reason, "not an animation file: it has %d triangles",
                      model.countedTriangles);
        return SMD_PARSE_WRONG_KIND;
    }
    if (model.countedNodes == 0) {
        Refuse(text, "no node lines");
        return SMD_PARSE_MALFORMED;
    }
    if (reference ? model.countedTriangles == 0 : model.countedFrames == 0) {
        Refuse(text, reference ? "no triangles" : "no time lines");
        return SMD_PARSE_MALFORMED;
    }
    // What pass 2 allocates: nodes with their bind-pose inverses, skinning matrices, order and
    // flags, and triangles with their vertex buffer and links; or every key frame's nodes (or
    // worlds, with the nodes once).
    const long long nodes = model.countedNodes;
    const long long bytes =
        reference ? nodes * static_cast<long long>(sizeof(SmdNode) + 2 * sizeof(D3DXMATRIX) + 3 * sizeof(int) + 1) +
                        static_cast<long long>(model.countedTriangles) *
                            static_cast<long long>(sizeof(SmdTriangle) +
                                                   kVerticesPerTriangle * (sizeof(SmdVertex) + sizeof(SmdVertexLinks)))
        : model.compactKeyFrames
            ? static_cast<long long>(model.countedFrames) * (nodes * static_cast<long long>(sizeof(D3DXMATRIX)) + 1) +
                  nodes * static_cast<long long>(sizeof(SmdNode))
            : static_cast<long long>(model.countedFrames) *
                  (nodes * static_cast<long long>(sizeof(SmdNode)) + static_cast<long long>(sizeof(SmdNode*) + 1));
    if (!MapNodes(text) || !CheckAllocation(text, bytes)) {
        return SMD_PARSE_MALFORMED;
    }
    return SMD_PARSE_LOADED;
}

// Pass 2 over everything after the version line, each section to the routine of its kind of
// file: into the mesh for a reference, else into the animation.
bool SmdReader::ReadSections(SmdText* text, SmdMesh* mesh, SmdAnimation* animation)
{
    Rewind(text);
    ReadLine(text);
    storedTriangles = 0;
    while (ReadLine(text)) {
        bool read = true;
        if (text->continuation) {
            continue;  // pass 1 refused any continuation that could be misread
        } else if (IsKeyword(model.word, "nodes")) {
            read = mesh != nullptr ? ReadNodes(text, mesh) : ReadAnimationNodes(text, animation);
        } else if (IsKeyword(model.word, "skeleton")) {
            read = mesh != nullptr ? ReadSkeleton(text, mesh) : ReadAnimationSkeleton(text, animation);
        } else if (IsKeyword(model.word, "triangles")) {
            read = mesh != nullptr ? ReadTriangles(text, mesh) : SkipSection(text, "triangles");
        }
        if (!read) {
            return false;
        }
    }
    return true;
}

int SmdReader::ParseReferenceText(SmdText* text)
{
    const int counted = CountAndCheck(text, true);
    if (counted != SMD_PARSE_LOADED) {
        return counted;
    }
    SmdMesh loaded;
    defined.assign(static_cast<size_t>(model.countedNodes), 0);
    if (!SmdMakeTable(&loaded.nodeOrder, static_cast<size_t>(model.countedNodes)) ||
        !loaded.AllocateNodes(model.countedNodes) || !loaded.AllocateTriangles(model.countedTriangles)) {
        Refuse(text, "out of memory");
        return SMD_PARSE_MALFORMED;
    }
    for (int j = 0; j < model.countedNodes; ++j) {
        loaded.nodes[j].parent = nodeParents[j];
        loaded.nodeOrder[j] = nodeOrder[j];
    }
    if (!ReadSections(text, &loaded, nullptr)) {
        return SMD_PARSE_MALFORMED;
    }
    // Nodes without a bone line keep the identity as their pose.
    for (int n = 0; n < model.countedNodes; ++n) {
        const int j = nodeOrder[n];
        if (defined[j]) {
            SmdPoseWorld(loaded.nodes, j);
        }
    }
    if (!RemoveBindPose(&loaded)) {
        return SMD_PARSE_MALFORMED;
    }

    model.opening.budget.fileBytes += static_cast<long long>(text->size);
    model.opening.budget.storedBytes += storageBytes;
    loaded.LoadMaterials(options.loadTextures ? model.device : nullptr, model.countedMaterials, model.directoryPath,
                         options.textureFolders, options.textureFolderCount, options.materialSources,
                         model.materialNames, materialLines, &model.opening);
    if (model.device != nullptr) {
        model.device->CreateVertexBuffer(
            kVerticesPerTriangle * sizeof(SmdVertex) * static_cast<UINT>(loaded.triangleCount), 0, 0, D3DPOOL_DEFAULT,
            &loaded.vertexBuffer, nullptr);
    }
    ReportMaterials(&loaded);
    model.meshes[model.meshCount] = std::move(loaded);
    ++model.meshCount;
    report.reason[0] = '\0';
    return SMD_PARSE_LOADED;
}

int SmdReader::ParseAnimationText(SmdText* text)
{
    const int counted = CountAndCheck(text, false);
    if (counted != SMD_PARSE_LOADED) {
        return counted;
    }
    SmdAnimation loaded;
    // Per node whether the key frame being read gives it, then per frame whether it was read.
    defined.assign(static_cast<size_t>(model.countedNodes) + static_cast<size_t>(model.countedFrames), 0);
    if (!loaded.AllocateFrames(model.countedFrames, model.countedNodes, model.compactKeyFrames)) {
        Refuse(text, "out of memory");
        return SMD_PARSE_MALFORMED;
    }
    keyValues.assign(static_cast<size_t>(model.countedNodes) * kBoneValues, 0.0f);
    if (model.compactKeyFrames) {
        keyRows.assign(2 * static_cast<size_t>(model.countedNodes), SmdNode());
        for (int j = 0; j < model.countedNodes; ++j) {
            loaded.keyWorlds->skeleton[j].parent = nodeParents[j];
            keyRows[static_cast<size_t>(j)].parent = nodeParents[j];
            keyRows[static_cast<size_t>(model.countedNodes + j)].parent = nodeParents[j];
        }
    }
    for (int f = 0; loaded.frames != nullptr && f < model.countedFrames; ++f) {
        for (int j = 0; j < model.countedNodes; ++j) {
            loaded.frames[f][j].parent = nodeParents[j];
        }
    }
    if (!ReadSections(text, nullptr, &loaded)) {
        return SMD_PARSE_MALFORMED;
    }
    SmdAnimation& slot = model.animations[model.animationCount];
    slot.SwapFrames(&loaded);
    ++model.animationCount;
    slot.chargedFileBytes = static_cast<long long>(text->size);
    slot.chargedStoredBytes = storageBytes;
    model.opening.budget.fileBytes += slot.chargedFileBytes;
    model.opening.budget.storedBytes += slot.chargedStoredBytes;
    ReportMaterials(nullptr);
    report.reason[0] = '\0';
    return SMD_PARSE_LOADED;
}

// Refuses a file whose storage would exceed what a file of its size can fill: so that a small
// file cannot make the reader ask for much memory before any of its lines is checked.
bool SmdReader::CheckAllocation(SmdText* text, long long bytes)
{
    storageBytes = bytes;
    const long long allowed = kAllocationPerFileByte * static_cast<long long>(text->size) + kAllocationAllowance;
    char reason[SMD_REASON_SIZE];
    const long long left = model.opening.budget.Left(static_cast<long long>(text->size));
    if (bytes <= allowed && model.opening.budget.ceiling > 0 && bytes > left) {
        std::snprintf(reason, sizeof reason, "needs %lld MB; the model's memory budget leaves %lld MB (of %lld MB)",
                      (bytes + (1 << 20) - 1) >> 20, std::max(left, 0LL) >> 20, model.opening.budget.ceiling >> 20);
        return Refuse(text, reason);
    }
    if (bytes <= allowed) {
        return true;
    }
    std::snprintf(reason, sizeof reason,
                  "%d nodes, %d key frames and %d triangles would need %lld MB, more than a file of this size can "
                  "fill",
                  model.countedNodes, model.countedFrames, model.countedTriangles, bytes >> 20);
    return Refuse(text, reason);
}

// After pass 1: the node IDs sorted and checked (no ID twice, every parent a node, no cycle),
// each node's index in the store (its rank among the IDs), its parent's index, and an order
// that puts parents before children.
bool SmdReader::MapNodes(SmdText* text)
{
    std::vector<SmdNodeLine> sorted(nodeLines);
    std::sort(sorted.begin(), sorted.end(), [](const SmdNodeLine& a, const SmdNodeLine& b) {
        return a.id != b.id ? a.id < b.id : a.lineNumber < b.lineNumber;
    });
    nodeIds.resize(sorted.size());
    for (size_t k = 0; k < sorted.size(); ++k) {
        if (k > 0 && sorted[k].id == sorted[k - 1].id) {
            text->lineNumber = sorted[k].lineNumber;
            return Refuse(text, "node ID given twice");
        }
        nodeIds[k] = sorted[k].id;
    }
    consecutiveIds = nodeIds.front() == 0 && nodeIds.back() == model.countedNodes - 1;
    report.dialect.mappedIds = !consecutiveIds;
    nodeParents.assign(sorted.size(), -1);
    for (const SmdNodeLine& line : nodeLines) {
        const int index = NodeIndex(line.id);
        const int parent = line.parent == -1 ? -1 : NodeIndex(line.parent);
        if (line.parent != -1 && (parent < 0 || parent == index)) {
            text->lineNumber = line.lineNumber;
            return Refuse(text, parent < 0 ? "parent is not a node" : "node is its own parent");
        }
        nodeParents[static_cast<size_t>(index)] = parent;
    }
    // Each node's chain of parents is walked once; a chain that comes back to a node on it
    // is a cycle.
    enum : unsigned char { kUnvisited, kOnChain, kOrdered };
    std::vector<unsigned char> state(sorted.size(), kUnvisited);
    std::vector<int> chain;
    nodeOrder.clear();
    for (int j = 0; j < model.countedNodes; ++j) {
        int k = j;
        while (k != -1 && state[static_cast<size_t>(k)] == kUnvisited) {
            state[static_cast<size_t>(k)] = kOnChain;
            chain.push_back(k);
            k = nodeParents[static_cast<size_t>(k)];
        }
        if (k != -1 && state[static_cast<size_t>(k)] == kOnChain) {
            for (const SmdNodeLine& line : nodeLines) {
                if (NodeIndex(line.id) == k) {
                    text->lineNumber = line.lineNumber;
                }
            }
            return Refuse(text, "the parents of this node form a cycle");
        }
        while (!chain.empty()) {
            state[static_cast<size_t>(chain.back())] = kOrdered;
            nodeOrder.push_back(chain.back());
            chain.pop_back();
        }
    }
    return true;
}

// NodeIndex for IDs other than 0 .. count - 1: the ID's rank among them.
int SmdReader::MappedNodeIndex(int id) const
{
    const auto found = std::lower_bound(nodeIds.begin(), nodeIds.end(), id);
    return found != nodeIds.end() && *found == id ? static_cast<int>(found - nodeIds.begin()) : -1;
}

// Pass 1 over everything after the version line.
bool SmdReader::CountPass(SmdText* text)
{
    while (ReadLine(text)) {
        bool counted = true;
        if (text->continuation) {
            // The rest of an overlong line between sections is ignored, unless it would open one.
            if (IsSectionOpener(model.word)) {
                return Refuse(text, "line longer than 255 characters");
            }
        } else if (IsKeyword(model.word, "nodes")) {
            counted = CountNodes(text);
        } else if (IsKeyword(model.word, "skeleton")) {
            counted = CountFrames(text);
        } else if (IsKeyword(model.word, "triangles")) {
            counted = CountTriangles(text);
        } else if (IsKeyword(model.word, "vertexanimation")) {
            return Refuse(text, "a vertex animation (.vta) file: its vertexanimation section is not read");
        }
        if (!counted) {
            return false;
        }
    }
    return true;
}

// ---- Lines ------------------------------------------------------------------------------

// Back to the file's first line.
void SmdReader::Rewind(SmdText* text)
{
    text->start = 0;
    text->lineNumber = 0;
    text->lineComplete = true;
    text->continuation = false;
    text->inComment = false;
}

// Passes over at most maxLines lines from the next one that ReadLine would return as plain
// number lines, and returns how many: pass 1 spends a few instructions on each line it does
// not read.
int SmdReader::SkipNumberLines(SmdText* text, int maxLines)
{
    if (!text->lineComplete) {
        return 0;
    }
    const int passed = PassPlainNumberLines(text->buffer, text->size, &text->start, maxLines);
    text->lineNumber += passed;
    return passed;
}

// Finds the next piece of text as fgets with lineBuffer would read it (up to the line break, at
// most 255 characters) and takes its first word. Pieces holding only white space (blank lines,
// the bare line break of a CR LF or an overlong line) and comment lines are skipped. False at the end of the file.
// For a line of numbers (numberLine) whose first character after any blanks is a digit or a minus, the first word
// is left empty: such a line is neither blank nor a keyword, and its word is not needed.
bool SmdReader::ReadLine(SmdText* text, bool numberLine, bool materialLine)
{
    for (;;) {
        if (text->start >= text->size) {
            return false;
        }
        text->continuation = !text->lineComplete;
        if (text->lineComplete) {
            ++text->lineNumber;
        }
        bool lineBreak = false;
        const size_t length = NextLineLength(text, text->start, &lineBreak);
        text->lineStart = text->start;
        text->lineLength = length;
        text->lineBreak = lineBreak;
        text->lineCopied = false;
        text->start += length;
        text->lineComplete = lineBreak || text->start >= text->size;
        if (numberLine && lineBreak && !text->continuation &&
            StartsWithNumber(text->buffer + text->lineStart, length)) {
            text->inComment = false;
            model.word[0] = '\0';
            return true;
        }
        const bool found = lineBreak ? ScanFirstWord(text->buffer + text->lineStart, length, model.word)
                                     : ScanWord(LineText(text), model.word, nullptr);
        // A comment line is skipped whole, with the rest of it when it runs past 255 characters.
        if (!text->continuation) {
            text->inComment = found && IsCommentWord(model.word) && !(materialLine && model.word[0] != '/');
            report.dialect.comments = report.dialect.comments || text->inComment;
        }
        if (found && !text->inComment) {
            return true;
        }
    }
}

// The current line in lineBuffer, zero-ended, as fgets would have left it; copied when first
// asked for, as most lines are read where they lie in memory.
const char* SmdReader::LineText(SmdText* text)
{
    if (!text->lineCopied) {
        std::memcpy(model.lineBuffer, text->buffer + text->lineStart, text->lineLength);
        model.lineBuffer[text->lineLength] = '\0';
        text->lineCopied = true;
    }
    return model.lineBuffer;
}

// One line of a "nodes" section: its node's index in the store and its name in word, its whole
// name kept in longNames when it was cut; or *end for the section's "end" line. Pass 1 has read
// the same bytes and mapped the ID; the index is checked all the same before it indexes the store.
bool SmdReader::ReadNodeLine(SmdText* text, int* index, bool* end, SmdLongNames* longNames, int nodeCount)
{
    if (!ReadSectionLine(text, "nodes")) {
        return false;
    }
    *end = IsKeyword(model.word, "end");
    if (*end) {
        return true;
    }
    int id = 0;
    int parent = 0;
    const char* wholeName = nullptr;
    size_t wholeLength = 0;
    if (!ScanNodeLine(LineText(text), &id, model.word, &parent, &wholeName, &wholeLength)) {
        return RefuseLine(text, "node line is not: index \"name\" parent");
    }
    *index = NodeIndex(id);
    if (*index < 0) {
        return Refuse(text, "node ID that the first pass did not map");
    }
    if (wholeLength > SMD_NAME_SIZE - 1 && !longNames->Keep(nodeCount, *index, wholeName, wholeLength)) {
        return Refuse(text, "out of memory");
    }
    return true;
}

// ReadMaterialLine for the next triangle, except that a line repeating the material line before
// it byte for byte, as the lines that open the triangles of one material do, is passed over:
// reading it again would give the same. *fresh says whether a line was read. Only a whole line
// with its line break whose word cannot open a comment is repeated, as only for those the same
// bytes read the same wherever they stand.
inline bool SmdReader::ReadTriangleOpener(SmdText* text, SmdRepeatedLine* repeated, bool* end, bool* fresh)
{
    *end = false;
    const size_t length = repeated->length;
    *fresh = length == 0 || !text->lineComplete || text->size - text->start < length ||
             std::memcmp(text->buffer + text->start, text->buffer + repeated->start, length) != 0;
    if (!*fresh) {
        text->start += length;
        ++text->lineNumber;
        return true;
    }
    if (!ReadMaterialLine(text, end)) {
        return false;
    }
    const bool repeatable = text->lineBreak && !text->continuation && !IsCommentWord(model.word);
    repeated->start = text->lineStart;
    repeated->length = repeatable ? text->lineLength : 0;
    return true;
}

// The line that opens a triangle, or the triangles section's end: its "end" line, or the end of
// the file after complete triangles (as other readers take it). A line whose first word starts
// with "#" or ";" names a material when a vertex line follows it, and is a comment otherwise;
// "//" lines are comments.
bool SmdReader::ReadMaterialLine(SmdText* text, bool* end)
{
    for (;;) {
        if (!ReadLine(text, false, true)) {
            *end = true;
            return true;
        }
        if (text->continuation) {
            return Refuse(text, "line longer than 255 characters");
        }
        *end = IsKeyword(model.word, "end");
        if (!IsCommentWord(model.word) || VertexLineFollows(text)) {
            return true;
        }
        text->inComment = true;  // the rest of an overlong comment line is skipped with it
        report.dialect.comments = true;
    }
}

// Whether the next line that is not blank or a comment starts with a number; the reading
// position stays where it was.
bool SmdReader::VertexLineFollows(SmdText* text)
{
    const SmdText at = *text;
    char word[SMD_NAME_SIZE];
    std::memcpy(word, model.word, sizeof word);
    const bool follows =
        ReadLine(text, true) && !text->continuation && (model.word[0] == '\0' || IsNumberStart(model.word[0]));
    *text = at;
    text->lineCopied = false;  // lineBuffer may hold the line looked at
    std::memcpy(model.word, word, sizeof word);
    return follows;
}

bool SmdReader::KnownMaterial(const char* name) const
{
    for (int k = 0; k < model.countedMaterials; ++k) {
        if (SameName(model.materialNames[k], name)) {
            return true;
        }
    }
    return false;
}

// A line inside a section: the file must not end before the section's "end", and no line may
// run past 255 characters (its rest would be read as the next line).
inline bool SmdReader::ReadSectionLine(SmdText* text, const char* section, bool numberLine)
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

// A bone or vertex line: read whole where it lies in memory when it has the plain form and its
// line break, else number by number from lineBuffer. *valuesEnd: the offset of the byte after
// the values when the line was read whole (its values are then finite), else 0.
inline bool SmdReader::ScanNumberLine(SmdText* text, int* index, float* values, int valueCount, size_t* valuesEnd)
{
    *valuesEnd = 0;
    if (text->lineBreak) {
        // Exporters that align their columns start lines with blanks; the scan starts after them.
        const char* line = text->buffer + text->lineStart;
        const size_t blanks = line[0] == ' ' || line[0] == '\t' ? LeadingBlanks(line, text->lineLength) : 0;
        if (ScanPlainNumberLine(line + blanks, text->lineLength - blanks, index, values, valueCount, valuesEnd)) {
            *valuesEnd += blanks;
            return true;
        }
    }
    return ScanIndexAndFloats(LineText(text), model.lineBuffer + SMD_LINE_SIZE, index, values, valueCount);
}

// A line that does not read as its kind: when it runs past 255 characters, its first 255 were
// read cut, and the length is what is wrong with it.
bool SmdReader::RefuseLine(const SmdText* text, const char* reason)
{
    return Refuse(text, text->lineComplete ? reason : "line longer than 255 characters");
}

// Records why the file is refused and where; always false.
bool SmdReader::Refuse(const SmdText* text, const char* reason)
{
    report.result = SMD_PARSE_MALFORMED;
    report.lineNumber = text->lineNumber;
    std::snprintf(report.reason, sizeof report.reason, "%s", reason);
    return false;
}

bool SmdReader::SkipSection(SmdText* text, const char* section)
{
    // A triangles section may end with the file, as pass 1 took it.
    const bool mayEndWithFile = std::strcmp(section, "triangles") == 0;
    for (;;) {
        if (mayEndWithFile && text->start >= text->size) {
            return true;
        }
        if (!ReadSectionLine(text, section)) {
            return false;
        }
        if (IsKeyword(model.word, "end")) {
            return true;
        }
    }
}

// ---- Pass 1 -----------------------------------------------------------------------------

// Every node line must read as one: its ID and its parent's ID are kept for MapNodes.
bool SmdReader::CountNodes(SmdText* text)
{
    for (;;) {
        if (!ReadSectionLine(text, "nodes")) {
            return false;
        }
        if (IsKeyword(model.word, "end")) {
            return true;
        }
        SmdNodeLine line{0, 0, text->lineNumber};
        if (!ScanNodeLine(LineText(text), &line.id, model.word, &line.parent)) {
            return RefuseLine(text, "node line is not: index \"name\" parent");
        }
        nodeLines.push_back(line);
        ++model.countedNodes;
    }
}

bool SmdReader::CountFrames(SmdText* text)
{
    for (;;) {
        SkipNumberLines(text, INT_MAX);
        if (!ReadSectionLine(text, "skeleton", true)) {
            return false;
        }
        if (IsKeyword(model.word, "end")) {
            return true;
        }
        if (IsKeyword(model.word, "time")) {
            ++model.countedFrames;
        }
    }
}

// Collects material names, collapsing runs of equal names (A A B A gives A, B, A). When the
// runs fill the table, a run of a name already in it adds nothing (the triangles of a name take
// its last entry): only more than 128 distinct names are refused.
bool SmdReader::CountTriangles(SmdText* text)
{
    char previous[SMD_NAME_SIZE] = "";
    SmdRepeatedLine repeated = {};
    for (;;) {
        bool end = false;
        bool fresh = false;
        if (!ReadTriangleOpener(text, &repeated, &end, &fresh)) {
            return false;
        }
        if (end) {
            return true;
        }
        if (fresh && !SameName(model.word, previous)) {
            std::memcpy(previous, model.word, sizeof previous);
            if (model.countedMaterials < SMD_MAX_MATERIALS) {
                std::memcpy(model.materialNames[model.countedMaterials], model.word, SMD_NAME_SIZE);
                StoreWholeLine(LineText(text), model.word, materialLines[model.countedMaterials]);
                ++model.countedMaterials;
            } else if (!KnownMaterial(model.word)) {
                return Refuse(text, "more than 128 distinct material names");
            }
        }
        for (int k = SkipNumberLines(text, 3); k < 3; ++k) {
            if (!ReadSectionLine(text, "triangles", true)) {
                return false;
            }
            if (IsKeyword(model.word, "end")) {
                return Refuse(text, "a triangle has fewer than three vertex lines");
            }
        }
        ++model.countedTriangles;
    }
}

// ---- Pass 2: reference files ------------------------------------------------------------

bool SmdReader::ReadNodes(SmdText* text, SmdMesh* mesh)
{
    int index = 0;
    bool end = false;
    while (ReadNodeLine(text, &index, &end, &mesh->longNames, mesh->nodeCount)) {
        if (end) {
            return true;
        }
        std::memcpy(mesh->nodes[index].name, model.word, SMD_NAME_SIZE);
    }
    return false;
}

// A bone line's node index and its six values (position, rotation), all finite.
inline bool SmdReader::ReadBoneLine(SmdText* text, int* index, float* values)
{
    int id = 0;
    size_t valuesEnd = 0;
    if (!ScanNumberLine(text, &id, values, kBoneValues, &valuesEnd)) {
        return RefuseLine(text, "bone line is not: index x y z rx ry rz");
    }
    if (valuesEnd == 0 && !AllFinite(values, kBoneValues)) {
        return Refuse(text, "bone line holds a number that is not finite or beyond the float range");
    }
    *index = NodeIndex(id);
    if (*index < 0) {
        return Refuse(text, "bone line names a node that the nodes section does not list");
    }
    return true;
}

// Bone lines give each node's local; the worlds are made when the whole file has been read,
// parents first, so that the order of the lines does not matter.
bool SmdReader::ReadSkeleton(SmdText* text, SmdMesh* mesh)
{
    // The first line is the file's single time line, skipped unread.
    if (!ReadSectionLine(text, "skeleton")) {
        return false;
    }
    if (IsKeyword(model.word, "end")) {
        return true;
    }
    for (;;) {
        if (!ReadSectionLine(text, "skeleton", true)) {
            return false;
        }
        if (IsKeyword(model.word, "end")) {
            return true;
        }
        int index = 0;
        float values[kBoneValues];
        if (!ReadBoneLine(text, &index, values)) {
            return false;
        }
        BuildLocal(values, &mesh->nodes[index].local);
        defined[static_cast<size_t>(index)] = 1;
    }
}

// Vertex lines a, b, c are stored as vertices a, c, b (the winding reversed), v as 1 - v.
bool SmdReader::ReadTriangles(SmdText* text, SmdMesh* mesh)
{
    char lookedUp[SMD_NAME_SIZE] = "";
    int lookedUpMaterial = 0;
    SmdRepeatedLine repeated = {};
    for (;;) {
        bool end = false;
        bool fresh = false;
        if (!ReadTriangleOpener(text, &repeated, &end, &fresh)) {
            return false;
        }
        if (end) {
            return true;
        }
        // The last equal entry wins; a name equal to the previous triangle's maps the same way.
        if (fresh && !SameName(model.word, lookedUp)) {
            lookedUpMaterial = 0;
            for (int k = 0; k < model.countedMaterials; ++k) {
                if (SameName(model.materialNames[k], model.word)) {
                    lookedUpMaterial = k;
                }
            }
            std::memcpy(lookedUp, model.word, sizeof lookedUp);
        }
        if (storedTriangles >= mesh->triangleCount) {
            return Refuse(text, "more triangles than counted");
        }
        SmdTriangle* triangle = &mesh->triangles[storedTriangles];
        triangle->material = lookedUpMaterial;
        for (int line = 0; line < kVerticesPerTriangle; ++line) {
            if (!ReadSectionLine(text, "triangles", true)) {
                return false;
            }
            int id = 0;
            float values[kVertexValues];
            size_t valuesEnd = 0;
            if (!ScanNumberLine(text, &id, values, kVertexValues, &valuesEnd)) {
                return RefuseLine(text, "vertex line is not: bone x y z nx ny nz u v");
            }
            if (valuesEnd == 0 && !AllFinite(values, kVertexValues)) {
                return Refuse(text, "vertex line holds a number that is not finite or beyond the float range");
            }
            const int k = SMD_STORED_VERTEX[line];
            // Without links (or with one) the vertex follows one bone with weight 1.
            int bone = -1;
            const char* bytes = text->buffer + text->lineStart;
            const bool bare = valuesEnd != 0 && WithoutLinks(bytes + valuesEnd, bytes + text->lineLength);
            if (!bare && !ReadVertexLinks(text, mesh, kVerticesPerTriangle * storedTriangles + k, valuesEnd, &bone)) {
                return false;
            }
            if (bone < 0) {
                bone = NodeIndex(id);
                if (bone < 0) {
                    return Refuse(text, "vertex names a bone that the nodes section does not list");
                }
            }
            triangle->bones[k] = bone;
            SmdVertex* vertex = &triangle->vertices[k];
            vertex->position = D3DXVECTOR3(values[0], values[1], values[2]);
            vertex->normal = D3DXVECTOR3(values[3], values[4], values[5]);
            vertex->u = values[6];
            vertex->v = 1.0f - values[7];
        }
        ++storedTriangles;
    }
}

namespace {

// The digits of an unsigned number of at most 9 digits at *p, ending at white space; false for
// any other form. Inline, as the count and every bone ID of a linked vertex line take it.
inline bool ReadPlainCount(const char** p, int* value)
{
    const char* at = *p;
    int number = 0;
    for (; *at >= '0' && *at <= '9' && at - *p < 9; ++at) {
        number = 10 * number + (*at - '0');
    }
    if (at == *p || !IsSpace(*at)) {
        return false;
    }
    *value = number;
    *p = at;
    return true;
}

// The weight links after a vertex line's values in their plain form, read where the line lies
// (from up to end, its line break included): a count, then that many pairs of a bone ID and a
// weight, each an unsigned number of the short form, separated by white space, and nothing after
// them. Gives what the number-by-number reading gives; false for any other form, which is left
// to that reading.
bool ReadPlainLinks(const char* from, const char* end, int* count, int* ids, float* weights)
{
    const char* p = from;
    while (p < end && IsSpace(*p)) {
        ++p;
    }
    if (!ReadPlainCount(&p, count) || *count > kMaxLinksOnLine) {
        return false;
    }
    for (int i = 0; i < *count; ++i) {
        while (p < end && IsSpace(*p)) {
            ++p;
        }
        if (!ReadPlainCount(&p, &ids[i])) {
            return false;
        }
        while (p < end && IsSpace(*p)) {
            ++p;
        }
        p = ScanShortDecimalPadded(p, &weights[i]);
        if (p == nullptr || !IsSpace(*p)) {
            return false;
        }
    }
    while (p < end && IsSpace(*p)) {
        ++p;
    }
    return p == end;
}

// Puts the largest weights first (insertion sort: a handful of links) and keeps at most
// SMD_MAX_LINKS of them, without trailing zero weights; returns how many are kept.
int KeepStrongestLinks(int* bones, float* weights, int count)
{
    for (int i = 1; i < count; ++i) {
        for (int j = i; j > 0 && weights[j] > weights[j - 1]; --j) {
            std::swap(weights[j], weights[j - 1]);
            std::swap(bones[j], bones[j - 1]);
        }
    }
    int kept = std::min(count, SMD_MAX_LINKS);
    while (kept > 0 && weights[kept - 1] == 0.0f) {
        --kept;
    }
    return kept;
}

// Stores a vertex's links, their weights divided by their sum, making the mesh's table of links
// with the first vertex that has two or more; false when it cannot be made.
bool StoreLinks(SmdMesh* mesh, int vertex, const int* bones, const float* weights, int kept, float sum)
{
    if (mesh->links.empty() &&
        !SmdMakeTable(&mesh->links, kVerticesPerTriangle * static_cast<size_t>(mesh->triangleCount))) {
        return false;
    }
    SmdVertexLinks* stored = &mesh->links[vertex];
    stored->count = kept;
    for (int i = 0; i < kept; ++i) {
        stored->bones[i] = bones[i];
        stored->weights[i] = weights[i] / sum;
    }
    return true;
}

}  // namespace

// The weight links after u and v (which end at valuesEnd, when it is not 0): a count, then that
// many (bone, weight) pairs. Sets *bone to the one bone a linked vertex follows alone or most,
// and for two or more links fills the vertex's entry of the mesh's links, made at the first.
// Without links (nothing after v, or a count of 0), nothing.
bool SmdReader::ReadVertexLinks(SmdText* text, SmdMesh* mesh, int vertex, size_t valuesEnd, int* bone)
{
    const char* line = text->buffer + text->lineStart;
    int count = 0;
    int plainIds[kMaxLinksOnLine];
    float plainWeights[kMaxLinksOnLine];
    const bool plain =
        valuesEnd != 0 && ReadPlainLinks(line + valuesEnd, line + text->lineLength, &count, plainIds, plainWeights);
    const char* cursor = nullptr;
    if (!plain) {
        const char* links = valuesEnd != 0 ? WordAfter(line + valuesEnd, text->lineLength - valuesEnd, 0)
                                           : WordAfter(line, text->lineLength, 1 + kVertexValues);
        if (links == nullptr) {
            return true;
        }
        cursor = LineText(text) + (links - line);
        if (!ScanInt(&cursor, &count)) {
            return true;  // text after the values that is not a link count is ignored, as before
        }
        if (count < 0 || count > kMaxLinksOnLine) {
            return Refuse(text, "link count out of range");
        }
    }
    int bones[kMaxLinksOnLine];
    float weights[kMaxLinksOnLine];
    int kept = 0;
    for (int i = 0; i < count; ++i) {
        int id = plain ? plainIds[i] : 0;
        float weight = plain ? plainWeights[i] : 0.0f;
        if (!plain && (!ScanInt(&cursor, &id) || !ScanFloat(&cursor, model.lineBuffer + SMD_LINE_SIZE, &weight))) {
            return RefuseLine(text, "weight links are not: count, then bone weight pairs");
        }
        const int linked = NodeIndex(id);
        if (linked < 0) {
            return Refuse(text, "a weight link names a bone that the nodes section does not list");
        }
        if (!std::isfinite(weight) || weight < 0.0f) {
            return Refuse(text, "a link weight is negative, not finite or beyond the float range");
        }
        // Links to one bone add up; links of weight 0 move nothing.
        int at = 0;
        while (at < kept && bones[at] != linked) {
            ++at;
        }
        if (at == kept) {
            bones[kept] = linked;
            weights[kept] = 0.0f;
            ++kept;
        }
        weights[at] += weight;
    }
    if (count == 0) {
        return true;
    }
    report.dialect.largestLinkCount = std::max(report.dialect.largestLinkCount, count);
    kept = KeepStrongestLinks(bones, weights, kept);
    float sum = 0.0f;
    for (int i = 0; i < kept; ++i) {
        sum += weights[i];
    }
    if (!std::isfinite(sum)) {
        return Refuse(text, "the link weights sum beyond the float range");
    }
    if (kept == 0 || !(sum > 0.0f)) {
        return Refuse(text, "the link weights sum to 0");
    }
    *bone = bones[0];
    if (kept == 1) {
        return true;
    }
    return StoreLinks(mesh, vertex, bones, weights, kept, sum) || Refuse(text, "out of memory");
}

// The material table as the report gives it: each entry's name, whole line and, for a reference's
// mesh, its texture.
void SmdReader::ReportMaterials(const SmdMesh* mesh)
{
    report.materials.resize(static_cast<size_t>(model.countedMaterials));
    for (int k = 0; k < model.countedMaterials; ++k) {
        SmdReportedMaterial& material = report.materials[static_cast<size_t>(k)];
        material.name = model.materialNames[k];
        material.line = materialLines[k];
        const bool looked = mesh != nullptr && k < mesh->textureCount;
        material.textureRule = looked ? mesh->textureRules[k] : SMD_TEXTURE_NOT_LOOKED_UP;
        material.textureFile = looked ? mesh->textureFiles[k] : "";
        material.modes = looked ? mesh->materialModes[k] : SMD_MATERIAL_OPAQUE;
    }
}

// Expresses every vertex that follows one bone in the space of that bone: the inverse of the
// bone's bind-pose world applied to position and normal. Each node's inverse is computed once;
// with weight links the inverses are kept for skinning and linked vertices stay as they are.
bool SmdReader::RemoveBindPose(SmdMesh* mesh)
{
    std::vector<D3DXMATRIX> inverses;
    if (!SmdMakeTable(&inverses, static_cast<size_t>(mesh->nodeCount))) {
        RefuseFile(&report, "out of memory");
        return false;
    }
    for (int j = 0; j < mesh->nodeCount; ++j) {
        if (D3DXMatrixInverse(&inverses[j], nullptr, &mesh->nodes[j].world) == nullptr) {
            RefuseFile(&report, "");
            std::snprintf(report.reason, sizeof report.reason, "bind pose of node %d cannot be inverted", j);
            return false;
        }
    }
    for (int t = 0; t < mesh->triangleCount; ++t) {
        SmdTriangle* triangle = &mesh->triangles[t];
        for (int k = 0; k < kVerticesPerTriangle; ++k) {
            if (!mesh->links.empty() && mesh->links[kVerticesPerTriangle * t + k].count > 0) {
                continue;
            }
            const D3DXMATRIX* inverse = &inverses[triangle->bones[k]];
            D3DXVec3TransformCoord(&triangle->vertices[k].position, &triangle->vertices[k].position, inverse);
            D3DXVec3TransformNormal(&triangle->vertices[k].normal, &triangle->vertices[k].normal, inverse);
        }
    }
    if (mesh->links.empty()) {
        return true;
    }
    mesh->bindInverses = std::move(inverses);
    if (!SmdMakeTable(&mesh->skinMatrices, static_cast<size_t>(mesh->nodeCount))) {
        RefuseFile(&report, "out of memory");
        return false;
    }
    return true;
}

// ---- Pass 2: animation files ------------------------------------------------------------

bool SmdReader::ReadAnimationNodes(SmdText* text, SmdAnimation* animation)
{
    int index = 0;
    bool end = false;
    while (ReadNodeLine(text, &index, &end, &animation->longNames, animation->nodeCount)) {
        if (end) {
            return true;
        }
        for (int f = 0; animation->frames != nullptr && f < animation->frameCount; ++f) {
            std::memcpy(animation->frames[f][index].name, model.word, SMD_NAME_SIZE);
        }
        if (animation->keyWorlds != nullptr) {
            std::memcpy(animation->keyWorlds->skeleton[index].name, model.word, SMD_NAME_SIZE);
        }
    }
    return false;
}

// Each time line is followed by bone lines, at most one per node, in any order. The first key
// frame of the file must give every node; a later one may give only the nodes that change, and
// the others keep their local of the key frame read before it. defined holds a flag per node
// (for the key frame being read) and then one per frame.
bool SmdReader::ReadAnimationSkeleton(SmdText* text, SmdAnimation* animation)
{
    unsigned char* nodeDefined = defined.data();
    unsigned char* frameDefined = defined.data() + animation->nodeCount;
    int frame = -1;  // the key frame being read
    int previousFrame = -1;
    // Once a bone line of the key frame needed the line-by-line routines, so do the rest of it:
    // the whole-line scan is not tried twice on each line of a file that writes its numbers
    // otherwise.
    bool plainLines = false;
    for (;;) {
        if (plainLines) {
            ReadPlainBoneLines(text, nodeDefined);
        }
        if (!ReadSectionLine(text, "skeleton", true)) {
            return false;
        }
        const bool end = IsKeyword(model.word, "end");
        const bool time = IsKeyword(model.word, "time");
        if ((end || time) && frame >= 0) {
            if (!FinishKeyFrame(text, animation, frame, previousFrame)) {
                return false;
            }
            previousFrame = frame;
            frame = -1;
        }
        if (end) {
            return true;
        }
        if (time) {
            if (!ScanWordNumber(LineText(text), model.word, &model.number)) {
                return Refuse(text, "time line without a frame number");
            }
            if (model.number < 0 || model.number >= animation->frameCount) {
                return Refuse(text, "frame number out of range");
            }
            if (frameDefined[model.number]) {
                return Refuse(text, "frame number given twice");
            }
            frameDefined[model.number] = 1;
            frame = model.number;
            plainLines = true;
            std::memset(nodeDefined, 0, static_cast<size_t>(animation->nodeCount));
            continue;
        }
        if (frame < 0) {
            continue;  // lines before the first time line are not part of a key frame
        }
        int index = 0;
        float values[kBoneValues];
        if (!ReadBoneLine(text, &index, values)) {
            return false;
        }
        plainLines = false;
        if (nodeDefined[index]) {
            return Refuse(text, "node given twice in one key frame");
        }
        std::memcpy(&keyValues[static_cast<size_t>(index) * kBoneValues], values, sizeof values);
        nodeDefined[index] = 1;
    }
}

// Takes the bone lines of a key frame, from the next line on, for as long as each is the plain
// case: a whole line that starts with its index, read whole where it lies, for a node that the
// key frame has not given yet. The first line that is not, the reader's routines read (and
// refuse, when it is wrong). The text's state between lines stays as ReadLine leaves it after
// a number line.
void SmdReader::ReadPlainBoneLines(SmdText* text, unsigned char* nodeDefined)
{
    if (!text->lineComplete) {
        return;  // the rest of an overlong line comes next
    }
    const char* buffer = text->buffer;
    size_t start = text->start;
    int lineNumber = text->lineNumber;
    while (start < text->size) {
        const char* line = buffer + start;
        if (!IsNumberStart(line[0])) {
            break;
        }
        bool lineBreak = false;
        const size_t length = NextLineLength(text, start, &lineBreak);
        int id = 0;
        float values[kBoneValues];
        size_t valuesEnd = 0;
        if (!lineBreak || !ScanPlainNumberLine(line, length, &id, values, kBoneValues, &valuesEnd)) {
            break;
        }
        const int index = NodeIndex(id);
        if (index < 0 || nodeDefined[index]) {
            break;
        }
        std::memcpy(&keyValues[static_cast<size_t>(index) * kBoneValues], values, sizeof values);
        nodeDefined[index] = 1;
        start += length;
        ++lineNumber;
    }
    text->start = start;
    text->lineNumber = lineNumber;
}

// Ends one key frame: nodes it does not give take their local from the key frame before it,
// then every world is made, parents first.
bool SmdReader::FinishKeyFrame(SmdText* text, SmdAnimation* animation, int frame, int previousFrame)
{
    SmdNode* nodes = KeyFrameNodes(animation, frame, false);
    bool sparse = false;
    for (int j = 0; j < animation->nodeCount; ++j) {
        if (defined[static_cast<size_t>(j)]) {
            BuildLocal(&keyValues[static_cast<size_t>(j) * kBoneValues], &nodes[j].local);
            continue;
        }
        if (previousFrame < 0) {
            char reason[SMD_REASON_SIZE];
            std::snprintf(reason, sizeof reason, "the first key frame lacks node \"%.60s\"",
                          animation->Nodes()[j].name);
            return Refuse(text, reason);
        }
        nodes[j].local = KeyFrameNodes(animation, previousFrame, true)[j].local;
        sparse = true;
    }
    if (sparse) {
        ++report.dialect.sparseBlocks;
    }
    for (int n = 0; n < animation->nodeCount; ++n) {
        SmdPoseWorld(nodes, nodeOrder[static_cast<size_t>(n)]);
    }
    if (animation->keyWorlds != nullptr) {
        for (int j = 0; j < animation->nodeCount; ++j) {
            animation->World(frame, j) = nodes[j].world;
        }
        keyRow = 1 - keyRow;
    }
    return true;
}

// The nodes of a key frame: its own in the animation or, with compact key frames, one of the two
// scratch rows: the key frame being read has one, the key frame read before it (previous) the other.
SmdNode* SmdReader::KeyFrameNodes(SmdAnimation* animation, int frame, bool previous)
{
    if (animation->frames != nullptr) {
        return animation->frames[frame];
    }
    const int row = previous ? 1 - keyRow : keyRow;
    return &keyRows[static_cast<size_t>(row) * static_cast<size_t>(animation->nodeCount)];
}
