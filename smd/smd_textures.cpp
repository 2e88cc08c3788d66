// Loading the material textures of a reference file into its mesh.
#include "smd/smd_textures.h"

#include <strings.h>

#include <cstdio>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "platform/win32/win32_platform.h"
#include "smd/folder_listings.h"
#include "smd/smd_model.h"
#include "smd/source_materials.h"

namespace {

const char* const kExtensions[] = {".bmp", ".tga", ".png", ".jpg", ".dds"};

bool Fits(int length, size_t size) { return length >= 0 && static_cast<size_t>(length) < size; }

bool SameIgnoringCase(const char* a, const char* b, size_t length) { return strncasecmp(a, b, length) == 0; }

// How well a file name answers a wanted name (its last part) whose first stemLength
// characters come before its extension: 0 named exactly, 1 differing in case only, then
// from 2 on each extension in place of the wanted one's and, when it has one, after it (an
// exact case before a differing one); -1 when it does not answer.
int MatchRank(const char* file, const char* wanted, size_t stemLength)
{
    const size_t fileLength = std::strlen(file);
    const size_t wantedLength = std::strlen(wanted);
    if (fileLength == wantedLength && SameIgnoringCase(file, wanted, fileLength)) {
        return std::strcmp(file, wanted) == 0 ? 0 : 1;
    }
    const size_t extensionCount = sizeof kExtensions / sizeof kExtensions[0];
    const size_t keptLengths[2] = {stemLength, wantedLength};
    for (int form = 0; form < (stemLength < wantedLength ? 2 : 1); ++form) {
        const size_t kept = keptLengths[form];
        for (size_t e = 0; e < extensionCount; ++e) {
            const size_t extensionLength = std::strlen(kExtensions[e]);
            if (fileLength == kept + extensionLength && SameIgnoringCase(file, wanted, kept) &&
                SameIgnoringCase(file + kept, kExtensions[e], extensionLength)) {
                const bool exactCase =
                    std::strncmp(file, wanted, kept) == 0 && std::strcmp(file + kept, kExtensions[e]) == 0;
                return 2 + 2 * static_cast<int>(form * extensionCount + e) + (exactCase ? 0 : 1);
            }
        }
    }
    return -1;
}

// Looks for `name` (which may hold directories) in `directory` by the rules. Writes the
// path of the file found to `found` and returns its rule, or SMD_TEXTURE_MISSING.
// Directories are passed over; other special files are found, so that the loader refuses
// them with its reason.
int FindByRules(SmdFolderListings* listings, const char* directory, const char* name, char* found,
                const SmdTextureTrace* trace)
{
    const char* wanted = SmdFileName(name);
    if (wanted[0] == '\0') {
        return SMD_TEXTURE_MISSING;
    }
    const int prefix = static_cast<int>(wanted - name);
    char searched[SMD_TEXTURE_PATH_SIZE];
    if (!Fits(std::snprintf(searched, sizeof searched, "%s%.*s", directory, prefix, name), sizeof searched)) {
        return SMD_TEXTURE_PATH_TOO_LONG;
    }
    const std::vector<SmdFolderEntry>& entries = listings->Entries(searched);
    const char* dot = std::strrchr(wanted, '.');
    const size_t stemLength = dot != nullptr ? static_cast<size_t>(dot - wanted) : std::strlen(wanted);
    int bestRank = -1;
    size_t best = 0;
    for (size_t k = 0; k < entries.size() && bestRank != 0; ++k) {
        if (entries[k].directory) {
            continue;
        }
        const int rank = MatchRank(entries[k].name.c_str(), wanted, stemLength);
        if (rank >= 0 && (bestRank < 0 || rank < bestRank)) {
            bestRank = rank;
            best = k;
        }
    }
    if (bestRank < 0) {
        if (trace != nullptr) {
            char tried[SMD_TEXTURE_PATH_SIZE + SMD_NAME_SIZE];
            std::snprintf(tried, sizeof tried, "%s%s", searched, wanted);
            trace->tried(trace->context, tried, "missing in any case and with .bmp, .tga, .png, .jpg or .dds");
        }
        return SMD_TEXTURE_MISSING;
    }
    if (!Fits(std::snprintf(found, SMD_TEXTURE_PATH_SIZE, "%s%s", searched, entries[best].name.c_str()),
              SMD_TEXTURE_PATH_SIZE)) {
        return SMD_TEXTURE_PATH_TOO_LONG;
    }
    if (trace != nullptr) {
        trace->tried(trace->context, found, "found");
    }
    return bestRank == 0 ? SMD_TEXTURE_AS_GIVEN : bestRank == 1 ? SMD_TEXTURE_BY_CASE : SMD_TEXTURE_BY_EXTENSION;
}

// Resolves one material: its first word, then its whole line when that is longer.
int ResolveMaterial(SmdFolderListings* listings, const char* directory, const char* name, const char* line, char* found,
                    const SmdTextureTrace* trace)
{
    const int rule = FindByRules(listings, directory, name, found, trace);
    if (rule != SMD_TEXTURE_MISSING || line[0] == '\0' || std::strcmp(line, name) == 0) {
        return rule;
    }
    const int lineRule = FindByRules(listings, directory, line, found, trace);
    return lineRule == SMD_TEXTURE_MISSING || lineRule == SMD_TEXTURE_PATH_TOO_LONG ? rule
                                                                                    : lineRule | SMD_TEXTURE_WHOLE_LINE;
}

// The GoldSrc render modes of a material: its texture name's flags and the QC's lines for it.
unsigned char GoldSrcModes(const SmdMaterialSources& sources, const char* name)
{
    return SmdTextureNameModes(name) | SmdRenderModesOf(sources.renderModes, sources.renderModeCount, name);
}

// Today's rules in the reference's directory and then in each folder; only when they find no
// file, the name as a Source material. A model opened with sources has the GoldSrc render modes
// of materials that are no Source material.
int FindMaterialTexture(SmdFolderListings* listings, const char* directory, const char* const* folders, int folderCount,
                        const SmdMaterialSources* sources, const char* name, const char* line, char* found,
                        unsigned char* mode, const SmdTextureTrace* trace)
{
    *mode = SMD_MATERIAL_OPAQUE;
    int rule = ResolveMaterial(listings, directory, name, line, found, trace);
    for (int f = 0; f < folderCount && rule == SMD_TEXTURE_MISSING; ++f) {
        rule = ResolveMaterial(listings, folders[f], name, line, found, trace);
    }
    if (rule == SMD_TEXTURE_MISSING && sources != nullptr &&
        SmdFindSourceMaterial(*sources, name, found, SMD_TEXTURE_PATH_SIZE, mode, trace, listings)) {
        rule = SMD_TEXTURE_FROM_MATERIAL;
    } else if (sources != nullptr) {
        *mode = GoldSrcModes(*sources, name);
    }
    return rule;
}

// The texture an earlier reference of the opening loaded from the file (with the same mask), or
// null.
const SmdLoadedTextures::Entry* LoadedBefore(const SmdLoadedTextures* loaded, bool identified,
                                             const Win32FileIdentity& identity, unsigned char modes)
{
    return loaded != nullptr && identified ? loaded->Find(identity, (modes & SMD_MATERIAL_MASKED) != 0) : nullptr;
}

// A file's size, or -1 when it cannot be opened.
long long FileBytes(const char* path)
{
    FILE* file = Win32OpenFile(path, "rb");
    if (file == nullptr) {
        return -1;
    }
    const long length = _filelength(_fileno(file));
    std::fclose(file);
    return length;
}

// A masked texture is loaded without its BMP palette's last colour; other files keep the alpha
// they have.
HRESULT LoadTexture(IDirect3DDevice9* device, const char* path, unsigned char modes, IDirect3DTexture9** texture)
{
    D3DCOLOR key = 0;
    if ((modes & SMD_MATERIAL_MASKED) == 0 || !SmdMaskColor(path, &key)) {
        key = 0;
    }
    return D3DXCreateTextureFromFileExA(device, path, D3DX_DEFAULT, D3DX_DEFAULT, D3DX_DEFAULT, 0, D3DFMT_UNKNOWN,
                                        D3DPOOL_MANAGED, D3DX_DEFAULT, D3DX_DEFAULT, key, nullptr, nullptr, texture);
}

// The path with "." parts, repeated separators and "part/.." pairs taken out, so that names
// reaching one file through different spellings compare equal.
void NormalisePath(const char* path, char* normal)
{
    const char* parts[SMD_TEXTURE_PATH_SIZE];
    int lengths[SMD_TEXTURE_PATH_SIZE];
    int count = 0;
    const bool absolute = path[0] == '/' || path[0] == '\\';
    for (const char* c = path; *c != '\0';) {
        while (*c == '/' || *c == '\\') {
            ++c;
        }
        const char* start = c;
        while (*c != '\0' && *c != '/' && *c != '\\') {
            ++c;
        }
        const int length = static_cast<int>(c - start);
        if (length == 0 || (length == 1 && start[0] == '.')) {
            continue;
        }
        const bool parent = length == 2 && start[0] == '.' && start[1] == '.';
        if (parent && count > 0 && !(lengths[count - 1] == 2 && std::strncmp(parts[count - 1], "..", 2) == 0)) {
            --count;
            continue;
        }
        parts[count] = start;
        lengths[count] = length;
        ++count;
    }
    size_t at = 0;
    if (absolute) {
        normal[at++] = '/';
    }
    for (int k = 0; k < count; ++k) {
        if (k > 0) {
            normal[at++] = '/';
        }
        std::memcpy(normal + at, parts[k], static_cast<size_t>(lengths[k]));
        at += static_cast<size_t>(lengths[k]);
    }
    normal[at] = '\0';
}

// Bytes the device keeps for a texture made from this file: every level of its chain.
unsigned long long TextureBytes(const D3DXIMAGE_INFO& info)
{
    const bool dxt = info.Format == D3DFMT_DXT1 || info.Format == D3DFMT_DXT3 || info.Format == D3DFMT_DXT5;
    unsigned long long bytes = 0;
    unsigned int width = info.Width;
    unsigned int height = info.Height;
    for (unsigned int level = 0;; ++level) {
        if (dxt) {
            const unsigned long long blocks = ((width + 3) / 4ull) * ((height + 3) / 4ull);
            bytes += blocks * (info.Format == D3DFMT_DXT1 ? 8 : 16);
            if (level + 1 >= info.MipLevels) {
                break;
            }
        } else {
            bytes += 4ull * width * height;
        }
        if (width == 1 && height == 1) {
            break;
        }
        width = width > 1 ? width / 2 : 1;
        height = height > 1 ? height / 2 : 1;
    }
    return bytes;
}

IDirect3DTexture9* CreateGreyTexture(IDirect3DDevice9* device)
{
    IDirect3DTexture9* texture = nullptr;
    if (FAILED(device->CreateTexture(1, 1, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &texture, nullptr))) {
        return nullptr;
    }
    D3DLOCKED_RECT locked;
    if (FAILED(texture->LockRect(0, &locked, nullptr, 0))) {
        texture->Release();
        return nullptr;
    }
    const unsigned int color = SMD_MISSING_TEXTURE_COLOR;
    std::memcpy(locked.pBits, &color, sizeof color);
    texture->UnlockRect(0);
    return texture;
}

}  // namespace

const char* SmdTextureRuleText(int rule)
{
    switch (rule) {
    case SMD_TEXTURE_NOT_LOOKED_UP: return "not looked up";
    case SMD_TEXTURE_AS_GIVEN: return "found as named";
    case SMD_TEXTURE_BY_CASE: return "found by case";
    case SMD_TEXTURE_BY_EXTENSION: return "found by extension";
    case SMD_TEXTURE_AS_GIVEN | SMD_TEXTURE_WHOLE_LINE: return "found as the whole line names it";
    case SMD_TEXTURE_BY_CASE | SMD_TEXTURE_WHOLE_LINE: return "found by case from the whole line";
    case SMD_TEXTURE_BY_EXTENSION | SMD_TEXTURE_WHOLE_LINE: return "found by extension from the whole line";
    case SMD_TEXTURE_MISSING: return "missing";
    case SMD_TEXTURE_REFUSED: return "refused by the texture loader (damaged, not a regular file, or too large)";
    case SMD_TEXTURE_OVER_BUDGET: return "skipped: the reference's textures would exceed 256 MB";
    case SMD_TEXTURE_OVER_MODEL_BUDGET: return "skipped: the model's memory budget has no room for it";
    case SMD_TEXTURE_PATH_TOO_LONG: return "path too long";
    case SMD_TEXTURE_FROM_MATERIAL: return "found through its Source material (VMT)";
    default: return "unknown";
    }
}

int SmdLookUpMaterial(const char* directory, const char* const* folders, int folderCount,
                      const SmdMaterialSources* sources, const char* name, const char* line, char* found,
                      unsigned char* mode, const SmdTextureTrace* trace)
{
    SmdFolderListings listings;
    return FindMaterialTexture(&listings, directory, folders, folderCount, sources, name, line, found, mode, trace);
}

// Each material is looked up and loaded on its own: a texture that fails leaves the others
// as they are. With a null device the files are looked up but not loaded, and every entry
// stays empty.
bool SmdMesh::LoadMaterials(IDirect3DDevice9* device, int count, const char* directory, const char* const* folders,
                            int folderCount, const SmdMaterialSources* sources, const char names[][SMD_NAME_SIZE],
                            const char lines[][SMD_NAME_SIZE], SmdOpening* opening)
{
    if (count <= 0 || count > SMD_MAX_MATERIALS) {
        return false;
    }
    ReleaseTextures();
    std::memset(materialPaths, 0, sizeof materialPaths);
    for (int k = 0; k < count; ++k) {
        std::snprintf(materialPaths[k], SMD_NAME_SIZE, "%s%s", directory, names[k]);
    }
    textures = new (std::nothrow) IDirect3DTexture9*[count]();
    textureFiles.reset(new (std::nothrow) char[count][SMD_TEXTURE_PATH_SIZE]());
    const size_t entries = static_cast<size_t>(count);
    if (textures == nullptr || textureFiles == nullptr ||
        !SmdMakeTable(&textureRules, entries) ||   // SMD_TEXTURE_NOT_LOOKED_UP
        !SmdMakeTable(&materialModes, entries)) {  // SMD_MATERIAL_OPAQUE
        ReleaseTextures();
        return false;
    }
    textureCount = count;

    SmdFolderListings ownListings;
    SmdFolderListings* listings = opening != nullptr ? &opening->listings : &ownListings;
    SmdLoadedTextures* loaded = opening != nullptr ? &opening->textures : nullptr;
    SmdStorageBudget* budget = opening != nullptr && opening->budget.ceiling > 0 ? &opening->budget : nullptr;
    std::vector<std::string> normalPaths(static_cast<size_t>(count));
    std::vector<Win32FileIdentity> identities(static_cast<size_t>(count));
    std::vector<bool> identified(static_cast<size_t>(count), false);
    char normal[SMD_TEXTURE_PATH_SIZE];
    unsigned long long spent = 0;
    bool allLoaded = true;
    for (int k = 0; k < count; ++k) {
        int rule = FindMaterialTexture(listings, directory, folders, folderCount, sources, names[k], lines[k],
                                       textureFiles[k], &materialModes[k], nullptr);
        if (rule == SMD_TEXTURE_MISSING || rule == SMD_TEXTURE_PATH_TOO_LONG) {
            textureFiles[k][0] = '\0';
            normalPaths[k].clear();
            textureRules[k] = static_cast<unsigned char>(rule);
            allLoaded = false;
            continue;
        }
        // A file reached before is not loaded again: its texture is shared, or its refusal.
        if (device == nullptr) {
            textureRules[k] = static_cast<unsigned char>(rule);
            continue;
        }
        // One file: the same path, or one the file system says reaches it (a link, a hard link).
        NormalisePath(textureFiles[k], normal);
        normalPaths[k] = normal;
        identified[k] = Win32GetFileIdentity(textureFiles[k], &identities[k]);
        int same = -1;
        for (int j = 0; j < k && same < 0; ++j) {
            const bool sameFile =
                normalPaths[j] == normalPaths[k] || (identified[j] && identified[k] && identities[j] == identities[k]);
            if (sameFile && ((materialModes[j] ^ materialModes[k]) & SMD_MATERIAL_MASKED) == 0) {
                same = j;
            }
        }
        if (same >= 0) {
            textures[k] = textures[same];
            if (textures[k] != nullptr) {
                textures[k]->AddRef();
            } else {
                rule = textureRules[same];
            }
        } else if (const SmdLoadedTextures::Entry* known =
                       LoadedBefore(loaded, identified[k], identities[k], materialModes[k])) {
            // Loaded (or refused) for another reference of the opening.
            textures[k] = known->texture;
            if (textures[k] != nullptr) {
                textures[k]->AddRef();
            } else {
                rule = known->rule;
            }
        } else {
            D3DXIMAGE_INFO info;
            const long long fileSize = budget != nullptr ? FileBytes(textureFiles[k]) : 0;
            if (FAILED(D3DXGetImageInfoFromFileA(textureFiles[k], &info)) || fileSize < 0) {
                rule = SMD_TEXTURE_REFUSED;
            } else if (spent + TextureBytes(info) > SMD_TEXTURE_BUDGET_BYTES) {
                rule = SMD_TEXTURE_OVER_BUDGET;
            } else if (budget != nullptr && static_cast<long long>(TextureBytes(info)) > budget->Left(fileSize)) {
                rule = SMD_TEXTURE_OVER_MODEL_BUDGET;
            } else if (FAILED(LoadTexture(device, textureFiles[k], materialModes[k], &textures[k]))) {
                textures[k] = nullptr;
                rule = SMD_TEXTURE_REFUSED;
            } else {
                spent += TextureBytes(info);
                if (budget != nullptr) {
                    budget->fileBytes += fileSize;
                    budget->storedBytes += static_cast<long long>(TextureBytes(info));
                }
            }
            // What the file itself decides is kept for the opening; what a budget decides is not.
            if (loaded != nullptr && identified[k] && (textures[k] != nullptr || rule == SMD_TEXTURE_REFUSED)) {
                loaded->Add(identities[k], (materialModes[k] & SMD_MATERIAL_MASKED) != 0, textures[k], rule);
            }
        }
        textureRules[k] = static_cast<unsigned char>(rule);
        allLoaded = allLoaded && textures[k] != nullptr;
    }

    if (device == nullptr) {
        return false;
    }
    IDirect3DTexture9* grey = nullptr;
    for (int k = 0; k < count; ++k) {
        if (textures[k] != nullptr) {
            continue;
        }
        if (grey == nullptr) {
            grey = CreateGreyTexture(device);
            if (grey == nullptr) {
                break;
            }
            textures[k] = grey;
        } else {
            textures[k] = grey;
            grey->AddRef();
        }
    }
    return allLoaded;
}

void SmdMesh::ReleaseTextures()
{
    if (textures != nullptr) {
        for (int k = 0; k < textureCount; ++k) {
            if (textures[k] != nullptr) {
                textures[k]->Release();
            }
        }
        delete[] textures;
        textures = nullptr;
    }
    textureRules.clear();
    textureFiles.reset();
    materialModes.clear();
    textureCount = 0;
}
