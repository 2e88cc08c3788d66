// fopen for the Windows paths that the system writes.
#include <cerrno>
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
