// fopen and full paths for the Windows paths that the system writes.
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>

#include "platform/win32/win32_platform.h"

FILE* Win32OpenFile(const char* path, const char* mode)
{
    if (!path || !mode) {
        errno = EINVAL;
        return nullptr;
    }
    std::string unixPath(path);
    for (char& c : unixPath)
        if (c == '\\') c = '/';
    std::string unixMode;
    for (const char* c = mode; *c; ++c)
        if (*c != 't') unixMode += *c;
    return std::fopen(unixPath.c_str(), unixMode.c_str());
}

DWORD GetFullPathNameA(LPCSTR fileName, DWORD bufferLength, LPSTR buffer, LPSTR* filePart)
{
    if (!fileName || !*fileName) return 0;
    std::string path(fileName);
    for (char& c : path)
        if (c == '\\') c = '/';
    if (path[0] != '/') {
        char directory[4096];
        if (!getcwd(directory, sizeof directory)) return 0;
        std::string prefix(directory);
        if (prefix.back() != '/') prefix += '/';
        if (path.rfind("./", 0) == 0) path.erase(0, 2);
        path = prefix + path;
    }
    if (path.size() + 1 > bufferLength || !buffer) return static_cast<DWORD>(path.size() + 1);
    std::memcpy(buffer, path.c_str(), path.size() + 1);
    if (filePart) {
        char* slash = std::strrchr(buffer, '/');
        *filePart = slash && slash[1] ? slash + 1 : nullptr;
    }
    return static_cast<DWORD>(path.size());
}
