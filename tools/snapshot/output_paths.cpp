/*
 * Path helpers used before rendering. Names are judged by string work alone (ParentOf,
 * WithExtension, FileNameOf, NamesPng); the checks use stat and access. Each check returns a
 * message, with "" meaning no problem, so a caller can show the reason. A path that does not exist
 * yet is judged by its parent folder.
 */
#include "tools/snapshot/output_paths.h"

#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

std::string ParentOf(const std::string& path)
{
    std::string trimmed = path;
    // Trailing slashes are dropped first: the parent of "a/b/" is "a", of "out/" is ".", and "/"
    // stays "/".
    while (trimmed.size() > 1 && trimmed.back() == '/') {
        trimmed.pop_back();
    }
    const size_t slash = trimmed.rfind('/');
    if (slash == std::string::npos) {
        return ".";
    }
    // "/x" gives "/" rather than "".
    return slash == 0 ? "/" : trimmed.substr(0, slash);
}

bool IsDirectory(const std::string& path)
{
    struct stat status {};
    return stat(path.c_str(), &status) == 0 && S_ISDIR(status.st_mode);
}

std::string CheckWritableDirectory(const std::string& path)
{
    if (!IsDirectory(path)) {
        return "no folder " + path;
    }
    // Creating a file in a folder needs both write and search permission on it.
    if (access(path.c_str(), W_OK | X_OK) != 0) {
        return "cannot write into " + path;
    }
    return "";
}

}  // namespace

bool NamesPng(const std::string& path)
{
    // The length must be more than 4, so ".png" alone does not count.
    return path.size() > 4 && strcasecmp(path.c_str() + path.size() - 4, ".png") == 0;
}

// A trailing '/' counts even for a folder that does not exist yet.
bool NamesFolder(const std::string& path) { return (!path.empty() && path.back() == '/') || IsDirectory(path); }

std::string CheckWritableFile(const std::string& path)
{
    struct stat status {};
    if (stat(path.c_str(), &status) == 0) {
        if (!S_ISREG(status.st_mode)) {
            return "not a regular file: " + path;
        }
        if (access(path.c_str(), W_OK) != 0) {
            return "cannot write " + path;
        }
        return "";
    }
    // Reached whenever stat fails; the file would be created, so its parent must be writable.
    const std::string problem = CheckWritableDirectory(ParentOf(path));
    return problem.empty() ? "" : problem + " (for " + path + ")";
}

std::string CheckWritableFolder(const std::string& path)
{
    // A folder that does not exist is judged by its parent only, so a missing grandparent gives
    // "no folder".
    return IsDirectory(path) ? CheckWritableDirectory(path) : CheckWritableDirectory(ParentOf(path));
}

std::string WithExtension(const std::string& path, const std::string& extension)
{
    const size_t slash = path.rfind('/');
    const size_t dot = path.rfind('.');
    // A dot right after the last slash starts a hidden name, not an extension: "dir/.hidden"
    // becomes "dir/.hidden.png", and "out/run.gif" becomes "out/run.png".
    const bool hasExtension = dot != std::string::npos && (slash == std::string::npos || dot > slash + 1);
    return (hasExtension ? path.substr(0, dot) : path) + extension;
}

std::string FileNameOf(const std::string& path)
{
    const size_t slash = path.rfind('/');
    // A path ending in '/' gives "".
    return slash == std::string::npos ? path : path.substr(slash + 1);
}
