// Win32 stand-in: finding files by name pattern (find_file.cpp). As on Windows, names match
// without regard to case and the patterns take * and ?; only the last part of the pattern
// may hold them.
#pragma once

#include "platform/win32/win32.h"

#define INVALID_HANDLE_VALUE ((HANDLE)(LONG_PTR)-1)

struct FILETIME {
    DWORD dwLowDateTime;
    DWORD dwHighDateTime;
};

struct WIN32_FIND_DATAA {
    DWORD dwFileAttributes;
    FILETIME ftCreationTime;
    FILETIME ftLastAccessTime;
    FILETIME ftLastWriteTime;
    DWORD nFileSizeHigh;
    DWORD nFileSizeLow;
    DWORD dwReserved0;
    DWORD dwReserved1;
    CHAR cFileName[MAX_PATH];
    CHAR cAlternateFileName[14];
};
typedef WIN32_FIND_DATAA* LPWIN32_FIND_DATAA;

// The first entry of the pattern's directory whose name matches its last part, or
// INVALID_HANDLE_VALUE when none does. Special files (FIFOs, devices, sockets) carry
// FILE_ATTRIBUTE_DEVICE; names longer than MAX_PATH - 1 are passed over; "." and ".." are
// never found. The times and sizes are left zero.
HANDLE FindFirstFileA(LPCSTR lpFileName, LPWIN32_FIND_DATAA lpFindFileData);
BOOL FindNextFileA(HANDLE hFindFile, LPWIN32_FIND_DATAA lpFindFileData);
BOOL FindClose(HANDLE hFindFile);
