// Finding the viewer's data directory.
#include "app/data_directory.h"

#include <climits>
#include <cstdio>
#include <cstring>

#include "platform/win32/win32.h"
#include "render/effect_names.h"

// A folder counts as the data directory only if it holds all three files; HoldsViewerData stops at
// the first one missing.
static const char* const kDataFiles[] = {kEffectPath, kCubeMapPath, kShadeRampPath};
// Candidates relative to the executable's folder: the build tree, then the install prefix.
static const char* const kBesideExecutable[] = {"run/", "../share/glimvar-toon/"};

// Whether directory ("" or ending in '/') holds the effect, the sky cube and the shade ramp.
static bool HoldsViewerData(const char* directory)
{
    char path[PATH_MAX];
    for (const char* file : kDataFiles) {
        if (GetFileAttributesA(DataFilePath(directory, file, path, sizeof path)) != FILE_ATTRIBUTE_NORMAL) {
            return false;
        }
    }
    return true;
}

void FindDataDirectory(char* directory, size_t size, bool workingDirectoryFirst)
{
    // Emptied first, so every early return leaves "", meaning the working directory.
    directory[0] = '\0';
    if (workingDirectoryFirst && HoldsViewerData("")) {
        return;
    }
    char executable[PATH_MAX];
    const DWORD length = GetModuleFileNameA(nullptr, executable, sizeof executable);
    if (length == 0 || length >= sizeof executable) {
        return;
    }
    // Only '/' is searched for; if the module path has none, no candidate is tried.
    char* separator = std::strrchr(executable, '/');
    if (separator == nullptr) {
        return;
    }
    // Keeps the trailing '/', so "/opt/v/bin/viewer" becomes "/opt/v/bin/" and the first candidate
    // is "/opt/v/bin/run/".
    separator[1] = '\0';
    for (const char* candidate : kBesideExecutable) {
        char path[PATH_MAX];
        const int written = std::snprintf(path, sizeof path, "%s%s", executable, candidate);
        // A candidate whose path, with its terminator, does not fit in size is skipped rather than
        // cut short.
        if (written > 0 && static_cast<size_t>(written) < size && HoldsViewerData(path)) {
            std::memcpy(directory, path, static_cast<size_t>(written) + 1);
            return;
        }
    }
}

bool EnterDataDirectory(char* directory)
{
    if (directory[0] != '\0' && !SetCurrentDirectoryA(directory)) {
        return false;
    }
    // Emptied once entered, so DataFilePath afterwards returns every data path unchanged.
    directory[0] = '\0';
    return true;
}

const char* DataFilePath(const char* directory, const char* path, char* buffer, size_t size)
{
    if (directory[0] == '\0') {
        return path;
    }
    // Under "run/", "./Shaders/x" becomes "run/Shaders/x" rather than "run/./Shaders/x".
    if (std::strncmp(path, "./", 2) == 0) {
        path += 2;
    }
    std::snprintf(buffer, size, "%s%s", directory, path);
    return buffer;
}
