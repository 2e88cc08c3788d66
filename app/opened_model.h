// What a model opened by the user holds beyond the store: the files it names (with the frame
// rate and motion flags of each animation, and the files that could not be read), which
// animations are still to load, and the file of each loaded animation. The default character has
// none of it.
#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <vector>

#include "smd/qc_file.h"
#include "smd/smd_load_report.h"
#include "smd/source_materials.h"

// Key frames per second of an animation whose model source names none.
#define DEFAULT_ANIMATION_FPS 30.0f

// A mesh's material names and whole lines as its file gave them, and the folder its texture
// lookup starts in: what a skin change looks its replacement textures up from
// (OpenedModel::MaterialsOfMesh).
struct MeshMaterials {
    int count = 0;
    char names[SMD_MAX_MATERIALS][SMD_NAME_SIZE] = {};
    char lines[SMD_MAX_MATERIALS][SMD_NAME_SIZE] = {};
    char directory[SMD_PATH_SIZE] = {};
};

struct OpenedModel {
    QcModel* files = nullptr;  // owned; null for the default character
    int nextFile = 0;          // files->animations from here on are still to load
    int fileOfSlot[SMD_MAX_ANIMATIONS] = {};
    std::string fullPathOfSlot[SMD_MAX_ANIMATIONS];  // each loaded slot's file, as GetFullPathNameA gives it
    // Body groups and skins: the mesh of each reference (-1: not loaded), the option shown of
    // each body group, the group B changes, the skin family, and whether each mesh is drawn.
    int meshOfReference[SMD_MAX_MESHES] = {};
    int bodyOption[QC_MAX_BODYGROUPS] = {};
    int selectedGroup = 0;
    int skin = 0;
    bool meshShown[SMD_MAX_MESHES] = {};
    std::vector<SmdLoadReport> meshReports;               // per mesh, what its reference's load reported
    std::unique_ptr<SmdMaterialSources> materialSources;  // where its Source materials are looked for

    OpenedModel() = default;
    ~OpenedModel();
    OpenedModel(const OpenedModel&) = delete;
    OpenedModel& operator=(const OpenedModel&) = delete;

    // Takes files as the model's (the previous ones go).
    void Replace(QcModel* newFiles);
    bool Loading() const { return files != nullptr && nextFile < files->animationCount; }
    // The first of the first slotCount slots loaded from the file at fullPath with the same
    // motion removed, or -1.
    int SlotOfFile(const std::string& fullPath, unsigned motion, int slotCount) const;
    // The frame rate of the animation in a store slot.
    float Fps(int slot) const;
    // The name an animation file will have once loaded: its sequence's, else the reader's.
    void PlannedName(int file, char* name, size_t size) const;
    // The animation file a user names by its planned name (as MatchAnimationName takes it), or -1.
    int FileNamed(const char* query) const;
    // Which meshes are drawn: every mesh that is no option of a body group, and the option
    // shown of each group.
    void ShowOptions(int meshCount);
    // The reference file a mesh was loaded from ("" when none).
    const char* ReferenceOfMesh(int mesh) const;
    // A mesh's material table as its load reported it, with its reference's folder.
    void MaterialsOfMesh(int mesh, MeshMaterials* materials) const;
    // What a mesh's reference load reported, as one line: the file, its counts (each distinct
    // material once), how many of its materials have no texture (and the first of them), and
    // its forms beyond the plain format.
    void DescribeMesh(int mesh, char* text, size_t size) const;
    // The name of a body group's option: its reference's file name without .smd, or "blank".
    void OptionName(int group, int option, char* name, size_t size) const;
};

// The animation a user names among count names: an index counted from 1, the exact name,
// else the name in any case, else the one name that contains it in any case. -1 when none or
// several match; candidates then lists the names that could be meant (all of them when none
// contains it), separated by ", ".
int MatchAnimationName(const char* const* names, int count, const char* query, char* candidates, size_t size);
