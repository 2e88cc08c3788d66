// GlobalMemoryStatusEx: the machine's physical memory from sysconf.
#include <unistd.h>

#include "platform/win32/win32_platform.h"

// Fills only the physical-memory fields, each a sysconf page count times the page size (1000 pages
// of 4096 bytes give 4096000), and zeroes every other field but dwLength; fails on a null buffer,
// a wrong dwLength or an unreadable page count or size.
BOOL GlobalMemoryStatusEx(MEMORYSTATUSEX* buffer)
{
    if (buffer == nullptr || buffer->dwLength != sizeof(MEMORYSTATUSEX)) return FALSE;
    const long pages = sysconf(_SC_PHYS_PAGES);
    const long available = sysconf(_SC_AVPHYS_PAGES);
    const long pageSize = sysconf(_SC_PAGESIZE);
    if (pages <= 0 || pageSize <= 0) return FALSE;
    const DWORD length = buffer->dwLength;
    *buffer = MEMORYSTATUSEX{};
    buffer->dwLength = length;
    buffer->ullTotalPhys = DWORDLONG(pages) * DWORDLONG(pageSize);
    buffer->ullAvailPhys = available > 0 ? DWORDLONG(available) * DWORDLONG(pageSize) : 0;
    return TRUE;
}
