// Files dropped onto a window: SDL's drop event becomes WM_DROPFILES (event_translation.cpp)
// with an HDROP that holds the dropped paths until the window procedure calls DragFinish.
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "platform/win32/win32_internal.h"

struct HDROP__ {
    std::vector<std::string> files;
};

void DragAcceptFiles(HWND hwnd, BOOL accept)
{
    if (!Win32IsWindow(hwnd)) return;
    if (accept)
        hwnd->exStyle |= WS_EX_ACCEPTFILES;
    else
        hwnd->exStyle &= ~(DWORD)WS_EX_ACCEPTFILES;
}

UINT DragQueryFileA(HDROP drop, UINT index, LPSTR file, UINT size)
{
    if (!drop) return 0;
    if (index == 0xFFFFFFFFu) return (UINT)drop->files.size();
    if (index >= drop->files.size()) return 0;
    const std::string& path = drop->files[index];
    if (!file) return (UINT)path.size();
    if (size == 0) return 0;
    const size_t copied = std::min<size_t>(path.size(), size - 1);
    std::memcpy(file, path.data(), copied);
    file[copied] = '\0';
    return (UINT)copied;
}

void DragFinish(HDROP drop) { delete drop; }

HDROP Win32CreateDrop(const char* file)
{
    HDROP drop = new HDROP__;
    drop->files.push_back(file);
    return drop;
}
