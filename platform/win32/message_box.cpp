// MessageBoxA: a box on the display when there is one (message_box_sdl.cpp), a line on
// stderr without one.
#include <atomic>
#include <cstdio>

#include "platform/win32/win32_core.h"

namespace {
std::atomic<MessageBoxObserver> messageBoxObserver{nullptr};
}

void Win32SetMessageBoxObserver(MessageBoxObserver observer) { messageBoxObserver.store(observer); }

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
    if (Win32ShowSystemMessageBox(owner, utf8Text, utf8Caption, type)) return IDOK;
    std::fprintf(stderr, "%s: %s\n", utf8Caption.c_str(), utf8Text.c_str());
    return IDOK;
}
