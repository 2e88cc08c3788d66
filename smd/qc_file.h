// QC files: the text that model authors keep beside their SMD files, naming the reference
// meshes, the animations and where the textures are. Only what the viewer shows is read:
// bodies, every option of each body group, skin families, sequences and animations with their frame rate
// and motion flags, folders ($cd, $pushd and $popd too), includes, variables, $origin,
// $upaxis and $texrendermode; every other command and its { } block is skipped. Paths written on Windows are
// found here too: any case, backslashes, and folders of another machine's tree.
#pragma once

#include "platform/win32/win32.h"
#include "smd/material_modes.h"
#include "smd/smd_model.h"
#include "smd/smd_motion.h"

#define QC_MAX_TEXTURE_FOLDERS 8
#define QC_MAX_MISSING 16
#define QC_MAX_INCLUDE_DEPTH 8
#define QC_MAX_FILE_SIZE (16 * 1024 * 1024)
#define QC_PATH_SIZE SMD_PATH_SIZE  // any path the system takes
#define QC_MAX_PUSHD 16
// Includes may name a file again, but all of them together give at most this many files and bytes.
#define QC_MAX_INCLUDES 1024
#define QC_MAX_INCLUDED_BYTES (64u * 1024 * 1024)
#define QC_MAX_VARIABLES 64
#define QC_MAX_BODYGROUPS 16
#define QC_MAX_BODYGROUP_OPTIONS 16
#define QC_MAX_SKINS 16
#define QC_MAX_SKIN_MATERIALS 32
#define QC_MAX_RENDER_MODES 64

// One file a QC names: the name it gives (a body's or a sequence's) and its path, relative to
// the working directory (or absolute), with '/' separators and the .smd extension.
struct QcFile {
    char name[SMD_NAME_SIZE];
    char path[QC_PATH_SIZE];
    float fps;        // a sequence's or animation's key frames per second; 0 when the QC names none
    unsigned motion;  // SMD_MOTION_* axes whose linear motion is removed (flags LX, LY, LZ)
};

// A file that could not be read, with the reason.
struct QcMissing {
    char path[QC_PATH_SIZE];
    char reason[64];
};

// A $bodygroup: its options in order, each a reference (an index into references) or blank
// (-1). One option of each group is shown at a time, the first at the start.
struct QcBodyGroup {
    char name[SMD_NAME_SIZE];
    int optionCount;
    int options[QC_MAX_BODYGROUP_OPTIONS];
};

struct QcModel {
    int referenceCount;
    QcFile references[SMD_MAX_MESHES];
    int animationCount;
    QcFile animations[SMD_MAX_ANIMATIONS];
    int textureFolderCount;
    char textureFolders[QC_MAX_TEXTURE_FOLDERS][QC_PATH_SIZE];  // each ending in '/'
    int materialFolderCount;
    char materialFolders[QC_MAX_TEXTURE_FOLDERS][QC_PATH_SIZE];  // $cdmaterials as written, for Source materials
    int missingCount;
    QcMissing missing[QC_MAX_MISSING];
    int leftOut;  // files named beyond the slots above, or with paths too long to keep
    // Folders ($cd, $cdtexture, $cdmaterials) that do not exist as written and were taken from
    // the QC's own tree instead: how many, and what the first one says.
    int movedFolderCount;
    char movedFolder[2 * MAX_PATH];
    int bodyGroupCount;
    QcBodyGroup bodyGroups[QC_MAX_BODYGROUPS];
    // $texturegroup: skin families, each a row of material names; row 0 names the materials
    // that the other rows replace, column by column.
    int skinCount;
    int skinWidth;
    char skins[QC_MAX_SKINS][QC_MAX_SKIN_MATERIALS][SMD_NAME_SIZE];
    // $origin (a translation and a turn about the up axis, in degrees) and $upaxis ('X', 'Y' or
    // 'Z'; 0 when the QC names none).
    float origin[3];
    float originTurn;
    char upAxis;
    // $texrendermode: GoldSrc render modes of textures (SMD_MATERIAL_* flags).
    int renderModeCount;
    SmdTextureRenderMode renderModes[QC_MAX_RENDER_MODES];
};

// The placement a QC's $upaxis and $origin give its model: the model's own axes turned so that
// its up axis is +Z, then moved so that the origin point is at 0 and turned about +Z.
D3DXMATRIX QcModelPlacement(const QcModel& model);

// Reads the QC file at path (and the files it includes) into *model. Returns false when the
// QC file itself cannot be read; included files that cannot be read are listed as missing.
bool ReadQcFile(const char* path, QcModel* model);

// Adds a missing file to model's list (the count goes on past the list's end).
void AddMissingFile(QcModel* model, const char* path, const char* reason);
