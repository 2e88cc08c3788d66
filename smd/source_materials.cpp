// Finding Source materials: the materials roots, VMT files under their $cdmaterials folders,
// and the texture a VMT names, every path component matched in any case.
#include "smd/source_materials.h"

#include <strings.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "smd/folder_listings.h"
#include "smd/vmt_file.h"

namespace {

// The folder names taken as materials roots when found, in any case, in the model's folder or one
// of its ancestors; "materials" is tried before "materialsrc" in each folder.
const char* const kRootNames[] = {"materials", "materialsrc"};
// The extensions tried, in this order, after a VMT's $basetexture; within one root the first that
// exists wins.
const char* const kTextureExtensions[] = {".vtf", ".tga", ".png"};

// snprintf returns a negative value on error or the full length without the terminator, so a
// length equal to size means truncation: "abcdefgh" into 8 bytes returns 8 and does not fit.
bool Fits(int length, size_t size) { return length >= 0 && static_cast<size_t>(length) < size; }

// The entry of `directory` (ending in '/') named `name` in any case, a directory or not as
// asked; its exact spelling first. Writes directory + entry to `found`.
bool FindEntry(SmdFolderListings* listings, const char* directory, const char* name, size_t nameLength,
               bool wantDirectory, char* found, size_t size)
{
    // The exact spelling is tried first with a single attribute query, so a folder is listed only
    // when that fails.
    if (!Fits(std::snprintf(found, size, "%s%.*s", directory, static_cast<int>(nameLength), name), size)) {
        return false;
    }
    const DWORD attributes = GetFileAttributesA(found);
    // An entry of the wrong kind counts as absent here: a file named like a wanted directory falls
    // through to the listing.
    if (attributes != INVALID_FILE_ATTRIBUTES && ((attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) == wantDirectory) {
        return true;
    }
    // Entries are checked in listing order, so when several differ only in case from an exact
    // miss, the first listed is taken.
    for (const SmdFolderEntry& entry : listings->Entries(directory)) {
        if (entry.name.size() == nameLength && strncasecmp(entry.name.c_str(), name, nameLength) == 0 &&
            entry.directory == wantDirectory) {
            // A match whose full path does not fit returns false without trying later entries.
            return Fits(std::snprintf(found, size, "%s%s", directory, entry.name.c_str()), size);
        }
    }
    return false;
}

// root (ending in '/') + relative ('/' separators), each component matched in any case; the
// last one a file. Writes the path to `found`.
bool FindFile(SmdFolderListings* listings, const char* root, const char* relative, char* found, size_t size)
{
    // Holds root plus the components resolved so far, always ending in '/'.
    char directory[MAX_PATH];
    if (!Fits(std::snprintf(directory, sizeof directory, "%s", root), sizeof directory)) {
        return false;
    }
    const char* part = relative;
    while (true) {
        // Leading and repeated slashes are skipped, so "a//b" resolves as "a/b".
        while (*part == '/') {
            ++part;
        }
        const char* slash = std::strchr(part, '/');
        if (slash == nullptr) {
            // The last component must be non-empty, so a relative path ending in '/' finds
            // nothing.
            return *part != '\0' && FindEntry(listings, directory, part, std::strlen(part), false, found, size);
        }
        char next[MAX_PATH];
        // The directory is rebuilt from the spelling found on disk, so deeper lookups start from
        // the real folder name.
        if (!FindEntry(listings, directory, part, static_cast<size_t>(slash - part), true, next, sizeof next) ||
            !Fits(std::snprintf(directory, sizeof directory, "%s/", next), sizeof directory)) {
            return false;
        }
        part = slash + 1;
    }
}

// Nothing is added once the table is full or the folder is empty; a path that does not fit is
// dropped without raising the count.
void AddRoot(SmdMaterialSources* sources, const char* folder)
{
    if (sources->rootCount == SMD_MAX_MATERIAL_ROOTS || folder[0] == '\0') {
        return;
    }
    const size_t length = std::strlen(folder);
    const char* separator = folder[length - 1] == '/' || folder[length - 1] == '\\' ? "" : "/";
    char* root = sources->roots[sources->rootCount];
    // Roots are kept with '/' separators and a trailing '/': "C:\game\materials" becomes
    // "C:/game/materials/".
    if (Fits(std::snprintf(root, MAX_PATH, "%s%s", folder, separator), MAX_PATH)) {
        for (char* c = root; *c != '\0'; ++c) {
            *c = *c == '\\' ? '/' : *c;
        }
        ++sources->rootCount;
    }
}

// The absolute form of folder with "." and ".." parts taken out, ending in '/'.
bool AbsoluteFolder(const char* folder, char* absolute, size_t size)
{
    char full[MAX_PATH];
    const DWORD length = GetFullPathNameA(folder[0] != '\0' ? folder : ".", sizeof full, full, nullptr);
    // GetFullPathNameA returns the size it needs, terminator included, when the buffer is too
    // small, so a length of at least sizeof full means the path did not fit.
    if (length == 0 || length >= sizeof full) {
        return false;
    }
    size_t at = 0;
    for (const char* c = full; *c != '\0';) {
        while (*c == '/') {
            ++c;
        }
        const char* start = c;
        while (*c != '\0' && *c != '/') {
            ++c;
        }
        const size_t part = static_cast<size_t>(c - start);
        if (part == 0 || (part == 1 && start[0] == '.')) {
            continue;
        }
        // ".." removes the last written component with its '/': "/a/b" at 4 steps back over 'b' to
        // 2, leaving "/a"; at the top it stays at 0.
        if (part == 2 && start[0] == '.' && start[1] == '.') {
            while (at > 0 && absolute[at - 1] != '/') {
                --at;
            }
            at = at > 0 ? at - 1 : 0;
            continue;
        }
        // Room for this part's '/', the part, the final '/' and the terminator.
        if (at + 1 + part + 2 > size) {
            return false;
        }
        absolute[at++] = '/';
        std::memcpy(absolute + at, start, part);
        at += part;
    }
    // The result always ends in '/'; when every part is removed it is just "/".
    absolute[at++] = '/';
    absolute[at] = '\0';
    return true;
}

// The materials roots in `folder` (absolute, ending in '/') and in each of its ancestors.
void AddAncestorRoots(SmdMaterialSources* sources, const char* modelFolder)
{
    char folder[MAX_PATH];
    if (!AbsoluteFolder(modelFolder, folder, sizeof folder)) {
        return;
    }
    // One listing cache serves the whole walk up the tree.
    SmdFolderListings listings;
    size_t length = std::strlen(folder);
    // Each pass cuts folder after its last '/' and then walks back to the '/' before it: "/a/b/"
    // is searched, then "/a/", then "/", so deeper roots come first.
    while (length > 0) {
        folder[length] = '\0';
        for (const char* name : kRootNames) {
            char root[MAX_PATH];
            if (FindEntry(&listings, folder, name, std::strlen(name), true, root, sizeof root)) {
                AddRoot(sources, root);
            }
        }
        // Up one folder: back over the last name to the separator before it.
        --length;
        while (length > 0 && folder[length - 1] != '/') {
            --length;
        }
    }
}

// Without a trace, outcomes are not reported.
void Report(const SmdTextureTrace* trace, const char* path, const char* outcome)
{
    if (trace != nullptr) {
        trace->tried(trace->context, path, outcome);
    }
}

// Passed through ReadVmtFile's void* context to FindInclude; root is the root of the VMT being
// read.
struct IncludeSearch {
    SmdFolderListings* listings;
    const char* root;
};

// An include names a material file relative to the game folder ("materials/models/x.vmt"),
// or, without the "materials/" part, relative to the root.
bool FindInclude(void* context, const char* include, char* path, size_t size)
{
    const IncludeSearch* search = static_cast<const IncludeSearch*>(context);
    char relative[MAX_PATH];
    size_t length = 0;
    // Backslashes become '/', and an include longer than the buffer is cut short.
    for (const char* c = include; *c != '\0' && length + 1 < sizeof relative; ++c) {
        relative[length++] = *c == '\\' ? '/' : *c;
    }
    relative[length] = '\0';
    // The "materials/" prefix is dropped in any case: "Materials/models/x.vmt" is looked for as
    // "models/x.vmt" under the root.
    const char* inRoot = strncasecmp(relative, "materials/", 10) == 0 ? relative + 10 : relative;
    return FindFile(search->listings, search->root, inRoot, path, size);
}

// The base texture of a material read from a VMT in `root`: that root first, then the others.
bool FindBaseTexture(SmdFolderListings* listings, const SmdMaterialSources& sources, int root, const char* baseTexture,
                     char* found, size_t size, const SmdTextureTrace* trace)
{
    // k starts at -1 to try the VMT's own root first and then skips it in the ordinary pass: with
    // three roots and root 1 the order is 1, 0, 2.
    for (int k = -1; k < sources.rootCount; ++k) {
        const int r = k < 0 ? root : k;
        if (k == root) {
            continue;
        }
        for (const char* extension : kTextureExtensions) {
            char relative[MAX_PATH];
            if (!Fits(std::snprintf(relative, sizeof relative, "%s%s", baseTexture, extension), sizeof relative)) {
                continue;
            }
            if (FindFile(listings, sources.roots[r], relative, found, size)) {
                Report(trace, found, "found");
                return true;
            }
            // Only for the report; a path cut short here changes nothing else.
            char tried[2 * MAX_PATH];
            std::snprintf(tried, sizeof tried, "%s%s", sources.roots[r], relative);
            Report(trace, tried, "missing");
        }
    }
    return false;
}

}  // namespace

void SmdFindMaterialRoots(const char* const* given, int givenCount, const char* modelFolder,
                          SmdMaterialSources* sources)
{
    // Roots are searched in the order added: given folders, then the model's folder and its
    // ancestors, then the environment variable's list.
    sources->rootCount = 0;
    for (int k = 0; k < givenCount; ++k) {
        AddRoot(sources, given[k]);
    }
    AddAncestorRoots(sources, modelFolder);
    const char* variable = std::getenv(SMD_MATERIALS_VARIABLE);
    // Items are separated by ':'; empty items are ignored by AddRoot and items too long for folder
    // are skipped.
    for (const char* c = variable; c != nullptr && *c != '\0';) {
        const char* end = std::strchr(c, ':');
        const size_t length = end != nullptr ? static_cast<size_t>(end - c) : std::strlen(c);
        char folder[MAX_PATH];
        if (length < sizeof folder) {
            std::memcpy(folder, c, length);
            folder[length] = '\0';
            AddRoot(sources, folder);
        }
        c += length + (end != nullptr ? 1 : 0);
    }
}

bool SmdAddMaterialFolder(SmdMaterialSources* sources, const char* folder)
{
    // On success the folder is stored relative, with '/' separators and a trailing '/':
    // "\models\\player" becomes "models/player/".
    if (sources->folderCount == SMD_MAX_MATERIAL_FOLDERS) {
        return false;
    }
    char* out = sources->folders[sources->folderCount];
    size_t length = 0;
    for (const char* c = folder; *c != '\0'; ++c) {
        const char d = *c == '\\' ? '/' : *c;
        // Leading and repeated separators are dropped.
        if (d == '/' && (length == 0 || out[length - 1] == '/')) {
            continue;
        }
        // Room for this character, a trailing '/' and the terminator.
        if (length + 2 >= MAX_PATH) {
            return false;
        }
        out[length++] = d;
    }
    if (length > 0 && out[length - 1] != '/') {
        out[length++] = '/';
    }
    out[length] = '\0';
    ++sources->folderCount;
    return true;
}

bool SmdFindSourceMaterial(const SmdMaterialSources& sources, const char* name, char* found, size_t size,
                           unsigned char* mode, const SmdTextureTrace* trace, SmdFolderListings* listings)
{
    // The material's file name without its extension ("body.bmp" is the material "body").
    char stem[MAX_PATH];
    // base is the part after the last '/' or '\'.
    const char* base = name;
    for (const char* c = name; *c != '\0'; ++c) {
        base = *c == '/' || *c == '\\' ? c + 1 : base;
    }
    if (!Fits(std::snprintf(stem, sizeof stem, "%s", base), sizeof stem) || stem[0] == '\0') {
        return false;
    }
    char* dot = std::strrchr(stem, '.');
    // A dot at the start is kept, so ".skin" stays the whole stem.
    if (dot != nullptr && dot != stem) {
        *dot = '\0';
    }
    // Without folders, one pass with an empty folder looks for the VMT directly under each root.
    const int folderCount = sources.folderCount > 0 ? sources.folderCount : 1;
    // Every folder of one root is tried before the next root.
    for (int r = 0; r < sources.rootCount; ++r) {
        for (int f = 0; f < folderCount; ++f) {
            const char* folder = sources.folderCount > 0 ? sources.folders[f] : "";
            char relative[MAX_PATH];
            char vmt[MAX_PATH];
            if (!Fits(std::snprintf(relative, sizeof relative, "%s%s.vmt", folder, stem), sizeof relative)) {
                continue;
            }
            if (!FindFile(listings, sources.roots[r], relative, vmt, sizeof vmt)) {
                char tried[2 * MAX_PATH];
                std::snprintf(tried, sizeof tried, "%s%s", sources.roots[r], relative);
                Report(trace, tried, "missing");
                continue;
            }
            VmtMaterial material;
            char reason[VMT_REASON_SIZE + MAX_PATH];
            IncludeSearch search{listings, sources.roots[r]};
            // A VMT that cannot be read is reported with its reason and the search goes on.
            if (!ReadVmtFile(vmt, FindInclude, &search, &material, reason, sizeof reason)) {
                Report(trace, vmt, reason);
                continue;
            }
            if (material.baseTexture[0] == '\0') {
                Report(trace, vmt, "names no $basetexture");
                continue;
            }
            Report(trace, vmt, "found");
            // When the base texture is found nowhere, the next folder or root is tried.
            if (FindBaseTexture(listings, sources, r, material.baseTexture, found, size, trace)) {
                *mode = material.translucent ? SMD_MATERIAL_TRANSLUCENT
                        : material.alphaTest ? SMD_MATERIAL_ALPHA_TEST
                                             : SMD_MATERIAL_OPAQUE;
                // A translucent material is reported as translucent even when it also uses alpha
                // testing.
                return true;
            }
        }
    }
    return false;
}
