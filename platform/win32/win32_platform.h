// What the Win32 stand-in offers beyond the Windows names: the SDL window behind an HWND
// for the Direct3D stand-in, Windows-style file paths, and hooks for tests and tools.
#pragma once

#include <cstddef>
#include <cstdio>
#include <functional>
#include <string>

#include "platform/win32/win32.h"

struct SDL_Window;

// True when SDL found a video driver with a real display (X11 or Wayland). Without one,
// windows exist as records only: messages still flow, nothing is shown.
bool Win32HasDisplay();

// Asks for no display even where one exists, before the first window: windows stay records
// and devices render through EGL surfaceless (tools that write pictures, tests).
void Win32RenderHeadless();

// The SDL window behind a window handle, created with SDL_WINDOW_OPENGL; null for a
// window made without a display.
SDL_Window* Win32SdlWindow(HWND hwnd);

// A Windows path as Linux takes it: backslashes become forward slashes.
std::string Win32UnixPath(const char* path);

// fopen for Windows paths, refusing anything that is not a regular file (directory, FIFO,
// device, socket) without reading from it or blocking on it; "w" truncates only once the
// file is known to be regular, and the text-mode "t" is dropped. "x" (as in "wbx") makes a
// new file only: any name that exists, a link included, fails with EEXIST. Null, with errno set and
// Win32OpenFileError saying why, when the file is not opened.
FILE* Win32OpenFile(const char* path, const char* mode);

// Which file or folder a path reaches, links followed: paths that reach one (through links,
// hard links or other spellings) give the same identity. An empty path is the working
// directory. False when the path reaches nothing.
struct Win32FileIdentity {
    unsigned long long device;
    unsigned long long file;
    bool operator==(const Win32FileIdentity&) const = default;
    auto operator<=>(const Win32FileIdentity&) const = default;
};
bool Win32GetFileIdentity(const char* path, Win32FileIdentity* identity);

// The C runtime's descriptor of a stream and length in bytes of an open file (-1 when it
// cannot be told).
int _fileno(FILE* stream);
long _filelength(int fd);

// How a whole-file read ended; each caller words its own message.
enum Win32WholeRead {
    WIN32_READ_DONE,
    WIN32_READ_NOT_OPENED,  // Win32OpenFileError says why
    WIN32_READ_NO_SIZE,     // the file's length cannot be told
    WIN32_READ_TOO_LARGE,   // longer than the caller's limit
    WIN32_READ_NO_MEMORY,   // place gave no memory
    WIN32_READ_FAILED,      // the read failed, or the file ended early
};

// Reads a file opened and not yet read, whole, with one read: its length is checked against
// limit (bytes), then place is asked for memory of that length (it may make more, for the
// caller's own use; null when it has none) and the file is read into it. *length is the bytes
// read. A file that ends before its length, as when it shrinks while read, is a failed read.
Win32WholeRead Win32ReadWholeStream(FILE* file, long long limit, const std::function<void*(size_t)>& place,
                                    size_t* length);
// The same for a path, opened with Win32OpenFile and closed again.
Win32WholeRead Win32ReadWholeFile(const char* path, long long limit, const std::function<void*(size_t)>& place,
                                  size_t* length);

// Why the last failed open on this thread failed ("a FIFO, not a regular file", "No such
// file or directory", ...); empty after a successful open.
const char* Win32OpenFileError();

// Replaces the message box: while set, MessageBoxA calls it instead of showing anything.
typedef void (*MessageBoxObserver)(const char* text, const char* caption, UINT type);
void Win32SetMessageBoxObserver(MessageBoxObserver observer);

// Replaces the millisecond clock of timeGetTime (null restores the real one).
typedef DWORD (*TimeSource)();
void Win32SetTimeSource(TimeSource source);
