// Material textures of a reference file: each material name resolved to a file, each
// distinct file loaded once and shared by the materials that reach it, a budget for all
// textures of one reference file, and a light grey stand-in for a material without one.
#pragma once

// How a material's texture file was found, or why the material has no texture of its own.
// The name is looked up as given, then with a match that ignores case in its directory,
// then with its extension replaced by (or, after an extension, added) .bmp, .tga, .png,
// .jpg or .dds; first the material line's first word, then its whole trimmed line. Only when
// none of that finds a file is the name looked up as a Source material (source_materials.h).
#define SMD_TEXTURE_NOT_LOOKED_UP 0       // no device to load textures on
#define SMD_TEXTURE_AS_GIVEN 1            // the name names a file
#define SMD_TEXTURE_BY_CASE 2             // a file whose name differs only in case
#define SMD_TEXTURE_BY_EXTENSION 3        // with another extension (case ignored)
#define SMD_TEXTURE_WHOLE_LINE 4          // added to the above: the whole line, not the first word
#define SMD_TEXTURE_MISSING 8             // no file by any rule
#define SMD_TEXTURE_REFUSED 9             // found, but the texture loader refused it
#define SMD_TEXTURE_OVER_BUDGET 10        // found, but it would exceed the texture budget
#define SMD_TEXTURE_PATH_TOO_LONG 11      // the path to look up does not fit
#define SMD_TEXTURE_FROM_MATERIAL 12      // the texture a Source material (VMT) names
#define SMD_TEXTURE_OVER_MODEL_BUDGET 13  // found, but the model's memory budget has no room for it

// The textures of one reference file may take at most this many bytes (every level of
// every distinct texture as the device stores it).
#define SMD_TEXTURE_BUDGET_BYTES (256u * 1024 * 1024)

// The colour of the stand-in texture: a light neutral grey, so that an untextured material
// still shows its shape and toon bands.
#define SMD_MISSING_TEXTURE_COLOR 0xFFC0C0C0u

// Room for a found file's path: the directory, a material name, a replaced extension.
#define SMD_TEXTURE_PATH_SIZE SMD_PATH_SIZE

// What a rule value says, for tools: "found as given", "found by case (whole line)", ...
const char* SmdTextureRuleText(int rule);

struct SmdMaterialSources;
struct SmdTextureTrace;

// Looks one material up as SmdMesh::LoadMaterials does (`sources` may be null), telling
// `trace` each path tried and what came of it. Returns the rule and writes the file found
// (SMD_TEXTURE_PATH_SIZE bytes) and the material's SMD_MATERIAL_* mode.
int SmdLookUpMaterial(const char* directory, const char* const* folders, int folderCount,
                      const SmdMaterialSources* sources, const char* name, const char* line, char* found,
                      unsigned char* mode, const SmdTextureTrace* trace);
