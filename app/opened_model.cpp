// The files of a model opened by the user, and finding an animation by the name a user gives.
#include "app/opened_model.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <strings.h>

// The opened model owns its QcModel: the destructor and Replace are the only places that delete
// it.
OpenedModel::~OpenedModel() { delete files; }

// Takes ownership of newFiles and deletes the old ones. nextFile goes back to 0 so animations load
// from the first file, and body options, group and skin go back to 0. Reports and material sources
// are cleared, so a caller sets meshOfReference, meshReports and materialSources after this call,
// as OpenModel does.
void OpenedModel::Replace(QcModel* newFiles)
{
    delete files;
    files = newFiles;
    nextFile = 0;
    for (int& option : bodyOption) {
        option = 0;
    }
    selectedGroup = 0;
    skin = 0;
    meshReports.clear();
    materialSources.reset();
}

// Scans every reference and keeps the last one whose mesh equals mesh. A refused reference maps to
// -1 and never matches a loaded mesh, and "" is returned when no reference matches or no files are
// open.
const char* OpenedModel::ReferenceOfMesh(int mesh) const
{
    const char* path = "";
    for (int r = 0; files != nullptr && r < files->referenceCount; ++r) {
        path = meshOfReference[r] == mesh ? files->references[r].path : path;
    }
    return path;
}

void OpenedModel::MaterialsOfMesh(int mesh, MeshMaterials* materials) const
{
    // mesh indexes meshReports, which holds one report per reference that loaded, in load order.
    const SmdLoadReport& report = meshReports[static_cast<size_t>(mesh)];
    materials->count = static_cast<int>(report.materials.size());
    for (int k = 0; k < materials->count; ++k) {
        const SmdReportedMaterial& material = report.materials[static_cast<size_t>(k)];
        std::snprintf(materials->names[k], SMD_NAME_SIZE, "%s", material.name.c_str());
        std::snprintf(materials->lines[k], SMD_NAME_SIZE, "%s", material.line.c_str());
    }
    const char* path = ReferenceOfMesh(mesh);
    // The directory is the reference's path cut to SmdDirectoryLength.
    std::snprintf(materials->directory, sizeof materials->directory, "%.*s", static_cast<int>(SmdDirectoryLength(path)),
                  path);
}

void OpenedModel::DescribeMesh(int mesh, char* text, size_t size) const
{
    const char* path = ReferenceOfMesh(mesh);
    const SmdLoadReport& report = meshReports[static_cast<size_t>(mesh)];
    const std::vector<const SmdReportedMaterial*> distinct = report.DistinctMaterials();
    // Counts the distinct materials with no texture file and remembers the first. For example, 5
    // distinct with 2 untextured gives "5 materials; 2 without a texture (first: ...)".
    int without = 0;
    const char* firstWithout = nullptr;
    for (const SmdReportedMaterial* material : distinct) {
        if (material->textureFile.empty()) {
            ++without;
            firstWithout = firstWithout != nullptr ? firstWithout : material->name.c_str();
        }
    }
    char textures[SMD_NAME_SIZE + 64];
    if (firstWithout != nullptr) {
        std::snprintf(textures, sizeof textures, "; %d without a texture (first: %s)", without, firstWithout);
    } else {
        textures[0] = '\0';
    }
    std::snprintf(text, size, "[MESH] %s: %d nodes, %d triangles, %d materials%s%s", SmdFileName(path),
                  report.nodeCount, report.triangleCount, static_cast<int>(distinct.size()), textures,
                  SmdDescribeDialect(report.dialect).c_str());
}

// A slot repeats a file only when both the absolute path and the removed motion agree. The same
// file with another motion loads anew. The result is -1 when nothing matches or no files are open.
int OpenedModel::SlotOfFile(const std::string& fullPath, unsigned motion, int slotCount) const
{
    for (int slot = 0; slot < slotCount && files != nullptr; ++slot) {
        if (fullPathOfSlot[slot] == fullPath && files->animations[fileOfSlot[slot]].motion == motion) {
            return slot;
        }
    }
    return -1;
}

// Matches against the names the files will have, not the loaded slots, so it works before their
// animations load. It returns an index into files->animations, and the candidate list is not used.
int OpenedModel::FileNamed(const char* query) const
{
    if (files == nullptr) {
        return -1;
    }
    const char* names[SMD_MAX_ANIMATIONS];
    char plannedNames[SMD_MAX_ANIMATIONS][SMD_NAME_SIZE];
    for (int a = 0; a < files->animationCount; ++a) {
        PlannedName(a, plannedNames[a], sizeof plannedNames[a]);
        names[a] = plannedNames[a];
    }
    char candidates[8];
    return MatchAnimationName(names, files->animationCount, query, candidates, sizeof candidates);
}

float OpenedModel::Fps(int slot) const
{
    // With no files, a slot outside the table, or an fps of 0 or below, the default rate is used.
    if (files == nullptr || slot < 0 || slot >= SMD_MAX_ANIMATIONS) {
        return DEFAULT_ANIMATION_FPS;
    }
    const float fps = files->animations[fileOfSlot[slot]].fps;
    return fps > 0.0f ? fps : DEFAULT_ANIMATION_FPS;
}

void OpenedModel::PlannedName(int file, char* name, size_t size) const
{
    const QcFile& planned = files->animations[file];
    // The sequence name when the file has one, else the name the path gives.
    if (planned.name[0] != '\0') {
        std::snprintf(name, size, "%s", planned.name);
    } else {
        SmdAnimationName(planned.path, name, size);
    }
}

void OpenedModel::ShowOptions(int meshCount)
{
    // Every loaded mesh starts shown. Then in each body group only the selected option's mesh
    // stays shown. For example, options mapping to meshes 0 and 1 with bodyOption 1 hide mesh 0. A
    // blank option or a refused reference changes nothing.
    for (int m = 0; m < SMD_MAX_MESHES; ++m) {
        meshShown[m] = m < meshCount;
    }
    if (files == nullptr) {
        return;
    }
    for (int g = 0; g < files->bodyGroupCount; ++g) {
        const QcBodyGroup& group = files->bodyGroups[g];
        for (int o = 0; o < group.optionCount; ++o) {
            const int reference = group.options[o];
            const int mesh = reference >= 0 ? meshOfReference[reference] : -1;
            if (mesh >= 0) {
                meshShown[mesh] = o == bodyOption[g];
            }
        }
    }
}

void OpenedModel::OptionName(int group, int option, char* name, size_t size) const
{
    const int reference = files->bodyGroups[group].options[option];
    if (reference < 0) {
        std::snprintf(name, size, "blank");
    } else {
        SmdAnimationName(files->references[reference].path, name, size);
    }
}

namespace {

bool ContainsIgnoringCase(const char* text, const char* part)
{
    // Tries the part at each position of text; an empty part counts as contained, even in empty
    // text.
    const size_t length = std::strlen(part);
    for (const char* at = text; *at != '\0'; ++at) {
        if (strncasecmp(at, part, length) == 0) {
            return true;
        }
    }
    return length == 0;
}

void AppendCandidate(char* candidates, size_t size, const char* name)
{
    // Names are joined by ", ", and once the buffer is full later names are skipped or cut.
    const size_t used = std::strlen(candidates);
    if (used + 1 < size) {
        std::snprintf(candidates + used, size - used, "%s%s", used > 0 ? ", " : "", name);
    }
}

}  // namespace

// Tries, in order: a whole-number query from 1 to count as an index, then an exact name, then a
// unique case-insensitive name, then a unique substring. With Attack, Run and Stun, "2" gives 1,
// while "un" matches two names, returns -1 and lists "Run, Stun".
int MatchAnimationName(const char* const* names, int count, const char* query, char* candidates, size_t size)
{
    candidates[0] = '\0';
    char* end = nullptr;
    const long index = std::strtol(query, &end, 10);
    if (end != query && *end == '\0' && index >= 1 && index <= count) {
        return static_cast<int>(index) - 1;
    }
    for (int a = 0; a < count; ++a) {
        if (std::strcmp(names[a], query) == 0) {
            return a;
        }
    }
    int found = -1;
    int matches = 0;
    for (int a = 0; a < count; ++a) {
        if (strcasecmp(names[a], query) == 0) {
            found = a;
            ++matches;
        }
    }
    if (matches == 0) {
        for (int a = 0; a < count; ++a) {
            if (ContainsIgnoringCase(names[a], query)) {
                found = a;
                ++matches;
            }
        }
    }
    if (matches == 1) {
        return found;
    }
    // With no match at all, every name becomes a candidate.
    for (int a = 0; a < count; ++a) {
        if (matches == 0 || strcasecmp(names[a], query) == 0 || ContainsIgnoringCase(names[a], query)) {
            AppendCandidate(candidates, size, names[a]);
        }
    }
    return -1;
}
