// What the files of one opening of a model share: the folders their texture lookups list (each
// once), the texture files they load (each once, however many names and references reach it),
// and the memory budget of the whole model.
#pragma once

#include <map>
#include <utility>

#include "platform/d3d9/d3d9.h"
#include "platform/win32/win32_platform.h"
#include "smd/folder_listings.h"

// What a store opened by the user may hold in all: the storage its files need (nodes,
// triangles, key frames, textures) at most SMD_BUDGET_PER_FILE_BYTE times their bytes and an
// allowance, and never more than a ceiling, however many files or names it has. The default
// character's store has no budget (ceiling 0).
#define SMD_BUDGET_PER_FILE_BYTE 4
#define SMD_BUDGET_ALLOWANCE (64LL << 20)
struct SmdStorageBudget {
    long long ceiling = 0;      // 0: no budget
    long long fileBytes = 0;    // of the files loaded so far
    long long storedBytes = 0;  // what their storage takes
    // What the storage of one more file of fileSize bytes may take.
    long long Left(long long fileSize) const;
};

// Texture files loaded for an opening, known by their identity (and whether their mask colour
// was left out); each holds one reference of its texture, or none for a file the loader
// refused, with the rule that says so.
class SmdLoadedTextures {
public:
    struct Entry {
        IDirect3DTexture9* texture;
        int rule;
    };

    SmdLoadedTextures() = default;
    ~SmdLoadedTextures();
    SmdLoadedTextures(const SmdLoadedTextures&) = delete;
    SmdLoadedTextures& operator=(const SmdLoadedTextures&) = delete;

    const Entry* Find(const Win32FileIdentity& file, bool masked) const;
    // Keeps the file's texture (a reference of its own) or its refusal.
    void Add(const Win32FileIdentity& file, bool masked, IDirect3DTexture9* texture, int rule);

private:
    std::map<std::pair<Win32FileIdentity, bool>, Entry> entries;
};

struct SmdOpening {
    SmdFolderListings listings;
    SmdLoadedTextures textures;
    SmdStorageBudget budget;
};
