// VMT files: the material text of Source models, a shader name and a { } block of "$key"
// "value" pairs (quoted or bare, // comments, keys in any case). Only what the viewer shows is
// read: the base texture and whether the material is alpha-tested or translucent. A "patch"
// material names another with "include" and changes it with its "insert" and "replace"
// blocks; includes are followed to a bounded depth.
#pragma once

#include <cstddef>

#include "platform/win32/win32.h"

#define VMT_MAX_FILE_SIZE (256 * 1024)
#define VMT_MAX_INCLUDE_DEPTH 8  // files in one chain of includes, the first one counted
#define VMT_MAX_NESTING 16       // { } blocks inside one another
#define VMT_MAX_TOKEN 255        // characters of one name or value
#define VMT_REASON_SIZE 128

// Which values a material gives (a patch changes only those it gives).
#define VMT_GIVES_BASE_TEXTURE 1u
#define VMT_GIVES_ALPHA_TEST 2u
#define VMT_GIVES_TRANSLUCENT 4u

struct VmtMaterial {
    char shader[VMT_MAX_TOKEN + 1];
    // $basetexture relative to the materials folder: '/' separators, no leading separator or
    // "materials/", no .vtf extension; empty when the material names none.
    char baseTexture[VMT_MAX_TOKEN + 1];
    bool alphaTest;
    bool translucent;
    unsigned gives;                   // VMT_GIVES_* of the values above
    char include[VMT_MAX_TOKEN + 1];  // a patch material's base, as written; empty otherwise
};

// Parses the text of one VMT file (size bytes, not zero-terminated). False, with the line and
// the reason in `reason`, for text that is not a material; *material is then unspecified.
bool ParseVmtText(const char* text, size_t size, VmtMaterial* material, char* reason, size_t reasonSize);

// Finds the file an "include" names; writes its path and returns true when it exists.
typedef bool (*VmtIncludeFinder)(void* context, const char* include, char* path, size_t pathSize);

// Reads the VMT file at path and the materials it includes (found by `find`), the changes of
// each patch applied over its base. False, with the file and the reason in `reason`, when a
// file of the chain cannot be read or parsed or the chain is longer than
// VMT_MAX_INCLUDE_DEPTH files.
bool ReadVmtFile(const char* path, VmtIncludeFinder find, void* context, VmtMaterial* material, char* reason,
                 size_t reasonSize);
