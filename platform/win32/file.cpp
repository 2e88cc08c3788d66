// Opening the Windows paths that the system writes, and their full paths: backslashes become
// slashes, and only regular files are opened, so that a directory, a FIFO or a device named as a model,
// texture or effect is refused at once instead of read forever or blocked on.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "platform/win32/win32_platform.h"

namespace {

thread_local const char* lastOpenError = "";
thread_local char systemErrorText[96];

int FailOpen(int error, const char* reason)
{
    errno = error;
    lastOpenError = reason;
    return -1;
}

int FailOpenWithSystemError(int error)
{
    std::snprintf(systemErrorText, sizeof systemErrorText, "%s", std::strerror(error));
    return FailOpen(error, systemErrorText);
}

// The reason a file of this type is refused, or null for a regular file.
const char* NotRegularReason(mode_t mode)
{
    if (S_ISREG(mode)) return nullptr;
    if (S_ISDIR(mode)) return "a directory, not a regular file";
    if (S_ISFIFO(mode)) return "a FIFO, not a regular file";
    if (S_ISCHR(mode) || S_ISBLK(mode)) return "a device, not a regular file";
    if (S_ISSOCK(mode)) return "a socket, not a regular file";
    return "not a regular file";
}

// open() flags for an fopen mode; -1 for a mode fopen would not take.
int OpenFlags(const char* mode)
{
    int flags = 0;
    switch (mode[0]) {
    case 'r': flags = O_RDONLY; break;
    case 'w': flags = O_WRONLY | O_CREAT | O_TRUNC; break;
    case 'a': flags = O_WRONLY | O_CREAT | O_APPEND; break;
    default: return -1;
    }
    for (const char* c = mode + 1; *c; ++c) {
        if (*c == '+') flags = (flags & ~O_WRONLY) | O_RDWR;
        if (*c == 'x') flags |= O_EXCL | O_NOFOLLOW;
    }
    return flags;
}

}  // namespace

std::string Win32UnixPath(const char* path)
{
    std::string unixPath(path);
    for (char& c : unixPath)
        if (c == '\\') c = '/';
    return unixPath;
}

namespace {

// open() for a Windows path, refusing anything that is not a regular file without reading
// from it or blocking on it. O_TRUNC applies only once the file is known to be regular. The
// descriptor, or -1 with errno set and lastOpenError saying why.
int OpenRegularFile(const char* path, int flags)
{
    if (!path) return FailOpen(EINVAL, "no path given");
    const std::string unixPath = Win32UnixPath(path);
    // An existing special file is refused before it is opened at all. A new file ("x") needs
    // no look first: the open itself refuses any name that exists, a link or a FIFO included,
    // without following or opening it.
    struct stat status {};
    if (!(flags & O_EXCL) && stat(unixPath.c_str(), &status) == 0) {
        if (const char* reason = NotRegularReason(status.st_mode))
            return FailOpen(S_ISDIR(status.st_mode) ? EISDIR : EINVAL, reason);
    }
    // Without blocking, in case the path changed into a FIFO since; truncated only once it
    // is known to be a regular file. O_NONBLOCK stays set: reads and writes of regular files
    // do not block either way.
    const int fd = open(unixPath.c_str(), (flags & ~O_TRUNC) | O_NONBLOCK | O_CLOEXEC, 0666);
    if (fd < 0) return FailOpenWithSystemError(errno);
    if (fstat(fd, &status) != 0) {
        const int error = errno;
        close(fd);
        return FailOpenWithSystemError(error);
    }
    if (const char* reason = NotRegularReason(status.st_mode)) {
        close(fd);
        return FailOpen(S_ISDIR(status.st_mode) ? EISDIR : EINVAL, reason);
    }
    if ((flags & O_TRUNC) && ftruncate(fd, 0) != 0) {
        const int error = errno;
        close(fd);
        return FailOpenWithSystemError(error);
    }
    lastOpenError = "";
    return fd;
}

}  // namespace

const char* Win32OpenFileError() { return lastOpenError; }

int _fileno(FILE* stream) { return fileno(stream); }

long _filelength(int fd)
{
    struct stat status {};
    if (fstat(fd, &status) != 0 || status.st_size > std::numeric_limits<long>::max()) return -1;
    return static_cast<long>(status.st_size);
}

FILE* Win32OpenFile(const char* path, const char* mode)
{
    if (!path || !mode) {
        FailOpen(EINVAL, "no path given");
        return nullptr;
    }
    const int flags = OpenFlags(mode);
    if (flags < 0) {
        FailOpen(EINVAL, "invalid open mode");
        return nullptr;
    }
    const int fd = OpenRegularFile(path, flags);
    if (fd < 0) return nullptr;
    std::string streamMode;
    for (const char* c = mode; *c; ++c)
        if (*c != 't' && *c != 'x') streamMode += *c;
    FILE* file = fdopen(fd, streamMode.c_str());
    if (!file) {
        const int error = errno;
        close(fd);
        FailOpenWithSystemError(error);
    }
    return file;
}

namespace {

// An absolute path with its "." parts and repeated separators taken out and each ".." taking
// out the part before it (never above the root), as Windows makes full paths. A trailing
// separator stays.
std::string CollapsePath(const std::string& path)
{
    std::vector<std::string> parts;
    size_t at = 0;
    while (at < path.size()) {
        const size_t end = std::min(path.find('/', at), path.size());
        const std::string part = path.substr(at, end - at);
        if (part == "..") {
            if (!parts.empty()) parts.pop_back();
        } else if (!part.empty() && part != ".") {
            parts.push_back(part);
        }
        at = end + 1;
    }
    std::string collapsed;
    for (const std::string& part : parts)
        collapsed += "/" + part;
    if (collapsed.empty() || (path.back() == '/' && !parts.empty())) collapsed += "/";
    return collapsed;
}

}  // namespace

DWORD GetFullPathNameA(LPCSTR fileName, DWORD bufferLength, LPSTR buffer, LPSTR* filePart)
{
    if (!fileName || !*fileName) return 0;
    std::string path = Win32UnixPath(fileName);
    if (path[0] != '/') {
        char directory[4096];
        if (!getcwd(directory, sizeof directory)) return 0;
        path = std::string(directory) + "/" + path;
    }
    path = CollapsePath(path);
    if (path.size() + 1 > bufferLength || !buffer) return static_cast<DWORD>(path.size() + 1);
    std::memcpy(buffer, path.c_str(), path.size() + 1);
    if (filePart) {
        char* slash = std::strrchr(buffer, '/');
        *filePart = slash && slash[1] ? slash + 1 : nullptr;
    }
    return static_cast<DWORD>(path.size());
}
