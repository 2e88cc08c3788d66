// Reading a whole file into memory with one read, its length checked against the caller's limit
// before any memory is asked for.
#include <cstdio>

#include "platform/win32/win32_platform.h"

Win32WholeRead Win32ReadWholeStream(FILE* file, long long limit, const std::function<void*(size_t)>& place,
                                    size_t* length)
{
    *length = 0;
    // One read of the whole: the stream needs no buffer of its own.
    std::setvbuf(file, nullptr, _IONBF, 0);
    const long size = _filelength(_fileno(file));
    if (size < 0) return WIN32_READ_NO_SIZE;
    if (size > limit) return WIN32_READ_TOO_LARGE;
    void* memory = place(static_cast<size_t>(size));
    if (!memory) return WIN32_READ_NO_MEMORY;
    *length = std::fread(memory, 1, static_cast<size_t>(size), file);
    return *length == static_cast<size_t>(size) && !std::ferror(file) ? WIN32_READ_DONE : WIN32_READ_FAILED;
}

Win32WholeRead Win32ReadWholeFile(const char* path, long long limit, const std::function<void*(size_t)>& place,
                                  size_t* length)
{
    *length = 0;
    FILE* file = Win32OpenFile(path, "rb");
    if (!file) return WIN32_READ_NOT_OPENED;
    const Win32WholeRead result = Win32ReadWholeStream(file, limit, place, length);
    std::fclose(file);
    return result;
}
