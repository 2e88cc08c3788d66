// MessageBoxA: an SDL message box with a display, a line on stderr without one.
#include <atomic>
#include <cstdio>

#include "platform/win32/win32_internal.h"

namespace {
std::atomic<MessageBoxObserver> messageBoxObserver{nullptr};
}

void Win32SetMessageBoxObserver(MessageBoxObserver observer)
{
    messageBoxObserver.store(observer);
}

// Every box has the one button OK, so the answer is always IDOK.
int MessageBoxA(HWND owner, LPCSTR text, LPCSTR caption, UINT type)
{
    if (!text) text = "";
    if (!caption) caption = "Error";  // Windows' caption for a box without one
    if (MessageBoxObserver observer = messageBoxObserver.load()) {
        observer(text, caption, type);
        return IDOK;
    }

    std::string utf8Text = Win32TextToUtf8(text);
    std::string utf8Caption = Win32TextToUtf8(caption);
    if (Win32HasDisplay()) {
        UINT icon = type & 0xF0;  // MB_ICONERROR 0x10, MB_ICONWARNING 0x30
        Uint32 flags = icon == 0x10 ? SDL_MESSAGEBOX_ERROR
                     : icon == 0x30 ? SDL_MESSAGEBOX_WARNING
                                    : SDL_MESSAGEBOX_INFORMATION;
        if (SDL_ShowSimpleMessageBox(flags, utf8Caption.c_str(), utf8Text.c_str(), Win32SdlWindow(owner)) == 0)
            return IDOK;
    }
    std::fprintf(stderr, "%s: %s\n", utf8Caption.c_str(), utf8Text.c_str());
    return IDOK;
}
