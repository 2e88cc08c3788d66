// The message box on the display: SDL's simple message box, parented to the owner's window.
#include "platform/win32/win32_internal.h"

bool Win32ShowSystemMessageBox(HWND owner, const std::string& utf8Text, const std::string& utf8Caption, UINT type)
{
    if (!Win32HasDisplay()) return false;
    UINT icon = type & 0xF0;  // MB_ICONERROR 0x10, MB_ICONWARNING 0x30
    Uint32 flags = icon == 0x10   ? SDL_MESSAGEBOX_ERROR
                   : icon == 0x30 ? SDL_MESSAGEBOX_WARNING
                                  : SDL_MESSAGEBOX_INFORMATION;
    return SDL_ShowSimpleMessageBox(flags, utf8Caption.c_str(), utf8Text.c_str(), Win32SdlWindow(owner)) == 0;
}
