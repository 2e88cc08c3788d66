// QC files: the text that model authors keep beside their SMD files, naming the reference
// meshes, the animations and where the textures are. Only what the viewer shows is read:
// bodies, the first option of each body group, sequences and animations, folders and
// includes; every other command and its { } block is skipped.
#pragma once

#include "platform/win32/win32.h"
#include "smd/smd_model.h"

#define QC_MAX_TEXTURE_FOLDERS 8
#define QC_MAX_MISSING 16
#define QC_MAX_INCLUDE_DEPTH 8
#define QC_MAX_FILE_SIZE (16 * 1024 * 1024)
#define QC_PATH_SIZE SMD_PATH_SIZE  // any path the system takes

// One file a QC names: the name it gives (a body's or a sequence's) and its path, relative to
// the working directory (or absolute), with '/' separators and the .smd extension.
struct QcFile {
    char name[SMD_NAME_SIZE];
    char path[QC_PATH_SIZE];
};

// A file that could not be read, with the reason.
struct QcMissing {
    char path[QC_PATH_SIZE];
    char reason[64];
};

struct QcModel {
    int referenceCount;
    QcFile references[SMD_MAX_MESHES];
    int animationCount;
    QcFile animations[SMD_MAX_ANIMATIONS];
    int textureFolderCount;
    char textureFolders[QC_MAX_TEXTURE_FOLDERS][QC_PATH_SIZE];  // each ending in '/'
    int missingCount;
    QcMissing missing[QC_MAX_MISSING];
    int leftOut;  // files named beyond the slots above, or with paths too long to keep
};

// Reads the QC file at path (and the files it includes) into *model. Returns false when the
// QC file itself cannot be read; included files that cannot be read are listed as missing.
bool ReadQcFile(const char* path, QcModel* model);

// Adds a missing file to model's list (the count goes on past the list's end).
void AddMissingFile(QcModel* model, const char* path, const char* reason);
