// Path calls: the executable's own path, file attributes and the working directory, on the Linux
// file system (backslashes are separators, as in every Windows path the system writes).
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/win32/win32_platform.h"

DWORD GetModuleFileNameA(HMODULE module, LPSTR fileName, DWORD size)
{
    if (module || !fileName || size == 0) return 0;
    char path[4096];
    const ssize_t length = readlink("/proc/self/exe", path, sizeof path - 1);
    if (length <= 0) return 0;
    if ((DWORD)length >= size) {
        std::memcpy(fileName, path, size - 1);
        fileName[size - 1] = '\0';
        return size;
    }
    std::memcpy(fileName, path, (size_t)length);
    fileName[length] = '\0';
    return (DWORD)length;
}

DWORD GetFileAttributesA(LPCSTR fileName)
{
    struct stat status;
    if (!fileName || stat(Win32UnixPath(fileName).c_str(), &status) != 0) return INVALID_FILE_ATTRIBUTES;
    if (S_ISDIR(status.st_mode)) return FILE_ATTRIBUTE_DIRECTORY;
    if (S_ISREG(status.st_mode)) return FILE_ATTRIBUTE_NORMAL;
    return FILE_ATTRIBUTE_DEVICE;
}

bool Win32GetFileIdentity(const char* path, Win32FileIdentity* identity)
{
    struct stat status;
    if (!path || stat(path[0] != '\0' ? Win32UnixPath(path).c_str() : ".", &status) != 0) return false;
    identity->device = static_cast<unsigned long long>(status.st_dev);
    identity->file = static_cast<unsigned long long>(status.st_ino);
    return true;
}

BOOL SetCurrentDirectoryA(LPCSTR pathName)
{
    return pathName && chdir(Win32UnixPath(pathName).c_str()) == 0 ? TRUE : FALSE;
}

// The length without the terminating zero, or, when the buffer is too small, the size it
// needs; 0 on failure.
DWORD GetCurrentDirectoryA(DWORD bufferLength, LPSTR buffer)
{
    char* directory = getcwd(nullptr, 0);
    if (!directory) return 0;
    const size_t length = std::strlen(directory);
    DWORD result = 0;
    if (length + 1 > bufferLength || !buffer) {
        result = static_cast<DWORD>(length + 1);
    } else {
        std::memcpy(buffer, directory, length + 1);
        result = static_cast<DWORD>(length);
    }
    std::free(directory);
    return result;
}
