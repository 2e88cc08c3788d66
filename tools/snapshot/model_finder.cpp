/*
 * Lists the models under a folder tree. It walks the tree once, collecting .qc and .smd regular
 * files. It reads every QC to gather the canonical paths of its reference and animation files.
 * Every QC is kept, even one that fails to read, and an SMD is kept only when no QC names its
 * canonical path and it has triangles. Canonical paths let a QC's relative path and the walk's
 * path to the same file compare equal.
 */
#include "tools/snapshot/model_finder.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <set>

#include "app/command_line.h"
#include "smd/qc_file.h"
#include "smd/smd_model.h"

namespace {

// The canonical form of a path for comparing files ("" when it does not exist).
std::string Canonical(const std::string& path)
{
    std::error_code error;
    const std::filesystem::path canonical = std::filesystem::canonical(path, error);
    // An error (such as a missing file) gives "" rather than throwing.
    return error ? std::string() : canonical.string();
}

// The files a QC names, canonical. ReadQcFile takes paths relative to the working directory.
void AddFilesOfQc(const std::string& qc, std::set<std::string>* named)
{
    const auto model = std::make_unique<QcModel>();
    // A QC that cannot be read names nothing.
    if (!ReadQcFile(qc.c_str(), model.get())) {
        return;
    }
    for (int r = 0; r < model->referenceCount; ++r) {
        named->insert(Canonical(model->references[r].path));
    }
    for (int a = 0; a < model->animationCount; ++a) {
        named->insert(Canonical(model->animations[a].path));
    }
}

}  // namespace

std::vector<std::string> FindModels(const std::string& folder)
{
    std::vector<std::string> qcs;
    std::vector<std::string> smds;
    std::error_code error;
    // The error_code forms do not throw: folders that deny permission are skipped, and any other
    // error ends the walk with what was found so far.
    for (auto entry = std::filesystem::recursive_directory_iterator(
             folder, std::filesystem::directory_options::skip_permission_denied, error);
         !error && entry != std::filesystem::recursive_directory_iterator(); entry.increment(error)) {
        if (!entry->is_regular_file(error)) {
            continue;
        }
        const std::string path = entry->path().string();
        if (HasExtension(path.c_str(), ".qc")) {
            qcs.push_back(path);
        } else if (HasExtension(path.c_str(), ".smd")) {
            smds.push_back(path);
        }
    }
    std::set<std::string> named;
    for (const std::string& qc : qcs) {
        AddFilesOfQc(qc, &named);
    }
    std::vector<std::string> models = qcs;
    for (const std::string& smd : smds) {
        // SmdHasTriangles reads the file, so it runs only for SMDs that no QC named.
        if (named.count(Canonical(smd)) == 0 && SmdHasTriangles(smd.c_str())) {
            models.push_back(smd);
        }
    }
    // Sorted by whole path, in byte order of the strings.
    std::sort(models.begin(), models.end());
    return models;
}
