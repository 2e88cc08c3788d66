// Loading the material textures of a reference file into its mesh.
#include "smd/smd_textures.h"

#include <cstdio>
#include <cstring>
#include <new>

#include "platform/win32/win32_find_file.h"
#include "smd/smd_model.h"

namespace {

const char* const kExtensions[] = {".bmp", ".tga", ".png", ".jpg", ".dds"};

bool Fits(int length, size_t size) { return length >= 0 && static_cast<size_t>(length) < size; }

// The directory part of a path (through its last slash or backslash) and its last part.
const char* LastPart(const char* path)
{
    const char* last = path;
    for (const char* c = path; *c != '\0'; ++c) {
        if (*c == '/' || *c == '\\') {
            last = c + 1;
        }
    }
    return last;
}

// Looks for `name` (which may hold directories) in `directory`, ignoring the case of its last
// part. A file named exactly so wins over one whose name differs in case. Writes the path of
// the file found to `found` and returns SMD_TEXTURE_AS_GIVEN or SMD_TEXTURE_BY_CASE, or
// SMD_TEXTURE_MISSING. Directories are passed over; other special files are found, so that
// the loader refuses them with its reason.
int FindIgnoringCase(const char* directory, const char* name, char* found)
{
    char pattern[SMD_TEXTURE_PATH_SIZE];
    if (!Fits(std::snprintf(pattern, sizeof pattern, "%s%s", directory, name), sizeof pattern)) {
        return SMD_TEXTURE_PATH_TOO_LONG;
    }
    const char* lastPart = LastPart(name);
    // A wildcard in a material name is part of the name; no file has one.
    if (lastPart[0] == '\0' || std::strpbrk(lastPart, "*?") != nullptr) {
        return SMD_TEXTURE_MISSING;
    }
    WIN32_FIND_DATAA entry;
    HANDLE search = FindFirstFileA(pattern, &entry);
    if (search == INVALID_HANDLE_VALUE) {
        return SMD_TEXTURE_MISSING;
    }
    int rule = SMD_TEXTURE_MISSING;
    char foundName[MAX_PATH] = "";
    do {
        if ((entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
            continue;
        }
        if (std::strcmp(entry.cFileName, lastPart) == 0) {
            rule = SMD_TEXTURE_AS_GIVEN;
            std::memcpy(foundName, entry.cFileName, sizeof foundName);
            break;
        }
        if (rule == SMD_TEXTURE_MISSING) {
            rule = SMD_TEXTURE_BY_CASE;
            std::memcpy(foundName, entry.cFileName, sizeof foundName);
        }
    } while (FindNextFileA(search, &entry));
    FindClose(search);
    if (rule == SMD_TEXTURE_MISSING) {
        return rule;
    }
    const int prefix = static_cast<int>(lastPart - name);
    if (!Fits(std::snprintf(found, SMD_TEXTURE_PATH_SIZE, "%s%.*s%s", directory, prefix, name, foundName),
              SMD_TEXTURE_PATH_SIZE)) {
        return SMD_TEXTURE_PATH_TOO_LONG;
    }
    return rule;
}

// The rules for one name: as given or by case, then each extension in place of the name's
// own (and, when it has one, after it).
int FindByRules(const char* directory, const char* name, char* found)
{
    int rule = FindIgnoringCase(directory, name, found);
    if (rule != SMD_TEXTURE_MISSING) {
        return rule;
    }
    const char* lastPart = LastPart(name);
    const char* dot = std::strrchr(lastPart, '.');
    const int stemLength = static_cast<int>(dot != nullptr ? dot - name : std::strlen(name));
    for (int form = 0; form < (dot != nullptr ? 2 : 1); ++form) {
        const int keptLength = form == 0 ? stemLength : static_cast<int>(std::strlen(name));
        for (const char* extension : kExtensions) {
            char candidate[SMD_TEXTURE_PATH_SIZE];
            std::snprintf(candidate, sizeof candidate, "%.*s%s", keptLength, name, extension);
            if (std::strcmp(candidate, name) == 0) {
                continue;
            }
            rule = FindIgnoringCase(directory, candidate, found);
            if (rule == SMD_TEXTURE_AS_GIVEN || rule == SMD_TEXTURE_BY_CASE) {
                return SMD_TEXTURE_BY_EXTENSION;
            }
        }
    }
    return SMD_TEXTURE_MISSING;
}

// Resolves one material: its first word, then its whole line when that is longer.
int ResolveMaterial(const char* directory, const char* name, const char* line, char* found)
{
    const int rule = FindByRules(directory, name, found);
    if (rule != SMD_TEXTURE_MISSING || line[0] == '\0' || std::strcmp(line, name) == 0) {
        return rule;
    }
    const int lineRule = FindByRules(directory, line, found);
    return lineRule == SMD_TEXTURE_MISSING || lineRule == SMD_TEXTURE_PATH_TOO_LONG ? rule
                                                                                    : lineRule | SMD_TEXTURE_WHOLE_LINE;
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
    case SMD_TEXTURE_PATH_TOO_LONG: return "path too long";
    default: return "unknown";
    }
}

// Each material is looked up and loaded on its own: a texture that fails leaves the others
// as they are. With a null device the files are looked up but not loaded, and every entry
// stays empty.
bool SmdMesh::LoadMaterials(IDirect3DDevice9* device, int count, const char* directory,
                            const char names[][SMD_NAME_SIZE], const char lines[][SMD_NAME_SIZE])
{
    if (count <= 0 || count > SMD_MAX_MATERIALS) {
        return false;
    }
    ReleaseTextures();
    std::memset(materialPaths, 0, sizeof materialPaths);
    std::memset(textureRules, SMD_TEXTURE_NOT_LOOKED_UP, sizeof textureRules);
    std::memset(textureFiles, 0, sizeof textureFiles);
    for (int k = 0; k < count; ++k) {
        std::snprintf(materialPaths[k], SMD_NAME_SIZE, "%s%s", directory, names[k]);
    }
    textures = new (std::nothrow) IDirect3DTexture9*[count]();
    if (textures == nullptr) {
        return false;
    }
    textureCount = count;

    char normalPaths[SMD_MAX_MATERIALS][SMD_TEXTURE_PATH_SIZE];
    unsigned long long spent = 0;
    bool allLoaded = true;
    for (int k = 0; k < count; ++k) {
        int rule = ResolveMaterial(directory, names[k], lines[k], textureFiles[k]);
        if (rule == SMD_TEXTURE_MISSING || rule == SMD_TEXTURE_PATH_TOO_LONG) {
            textureFiles[k][0] = '\0';
            normalPaths[k][0] = '\0';
            textureRules[k] = static_cast<unsigned char>(rule);
            allLoaded = false;
            continue;
        }
        // A file reached before is not loaded again: its texture is shared, or its refusal.
        if (device == nullptr) {
            textureRules[k] = static_cast<unsigned char>(rule);
            continue;
        }
        NormalisePath(textureFiles[k], normalPaths[k]);
        int same = -1;
        for (int j = 0; j < k && same < 0; ++j) {
            if (std::strcmp(normalPaths[j], normalPaths[k]) == 0) {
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
        } else {
            D3DXIMAGE_INFO info;
            if (FAILED(D3DXGetImageInfoFromFileA(textureFiles[k], &info))) {
                rule = SMD_TEXTURE_REFUSED;
            } else if (spent + TextureBytes(info) > SMD_TEXTURE_BUDGET_BYTES) {
                rule = SMD_TEXTURE_OVER_BUDGET;
            } else if (FAILED(D3DXCreateTextureFromFileA(device, textureFiles[k], &textures[k]))) {
                textures[k] = nullptr;
                rule = SMD_TEXTURE_REFUSED;
            } else {
                spent += TextureBytes(info);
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
    textureCount = 0;
}
