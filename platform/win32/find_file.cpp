// FindFirstFileA, FindNextFileA and FindClose on opendir and fnmatch.
#include <dirent.h>
#include <fnmatch.h>
#include <sys/stat.h>

#include <cstring>
#include <string>

#include "platform/win32/win32_find_file.h"
#include "platform/win32/win32_platform.h"

namespace {

struct FindSearch {
    DIR* directory;
    std::string directoryPath;  // with its trailing slash, or empty for the working directory
    std::string pattern;        // for fnmatch: brackets escaped, as Windows patterns have none
};

std::string FnmatchPattern(const std::string& windowsPattern)
{
    std::string pattern;
    for (const char c : windowsPattern) {
        if (c == '[' || c == ']') pattern += '\\';
        pattern += c;
    }
    return pattern;
}

// Fills *data from the next matching entry; false at the end of the directory.
bool NextMatch(FindSearch* search, WIN32_FIND_DATAA* data)
{
    while (const dirent* entry = readdir(search->directory)) {
        const char* name = entry->d_name;
        if (std::strcmp(name, ".") == 0 || std::strcmp(name, "..") == 0) continue;
        if (std::strlen(name) >= MAX_PATH) continue;
        if (fnmatch(search->pattern.c_str(), name, FNM_CASEFOLD) != 0) continue;
        // The type as the directory gives it; a link (or a file system that does not say) is
        // looked at, and a link that leads nowhere is left out.
        unsigned char type = entry->d_type;
        if (type == DT_UNKNOWN || type == DT_LNK) {
            struct stat status {};
            if (stat((search->directoryPath + name).c_str(), &status) != 0) continue;
            type = S_ISDIR(status.st_mode) ? DT_DIR : S_ISREG(status.st_mode) ? DT_REG : DT_CHR;
        }
        *data = WIN32_FIND_DATAA{};
        data->dwFileAttributes = type == DT_DIR   ? FILE_ATTRIBUTE_DIRECTORY
                                 : type == DT_REG ? FILE_ATTRIBUTE_NORMAL
                                                  : FILE_ATTRIBUTE_DEVICE;
        std::memcpy(data->cFileName, name, std::strlen(name) + 1);
        return true;
    }
    return false;
}

}  // namespace

HANDLE FindFirstFileA(LPCSTR lpFileName, LPWIN32_FIND_DATAA lpFindFileData)
{
    if (!lpFileName || !lpFindFileData) return INVALID_HANDLE_VALUE;
    const std::string path = Win32UnixPath(lpFileName);
    const size_t slash = path.rfind('/');
    FindSearch* search = new FindSearch{nullptr, slash == std::string::npos ? "" : path.substr(0, slash + 1),
                                        FnmatchPattern(slash == std::string::npos ? path : path.substr(slash + 1))};
    search->directory = opendir(search->directoryPath.empty() ? "." : search->directoryPath.c_str());
    if (search->pattern.empty() || !search->directory || !NextMatch(search, lpFindFileData)) {
        FindClose(search);
        return INVALID_HANDLE_VALUE;
    }
    return search;
}

BOOL FindNextFileA(HANDLE hFindFile, LPWIN32_FIND_DATAA lpFindFileData)
{
    if (!hFindFile || hFindFile == INVALID_HANDLE_VALUE || !lpFindFileData) return FALSE;
    return NextMatch(static_cast<FindSearch*>(hFindFile), lpFindFileData) ? TRUE : FALSE;
}

BOOL FindClose(HANDLE hFindFile)
{
    if (!hFindFile || hFindFile == INVALID_HANDLE_VALUE) return FALSE;
    FindSearch* search = static_cast<FindSearch*>(hFindFile);
    if (search->directory) closedir(search->directory);
    delete search;
    return TRUE;
}
