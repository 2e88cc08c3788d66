// Shared inside the Win32 stand-in by the parts that need no SDL (files, text, clock, the
// message box's stderr path) and the SDL parts alike. Nothing outside platform/win32
// includes this file.
#pragma once

#include <string>

#include "platform/win32/win32_platform.h"

// The window system's text (code page 949, which includes ASCII) as UTF-8, decoded as the
// font stand-in decodes it (cp949_decoder.h): bytes that are no CP949 become U+FFFD. Null
// gives "".
std::string Win32TextToUtf8(const char* text);
// Wide text (code points) as UTF-8; code points that are no Unicode scalar value become U+FFFD.
// Null gives "".
std::string Win32WideTextToUtf8(const WCHAR* text);

// Shows a message box with the one button OK on the display; false when there is no display
// (or the box cannot be shown), and MessageBoxA then writes to stderr. Defined by the SDL
// part (message_box_sdl.cpp); a console program defines it as false (platform/console).
bool Win32ShowSystemMessageBox(HWND owner, const std::string& utf8Text, const std::string& utf8Caption, UINT type);
