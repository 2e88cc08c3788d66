// Finding paths that differ in case or come from another machine's tree.
#include "smd/path_case.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <strings.h>
#include <vector>

#include "platform/win32/win32.h"
#include "smd/folder_listings.h"

namespace {

// The parts of a path between its separators ('/' or '\'), without a drive letter, "." or
// empty parts; ".." takes the part before it away.
std::vector<std::string> PathParts(const char* path)
{
    std::vector<std::string> parts;
    const char* at = path;
    if (((at[0] >= 'A' && at[0] <= 'Z') || (at[0] >= 'a' && at[0] <= 'z')) && at[1] == ':') {
        at += 2;
    }
    while (*at != '\0') {
        const char* end = at;
        while (*end != '\0' && *end != '/' && *end != '\\') {
            ++end;
        }
        const std::string part(at, end);
        // A leading ".." with nothing to remove is dropped, so "../x" and "x" give the same parts.
        if (part == "..") {
            if (!parts.empty()) {
                parts.pop_back();
            }
        } else if (!part.empty() && part != ".") {
            parts.push_back(part);
        }
        at = *end != '\0' ? end + 1 : end;
    }
    return parts;
}

bool Exists(const std::string& path) { return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES; }

}  // namespace

bool FindPathIgnoringCase(const char* path, char* found, size_t size, SmdFolderListings* listings)
{
    std::string result;
    if (Exists(path)) {
        result = path;
    } else {
        // Only '/' splits parts here; a backslash stays inside a part.
        const bool absolute = path[0] == '/';
        std::string prefix = absolute ? "/" : "";
        const char* at = path + (absolute ? 1 : 0);
        while (*at != '\0') {
            const char* end = std::strchr(at, '/');
            const std::string part = end != nullptr ? std::string(at, end) : std::string(at);
            at = end != nullptr ? end + 1 : at + part.size();
            // Parts that exist as written, along with ".", ".." and empty parts, are kept
            // unchanged; only a missing part costs a listing of its folder.
            if (part.empty() || part == "." || part == ".." || Exists(prefix + part)) {
                prefix += part + (end != nullptr ? "/" : "");
                continue;
            }
            // The first entry the folder gives whose name differs only in case.
            const SmdFolderEntry* match = nullptr;
            // prefix is "" for a relative path's first part, which lists the working directory;
            // otherwise it ends in '/' at this point.
            for (const SmdFolderEntry& entry : listings->Entries(prefix.c_str())) {
                if (strcasecmp(entry.name.c_str(), part.c_str()) == 0) {
                    match = &entry;
                    break;
                }
            }
            if (match == nullptr) {
                // One unmatched part fails the whole path, and found is left untouched.
                return false;
            }
            prefix += match->name + (end != nullptr ? "/" : "");
        }
        result = prefix;
    }
    // found needs room for the terminator; when it returns false, nothing is written.
    if (result.size() + 1 > size) {
        return false;
    }
    std::memcpy(found, result.c_str(), result.size() + 1);
    return true;
}

bool FindMovedFolder(const char* path, const char* near, char* found, size_t size)
{
    char absolute[MAX_PATH];
    // An empty near means the working directory; its absolute form gives the folders to compare
    // against.
    const DWORD length = GetFullPathNameA(near[0] != '\0' ? near : ".", sizeof absolute, absolute, nullptr);
    if (length == 0 || length >= sizeof absolute) {
        return false;
    }
    const std::vector<std::string> wanted = PathParts(path);
    const std::vector<std::string> here = PathParts(absolute);
    // The longest tail first; for each, the nearest folder that ends in it.
    for (size_t tail = wanted.size(); tail > 0; --tail) {
        // depth is the number of leading folders of here that are kept; starting at here.size()
        // tries near itself first, then each ancestor.
        for (size_t depth = here.size(); depth >= tail; --depth) {
            bool same = true;
            for (size_t k = 0; k < tail && same; ++k) {
                // Compares the last tail parts of wanted with the tail parts ending at depth:
                // wanted {work, modelsrc, pony} against here {home, me, modelsrc, pony, compile}
                // fails for tail 3, then matches at tail 2, depth 4.
                same = strcasecmp(here[depth - tail + k].c_str(), wanted[wanted.size() - tail + k].c_str()) == 0;
            }
            if (same) {
                // Rebuilt from the root with '/' separators, so a drive letter in near's full path
                // is dropped.
                std::string folder = "/";
                for (size_t k = 0; k < depth; ++k) {
                    folder += here[k] + "/";
                }
                if (folder.size() + 1 > size) {
                    return false;
                }
                std::memcpy(found, folder.c_str(), folder.size() + 1);
                return true;
            }
        }
    }
    return false;
}
