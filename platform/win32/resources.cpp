// Icons, cursors, stock objects and the module handle: process-wide objects that live until
// the process ends, as shared icons and stock objects do on Windows.
#include <mutex>

#include "platform/win32/win32_internal.h"

// The module handle points at this; only its identity matters.
struct HINSTANCE__ {
    int unused;
};

namespace {

// The resource identifier of the program's icon.
const UINT_PTR appIconResource = 101;

HINSTANCE__ moduleInstance = {};

// Stock objects from WHITE_BRUSH (0) to NULL_BRUSH (5); only their identity matters.
int stockObjects[6] = {};

bool IsResourceId(LPCSTR name, UINT_PTR id) { return (UINT_PTR)name == id; }

}  // namespace

// Any instance finds resource 101: the process has one module, and it holds the icon.
// A null instance with IDI_APPLICATION gives the window manager's default icon.
HICON LoadIconA(HINSTANCE instance, LPCSTR name)
{
    static std::once_flag drawn;
    static HICON__ appIcon;
    static HICON__ defaultIcon;
    if (IsResourceId(name, appIconResource)) {
        std::call_once(drawn, [] { appIcon.picture = Win32CreateAppIcon(); });
        return appIcon.picture ? &appIcon : nullptr;
    }
    if (!instance && name == IDI_APPLICATION) return &defaultIcon;
    return nullptr;
}

// The arrow is the only system cursor offered. Without a display it is a handle with no
// SDL cursor behind it.
HCURSOR LoadCursorA(HINSTANCE instance, LPCSTR name)
{
    static std::once_flag made;
    static HICON__ arrow;
    if (instance || name != IDC_ARROW) return nullptr;
    std::call_once(made, [] {
        if (Win32HasDisplay()) arrow.cursor = SDL_CreateSystemCursor(SDL_SYSTEM_CURSOR_ARROW);
    });
    return &arrow;
}

HGDIOBJ GetStockObject(int object)
{
    if (object < 0 || object >= (int)(sizeof stockObjects / sizeof stockObjects[0])) return nullptr;
    return &stockObjects[object];
}

// Only the process's own module exists: the null name finds it, any other name nothing.
HMODULE GetModuleHandleA(LPCSTR moduleName) { return moduleName ? nullptr : &moduleInstance; }
