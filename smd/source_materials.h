// Source materials: a material name looked up as a VMT file under each $cdmaterials folder of
// each materials root, and the texture its $basetexture names (a VTF file, or a TGA or PNG
// file of that name in a materialsrc folder).
#pragma once

class SmdFolderListings;

#include <cstddef>

#include "platform/win32/win32.h"
#include "smd/material_modes.h"

#define SMD_MAX_MATERIAL_ROOTS 16
#define SMD_MAX_MATERIAL_FOLDERS 8
#define SMD_MAX_RENDER_MODES 64

// Where materials are looked for, and the render modes a QC gives textures.
struct SmdMaterialSources {
    int rootCount;
    char roots[SMD_MAX_MATERIAL_ROOTS][MAX_PATH];  // each ending in '/'
    int folderCount;
    // $cdmaterials folders as a model source names them, relative to a root: '/' separators,
    // each ending in '/' (or empty: the root itself).
    char folders[SMD_MAX_MATERIAL_FOLDERS][MAX_PATH];
    int renderModeCount;
    SmdTextureRenderMode renderModes[SMD_MAX_RENDER_MODES];  // $texrendermode lines
};

// The environment variable that names materials roots, ':' between several.
#define SMD_MATERIALS_VARIABLE "GLIMVAR_MATERIALS"

// Fills the roots in the order they are searched: each of `given` (--materials), then a
// "materials" and a "materialsrc" folder (any case) in `modelFolder` and in each of its
// ancestors, nearest first, then those GLIMVAR_MATERIALS names. Roots beyond
// SMD_MAX_MATERIAL_ROOTS are left out. Leaves the folders alone.
void SmdFindMaterialRoots(const char* const* given, int givenCount, const char* modelFolder,
                          SmdMaterialSources* sources);

// Adds a $cdmaterials folder as written (backslashes, leading or missing separators); false
// when there is no room or it is too long.
bool SmdAddMaterialFolder(SmdMaterialSources* sources, const char* folder);

// Reports each path the texture lookup tries and what came of it.
struct SmdTextureTrace {
    void (*tried)(void* context, const char* path, const char* outcome);
    void* context;
};

// Looks the material up: name's file name without its extension, as a VMT file in each root's
// folders; then its $basetexture in the VMT's root and in every other root, as .vtf, .tga or
// .png; every path component matched in any case, among the entries `listings` gives. Writes
// the texture's path (found, `size` bytes) and the material's SMD_MATERIAL_* flags; returns
// false when none is found.
bool SmdFindSourceMaterial(const SmdMaterialSources& sources, const char* name, char* found, size_t size,
                           unsigned char* mode, const SmdTextureTrace* trace, SmdFolderListings* listings);
