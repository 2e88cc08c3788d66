// QC files: the text that model authors keep beside their SMD files, naming the reference
// meshes, the animations and where the textures are. Only what the viewer shows is read:
// bodies, the first option of each body group, sequences and animations with their frame rate
// and motion flags, folders and includes; every other command and its { } block is skipped.
#pragma once

#include "platform/win32/win32.h"
#include "smd/smd_model.h"
#include "smd/smd_motion.h"

#define QC_MAX_TEXTURE_FOLDERS 8
#define QC_MAX_MISSING 16
#define QC_MAX_INCLUDE_DEPTH 8
#define QC_MAX_FILE_SIZE (16 * 1024 * 1024)

// One file a QC names: the name it gives (a body's or a sequence's) and its path, relative to
// the working directory (or absolute), with '/' separators and the .smd extension.
struct QcFile {
    char name[SMD_NAME_SIZE];
    char path[MAX_PATH];
    float fps;        // a sequence's or animation's key frames per second; 0 when the QC names none
    unsigned motion;  // SMD_MOTION_* axes whose linear motion is removed (flags LX, LY, LZ)
};

// A file that could not be read, with the reason.
struct QcMissing {
    char path[MAX_PATH];
    char reason[64];
};

struct QcModel {
    int referenceCount;
    QcFile references[SMD_MAX_MESHES];
    int animationCount;
    QcFile animations[SMD_MAX_ANIMATIONS];
    int textureFolderCount;
    char textureFolders[QC_MAX_TEXTURE_FOLDERS][MAX_PATH];  // each ending in '/'
    int materialFolderCount;
    char materialFolders[QC_MAX_TEXTURE_FOLDERS][MAX_PATH];  // $cdmaterials as written, for Source materials
    int missingCount;
    QcMissing missing[QC_MAX_MISSING];
    int leftOut;  // files named beyond the slots above, or with paths too long to keep
};

// Reads the QC file at path (and the files it includes) into *model. Returns false when the
// QC file itself cannot be read; included files that cannot be read are listed as missing.
bool ReadQcFile(const char* path, QcModel* model);

// Adds a missing file to model's list (the count goes on past the list's end).
void AddMissingFile(QcModel* model, const char* path, const char* reason);
